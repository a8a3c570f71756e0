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
//                   itself with a monotonic clock (love's twin times its loops the same way)
//   script_ms       the whole call of the script's update, timed here (wall time)
//   engine_cpu_ms   this thread's CPU time outside the script: events, visit, batching,
//                   GL calls and the driver's work on this thread
//   process_cpu_ms  every thread's CPU time, the rasteriser's threads included

#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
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
};

// One frame; adds the script's times.
bool frame(lua_State* L, GLViewImpl* view, ScriptTimes* times) {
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
    Director::getInstance()->mainLoop();
    glFinish();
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
    const bool loaded = lua_isfunction(L, -1);
    lua_pop(L, 1);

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
        state.counters["script_ms"] = times.wall * 1e3 / frames;
        state.counters["engine_cpu_ms"] = (threadCpu - times.cpu) * 1e3 / frames;
        state.counters["process_cpu_ms"] = processCpu * 1e3 / frames;
    }
    director->end();
    director->mainLoop();  // the purge runs at the next pass and ends the view
}

void BM_LuaFrameHeadless(benchmark::State& state) { runLuaFrame(state, kHeadless); }
void BM_LuaFrameWindow(benchmark::State& state) { runLuaFrame(state, kWindow); }
BENCHMARK(BM_LuaFrameHeadless)->Unit(benchmark::kMillisecond)->Iterations(kFrames);
BENCHMARK(BM_LuaFrameWindow)->Unit(benchmark::kMillisecond)->Iterations(kFrames);

}  // namespace
