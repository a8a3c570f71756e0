// Scripts drawing for themselves, on a headless 480x320 view.
// BM_GLUniform1f: 1,000,000 calls of gl.uniform1f(loc, x) from Lua, against
// BM_GLBareCall, the same loop calling a bare C function (as bench_lua_calls does).
// BM_GLBufferData: gl.bufferData of a 10,000-number table, against BM_GLRawgetiFloor, a C
// loop of lua_rawgeti over the same table (ns per element: divide by 10,000).
// BM_GLNodeDrawLines: one frame whose script-drawn node issues 200
// ts.DrawPrimitives.drawLine calls, against BM_NativeDrawLines, the same lines drawn from
// C++ in a custom command: CPU time per frame.

#include <benchmark/benchmark.h>

#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

namespace {

using namespace tessera;

constexpr float kGLBenchWidth = 480;
constexpr float kGLBenchHeight = 320;

// A director with a headless view and the Lua engine as script engine.
struct BenchGLView {
    // On failure the view stays null and the benchmark is already marked as skipped, so callers
    // test `view` and return without touching `L`.
    explicit BenchGLView(benchmark::State& st) {
        view = GLViewImpl::createWithRect("bench lua gl", Rect(0, 0, kGLBenchWidth, kGLBenchHeight));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        // This reference is given back when the director purges, which the destructor sets off.
        view->retain();
        view->setDesignResolutionSize(kGLBenchWidth, kGLBenchHeight, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
        ScriptEngineManager::getInstance()->setScriptEngine(LuaEngine::getInstance());
        L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
    }
    // `end()` only asks for the purge; the `mainLoop()` after it carries the purge out. The script
    // engine goes last, so it is still installed while the purge runs. With a null view nothing
    // was set up, so there is nothing to undo.
    ~BenchGLView() {
        if (view == nullptr) return;
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
    bool run(benchmark::State& st, const char* code) {
        // A compile error stops at the first test and a runtime error at the second; either way
        // the message is on top of the stack.
        if (luaL_loadstring(L, code) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            st.SkipWithError(lua_tostring(L, -1));
            // The message belongs to the Lua state, so it has to be read before the stack is
            // cleared.
            lua_settop(L, 0);
            return false;
        }
        return true;
    }
    GLViewImpl* view = nullptr;
    lua_State* L = nullptr;
};

// `bench_loc` is a global because the timed loops are compiled as separate chunks and could not
// see a local of this one. The program is left in use, since `uniform1f` acts on the current
// program.
const char* const kGLBenchProgram =
    "local vs = gl._createShader(0x8B31)\n"
    "gl._shaderSource(vs, 'attribute vec2 a_pos; void main() { gl_Position = vec4(a_pos, 0.0, 1.0); }')\n"
    "gl._compileShader(vs)\n"
    "local fs = gl._createShader(0x8B30)\n"
    "gl._shaderSource(fs, 'precision mediump float; uniform float u_x; void main() { gl_FragColor = vec4(u_x); }')\n"
    "gl._compileShader(fs)\n"
    "local p = gl._createProgram()\n"
    "gl._attachShader(p, vs) gl._attachShader(p, fs) gl._linkProgram(p) gl._useProgram(p)\n"
    "bench_loc = gl._getUniformLocation(p, 'u_x')\n";

int benchGLNothing(lua_State*) { return 0; }

// Runs a Lua loop as one benchmark iteration. The pool is declared before the screen, so the
// screen is torn down first and the pool drains after it.
void benchGLLoop(benchmark::State& st, const char* loop) {
    AutoreleasePool pool("bench lua gl");
    BenchGLView screen(st);
    if (screen.view == nullptr || !screen.run(st, kGLBenchProgram)) return;
    lua_pushcfunction(screen.L, benchGLNothing);
    lua_setglobal(screen.L, "bare");
    // Compiling happens once, outside the timing, and leaves the chunk as a function on top of the
    // stack.
    if (luaL_loadstring(screen.L, loop) != 0) {
        st.SkipWithError(lua_tostring(screen.L, -1));
        return;
    }
    for (auto _ : st) {
        // `lua_pcall` pops the function it calls, so each iteration calls a copy and the compiled
        // chunk stays for the next one.
        lua_pushvalue(screen.L, -1);
        if (lua_pcall(screen.L, 0, 0, 0) != 0) {
            st.SkipWithError(lua_tostring(screen.L, -1));
            break;
        }
    }
    lua_settop(screen.L, 0);
}

void BM_GLUniform1f(benchmark::State& st) {
    // The function and the location are fetched into locals once per iteration, so the million
    // passes do no global or table lookups. With a million calls per iteration, milliseconds read
    // directly as nanoseconds per call: 50 ms means 50 ns each.
    benchGLLoop(st, "local f, loc = gl.uniform1f, bench_loc for i = 1, 1000000 do f(loc, i) end");
}
BENCHMARK(BM_GLUniform1f)->Unit(benchmark::kMillisecond);

void BM_GLBareCall(benchmark::State& st) {
    // Same locals, same arguments and same loop as above, so the difference between the two
    // results is the work done inside `uniform1f`.
    benchGLLoop(st, "local f, loc = bare, bench_loc for i = 1, 1000000 do f(loc, i) end");
}
BENCHMARK(BM_GLBareCall)->Unit(benchmark::kMillisecond);

const char* const kGLBenchTable =
    "bench_data = {} for i = 1, 10000 do bench_data[i] = i * 0.5 end\n"
    "bench_buffer = gl._createBuffer() gl._bindBuffer(0x8892, bench_buffer)\n";

void BM_GLBufferData(benchmark::State& st) {
    AutoreleasePool pool("bench lua gl buffer");
    BenchGLView screen(st);
    if (screen.view == nullptr || !screen.run(st, kGLBenchTable)) return;
    // The timed chunk makes one call, so the few global lookups in it are spread over 10,000
    // elements.
    if (luaL_loadstring(screen.L, "gl.bufferData(0x8892, 10000, bench_data, 0x88E4)") != 0) {
        st.SkipWithError(lua_tostring(screen.L, -1));
        return;
    }
    for (auto _ : st) {
        lua_pushvalue(screen.L, -1);
        if (lua_pcall(screen.L, 0, 0, 0) != 0) {
            st.SkipWithError(lua_tostring(screen.L, -1));
            break;
        }
    }
    st.SetItemsProcessed(st.iterations() * 10000);
    lua_settop(screen.L, 0);
}
BENCHMARK(BM_GLBufferData)->Unit(benchmark::kMicrosecond);

// Uses a plain Lua state of its own, with neither engine nor GL view, because only table reads and
// number conversion are measured.
void BM_GLRawgetiFloor(benchmark::State& st) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, "bench_data = {} for i = 1, 10000 do bench_data[i] = i * 0.5 end");
    lua_getglobal(L, "bench_data");
    std::vector<float> out(10000);
    for (auto _ : st) {
        // Lua tables count from 1 and the vector from 0, hence `i - 1` below.
        for (int i = 1; i <= 10000; ++i) {
            lua_rawgeti(L, -1, i);
            out[static_cast<size_t>(i - 1)] = static_cast<float>(lua_tonumber(L, -1));
            // Puts the table back at index -1; without the pop, the next `lua_rawgeti` would try
            // to index the number just read.
            lua_pop(L, 1);
        }
        benchmark::DoNotOptimize(out.data());
    }
    st.SetItemsProcessed(st.iterations() * 10000);
    lua_close(L);
}
BENCHMARK(BM_GLRawgetiFloor)->Unit(benchmark::kMicrosecond);

// Expects the director to have its view already. The first `mainLoop()` is outside the timing, so
// starting the scene is not counted as a frame.
void benchGLFrames(benchmark::State& st, Scene* scene) {
    Director* director = Director::getInstance();
    director->runWithScene(scene);
    director->mainLoop();
    for (auto _ : st) {
        director->mainLoop();
        // Waits for GL to finish, so that commands of one frame do not pile up into a later one.
        glFinish();
    }
}

void BM_GLNodeDrawLines(benchmark::State& st) {
    AutoreleasePool pool("bench lua gl lines");
    BenchGLView screen(st);
    if (screen.view == nullptr) return;
    if (!screen.run(st,
                    "bench_scene = ts.Scene:create()\n"
                    "local node = ts.GLNode:create()\n"
                    "bench_scene:addChild(node)\n"
                    "node:registerScriptDrawHandler(function()\n"
                    "  local line = ts.DrawPrimitives.drawLine\n"
                    "  for i = 1, 200 do line({x = i, y = 0}, {x = i, y = 300}) end\n"
                    "end)\n")) {
        return;
    }
    lua_getglobal(screen.L, "bench_scene");
    // The cast is unchecked: `bench_scene` must really hold a `Scene`. Clearing the stack
    // afterwards leaves the global in place, so Lua still refers to the scene while the frames
    // run.
    auto* scene = static_cast<Scene*>(tolua_tousertype(screen.L, -1, nullptr));
    lua_settop(screen.L, 0);
    benchGLFrames(st, scene);
}
BENCHMARK(BM_GLNodeDrawLines)->Unit(benchmark::kMicrosecond);

// The same 200 lines from C++.
class BenchNativeLines : public Node {
public:
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _command.init(getGlobalZOrder());
        // The lines are not drawn here but when the renderer executes the command. Bounds and
        // coordinates match the Lua handler's loop and must be changed together with it.
        _command.func = [] {
            for (int i = 1; i <= 200; ++i) {
                DrawPrimitives::drawLine(Vec2(static_cast<float>(i), 0), Vec2(static_cast<float>(i), 300));
            }
        };
        renderer->addCommand(&_command);
    }

private:
    // A member rather than a local in `draw`, because the renderer is handed its address and uses
    // it after `draw` has returned.
    CustomCommand _command;
};

void BM_NativeDrawLines(benchmark::State& st) {
    AutoreleasePool pool("bench native lines");
    BenchGLView screen(st);
    if (screen.view == nullptr) return;
    Scene* scene = Scene::create();
    auto* lines = new BenchNativeLines();
    lines->autorelease();
    scene->addChild(lines);
    benchGLFrames(st, scene);
}
BENCHMARK(BM_NativeDrawLines)->Unit(benchmark::kMicrosecond);

}  // namespace
