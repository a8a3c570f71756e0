#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

// Cost of a method call seen from Lua, against a bare C function, in the state the
// engine opens (generated and hand-written bindings).
namespace {

int doNothing(lua_State*) { return 0; }

// Runs `setup` once, then `loop` (a chunk of 1,000,000 calls) once per iteration.
void runLoop(benchmark::State& state, const char* loop, const char* setup = "") {
    tessera::LuaStack* stack = tessera::LuaStack::create();
    stack->retain();
    lua_State* L = stack->getLuaState();
    lua_pushcfunction(L, doNothing);
    lua_setglobal(L, "bare");
    if (luaL_loadstring(L, "node = ts.Node:create(); node:retain()") != 0 || lua_pcall(L, 0, 0, 0) != 0 ||
        luaL_loadstring(L, setup) != 0 || lua_pcall(L, 0, 0, 0) != 0 ||
        luaL_loadstring(L, loop) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
    } else {
        for (auto _ : state) {
            lua_pushvalue(L, -1);
            if (lua_pcall(L, 0, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
        }
    }
    stack->release();
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_BareCFunction(benchmark::State& state) {
    runLoop(state, "local f = bare for i = 1, 1000000 do f(i, i) end");
}
BENCHMARK(BM_BareCFunction)->Unit(benchmark::kMillisecond);

void BM_NodeSetPosition(benchmark::State& state) {
    runLoop(state, "local n = node for i = 1, 1000000 do n:setPosition(i, i) end");
}
BENCHMARK(BM_NodeSetPosition)->Unit(benchmark::kMillisecond);

// Two numbers, no table.
void BM_NodeGetPosition(benchmark::State& state) {
    runLoop(state, "local n = node for i = 1, 1000000 do local x, y = n:getPosition() end");
}
BENCHMARK(BM_NodeGetPosition)->Unit(benchmark::kMillisecond);

// The same million calls spread over 10,000 distinct sprites, as a scene moving each of
// them once a frame makes them: each call reaches another object's memory.
void BM_DistinctSpritesSetPosition(benchmark::State& state) {
    // Sprites take their program from the cache, which needs a GL context.
    tessera::GLViewImpl* view = tessera::GLViewImpl::createWithRect("bench lua calls", tessera::Rect(0, 0, 64, 64));
    if (view == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    tessera::Director::getInstance()->setOpenGLView(view);
    runLoop(state, "local s = sprites for f = 1, 100 do for i = 1, 10000 do s[i]:setPosition(f, i) end end",
            "parent = ts.Node:create(); parent:retain(); sprites = {}\n"
            "for i = 1, 10000 do sprites[i] = ts.Sprite:create(); parent:addChild(sprites[i]) end");
}
BENCHMARK(BM_DistinctSpritesSetPosition)->Unit(benchmark::kMillisecond);

// A generated getter that builds a table per call, as getPosition used to.
void BM_NodeGetAnchorPointTable(benchmark::State& state) {
    runLoop(state, "local n = node for i = 1, 1000000 do local p = n:getAnchorPoint() end");
}
BENCHMARK(BM_NodeGetAnchorPointTable)->Unit(benchmark::kMillisecond);

}  // namespace
