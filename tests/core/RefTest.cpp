/*
 * Exercises reference counting, object ids and the stack of autorelease pools. Probe objects write
 * their names into a log owned by the test when they are destroyed, so the tests can check both
 * whether and in which order objects die. The pool manager is shared by the whole process, so
 * tests empty the current pool before they end and compare pool depths with the depth found at the
 * start. The check on first ids needs counters nobody has touched and therefore runs in a new
 * process.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/TSScriptSupport.h"

using namespace tessera;

namespace {

// Records its death in a shared log by name; may run a hook from its destructor.
struct Probe : Ref {
    // The log is held by plain pointer, so the vector must outlive the probe.
    Probe(std::vector<std::string>* deaths, std::string name = "")
        : deaths(deaths), name(std::move(name)) {}
    ~Probe() override {
        // The name is logged before the hook runs, so deaths or autoreleases caused by the hook
        // come later in the log.
        deaths->push_back(name);
        if (onDeath) onDeath();
    }
    std::vector<std::string>* deaths;
    std::string name;
    std::function<void()> onDeath;
};

void clearCurrentPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

// Runs one test of this binary in a new process, for checks that need untouched
// process-wide counters. Returns the child's exit status.
int runInFreshProcess(const char* testName) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TESSERA_FRESH_PROCESS", "1", 1);
        const std::string filter = std::string("--gtest_filter=") + testName;
        // A forked child inherits the parent's counters; replacing the process image with the same
        // binary is what resets them. The variable set above survives the exec and tells the test
        // to run its checks instead of forking again.
        execl("/proc/self/exe", "tessera_core_tests", filter.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and 127 makes the caller's comparison with 0 fail.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status; -1 keeps a crash from passing as success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(Ref, FreshObjectHasCountOneAndNextId) {
    std::vector<std::string> deaths;
    auto* a = new Probe(&deaths);
    auto* b = new Probe(&deaths);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(b->_ID, a->_ID + 1);
    // The counter holds the id handed out last, not the next one.
    EXPECT_EQ(getRefObjectCounter(), b->_ID);
    EXPECT_EQ(a->_luaID, 0);
    EXPECT_EQ(a->_scriptObject, nullptr);
    EXPECT_FALSE(a->_rooted);
    a->release();
    b->release();
    EXPECT_EQ(deaths.size(), 2u);
}

TEST(Ref, RetainAndReleaseCountOwners) {
    std::vector<std::string> deaths;
    auto* a = new Probe(&deaths);
    a->retain();
    a->retain();
    EXPECT_EQ(a->getReferenceCount(), 3u);
    a->release();
    a->release();
    EXPECT_TRUE(deaths.empty());
    a->release();
    EXPECT_EQ(deaths.size(), 1u);
}

// Ids and entry ids must start at 1 in a process that made no object before.
TEST(FreshProcess, IdsCountFromOne) {
    // In a normal run this branch starts the child and judges it by its exit status; the checks
    // below run in the child.
    if (getenv("TESSERA_FRESH_PROCESS") == nullptr) {
        EXPECT_EQ(runInFreshProcess("FreshProcess.IdsCountFromOne"), 0);
        return;
    }
    ASSERT_EQ(getRefObjectCounter(), 0u) << "an object was made before main";
    std::vector<std::string> deaths;
    auto* first = new Probe(&deaths);
    EXPECT_EQ(first->_ID, 1u);
    // The entry is a Ref too, so it takes object id 2, but entry id 1.
    ScriptHandlerEntry* e1 = ScriptHandlerEntry::create(0);
    ScriptHandlerEntry* e2 = ScriptHandlerEntry::create(0);
    EXPECT_EQ(e1->_ID, 2u);
    EXPECT_EQ(e1->getEntryId(), 1);
    EXPECT_EQ(e2->getEntryId(), 2);
    first->release();
    clearCurrentPool();
}

TEST(AutoreleasePool, AutoreleaseKeepsCountAndClearReleasesOnce) {
    std::vector<std::string> deaths;
    auto* kept = new Probe(&deaths, "kept");
    auto* dropped = new Probe(&deaths, "dropped");
    EXPECT_EQ(kept->autorelease(), kept);
    dropped->autorelease();
    // autorelease leaves the count alone and only queues one release for later.
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_TRUE(PoolManager::getInstance()->isObjectInPools(kept));
    // The count is now 2, so the release done by the clear brings it back to 1 and the object
    // survives.
    kept->retain();

    clearCurrentPool();
    EXPECT_EQ(deaths, std::vector<std::string>{"dropped"});
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_FALSE(PoolManager::getInstance()->isObjectInPools(kept));
    kept->release();
}

TEST(AutoreleasePool, ReleasesInInsertionOrderOncePerAutorelease) {
    std::vector<std::string> deaths;
    auto* twice = new Probe(&deaths, "twice");
    auto* a = new Probe(&deaths, "a");
    auto* b = new Probe(&deaths, "b");
    twice->retain();
    twice->autorelease();
    a->autorelease();
    twice->autorelease();
    b->autorelease();
    // The pool holds twice, a, twice, b. The first release takes the count from 2 to 1, so the
    // object dies at its second entry, after a and before b.
    EXPECT_EQ(twice->getReferenceCount(), 2u);
    clearCurrentPool();
    EXPECT_EQ(deaths, (std::vector<std::string>{"a", "twice", "b"}));
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getObjectCount(), 0u);
}

TEST(AutoreleasePool, ObjectAutoreleasedDuringClearWaitsForNextClear) {
    std::vector<std::string> deaths;
    auto* late = new Probe(&deaths, "late");
    auto* first = new Probe(&deaths, "first");
    // Runs from the destructor of first, while the pool is being cleared, so it adds to a pool
    // that is being walked.
    first->onDeath = [late] { late->autorelease(); };
    first->autorelease();

    clearCurrentPool();
    EXPECT_EQ(deaths, std::vector<std::string>{"first"});
    EXPECT_EQ(late->getReferenceCount(), 1u);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getObjectCount(), 1u);

    clearCurrentPool();
    EXPECT_EQ(deaths, (std::vector<std::string>{"first", "late"}));
}

TEST(AutoreleasePool, NestedPoolTakesAutoreleasesUntilDeleted) {
    std::vector<std::string> deaths;
    PoolManager* manager = PoolManager::getInstance();
    AutoreleasePool* outer = manager->getCurrentPool();
    const size_t depth = manager->getPoolCount();
    auto* inOuter = new Probe(&deaths, "outer");
    inOuter->autorelease();
    {
        // The constructor pushes the pool onto the manager's stack and the end of the scope takes
        // it off again, so a pool on the stack needs no explicit call.
        AutoreleasePool inner("inner");
        EXPECT_EQ(manager->getCurrentPool(), &inner);
        EXPECT_EQ(manager->getPoolCount(), depth + 1);
        (new Probe(&deaths, "inner"))->autorelease();
    }
    EXPECT_EQ(deaths, std::vector<std::string>{"inner"});
    EXPECT_EQ(manager->getCurrentPool(), outer);
    clearCurrentPool();
    EXPECT_EQ(deaths, (std::vector<std::string>{"inner", "outer"}));
}

TEST(AutoreleasePool, DeletedPoolAlsoReleasesWhatItsLastClearAutoreleased) {
    std::vector<std::string> deaths;
    auto* late = new Probe(&deaths, "late");
    {
        AutoreleasePool pool("scoped");
        auto* first = new Probe(&deaths, "first");
        // The autorelease happens while the pool itself is going away, so no later clear would
        // release late if the destructor did not take care of it.
        first->onDeath = [late] { late->autorelease(); };
        first->autorelease();
    }
    EXPECT_EQ(deaths, (std::vector<std::string>{"first", "late"}));
}

TEST(PoolManager, DestroyReleasesPendingObjectsAndNextInstanceIsFresh) {
    std::vector<std::string> deaths;
    PoolManager* old = PoolManager::getInstance();
    const size_t depth = old->getPoolCount();
    (new Probe(&deaths, "bottom"))->autorelease();
    new AutoreleasePool("pushed");  // owned by the manager from here on
    (new Probe(&deaths, "top"))->autorelease();
    EXPECT_EQ(old->getPoolCount(), depth + 1);

    PoolManager::destroyInstance();
    // The stack is torn down from the top.
    EXPECT_EQ(deaths, (std::vector<std::string>{"top", "bottom"}));

    // The manager has to be fetched again: the old pointer must not be used after destroyInstance.
    PoolManager* fresh = PoolManager::getInstance();
    EXPECT_EQ(fresh->getPoolCount(), 1u);
    EXPECT_EQ(fresh->getCurrentPool()->getName(), "tessera autorelease pool");
    EXPECT_EQ(fresh->getCurrentPool()->getObjectCount(), 0u);
}
