/*
 * Sends events to the Lua engine by hand and checks what the script is told and what comes back. A
 * recorder function is registered as an object's handler, or its id is put into the event data;
 * the test then wraps the data in an event, sends it and reads the lines the recorder left in the
 * Lua table `calls`. The data records are given pointers to the test's locals and objects, which
 * must live until the send returns. The last tests leave this path for results read from the
 * stack, config parsing and asserts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LuaTestHost.h"
#include "tessera/events/TSEventAcceleration.h"
#include "tessera/events/TSTouch.h"

namespace tessera {
namespace testing {
namespace {

using Type = ScriptHandlerMgr::HandlerType;

// Each call of the recorder appends one line: its arguments, userdata by Lua type,
// tables as their array part.
const char kRecorder[] =
    "calls = {}\n"
    "function describe(v)\n"
    "  if type(v) == 'userdata' then return tolua.type(v) end\n"
    "  if type(v) == 'table' then local t = {} for i, x in ipairs(v) do t[i] = describe(x) end\n"
    "    return '{' .. table.concat(t, ',') .. '}' end\n"
    "  return tostring(v)\n"
    "end\n"
    "function recorder(result)\n"
    "  return function(...)\n"
    "    local t = {} for i = 1, select('#', ...) do t[i] = describe((select(i, ...))) end\n"
    "    calls[#calls + 1] = table.concat(t, ' ')\n"
    "    return result\n"
    "  end\n"
    "end\n";

class LuaEngineEventsTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        run(kRecorder);
    }

    // Registers a recorder returning `result` as the object's handler of `type`.
    int record(void* object, Type type, const char* result = "nil") {
        // `result` is pasted in as Lua source, so "true" makes a boolean and "7" a number. The
        // global only carries the closure over to C++, and the next call overwrites it; the stored
        // id keeps the function alive.
        run(std::string("pending = recorder(") + result + ")");
        lua_getglobal(L, "pending");
        int handler = toluafix_store_function(L, -1);
        lua_settop(L, 0);
        // Without an object nothing is registered, `type` goes unused and the caller puts the id
        // into the event data. The cast from void* shifts no address, so the object's Ref part
        // must lie at its start.
        if (object != nullptr) ScriptHandlerMgr::getInstance()->registerScriptHandler(static_cast<Ref*>(object), handler, type);
        return handler;
    }

    std::vector<std::string> calls() {
        std::vector<std::string> lines;
        lua_getglobal(L, "calls");
        // The list ends at the first nil. Each line is copied before its pop, and the table, with
        // that nil, goes in the final clearing.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) break;
            lines.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return lines;
    }
};

TEST_F(LuaEngineEventsTest, NodeEventsNameTheAction) {
    Node* node = Node::create();
    for (int action : {0, 1, 2, 3, 4, 5}) {
        ObjectEventData data(node, &action);
        ScriptEvent event(kNodeEvent, &data);
        engine->sendEvent(&event);  // without a handler: nothing
    }
    EXPECT_TRUE(calls().empty());
    record(node, Type::NodeEvent);
    // Six actions go in and five lines come out: 0 to 4 have names, 5 has none and makes no call.
    for (int action : {0, 1, 2, 3, 4, 5}) {
        ObjectEventData data(node, &action);
        ScriptEvent event(kNodeEvent, &data);
        engine->sendEvent(&event);
    }
    EXPECT_EQ(calls(), (std::vector<std::string>{"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                                 "cleanup"}));
    EXPECT_EQ(engine->sendEvent(nullptr), 0);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineEventsTest, LayerTouchesShareTheTouchHandler) {
    Node* layer = Node::create();
    record(layer, Type::LayerTouch, "true");
    Touch* touch = new Touch();
    touch->setTouchInfo(3, 10, 20);
    // Phase 2 reads "ended", and a single touch gives only x and y. The list below adds each
    // touch's id, so two touches make six numbers in one flat table.
    LayerTouchEventData single(2, layer, touch, nullptr);
    ScriptEvent singleEvent(kLayerTouchEvent, &single);
    EXPECT_EQ(engine->sendEvent(&singleEvent), 1);

    Touch* second = new Touch();
    second->setTouchInfo(4, 30, 40);
    std::vector<Touch*> touches{touch, second};
    LayerTouchesEventData multi(0, layer, &touches, nullptr);
    ScriptEvent multiEvent(kLayerTouchesEvent, &multi);
    engine->sendEvent(&multiEvent);

    std::vector<Touch*> none;
    LayerTouchesEventData empty(0, layer, &none, nullptr);
    ScriptEvent emptyEvent(kLayerTouchesEvent, &empty);
    // The handler returns true, so a 0 here and for phase 7 shows that it was not called.
    EXPECT_EQ(engine->sendEvent(&emptyEvent), 0);
    LayerTouchEventData badPhase(7, layer, touch, nullptr);
    ScriptEvent badEvent(kLayerTouchEvent, &badPhase);
    EXPECT_EQ(engine->sendEvent(&badEvent), 0);

    EXPECT_EQ(calls(), (std::vector<std::string>{"ended 10 20", "began {10,20,3,30,40,4}"}));
    touch->release();
    second->release();
}

TEST_F(LuaEngineEventsTest, KeypadAccelerometerScheduleAndCommonEvents) {
    Node* layer = Node::create();
    record(layer, Type::LayerKeypad);
    record(layer, Type::LayerAccelerometer);
    // 7 arrives as back and 18 as menu; 5 has no name, so three keys leave two lines.
    for (int key : {7, 18, 5}) {
        KeypadEventData data(key, layer);
        ScriptEvent event(kKeypadEvent, &data);
        engine->sendEvent(&event);
    }
    Acceleration acc;
    acc.x = 0.5;
    acc.y = -1;
    acc.z = 2;
    acc.timestamp = 8;
    AccelerometerEventData accData(layer, &acc);
    ScriptEvent accEvent(kAccelerometerEvent, &accData);
    engine->sendEvent(&accEvent);

    // Schedule and common events carry the handler's id themselves, so no object is needed. The
    // same recorder serves both, and its 7 comes back from the send.
    int tick = record(nullptr, Type::NodeEvent, "7");
    ScheduleEventData schedule(tick, 0.25f);
    ScriptEvent scheduleEvent(kScheduleEvent, &schedule);
    EXPECT_EQ(engine->sendEvent(&scheduleEvent), 7);

    Node* source = Node::create();
    // An empty type name leaves the choice to the object's own class, here ts.Node.
    CommonEventData common(tick, "changed", source, "");
    ScriptEvent commonEvent(kCommonEvent, &common);
    engine->sendEvent(&commonEvent);
    CommonEventData typed(tick, "typed", source, "ts.Node");
    ScriptEvent typedEvent(kCommonEvent, &typed);
    engine->sendEvent(&typedEvent);

    EXPECT_EQ(calls(), (std::vector<std::string>{"backClicked", "menuClicked", "0.5 -1 2 8", "0.25",
                                                 "changed ts.Node", "typed ts.Node"}));
}

TEST_F(LuaEngineEventsTest, CommonEventWithoutATypeNamePushesTheSourceAsRef) {
    int handler = record(nullptr, Type::NodeEvent);
    Acceleration* plain = new Acceleration();  // a class no registration knows
    CommonEventData common(handler, "plain", plain, "");
    ScriptEvent event(kCommonEvent, &common);
    engine->sendEvent(&event);
    EXPECT_EQ(calls(), std::vector<std::string>{"plain ts.Ref"});
    plain->release();
}

TEST_F(LuaEngineEventsTest, ControlEventsCallOncePerSetBitWithAHandler) {
    Node* control = Node::create();
    record(control, Type::ControlEvent0, "1");
    record(control, Type::ControlEvent6, "6");
    // Bits 0, 3 and 6 make 1 + 8 + 64 = 73. Bit 3 has no handler and is passed over; the other two
    // calls both get the whole mask, not their own bit, and the last one's result, 6, is returned.
    int mask = (1 << 0) | (1 << 6) | (1 << 3);
    ObjectEventData data(control, &mask);
    ScriptEvent event(kControlEvent, &data);
    EXPECT_EQ(engine->sendEvent(&event), 6);
    EXPECT_EQ(calls(), (std::vector<std::string>{"ts.Node 73", "ts.Node 73"}));
}

TEST_F(LuaEngineEventsTest, ListenerCallbacksGetTheirRecords) {
    Node* listener = Node::create();
    record(listener, Type::ListenerTouchBegan, "true");
    record(listener, Type::ListenerTouchesEnded);
    record(listener, Type::ListenerKeyPressed);
    Touch* touch = new Touch();
    Event* event = new Event(Event::Type::CUSTOM);
    LuaEventTouchData touchData(touch, event);
    BasicScriptData touchRecord(listener, &touchData);
    EXPECT_EQ(engine->handleEvent(Type::ListenerTouchBegan, &touchRecord), 1);

    LuaEventTouchesData touchesData({touch, touch}, event);
    BasicScriptData touchesRecord(listener, &touchesData);
    engine->handleEvent(Type::ListenerTouchesEnded, &touchesRecord);

    LuaEventKeyboarData keyData(18, event);
    BasicScriptData keyRecord(listener, &keyData);
    engine->handleEvent(Type::ListenerKeyPressed, &keyRecord);

    EXPECT_EQ(engine->handleEvent(Type::ListenerMouseDown, &touchRecord), 0);  // no handler
    EXPECT_EQ(calls(), (std::vector<std::string>{"ts.Touch ts.Event", "{ts.Touch,ts.Touch} ts.Event", "18 ts.Event"}));
    touch->release();
    event->release();
}

TEST_F(LuaEngineEventsTest, ResultsOnlyForTheDataSourceTypes) {
    Node* view = Node::create();
    record(view, Type::TableCellSizeForIndex);
    run("sizes = function(view, index) return 10 + index, 20 end");
    lua_getglobal(L, "sizes");
    ScriptHandlerMgr::getInstance()->registerScriptHandler(view, toluafix_store_function(L, -1),
                                                           Type::TableCellSizeForIndex);
    lua_settop(L, 0);
    ssize_t index = 5;
    BasicScriptData data(view, &index);
    double width = 0, height = 0;
    int read = 0;
    // The reader finds the results on top of the stack, the last at -1, and pops them itself.
    // `count` is what the function really returned: 2, though 1 is passed below. Index 5 gives a
    // width of 10 + 5 = 15.
    auto reader = [&](lua_State* state, int count) {
        read = count;
        width = lua_tonumber(state, -2);
        height = lua_tonumber(state, -1);
        lua_pop(state, count);
    };
    EXPECT_EQ(engine->handleEventWithResults(Type::TableCellSizeForIndex, &data, 1, reader), 1);
    EXPECT_EQ(read, 2);
    EXPECT_EQ(width, 15);
    EXPECT_EQ(height, 20);
    // Reset, so that a 0 at the end proves the reader ran for neither call: one has a type that
    // gives no results, the other passes 0 where the first passed 1.
    read = 0;
    EXPECT_EQ(engine->handleEventWithResults(Type::XhrReadyStateChange, &data, 1, reader), 0);
    EXPECT_EQ(engine->handleEventWithResults(Type::TableCellSizeForIndex, &data, 0, reader), 0);
    EXPECT_EQ(read, 0);
}

TEST_F(LuaEngineEventsTest, ParseConfigAsksTheScript) {
    EXPECT_EQ(engine->getScriptType(), 1);
    // Without the global function the answer is false, not an error.
    EXPECT_FALSE(engine->parseConfig(1, "{}"));
    run("function __onParseConfig(kind, text) return kind == 2 and text == 'cfg' end");
    EXPECT_TRUE(engine->parseConfig(2, "cfg"));
    EXPECT_FALSE(engine->parseConfig(1, "cfg"));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaEngineEventsTest, AssertDuringAScriptCallBecomesALuaError) {
    lua_pushcfunction(L, [](lua_State*) -> int {
        // Raises a Lua error, so the chunk stops here: executeString gives 0, not 5, and the
        // message goes to __G__TRACKBACK__.
        LuaEngine::getInstance()->handleAssert("cell missing");
        return 0;
    });
    lua_setglobal(L, "engineAssert");
    run("seen = nil function __G__TRACKBACK__(m) seen = m end");
    EXPECT_EQ(engine->executeString("engineAssert() return 5"), 0);
    EXPECT_NE(globalString("seen").find("ASSERT FAILED ON LUA EXECUTE: cell missing"), std::string::npos)
        << globalString("seen");
}

} // namespace
} // namespace testing
} // namespace tessera
