#pragma once
// Thresholds shared by the math types. All angles taken by math functions are radians.

#include <cmath>

namespace tessera {

// Below this a length or a determinant counts as zero.
constexpr float MATH_TOLERANCE = 2e-37f;
// Quaternion norms, perspective half-angles, rotation axes and decomposition traces.
constexpr float MATH_FLOAT_SMALL = 1.0e-6f;
// pi / 180 as a float.
constexpr float MATH_DEGREES_TO_RADIANS = 0.01745329252f;

// The factor that brings a vector of this squared length to unit length, in *scale.
// False when the vector is left as it is: its squared length is exactly 1, or its
// length is below `tolerance`.
inline bool unitLengthScale(float lengthSquared, float tolerance, float* scale) {
    if (lengthSquared == 1.0f) {
        return false;
    }
    const float length = std::sqrt(lengthSquared);
    if (length < tolerance) {
        return false;
    }
    *scale = 1.0f / length;
    return true;
}

} // namespace tessera
