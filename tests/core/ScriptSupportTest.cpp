/*
 * Checks how ScriptEngineManager owns a script engine and what it passes on to that engine. The
 * fixture installs a recording engine, the tests then drive the manager's static senders or let
 * objects die, and the assertions read back what the engine stored. The manager is a process-wide
 * singleton, so state would leak from one test to the next if TearDown did not destroy it. A final
 * test without the fixture covers the fixed-length names in CommonEventData.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSScriptSupport.h"

#include "support/RecordingScriptEngine.h"

using namespace tessera;

namespace {

// A script engine that records what the engine core asks of it.
class RecordingEngine : public tessera::testing::RecordingScriptEngine {
public:
    explicit RecordingEngine(int type = kScriptTypeLua, int* deletions = nullptr)
        : RecordingScriptEngine(type), deletions(deletions) {}
    // Counting in the destructor lets a test see when the manager deletes an engine without
    // touching the dead object. The counter must therefore outlive the engine.
    ~RecordingEngine() override {
        if (deletions) ++*deletions;
    }

    int duplicateScriptHandler(int handler) override { return handler + 1000; }
    // Flattens both payload kinds into one Received. A node event carries its action behind an
    // untyped pointer to int, an action event behind eventType. Any other event type is still
    // recorded, with a null object and action -1. The return value is whatever the test put in
    // result, which is how tests steer what the senders report.
    int sendEvent(ScriptEvent* evt) override {
        Received r{evt->type, nullptr, -1, 0, nullptr};
        if (evt->type == kNodeEvent) {
            auto* data = static_cast<ObjectEventData*>(evt->data);
            r.object = data->nativeObject;
            r.action = *static_cast<int*>(data->value);
        } else if (evt->type == kActionEvent) {
            auto* data = static_cast<ActionEventData*>(evt->data);
            r.object = data->nativeObject;
            r.action = *data->eventType;
            r.param = data->param;
        }
        events.push_back(r);
        return result;
    }

    struct Received {
        int type;
        void* object;
        int action;
        int unused;
        void* param;
    };

    int* deletions;
    int result = 1;
    std::vector<Received> events;
};

struct Plain : Ref {};

class ScriptSupport : public ::testing::Test {
protected:
    // The manager takes ownership, so the returned pointer is good only until another engine is
    // installed or the manager is destroyed.
    RecordingEngine* install(int type = kScriptTypeLua) {
        auto* engine = new RecordingEngine(type);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }
    // The pool is cleared first, while the engine is still installed, so pooled objects that die
    // here can still report to it. Reversing the order would let them outlive the engine.
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::destroyInstance();
    }
};

} // namespace

TEST_F(ScriptSupport, InstallingKeepsTheSameEngineAndDeletesAReplacedOne) {
    int deletions = 0;
    auto* first = new RecordingEngine(kScriptTypeLua, &deletions);
    ScriptEngineManager* manager = ScriptEngineManager::getInstance();
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    manager->setScriptEngine(first);
    // Installing the same pointer again must not count as a replacement. Deleting the old engine
    // here would leave the manager holding a dangling pointer.
    manager->setScriptEngine(first);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(manager->getScriptEngine(), first);

    auto* second = new RecordingEngine(kScriptTypeLua, &deletions);
    manager->setScriptEngine(second);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(manager->getScriptEngine(), second);

    // Destroying the manager deletes the engine it still holds, which makes the count 2. The next
    // getInstance builds a new manager with no engine.
    ScriptEngineManager::destroyInstance();
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
}

// With the Lua engine type, an object reports its death only if its _luaID is non-zero. With the
// owning type it reports in both cases, and an object with id 42 still reports once, not twice.
TEST_F(ScriptSupport, DeathNoticeDependsOnLuaIdAndEngineType) {
    struct Case {
        const char* what;
        int engineType;  // -1: no engine installed
        int luaId;
        size_t notices;
    };
    const Case cases[] = {
        {"no engine, never pushed", -1, 0, 0},
        {"lua engine, never pushed", kScriptTypeLua, 0, 0},
        {"lua engine, pushed", kScriptTypeLua, 42, 1},
        {"owning engine, never pushed", kScriptTypeOwnsObjects, 0, 1},
        {"owning engine, pushed", kScriptTypeOwnsObjects, 42, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEngine* engine = c.engineType < 0 ? nullptr : install(c.engineType);
        auto* obj = new Plain();
        obj->_luaID = c.luaId;
        // Saved before release, since that call destroys the object. The address is only compared
        // afterwards, never dereferenced.
        const Ref* address = obj;
        obj->release();
        if (engine) {
            EXPECT_EQ(engine->removedObjects.size(), c.notices);
            if (c.notices) {
                EXPECT_EQ(engine->removedObjects[0], address);
            }
        }
        // Drops this row's engine along with its records, so the next row counts its notices from
        // zero.
        ScriptEngineManager::destroyInstance();
    }
}

TEST_F(ScriptSupport, NodeEventHelpersHonourTheCalledFromScriptFlag) {
    RecordingEngine* engine = install();
    Plain node;

    // Not from script: delivered with node and action; result non-zero means handled.
    engine->result = 5;
    EXPECT_TRUE(ScriptEngineManager::sendNodeEvent(&node, kNodeOnEnter));
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventIfNotFromScript(&node, kNodeOnExit));
    engine->result = 0;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEvent(&node, kNodeOnCleanup));
    // ASSERT rather than EXPECT, because the lines below index into events and would read past its
    // end if fewer had arrived.
    ASSERT_EQ(engine->events.size(), 3u);
    EXPECT_EQ(engine->events[0].type, kNodeEvent);
    EXPECT_EQ(engine->events[0].object, &node);
    EXPECT_EQ(engine->events[0].action, kNodeOnEnter);
    EXPECT_EQ(engine->events[1].action, kNodeOnExit);
    EXPECT_EQ(engine->events[2].action, kNodeOnCleanup);

    // From script: nothing is sent; sendNodeEventIfNotFromScript keeps the flag...
    engine->events.clear();
    engine->result = 1;
    engine->calledFromScript = true;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventIfNotFromScript(&node, kNodeOnEnter));
    EXPECT_TRUE(engine->calledFromScript);
    // ...and sendNodeEvent clears it, so the next event goes through.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEvent(&node, kNodeOnEnter));
    EXPECT_FALSE(engine->calledFromScript);
    EXPECT_TRUE(engine->events.empty());
    EXPECT_TRUE(ScriptEngineManager::sendNodeEvent(&node, kNodeOnEnter));
    EXPECT_EQ(engine->events.size(), 1u);
}

// Unlike the two helpers that return bool, this one neither consults nor clears calledFromScript:
// the flag is set beforehand, the event still arrives and the flag is still set afterwards. The
// result -7 comes back as it is instead of being reduced to true.
TEST_F(ScriptSupport, NodeEventToLuaAlwaysSendsAndReturnsTheRawResult) {
    RecordingEngine* engine = install();
    Plain node;
    engine->calledFromScript = true;
    engine->result = -7;
    EXPECT_EQ(ScriptEngineManager::sendNodeEventToLua(&node, kNodeOnExitTransitionDidStart), -7);
    ASSERT_EQ(engine->events.size(), 1u);
    EXPECT_EQ(engine->events[0].action, kNodeOnExitTransitionDidStart);
    EXPECT_TRUE(engine->calledFromScript);
}

// A false return does not mean the event was lost. The first call returns false because the engine
// answered 0, yet both events are recorded.
TEST_F(ScriptSupport, ActionEventCarriesActionTypeAndParam) {
    RecordingEngine* engine = install();
    Plain action;
    int param = 0;
    engine->result = 0;
    EXPECT_FALSE(ScriptEngineManager::sendActionEvent(&action, 3, &param));
    engine->result = 2;
    EXPECT_TRUE(ScriptEngineManager::sendActionEvent(&action, 4, nullptr));
    ASSERT_EQ(engine->events.size(), 2u);
    EXPECT_EQ(engine->events[0].type, kActionEvent);
    EXPECT_EQ(engine->events[0].object, &action);
    EXPECT_EQ(engine->events[0].action, 3);
    EXPECT_EQ(engine->events[0].param, &param);
    EXPECT_EQ(engine->events[1].action, 4);
}

// The created entry belongs to the autorelease pool, and retain adds a second reference. Clearing
// the pool drops one, so handler 17 stays registered until the explicit release drops the last.
// The entry made with handler 0 dies in the pool and reports nothing.
TEST_F(ScriptSupport, HandlerEntryFreesItsHandlerExactlyOnce) {
    RecordingEngine* engine = install();
    ScriptHandlerEntry* held = ScriptHandlerEntry::create(17);
    held->retain();
    ScriptHandlerEntry* empty = ScriptHandlerEntry::create(0);
    EXPECT_EQ(held->getHandler(), 17);
    // Entry ids come from a running counter, so two entries created back to back differ by one,
    // even when the second has no handler.
    EXPECT_EQ(empty->getEntryId(), held->getEntryId() + 1);

    PoolManager::getInstance()->getCurrentPool()->clear();  // empty entry dies here
    EXPECT_TRUE(engine->removedHandlers.empty());
    held->release();
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{17});
}

// A name of 100 characters is cut to 63 and still ends in a NUL, so strlen is safe to use on it. A
// null class name is stored as an empty string.
TEST(ScriptEventData, CommonEventNamesAreCutAndTerminated) {
    const std::string longName(100, 'n');
    CommonEventData data(9, longName.c_str(), nullptr, nullptr);
    EXPECT_EQ(data.handler, 9);
    EXPECT_EQ(std::strlen(data.eventName), 63u);
    EXPECT_STREQ(data.eventSourceClassName, "");
    CommonEventData named(1, "clicked", nullptr, "ts.EditBox");
    EXPECT_STREQ(named.eventName, "clicked");
    EXPECT_STREQ(named.eventSourceClassName, "ts.EditBox");
}
