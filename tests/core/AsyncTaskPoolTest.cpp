/*
 * Drives the task pool together with a scheduler that the tests update by hand. Tasks run on
 * worker threads, one queue for each task type, and their callbacks go through the scheduler to
 * the main thread, so a test sees a callback only after it has pumped updates. To make the timing
 * certain, tests park a worker inside a task with Signal flags, change the queue while it is held,
 * and then let it go. Journal and the callbacks list record what happened in which order. The
 * fixture gives each test its own scheduler and destroys the pool before releasing it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessera/core/TSAsyncTaskPool.h"
#include "tessera/core/TSScheduler.h"

using namespace tessera;
using TaskType = AsyncTaskPool::TaskType;

namespace {

// Bounds a failing test only; in a passing one the waits end as soon as their condition holds.
constexpr auto kDeadline = std::chrono::seconds(20);

// A one-shot flag that threads can wait on with a deadline.
class Signal {
public:
    void set() {
        {
            // The flag changes under the mutex, so a waiter cannot miss it between testing it and
            // going to sleep. It stays set, so a wait that starts later returns at once.
            std::lock_guard<std::mutex> lock(_m);
            _set = true;
        }
        _cv.notify_all();
    }
    bool wait() { return waitFor(kDeadline); }
    // A short bound, where the test expects the flag to stay down.
    bool waitFor(std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(_m);
        // The predicate absorbs spurious wake-ups, and the result is the flag's value at the end:
        // false means the bound passed with the flag still down.
        return _cv.wait_for(lock, bound, [this] { return _set; });
    }

private:
    std::mutex _m;
    std::condition_variable _cv;
    bool _set = false;
};

// A journal that workers write and the main thread reads.
class Journal {
public:
    void add(const std::string& s) {
        std::lock_guard<std::mutex> lock(_m);
        _lines.push_back(s);
    }
    // Returns a copy made under the lock, so the caller can compare it while workers go on
    // writing.
    std::vector<std::string> lines() {
        std::lock_guard<std::mutex> lock(_m);
        return _lines;
    }

private:
    std::mutex _m;
    std::vector<std::string> _lines;
};

class AsyncTaskPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        scheduler = new Scheduler();
        // Installed before a test first asks for the pool, so that callbacks have a scheduler to
        // go to.
        AsyncTaskPool::setScheduler(scheduler);
        mainId = std::this_thread::get_id();
    }
    void TearDown() override {
        // The pool goes first: its workers may still be finishing tasks and posting callbacks to
        // the scheduler. Releasing the scheduler before they are joined would leave them a
        // dangling pointer.
        AsyncTaskPool::destoryInstance();
        AsyncTaskPool::setScheduler(nullptr);
        scheduler->release();
    }

    // A callback that notes its name, and whether it ran on the main thread.
    AsyncTaskPool::TaskCallBack note(const std::string& name) {
        // The name is copied into the callback, which runs long after note has returned. The
        // thread is checked as well, for the tests that look at offMain.
        return [this, name](void*) {
            if (std::this_thread::get_id() != mainId) offMain = true;
            callbacks.push_back(name);
        };
    }
    // Drives the scheduler as the main loop would until `done` holds or the deadline passes.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        // The condition is tested before the first update, so one that already holds delivers
        // nothing further. Yielding between updates gives the workers time to run.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            scheduler->update(0);
            std::this_thread::yield();
        }
        return true;
    }
    bool pumpUntilCallbacks(size_t n) {
        // Counts callbacks since the start of the test, not since the last call. One update can
        // deliver several, hence at least n rather than exactly n.
        return pumpUntil([&] { return callbacks.size() >= n; });
    }

    Scheduler* scheduler = nullptr;
    std::thread::id mainId;
    std::vector<std::string> callbacks;  // main thread only
    bool offMain = false;
};

TEST_F(AsyncTaskPoolTest, TasksOfOneTypeRunInOrderOnOneWorker) {
    Journal journal;
    Signal firstStarted, releaseFirst;
    std::thread::id firstThread, secondThread;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(TaskType::TASK_IO, note("first"), nullptr, [&] {
        firstThread = std::this_thread::get_id();
        journal.add("first begins");
        firstStarted.set();
        releaseFirst.wait();
        journal.add("first ends");
    });
    pool->enqueue(TaskType::TASK_IO, note("second"), nullptr, [&] {
        secondThread = std::this_thread::get_id();
        journal.add("second runs");
    });
    ASSERT_TRUE(firstStarted.wait());
    // Released only after the second task is queued. A second worker on this queue could have run
    // it in the meantime, and "second runs" would then stand before "first ends" in the journal.
    releaseFirst.set();
    ASSERT_TRUE(pumpUntilCallbacks(2));

    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"first begins", "first ends", "second runs"}));
    // The two ids are plain variables written by the worker. They are read only after both
    // callbacks have arrived, when both tasks are over.
    EXPECT_EQ(firstThread, secondThread);
    EXPECT_NE(firstThread, mainId);
    EXPECT_EQ(callbacks, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(offMain);
}

TEST_F(AsyncTaskPoolTest, QueuesOfDifferentTypesRunInParallel) {
    Signal ioStarted, releaseIo;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(TaskType::TASK_IO, note("io"), nullptr, [&] {
        ioStarted.set();
        releaseIo.wait();
    });
    // The IO worker is known to be blocked before the other types are queued, so a pool with one
    // worker for everything would time out below.
    ASSERT_TRUE(ioStarted.wait());
    pool->enqueue(TaskType::TASK_OTHER, note("other"), nullptr, [] {});
    pool->enqueue(TaskType::TASK_SPARE, note("spare"), nullptr, [] {});
    // Both finish while the IO task is still held.
    ASSERT_TRUE(pumpUntilCallbacks(2));
    EXPECT_EQ(std::count(callbacks.begin(), callbacks.end(), "io"), 0);
    releaseIo.set();
    ASSERT_TRUE(pumpUntilCallbacks(3));
    EXPECT_EQ(callbacks.back(), "io");
}

TEST_F(AsyncTaskPoolTest, CallbackGetsItsParameterAndTaskItsBoundArguments) {
    int param = 0;
    std::atomic<int> sum{0};
    void* received = nullptr;
    AsyncTaskPool::getInstance()->enqueue(
        TaskType::TASK_SPARE, [&](void* p) { received = p; }, &param,
        [&sum](int a, int b) { sum = a + b; }, 3, 4);
    // The callback follows its task, so once the parameter has arrived the sum of 3 and 4 is
    // already stored.
    ASSERT_TRUE(pumpUntil([&] { return received != nullptr; }));
    EXPECT_EQ(received, &param);
    EXPECT_EQ(sum.load(), 7);
}

TEST_F(AsyncTaskPoolTest, StopTasksDropsWaitingWorkButNotTheRunningTask) {
    Signal started, release;
    std::atomic<int> droppedRan{0};
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(TaskType::TASK_IO, note("running"), nullptr, [&] {
        started.set();
        release.wait();
    });
    // Without this wait the first task might still be in the queue when stopTasks empties it, and
    // would be dropped with the others.
    ASSERT_TRUE(started.wait());
    pool->enqueue(TaskType::TASK_IO, note("waiting1"), nullptr, [&] { ++droppedRan; });
    pool->enqueue(TaskType::TASK_IO, note("waiting2"), nullptr, [&] { ++droppedRan; });
    pool->stopTasks(TaskType::TASK_IO);
    release.set();

    // The queue still works; being FIFO, the dropped tasks would have run before this one.
    pool->enqueue(TaskType::TASK_IO, note("after"), nullptr, [] {});
    ASSERT_TRUE(pumpUntilCallbacks(2));
    // Dropped tasks lose their callbacks too: four were queued and two names arrive.
    EXPECT_EQ(callbacks, (std::vector<std::string>{"running", "after"}));
    EXPECT_EQ(droppedRan.load(), 0);
}

TEST_F(AsyncTaskPoolTest, DestroyLetsTheRunningTaskFinishAndANewPoolStartsEmpty) {
    Signal started, release;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(TaskType::TASK_OTHER, note("running"), nullptr, [&] {
        started.set();
        release.wait();
    });
    ASSERT_TRUE(started.wait());
    // destoryInstance blocks this thread until the task returns, so another thread has to release
    // it. It does not matter which of the two comes first.
    std::thread opener([&] { release.set(); });
    AsyncTaskPool::destoryInstance();  // joins the worker once the task returns
    opener.join();
    // Posted before the worker ended, delivered by the next update.
    scheduler->update(0);
    // The callback was already with the scheduler and not the pool, so it outlives the pool that
    // ran its task.
    EXPECT_EQ(callbacks, std::vector<std::string>{"running"});

    AsyncTaskPool* fresh = AsyncTaskPool::getInstance();
    ASSERT_NE(fresh, nullptr);
    for (TaskType type : {TaskType::TASK_IO, TaskType::TASK_SPARE, TaskType::TASK_OTHER})
        fresh->enqueue(type, note("fresh"), nullptr, [] {});
    // Four in all: the one from the old pool and one for each of the three task types in the new
    // pool.
    ASSERT_TRUE(pumpUntilCallbacks(4));
}

// What a held worker would have started by then shows well within this bound.
constexpr auto kStaysDown = std::chrono::milliseconds(200);

TEST_F(AsyncTaskPoolTest, HeldWorkersFinishTheTaskUnderWayAndTakeNoOtherUntilResumedAsOftenAsHeld) {
    Journal journal;
    Signal started, release, held, queuedStarted;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(TaskType::TASK_IO, note("under way"), nullptr, [&] {
        started.set();
        release.wait();
        journal.add("under way ends");
    });
    ASSERT_TRUE(started.wait());
    // holdWorkers does not return while a task is under way, so it runs on a thread of its own and
    // this one stays free to release the task.
    std::thread holder([&] {
        AsyncTaskPool::holdWorkers();
        journal.add("held");
        held.set();
    });
    EXPECT_FALSE(held.waitFor(kStaysDown)) << "the hold waits for the task under way";
    release.set();
    ASSERT_TRUE(held.wait());
    holder.join();
    EXPECT_EQ(journal.lines(), (std::vector<std::string>{"under way ends", "held"}));

    pool->enqueue(TaskType::TASK_IO, note("queued"), nullptr, [&] { queuedStarted.set(); });
    EXPECT_FALSE(queuedStarted.waitFor(kStaysDown)) << "held";
    // Holds are counted. The holder thread made one and this makes two; the first resume leaves
    // one, so the queued task still waits, and the second lets it start.
    AsyncTaskPool::holdWorkers();
    AsyncTaskPool::resumeWorkers();
    EXPECT_FALSE(queuedStarted.waitFor(kStaysDown)) << "held once more than resumed";
    AsyncTaskPool::resumeWorkers();
    ASSERT_TRUE(queuedStarted.wait());
    ASSERT_TRUE(pumpUntilCallbacks(2));
    EXPECT_EQ(callbacks, (std::vector<std::string>{"under way", "queued"}));
    // A resume too many changes nothing.
    AsyncTaskPool::resumeWorkers();
    pool->enqueue(TaskType::TASK_IO, note("after"), nullptr, [] {});
    ASSERT_TRUE(pumpUntilCallbacks(3));
}

TEST_F(AsyncTaskPoolTest, ATakenPoolKeepsItsWorkAndTheNextIsNew) {
    std::atomic<int> oldRan{0};
    AsyncTaskPool* old = AsyncTaskPool::getInstance();
    // Held before the task is queued, so the old pool has no chance to start it.
    AsyncTaskPool::holdWorkers();
    old->enqueue(TaskType::TASK_IO, note("old"), nullptr, [&] { ++oldRan; });
    // After this the pool no longer belongs to the class: the test has to destroy it itself, and
    // getInstance makes a new one.
    EXPECT_EQ(AsyncTaskPool::takeInstance(), old);
    AsyncTaskPool::holdWorkers();  // no pool now: nothing to hold
    AsyncTaskPool* fresh = AsyncTaskPool::getInstance();
    EXPECT_NE(fresh, old);
    fresh->enqueue(TaskType::TASK_IO, note("fresh"), nullptr, [] {});
    // Shows that neither the hold on the old pool nor the one made while there was no pool carries
    // over to the new one.
    ASSERT_TRUE(pumpUntilCallbacks(1));
    AsyncTaskPool::destroy(old);  // its held work is dropped with it
    AsyncTaskPool::destroy(nullptr);
    // One more update would deliver a callback left over from the old pool, so the check below can
    // tell that there is none.
    scheduler->update(0);
    EXPECT_EQ(callbacks, std::vector<std::string>{"fresh"});
    EXPECT_EQ(oldRan.load(), 0);
}

TEST_F(AsyncTaskPoolTest, EmptyCallbackOnlyRunsTheTask) {
    Signal ran;
    AsyncTaskPool* pool = AsyncTaskPool::getInstance();
    pool->enqueue(TaskType::TASK_IO, AsyncTaskPool::TaskCallBack(), nullptr, [&] { ran.set(); });
    // Runs after the task without a callback on the same queue, so its own callback shows that the
    // worker got past the empty one.
    pool->enqueue(TaskType::TASK_IO, note("next"), nullptr, [] {});
    ASSERT_TRUE(ran.wait());
    ASSERT_TRUE(pumpUntilCallbacks(1));
    EXPECT_EQ(callbacks, std::vector<std::string>{"next"});
}

} // namespace
