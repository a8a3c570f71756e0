#pragma once
// Vector comparisons with a tolerance.

#include <gtest/gtest.h>

#include "tessera/core/math/TSVec3.h"

namespace tessera {
namespace testing {

inline void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace testing
} // namespace tessera
