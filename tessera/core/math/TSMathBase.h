#pragma once
// Thresholds shared by the math types. All angles taken by math functions are radians.

namespace tessera {

// Below this a length or a determinant counts as zero.
constexpr float MATH_TOLERANCE = 2e-37f;
// Quaternion norms, perspective half-angles, rotation axes and decomposition traces.
constexpr float MATH_FLOAT_SMALL = 1.0e-6f;

} // namespace tessera
