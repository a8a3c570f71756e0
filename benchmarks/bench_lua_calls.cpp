#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

// Cost of a generated method call seen from Lua, against a bare C function.
namespace {

int doNothing(lua_State*) { return 0; }

lua_State* openState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    toluafix_open_tables(L);
    tessera::register_all_tessera(L);
    lua_pushcfunction(L, doNothing);
    lua_setglobal(L, "bare");
    return L;
}

// Runs `loop` (a chunk of 1,000,000 calls) once per iteration.
void runLoop(benchmark::State& state, const char* loop) {
    lua_State* L = openState();
    if (luaL_loadstring(L, "node = ts.Node:create(); node:retain()") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    if (luaL_loadstring(L, loop) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
    }
    lua_close(L);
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

void BM_NodeGetPosition(benchmark::State& state) {
    runLoop(state, "local n = node for i = 1, 1000000 do n:getPosition() end");
}
BENCHMARK(BM_NodeGetPosition)->Unit(benchmark::kMillisecond);

}  // namespace
