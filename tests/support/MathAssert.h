#pragma once
// Vector comparisons with a tolerance.

#include <gtest/gtest.h>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {
namespace testing {

inline void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Exact size comparison with both sizes in the failure message.
inline ::testing::AssertionResult sizeEquals(const Size& actual, const Size& expected) {
    if (actual.width == expected.width && actual.height == expected.height) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.width << " x " << actual.height << "), expected ("
                                         << expected.width << " x " << expected.height << ")";
}

} // namespace testing
} // namespace tessera
