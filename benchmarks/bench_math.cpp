/*
 * Times the 4x4 matrix product in two ways, as a dependent chain and as a batch of independent
 * products, on matrices that combine translation, rotation and scale.
 */
#include <benchmark/benchmark.h>

#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"

namespace {
using tessera::Mat4;

// Only the rotation depends on `angle`, so different angles give different but similar inputs.
Mat4 sampleMatrix(float angle) {
    Mat4 m;
    Mat4::createTranslation(1, 2, 3, &m);
    m.rotate(tessera::Quaternion(tessera::Vec3(0.3f, 1, 0.2f), angle));
    m.scale(1.5f, 0.5f, 2);
    return m;
}

// One Mat4 product per iteration, chained so that each depends on the last.
void BM_Mat4Multiply(benchmark::State& state) {
    Mat4 acc = sampleMatrix(0.1f);
    const Mat4 step = sampleMatrix(0.7f);
    for (auto _ : state) {
        // `acc` is both an input and the output, so `multiply` has to cope with its destination
        // overlapping an operand.
        Mat4::multiply(acc, step, &acc);
        benchmark::DoNotOptimize(acc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4Multiply);

// Independent products into distinct outputs: throughput rather than latency.
void BM_Mat4MultiplyBatch(benchmark::State& state) {
    constexpr int kCount = 1024;
    static Mat4 a[kCount], b[kCount], out[kCount];
    for (int i = 0; i < kCount; ++i) {
        a[i] = sampleMatrix(0.001f * i);
        b[i] = sampleMatrix(0.002f * i);
    }
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            Mat4::multiply(a[i], b[i], &out[i]);
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Mat4MultiplyBatch);
} // namespace
