/*
 * Times two paths, the scheduler's per-frame updates and the dispatch of a touch, each once with
 * C++ callbacks and once with Lua functions. The native and the Lua variant do the same small
 * piece of work, adding to a counter, so the gap between them is the cost of crossing into Lua.
 * All of them use the director's shared scheduler or dispatcher, so each benchmark must take out
 * what it registered before the next one runs. The Lua variants install the script engine first,
 * keep their objects in Lua globals between chunks, and remove the engine last.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

// What engine events cost when Lua handles them: per-frame Lua updates against native
// ones, and a touch offered to Lua listeners against native listeners.
namespace {

using namespace tessera;

// The Lua scripts below spell out 1000 and 100 themselves, so a change to either constant must be
// made there too, or the two variants measure different loads.
constexpr int kNodes = 1000;
constexpr int kListeners = 100;

// A node whose per-frame update does as little as the Lua function below.
class CountingNode : public Node {
public:
    // The returned node is owned by the current pool; a caller that keeps it past the next pool
    // clear must retain it.
    static CountingNode* create() {
        auto* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void update(float dt) override { total += dt; }
    float total = 0;
};

LuaEngine* installEngine() {
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    return engine;
}

void removeEngine() {
    // The pool is emptied while the engine is still installed, so objects that die here can still
    // reach it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

// Globals set by the code survive for later calls, which is how the cleanup chunks find their
// objects. The stack is left empty on success and on failure.
bool runLua(LuaEngine* engine, const char* code, benchmark::State& state) {
    lua_State* L = engine->getLuaStack()->getLuaState();
    if (luaL_dostring(L, code) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_settop(L, 0);
        return false;
    }
    lua_settop(L, 0);
    return true;
}

// One Scheduler::update with 1,000 native per-frame updates.
void BM_SchedulerNativeUpdates(benchmark::State& state) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    std::vector<CountingNode*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        CountingNode* node = CountingNode::create();
        // The vector holds bare pointers, so this reference keeps the node alive until the cleanup
        // loop releases it.
        node->retain();
        scheduler->scheduleUpdate(node, 0, false);
        nodes.push_back(node);
    }
    for (auto _ : state) scheduler->update(1.0f / 60);
    // This counter kind multiplies by the iterations and divides by the time, giving updates per
    // second: at 10 us per iteration, 1,000 updates make 100 million per second.
    state.counters["updates"] = benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate);
    for (CountingNode* node : nodes) {
        // Unscheduling comes before the release, so the scheduler is not left with an entry for a
        // node that may be gone.
        scheduler->unscheduleUpdate(node);
        node->release();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_SchedulerNativeUpdates)->Unit(benchmark::kMicrosecond);

// The same with a Lua function per node (scheduleUpdateWithPriorityLua).
void BM_SchedulerLuaUpdates(benchmark::State& state) {
    LuaEngine* engine = installEngine();
    if (runLua(engine,
               "nodes = {} total = 0\n"
               "for i = 1, 1000 do\n"
               "  local node = ts.Node:create()\n"
               "  node:retain()\n"
               "  node:scheduleUpdateWithPriorityLua(function(dt) total = total + dt end, 0)\n"
               "  node:onEnter()  -- running, so the update is not paused\n"
               "  nodes[i] = node\n"
               "end",
               state)) {
        Scheduler* scheduler = Director::getInstance()->getScheduler();
        for (auto _ : state) scheduler->update(1.0f / 60);
        state.counters["updates"] = benchmark::Counter(kNodes, benchmark::Counter::kIsIterationInvariantRate);
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_getglobal(L, "total");
        // Shows that the Lua functions really ran: each iteration adds 1,000 times 1/60, about
        // 16.7, so 600 iterations give about 10,000.
        state.counters["lua_seconds"] = lua_tonumber(L, -1);
        lua_pop(L, 1);
        // Undoes the setup step by step, with `release` matching the script's `retain`, while the
        // engine is still there to run Lua.
        runLua(engine,
               "for _, node in ipairs(nodes) do node:onExit() node:unscheduleUpdate() node:release() end nodes = nil",
               state);
    }
    // Also reached when the setup script failed, so the next benchmark does not start with this
    // engine installed.
    removeEngine();
}
BENCHMARK(BM_SchedulerLuaUpdates)->Unit(benchmark::kMicrosecond);

// One touch offered to 100 one-by-one listeners, none of which claims it.
void dispatchOneTouch(benchmark::State& state) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The dispatcher is shared, so it is switched on here rather than relying on the state it was
    // left in.
    dispatcher->setEnabled(true);
    Touch* touch = new Touch();
    touch->setTouchInfo(0, 10, 10);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({touch});
    // The same touch and event objects are reused, which keeps their construction out of the
    // timing.
    for (auto _ : state) dispatcher->dispatchEvent(&event);
    touch->release();
}

void BM_TouchToNativeListeners(benchmark::State& state) {
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    std::vector<EventListener*> listeners;
    int offered = 0;
    for (int i = 0; i < kListeners; ++i) {
        auto* listener = EventListenerTouchOneByOne::create();
        // Returning false leaves the touch unclaimed, so it goes on to the next listener.
        // `offered` is captured by reference, which holds because the listeners are removed before
        // this function returns.
        listener->onTouchBegan = [&offered](Touch*, Event*) {
            ++offered;
            return false;
        };
        // Priorities run from 1 to 100, as in the Lua script.
        dispatcher->addEventListenerWithFixedPriority(listener, i + 1);
        listeners.push_back(listener);
    }
    dispatchOneTouch(state);
    // Averaged over the iterations, this reads 100 when every listener was offered every touch.
    state.counters["offered"] = benchmark::Counter(offered, benchmark::Counter::kAvgIterations);
    for (EventListener* listener : listeners) dispatcher->removeEventListener(listener);
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_TouchToNativeListeners)->Unit(benchmark::kMicrosecond);

void BM_TouchToLuaListeners(benchmark::State& state) {
    LuaEngine* engine = installEngine();
    if (runLua(engine,
               "listeners = {} offered = 0\n"
               "local dispatcher = ts.Director:getInstance():getEventDispatcher()\n"
               "for i = 1, 100 do\n"
               "  local listener = ts.EventListenerTouchOneByOne:create()\n"
               "  listener:registerScriptHandler(function(touch, event) offered = offered + 1 end, 40)\n"
               "  dispatcher:addEventListenerWithFixedPriority(listener, i)\n"
               "  listeners[i] = listener\n"
               "end",
               state)) {
        dispatchOneTouch(state);
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_getglobal(L, "offered");
        state.counters["offered"] = benchmark::Counter(lua_tonumber(L, -1), benchmark::Counter::kAvgIterations);
        lua_pop(L, 1);
        // Fetches the dispatcher again, because the local of the setup chunk ended with that
        // chunk.
        runLua(engine,
               "local dispatcher = ts.Director:getInstance():getEventDispatcher()\n"
               "for _, listener in ipairs(listeners) do dispatcher:removeEventListener(listener) end listeners = nil",
               state);
    }
    removeEngine();
}
BENCHMARK(BM_TouchToLuaListeners)->Unit(benchmark::kMicrosecond);

}  // namespace
