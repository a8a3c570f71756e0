/*
 * Holds the float kernels behind the matrix and vector types: products, transforms, transposition
 * and cross products. On x86-64 with GCC or Clang the public product and transform calls pick a
 * fused multiply-add version at run time when the processor has it, and otherwise use the scalar
 * one. The public functions gather results before storing wherever a write could disturb a later
 * read, so a destination may be an input.
 */
#include "tessera/core/math/TSMathUtil.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TS_MATH_X86_FMA 1
#include <immintrin.h>
#else
#define TS_MATH_X86_FMA 0
#endif

namespace tessera {
namespace {

void multiplyMatrixScalar(const float* m1, const float* m2, float* dst) {
    // A local result, because dst may be m1 or m2 and both are read until the last element is
    // done.
    float product[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float acc = m1[r] * m2[c * 4];
            // std::fma rounds once, as the vector instruction does. Splitting this into a multiply
            // and an add, or reordering the terms, could make results differ between processors.
            acc = std::fma(m1[4 + r], m2[c * 4 + 1], acc);
            acc = std::fma(m1[8 + r], m2[c * 4 + 2], acc);
            acc = std::fma(m1[12 + r], m2[c * 4 + 3], acc);
            product[c * 4 + r] = acc;
        }
    }
    std::memcpy(dst, product, sizeof(product));
}

void transformVec4Scalar(const float* m, float x, float y, float z, float w, float* out4) {
    for (int r = 0; r < 4; ++r) {
        float acc = m[r] * x;
        acc = std::fma(m[4 + r], y, acc);
        acc = std::fma(m[8 + r], z, acc);
        acc = std::fma(m[12 + r], w, acc);
        // Written while m is still being read, so out4 must not overlap m; the callers here pass a
        // local array.
        out4[r] = acc;
    }
}

#if TS_MATH_X86_FMA
// Same operation order as the scalar kernels, four rows at a time.
__attribute__((target("fma"))) void multiplyMatrixFma(const float* m1, const float* m2, float* dst) {
    // Unaligned loads, since a plain float array guarantees no 16-byte alignment.
    const __m128 col0 = _mm_loadu_ps(m1);
    const __m128 col1 = _mm_loadu_ps(m1 + 4);
    const __m128 col2 = _mm_loadu_ps(m1 + 8);
    const __m128 col3 = _mm_loadu_ps(m1 + 12);
    __m128 out[4];
    for (int c = 0; c < 4; ++c) {
        __m128 acc = _mm_mul_ps(col0, _mm_set1_ps(m2[c * 4]));
        acc = _mm_fmadd_ps(col1, _mm_set1_ps(m2[c * 4 + 1]), acc);
        acc = _mm_fmadd_ps(col2, _mm_set1_ps(m2[c * 4 + 2]), acc);
        acc = _mm_fmadd_ps(col3, _mm_set1_ps(m2[c * 4 + 3]), acc);
        // Held back until the loop ends, because later passes still read m2, which may be the
        // destination.
        out[c] = acc;
    }
    for (int c = 0; c < 4; ++c) {
        _mm_storeu_ps(dst + c * 4, out[c]);
    }
}

// The target attribute enables these instructions for this function alone, so it may run only
// after cpuHasFma has returned true.
__attribute__((target("fma"))) void transformVec4Fma(const float* m, float x, float y, float z, float w,
                                                     float* out4) {
    __m128 acc = _mm_mul_ps(_mm_loadu_ps(m), _mm_set1_ps(x));
    acc = _mm_fmadd_ps(_mm_loadu_ps(m + 4), _mm_set1_ps(y), acc);
    acc = _mm_fmadd_ps(_mm_loadu_ps(m + 8), _mm_set1_ps(z), acc);
    acc = _mm_fmadd_ps(_mm_loadu_ps(m + 12), _mm_set1_ps(w), acc);
    _mm_storeu_ps(out4, acc);
}

bool cpuHasFma() {
    // The function-local static runs the processor query once, on first use, and later calls read
    // the stored answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("fma") != 0;
    }();
    return has;
}
#endif

void transformVec4Any(const float* m, float x, float y, float z, float w, float* out4) {
#if TS_MATH_X86_FMA
    if (cpuHasFma()) {
        transformVec4Fma(m, x, y, z, w, out4);
        return;
    }
#endif
    transformVec4Scalar(m, x, y, z, w, out4);
}

} // namespace

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst) {
    for (int i = 0; i < 16; ++i) {
        // Each element depends only on its own input, so scaling in place needs no buffer.
        dst[i] = m[i] * scalar;
    }
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst) {
#if TS_MATH_X86_FMA
    if (cpuHasFma()) {
        multiplyMatrixFma(m1, m2, dst);
        return;
    }
#endif
    multiplyMatrixScalar(m1, m2, dst);
}

void MathUtil::transposeMatrix(const float* m, float* dst) {
    float t[16] = {m[0], m[4], m[8],  m[12], m[1], m[5], m[9],  m[13],
                   m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]};
    std::memcpy(dst, t, sizeof(t));
}

void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    // The kernel yields four values but this overload stores three, as its destination may be a
    // Vec3 with no room for w.
    float out[4];
    transformVec4Any(m, x, y, z, w, out);
    dst[0] = out[0];
    dst[1] = out[1];
    dst[2] = out[2];
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst) {
    float out[4];
    transformVec4Any(m, v[0], v[1], v[2], v[3], out);
    std::memcpy(dst, out, sizeof(out));
}

void MathUtil::crossVec3(const float* a, const float* b, float* dst) {
    // The three results are computed before the first store, so dst may be a or b.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace tessera
