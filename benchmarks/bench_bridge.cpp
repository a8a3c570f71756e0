/*
 * Times a million Lua-to-native calls as one benchmark iteration, then MD5 over a megabyte in the
 * engine and in Python. Both call benchmarks hand a Lua chunk to one shared runner, which sets up
 * the class method and the node, compiles the chunk once and runs it repeatedly. The digest
 * benchmarks report bytes per second over the same payload size, so their rates can be compared
 * directly.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaObjcBridge.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/TSUtilityExtension.h"

// The bridge's cost: 1,000,000 LuaObjcBridge.callStaticMethod calls of a class method
// without result, taking a three-key table, against 1,000,000 calls of a bound method
// (node:setTag(1)). And the salted MD5 of 1 MB against Python's hashlib over the same bytes.
namespace {

// `loop` is Lua source that may use the global `node`. One iteration runs the whole chunk of
// 1,000,000 calls, so a result of 80 ms means 80 ns per call, loop overhead included.
void benchBridgeRunLoop(benchmark::State& state, const char* loop) {
    tessera::BridgeRegistry::registerClassMethod("BenchShell", "take:", tessera::bridgetype::kVoid,
                                                 [](const tessera::BridgeDictionary*) { return tessera::BridgeValue(); });
    tessera::LuaStack* stack = tessera::LuaStack::create();
    stack->retain();
    lua_State* L = stack->getLuaState();
    // The conditions run in order and stop at the first failure, which leaves its error message on
    // top of the stack for lua_tostring. On success the compiled loop is what remains on top.
    if (luaL_loadstring(L, "node = ts.Node:create(); node:retain()") != 0 || lua_pcall(L, 0, 0, 0) != 0 ||
        luaL_loadstring(L, loop) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
    } else {
        for (auto _ : state) {
            // lua_pcall pops the function it runs, so each iteration calls a copy and the compiled
            // chunk stays in place.
            lua_pushvalue(L, -1);
            if (lua_pcall(L, 0, 0, 0) != 0) {
                state.SkipWithError(lua_tostring(L, -1));
                break;
            }
        }
    }
    stack->release();
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();
    tessera::BridgeRegistry::unregisterClass("BenchShell");
}

void BM_BridgeCallStaticMethod(benchmark::State& state) {
    benchBridgeRunLoop(state,
                       "local call = LuaObjcBridge.callStaticMethod\n"
                       "local args = {url = 'https://example.org', id = 7, on = true}\n"
                       "for i = 1, 1000000 do call('BenchShell', 'take', args) end");
}
BENCHMARK(BM_BridgeCallStaticMethod)->Unit(benchmark::kMillisecond);

void BM_BoundMethodSetTag(benchmark::State& state) {
    benchBridgeRunLoop(state, "local n = node for i = 1, 1000000 do n:setTag(1) end");
}
BENCHMARK(BM_BoundMethodSetTag)->Unit(benchmark::kMillisecond);

constexpr size_t kBenchDigestBytes = 1 << 20;

void BM_GenerateMD5_1MB(benchmark::State& state) {
    const std::string text(kBenchDigestBytes, 'x');
    tessera::UtilityExtension* utility = tessera::UtilityExtension::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(utility->generateMD5(text.data(), int(text.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBenchDigestBytes));
    tessera::UtilityExtension::destroyInstance();
}
BENCHMARK(BM_GenerateMD5_1MB)->Unit(benchmark::kMillisecond);

// Python's hashlib.md5 of the same 1 MB followed by the salt (the bytes are joined once,
// as the engine's digest reads them): the time of one digest, measured inside Python.
void BM_PythonHashlibMD5_1MB(benchmark::State& state) {
    // The salt is joined by adjacent-literal concatenation, so the macro must be a string literal,
    // and a quote or backslash in it would change the Python source.
    const std::string command =
        "/usr/bin/python3 -c 'import hashlib,timeit; d = b\"x\" * 1048576 + b\"" TESSERA_MD5_SALT "\"; "
        "n = 200; print(timeit.timeit(lambda: hashlib.md5(d).hexdigest(), number=n) / n)'";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1) {
            if (pipe != nullptr) pclose(pipe);
            state.SkipWithError("python3 did not answer");
            break;
        }
        pclose(pipe);
        // The printed figure is already the mean of 200 digests, so interpreter start-up and
        // building the bytes are not counted.
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBenchDigestBytes));
}
// SetIterationTime needs manual timing. The fixed count means three Python launches (600 digests);
// otherwise the library would keep launching Python until the small reported times added up to its
// minimum.
BENCHMARK(BM_PythonHashlibMD5_1MB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
