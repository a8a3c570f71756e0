#pragma once

namespace tessera {

// Kernels on raw float arrays behind every Mat4 product and transform. Matrices are
// 16 floats, column-major. Products accumulate with fused multiply-adds in the order
// k = 0..3, so results are identical whichever instruction set runs them.
class MathUtil {
public:
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 × m2; dst may alias either input.
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // Writes x, y, z of M·(x, y, z, w).
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // Writes all four components of M·v; dst may alias v.
    static void transformVec4(const float* m, const float* v, float* dst);
    // dst = a × b; dst may alias either input.
    static void crossVec3(const float* a, const float* b, float* dst);
};

} // namespace tessera
