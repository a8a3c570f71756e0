// 2D physics. One world update of 1,000 circles settling in an edge box (the node-to-body
// pass, the library step and the body-to-node pass) against the library step alone on the
// same space: update_us beside step_us, passes_us their difference. Then 200 circles resting
// on a floor, each a touching pair whose pre-solve runs every step, heard by Lua begin and
// pre-solve handlers or by native ones: ns_per_event is the extra time per contact event
// over the same step with no listener.

#include <benchmark/benchmark.h>

#include <chrono>

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsContact.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

namespace {

using namespace tessera;
using Clock = std::chrono::steady_clock;

// Both benchmarks measure by difference: within each iteration the same space is stepped with and
// without the part of interest, and the two sums are subtracted. The first compares a whole world
// update with the bare library step. The second builds a row of resting circles, attaches one
// contact listener, from Lua or native, and switches it on and off between runs of steps. Taking
// turns in one loop spreads any drift in the simulation or the machine over both sides.
constexpr float kFrame = 1.0f / 60;

// A director with a headless view; ended (and the view with it) when it goes.
struct BenchPhysicsView {
    // Leaves view null on failure; the benchmark must check it and return, as SkipWithError does
    // not end the function.
    explicit BenchPhysicsView(benchmark::State& st) {
        view = GLViewImpl::createWithRect("bench physics", Rect(0, 0, 480, 320));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        view->retain();  // given back when the director purges
        Director::getInstance()->setOpenGLView(view);
    }
    ~BenchPhysicsView() {
        if (view == nullptr) return;
        // end() only requests the purge; the next mainLoop pass performs it.
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    GLViewImpl* view = nullptr;
};

// By the time the body is attached, the node already has its position and its scene.
Node* benchBodyNode(Scene* scene, PhysicsBody* body, float x, float y) {
    Node* node = Node::create();
    node->setPosition(x, y);
    scene->addChild(node);
    node->addComponent(body);
    return node;
}

double seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void BM_PhysicsWorldUpdate(benchmark::State& st) {
    AutoreleasePool pool("bench physics update");
    BenchPhysicsView screen(st);
    if (screen.view == nullptr) return;
    Scene* scene = Scene::createWithPhysics();
    PhysicsWorld* world = scene->getPhysicsWorld();
    world->setGravity(Vec2(0, -500));
    // Centred at (240, 500), the box spans x 20 to 460 and y 0 to 1000, so the whole grid of
    // circles starts inside it.
    benchBodyNode(scene, PhysicsBody::createEdgeBox(Size(440, 1000), PHYSICSBODY_MATERIAL_DEFAULT, 2), 240, 500);
    for (int i = 0; i < 1000; ++i) {
        // A grid of 40 columns and 25 rows. Circles are 10 across, so steps of 10.5 and 11 leave
        // small gaps and no overlap at the start. Circle 85 is in column 5, row 2, at (82.5, 32).
        benchBodyNode(scene, PhysicsBody::createCircle(5), 30.0f + static_cast<float>(i % 40) * 10.5f,
                      10.0f + static_cast<float>(i / 40) * 11.0f);
    }
    // Two simulated seconds of settling, left out of the timings.
    for (int i = 0; i < 120; ++i) world->update(kFrame);

    double update = 0;
    double step = 0;
    for (auto _ : st) {
        auto start = Clock::now();
        world->update(kFrame);
        update += seconds(start);
        start = Clock::now();
        // Steps the space directly, past the world's own passes. Each iteration therefore advances
        // the simulation by two frames, and the two timings see nearly the same pile.
        chipmunk::spaceStep(world->getSpace(), kFrame);
        step += seconds(start);
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["update_us"] = update * 1e6 / n;
    st.counters["step_us"] = step * 1e6 / n;
    st.counters["passes_us"] = (update - step) * 1e6 / n;
}

// 200 circles at rest on a floor: one touching pair each.
Scene* benchRestingPairs(int pairs) {
    Scene* scene = Scene::createWithPhysics();
    PhysicsWorld* world = scene->getPhysicsWorld();
    world->setGravity(Vec2(0, -500));
    // Leaves stepping to the explicit step() calls, so the number of steps is exactly what the
    // benchmark asks for.
    world->setAutoStep(false);
    // Circles of radius 5 stand 12 apart, so neighbours never touch at rest and the pairs are
    // circle against floor, one each. For 200 pairs the floor is 2400 long and the last centre is
    // at 2394.
    benchBodyNode(scene, PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(pairs * 12.0f, 0)), 0, 0);
    for (int i = 0; i < pairs; ++i) {
        PhysicsBody* body = PhysicsBody::createCircle(5);
        body->setContactTestBitmask(-1);
        // Without bounce the circles stay down, and their contacts persist from step to step.
        body->getShapes().front()->setRestitution(0);
        benchBodyNode(scene, body, 6.0f + static_cast<float>(i) * 12.0f, 6.0f);
    }
    // The floor must ask too: both sides of a pair choose to be heard.
    for (Node* child : scene->getChildren()) {
        // Not every child of the scene need carry a body, hence the null test.
        if (child->getPhysicsBody() != nullptr) child->getPhysicsBody()->setContactTestBitmask(-1);
    }
    // One simulated second lets the circles drop the last unit to the floor. No listener exists
    // yet, so contacts that begin here are not counted.
    for (int i = 0; i < 60; ++i) world->step(kFrame);
    return scene;
}

// Times a run of steps with one pair of clock readings, which keeps the cost of the clock small
// beside the work.
double benchStepSeconds(PhysicsWorld* world, int steps) {
    const auto start = Clock::now();
    for (int i = 0; i < steps; ++i) world->step(kFrame);
    return seconds(start);
}

// 0: native handlers, 1: Lua handlers.
void BM_PhysicsContactHandlers(benchmark::State& st) {
    AutoreleasePool pool("bench physics contacts");
    BenchPhysicsView screen(st);
    if (screen.view == nullptr) return;
    const bool lua = st.range(0) == 1;
    LuaEngine* engine = nullptr;
    if (lua) {
        engine = LuaEngine::getInstance();
        // The engine is in place before the scene and the listener are made.
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
    }
    constexpr int kPairs = 200;
    Scene* scene = benchRestingPairs(kPairs);
    PhysicsWorld* world = scene->getPhysicsWorld();
    EventDispatcher* dispatcher = scene->getEventDispatcher();

    long events = 0;
    EventListenerPhysicsContact* listener = nullptr;
    if (lua) {
        lua_State* L = engine->getLuaStack()->getLuaState();
        engine->getLuaStack()->pushObject(scene, "ts.Scene");
        lua_setglobal(L, "benchScene");
        // Both handlers count and return true, as the native ones do, so contacts are solved alike
        // in both modes. The global benchListener lets the C++ side fetch the listener and keeps
        // it reachable for Lua's collector.
        const char* code =
            "benchEvents = 0\n"
            "local l = ts.EventListenerPhysicsContact:create()\n"
            "l:registerScriptHandler(function(c) benchEvents = benchEvents + 1; return true end, 53)\n"
            "l:registerScriptHandler(function(c, s) benchEvents = benchEvents + 1; return true end, 54)\n"
            "benchScene:getEventDispatcher():addEventListenerWithFixedPriority(l, 1)\n"
            "benchListener = l\n";
        // On failure the error message is on top of the Lua stack.
        if (luaL_dostring(L, code) != 0) {
            st.SkipWithError(lua_tostring(L, -1));
            return;
        }
        lua_getglobal(L, "benchListener");
        listener = static_cast<EventListenerPhysicsContact*>(tolua_tousertype(L, -1, nullptr));
        lua_settop(L, 0);
    } else {
        listener = EventListenerPhysicsContact::create();
        // Counts the event and returns true in one expression.
        listener->onContactBegin = [&events](PhysicsContact&) { return ++events > 0; };
        listener->onContactPreSolve = [&events](PhysicsContact&, PhysicsContactPreSolve&) { return ++events > 0; };
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }

    constexpr int kSteps = 10;
    double with = 0;
    double without = 0;
    // The listener is on at the start of each iteration and is switched back on at the end.
    for (auto _ : st) {
        with += benchStepSeconds(world, kSteps);
        listener->setEnabled(false);
        without += benchStepSeconds(world, kSteps);
        listener->setEnabled(true);
    }
    if (lua) {
        lua_State* L = engine->getLuaStack()->getLuaState();
        lua_getglobal(L, "benchEvents");
        // The native lambdas are not installed in this mode, so events was still zero; the count
        // was kept in Lua.
        events = static_cast<long>(lua_tonumber(L, -1));
        lua_settop(L, 0);
    }
    // The native lambdas hold a reference to the local events, so the listener must be gone before
    // this function returns.
    dispatcher->removeEventListener(listener);
    const double n = static_cast<double>(st.iterations());
    st.counters["events_per_step"] = static_cast<double>(events) / (n * kSteps);
    st.counters["step_us"] = without * 1e6 / (n * kSteps);
    // 0.4 s of extra time over 2,000,000 events is 200 ns each. The test avoids dividing by zero
    // when nothing was heard.
    st.counters["ns_per_event"] = events > 0 ? (with - without) * 1e9 / static_cast<double>(events) : 0;
    if (lua) {
        // Releases the pooled objects while the script engine still exists; swapping these two
        // lines would free them after it.
        pool.clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

} // namespace

BENCHMARK(BM_PhysicsWorldUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsContactHandlers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
