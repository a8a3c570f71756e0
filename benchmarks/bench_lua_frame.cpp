// The Lua-driven frame: the scene of benchmarks/lua_frame/bundle (10,000 sprites of one
// 32x32 texture in an 800x600 view, each moved from Lua every frame with a bounce),
// launched as the player launches a game, headless and in an X11 window.
//
// Each frame is: the window's events, the script's update, the director's frame (visit,
// render, present), then glFinish, so that the frame's rasterisation is inside the frame
// time whatever the surface's present does. (A headless present used to leave the
// rasteriser's threads drawing behind the next frame, which made headless frames look
// three times cheaper than a window's; it now finishes the frame itself.) The window run
// needs an X display; benchmarks/lua-frame-vs-love runs it under Xvfb beside the other
// engine.
//
// The scripts see what the player's scripts see: the same modules are opened.
//
// The benchmark's time is the frame's wall time. Counters, per frame:
//   loop_ms         the script's loop of 10,000 setPosition calls, timed by the script
//                   itself with the monotonic clock
//   visit_batch_ms  the engine's per-sprite work after the script: from the start of the
//                   scene's visit (each sprite's transform and quad command) through the
//                   renderer's batching (each quad copied and transformed into the batch) to
//                   the renderer's first GL call for the batch, the monotonic clock read at
//                   both ends. The 10,000 sprites must go out in one draw, so no submission
//                   falls inside.
//   sprite_ms       loop_ms + visit_batch_ms: the work love's update loop and its loop of
//                   draw calls hold (each draw call there transforms and batches its quad;
//                   the batch goes to GL after the loop)
//   script_ms       the whole call of the script's update, timed here (wall time)
//   engine_cpu_ms   this thread's CPU time outside the script: events, visit, batching,
//                   GL calls and the driver's work on this thread
//   process_cpu_ms  every thread's CPU time, the rasteriser's threads included

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>

extern "C" {
#include <lua.h>
}

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostWindow.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

namespace {

using namespace tessera;

constexpr float kWidth = 800;
constexpr float kHeight = 600;
constexpr int kWarmUpFrames = 30;
constexpr int kFrames = 120;

enum Mode { kHeadless, kWindow };

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct ScriptTimes {
    double loop = 0;  // as the script measured its loop
    double wall = 0;
    double cpu = 0;
    double visitBatch = 0;
};

// The two ends of a frame's engine-side sprite work, in wallSeconds; -1 until stamped.
struct Stamps {
    double visit = -1;
    double submit = -1;
};
Stamps s_stamps;
void (*s_bindVertexArray)(GLuint) = nullptr;

// Visited before every sprite (the lowest z order among the scene's children), so its
// visit stamps the start of the scene's visit.
class VisitStamp : public Node {
public:
    static VisitStamp* create() {
        auto* stamp = new VisitStamp();
        stamp->init();
        stamp->autorelease();
        return stamp;
    }
    using Node::visit;
    void visit(Renderer*, const Mat4&, uint32_t) override { s_stamps.visit = wallSeconds(); }
};

// The renderer binds the batch's vertex array first when it hands the batch to GL.
void stampingBindVertexArray(GLuint vao) {
    if (vao != 0 && s_stamps.visit >= 0 && s_stamps.submit < 0) s_stamps.submit = wallSeconds();
    s_bindVertexArray(vao);
}

void setBindVertexArray(void (*bind)(GLuint)) {
    GL::StateCacheHooks hooks = GL::getStateCacheHooks();
    hooks.bindVertexArray = bind;
    GL::setStateCacheHooks(hooks);
}

// One frame; adds the script's times and the engine's sprite work.
bool frame(lua_State* L, GLViewImpl* view, ScriptTimes* times) {
    s_stamps = Stamps();
    view->pollEvents();
    const double wall0 = wallSeconds();
    const double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    lua_getglobal(L, "benchUpdate");
    lua_pushnumber(L, 1.0 / 60);
    if (lua_pcall(L, 1, 1, 0) != 0) return false;
    times->cpu += cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    times->wall += wallSeconds() - wall0;
    if (!lua_isnumber(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "benchUpdate returned no loop time");
        return false;
    }
    times->loop += lua_tonumber(L, -1);
    lua_pop(L, 1);
    Director* director = Director::getInstance();
    director->mainLoop();
    glFinish();
    // A second draw would put a submission, or batching after it, on the wrong side.
    const ssize_t draws = director->getRenderer()->getDrawnBatches();
    if (draws != 1) {
        lua_pushfstring(L, "the sprites went out in %d draws, not one", int(draws));
        return false;
    }
    if (s_stamps.visit < 0 || s_stamps.submit < 0) {
        lua_pushstring(L, "the scene's visit or the batch's submission was not stamped");
        return false;
    }
    times->visitBatch += s_stamps.submit - s_stamps.visit;
    return true;
}

void runLuaFrame(benchmark::State& state, Mode mode) {
    if (mode == kWindow && std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    AutoreleasePool pool("bench lua frame");
    host::setBundleDirectory(TESSERA_SOURCE_DIR "/benchmarks/lua_frame/bundle");
    host::setWindowMode(mode == kWindow);
    GLViewImpl* view = GLViewImpl::createWithRect("lua frame", Rect(0, 0, kWidth, kHeight));
    host::setWindowMode(false);
    if (view == nullptr) {
        state.SkipWithError("no GL view");
        return;
    }
    view->retain();  // given back when the director purges
    Director* director = Director::getInstance();
    director->setOpenGLView(view);

    s_bindVertexArray = GL::getStateCacheHooks().bindVertexArray;
    if (s_bindVertexArray == nullptr) {
        director->end();
        director->mainLoop();
        state.SkipWithError("no vertex array objects: the batch's submission cannot be stamped");
        return;
    }
    setBindVertexArray(&stampingBindVertexArray);

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    // Once per state, as the player does at launch (both benchmarks may share the state).
    static lua_State* opened = nullptr;
    if (opened != L) {
        register_script_modules(L);
        opened = L;
    }
    // The script's update is called here, once a frame, to time it alone.
    engine->executeString("benchDrivesUpdates = true; package.loaded['src_et/main'] = nil; require('src_et/main')");
    lua_getglobal(L, "benchUpdate");
    bool loaded = lua_isfunction(L, -1);
    lua_pop(L, 1);
    if (loaded) {
        director->mainLoop();  // the first frame makes the script's scene the running one
        Scene* scene = director->getRunningScene();
        loaded = scene != nullptr;
        if (loaded) scene->addChild(VisitStamp::create(), std::numeric_limits<int>::min());
    }

    ScriptTimes times;
    bool ok = loaded;
    for (int i = 0; ok && i < kWarmUpFrames; ++i) ok = frame(L, view, &times);
    if (!ok) {
        state.SkipWithError(loaded ? lua_tostring(L, -1) : "the scene script did not load");
    } else {
        times = ScriptTimes();
        const double threadCpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const double processCpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        for (auto _ : state) {
            if (!frame(L, view, &times)) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
        }
        const double frames = double(state.iterations());
        const double threadCpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - threadCpu0;
        const double processCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu0;
        state.counters["loop_ms"] = times.loop * 1e3 / frames;
        state.counters["visit_batch_ms"] = times.visitBatch * 1e3 / frames;
        state.counters["sprite_ms"] = (times.loop + times.visitBatch) * 1e3 / frames;
        state.counters["script_ms"] = times.wall * 1e3 / frames;
        state.counters["engine_cpu_ms"] = (threadCpu - times.cpu) * 1e3 / frames;
        state.counters["process_cpu_ms"] = processCpu * 1e3 / frames;
    }
    setBindVertexArray(s_bindVertexArray);
    director->end();
    director->mainLoop();  // the purge runs at the next pass and ends the view
}

void BM_LuaFrameHeadless(benchmark::State& state) { runLuaFrame(state, kHeadless); }
void BM_LuaFrameWindow(benchmark::State& state) { runLuaFrame(state, kWindow); }
BENCHMARK(BM_LuaFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_LuaFrameWindow)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

}  // namespace
