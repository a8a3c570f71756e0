/*
 * Measures the cost of reference counting; the milliseconds reported per iteration read directly
 * as nanoseconds per retain/release pair.
 */
#include <benchmark/benchmark.h>

#include "tessera/core/TSRef.h"

namespace {
struct Plain : tessera::Ref {};

// 1,000,000 retain/release pairs on one live object.
void BM_RetainRelease(benchmark::State& state) {
    auto* obj = new Plain();
    for (auto _ : state) {
        for (int i = 0; i < 1000000; ++i) {
            obj->retain();
            // Keeps the compiler from merging or cancelling the two calls.
            benchmark::DoNotOptimize(obj);
            obj->release();
        }
    }
    obj->release();
}
BENCHMARK(BM_RetainRelease)->Unit(benchmark::kMillisecond);
} // namespace
