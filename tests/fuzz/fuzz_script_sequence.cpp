// libFuzzer entry: bytes played as a game script's calls, one after another, over a few slots
// of live objects (scenes and the scene stack, nodes with handlers that call back into the
// tree, actions, the scheduler, event listeners, caches, reset/restart/end, retain/release,
// asynchronous texture and model loads), with frames of the director's main loop stepped
// between them. tests/fuzz/script_sequence/driver.lua decodes and plays the bytes through the
// bindings and the Lua host; tools/fuzz-sequence turns inputs into text and back.
//
// The engine is launched once (a headless view on the director, a Lua engine with the
// launch's modules); each input starts with a running empty scene, and after it the loads it
// started are waited for, the director is restarted, and the script's references are given
// back, so no input leaves state to the next. A Lua error is an input's ordinary outcome; a
// crash, a sanitizer report, a hang or a leak is a find.
// TESSERA_FUZZ_VERBOSE=1 prints each call (and its Lua error) as it runs, and keeps the
// engine's log lines, which are otherwise sent to /dev/null. TESSERA_FUZZ_SEQUENCE_SKIP=a,b
// leaves the ops named out (they do nothing), for a run that looks past a known fault.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "FuzzGL.h"
#include "FuzzSetUp.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/scripting/lua-bindings/manual/3d/TSLua3DManual.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

namespace {

using namespace tessera;

lua_State* g_L = nullptr;
int g_driver = LUA_NOREF;  // the table driver.lua returned
bool g_verbose = false;

// Frames are 1/60 s apart whatever the wall clock says, so an input plays the same each time.
bool frameClock(long* seconds, long* microseconds)
{
    static long s_us = 0;
    s_us += 16667;
    *seconds = s_us / 1000000;
    *microseconds = s_us % 1000000;
    return true;
}

// host.frame(): one pass of the director's main loop, as the display link makes it.
int host_frame(lua_State*)
{
    Director::getInstance()->mainLoop();
    return 0;
}

// host.pump(): one scheduler step, which hands finished loads to the main thread even when
// the director has stopped drawing (after a reset).
int host_pump(lua_State*)
{
    Director::getInstance()->getScheduler()->update(1.0f / 60);
    return 0;
}

// host.nap(): a loader thread's turn.
int host_nap(lua_State*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

// The view on the director, as the launch gives it. One view (and GL context) serves the
// process: a director made anew after an input ended the last one gets it again, as making a
// context would take most of such an input's time. Ours is the reference kept between
// directors; each director's end gives back the one handed to it here.
GLViewImpl* g_view = nullptr;

void attachView()
{
    Director* director = Director::getInstance();
    if (director->getOpenGLView() != nullptr) return;
    if (g_view == nullptr) {
        AutoreleasePool pool("fuzz script sequence view");
        g_view = GLViewImpl::createWithRect("fuzz script sequence", Rect(0, 0, 32, 32));
        if (g_view == nullptr) fuzzSetUpFailed("no GL view (GLViewImpl::createWithRect failed)");
        g_view->retain();
    }
    g_view->retain();
    g_view->setDesignResolutionSize(32, 32, ResolutionPolicy::EXACT_FIT);
    director->setOpenGLView(g_view);
}

void callDriver(const char* name, const uint8_t* data = nullptr, size_t size = 0)
{
    lua_settop(g_L, 0);
    lua_rawgeti(g_L, LUA_REGISTRYINDEX, g_driver);
    lua_getfield(g_L, -1, name);
    int args = 0;
    if (data != nullptr) {
        lua_pushlstring(g_L, reinterpret_cast<const char*>(data), size);
        args = 1;
    }
    // The driver protects every call it makes: an error here is the driver's own fault.
    if (lua_pcall(g_L, args, 0, 0) != 0) fuzzStop(std::string("fuzz target: driver.") + name + ": " + lua_tostring(g_L, -1));
    lua_settop(g_L, 0);
}

void launch()
{
    fuzzGLContext();
    setenv("ALSOFT_DRIVERS", "null", 0);
    g_verbose = std::getenv("TESSERA_FUZZ_VERBOSE") != nullptr;
    if (!g_verbose) {
        // The engine logs every refused call on standard output: thousands of lines a second.
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) fuzzSetUpFailedErrno("/dev/null for standard output");
        close(null);
    }
    Director::setWallClock(&frameClock);
    attachView();

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    g_L = engine->getLuaStack()->getLuaState();
    register_script_modules(g_L);
    open_3d_bindings(g_L);
    lua_settop(g_L, 0);

    const std::string driver = TESSERA_SOURCE_DIR "/tests/fuzz/script_sequence/driver.lua";
    if (luaL_loadfile(g_L, driver.c_str()) != 0) fuzzSetUpFailed(lua_tostring(g_L, -1));
    lua_newtable(g_L);
    static const luaL_Reg kHost[] = {
        {"frame", host_frame}, {"pump", host_pump}, {"nap", host_nap}, {nullptr, nullptr}};
    for (const luaL_Reg* r = kHost; r->name != nullptr; ++r) {
        lua_pushcfunction(g_L, r->func);
        lua_setfield(g_L, -2, r->name);
    }
    lua_pushboolean(g_L, g_verbose);
    lua_setfield(g_L, -2, "verbose");
    lua_pushstring(g_L, TESSERA_SOURCE_DIR "/tests");
    lua_setfield(g_L, -2, "fixtures");
    // Ops to leave out, by name, comma-separated: a run that should look past a known fault
    // not mended yet.
    lua_newtable(g_L);
    std::string skip = std::getenv("TESSERA_FUZZ_SEQUENCE_SKIP") ? std::getenv("TESSERA_FUZZ_SEQUENCE_SKIP") : "";
    for (size_t start = 0; start < skip.size();) {
        size_t comma = skip.find(',', start);
        if (comma == std::string::npos) comma = skip.size();
        if (comma > start) {
            lua_pushboolean(g_L, 1);
            lua_setfield(g_L, -2, skip.substr(start, comma - start).c_str());
        }
        start = comma + 1;
    }
    lua_setfield(g_L, -2, "skip");
    if (lua_pcall(g_L, 1, 1, 0) != 0) fuzzSetUpFailed(lua_tostring(g_L, -1));
    g_driver = luaL_ref(g_L, LUA_REGISTRYINDEX);
}

} // namespace

// The launch takes seconds (a GL context, every binding registered): it is done before the
// first input, so that libFuzzer's per-input timeout never counts it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    launch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    attachView();
    callDriver("start");
    callDriver("run", data, size);
    callDriver("settle");
    // The engine brought back by a restart, which empties the scene stack, the scheduler,
    // the listeners and the caches but keeps the view and the renderer (making those anew
    // for each input would take most of its time). Actions hold their targets, and the
    // targets the action manager, so they go first. An input that ended the director gets a
    // new one, on the same view, at the next input.
    Director* director = Director::getInstance();
    director->getActionManager()->removeAllActions();
    director->restart();
    director->mainLoop();
    callDriver("clear");
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
