/*
 * Checks the arithmetic of the two, three and four component float vectors against values worked
 * out by hand. Each test builds its own vectors, so the tests share no state and can run in any
 * order. Exact comparison is used where the result is representable or the input must come back
 * untouched; results that went through a root, a division or a trigonometric function get a
 * tolerance. Inputs without a sensible answer, such as zero lengths and parallel lines, must leave
 * the data unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/TestConstants.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"

using tessera::Vec2;
using tessera::Vec3;
using tessera::Vec4;

namespace {
using tessera::testing::kPi;

// Compares the stored bytes, which is stricter than ==: 0.0f and -0.0f count as different here,
// and a NaN matches an identical NaN.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

TEST(MathVec2, NormalizeCases) {
    Vec2 v(3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    // A zero vector has no direction; dividing by its length would turn both components into NaN.
    Vec2 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec2(0, 0));

    Vec2 tiny(1e-38f, 0);
    tiny.normalize(); // below the near-zero length: left as it is
    EXPECT_EQ(tiny.x, 1e-38f);

    // Squared length exactly 1: returned bit for bit unchanged (no 1/sqrt round trip).
    Vec2 unit(0.6f, 0.8f);
    // Guards the premise of the bit checks below: if rounding gave a sum other than 1.0f, they
    // would be testing the ordinary scaling path.
    ASSERT_EQ(unit.x * unit.x + unit.y * unit.y, 1.0f);
    Vec2 n = unit.getNormalized();
    EXPECT_TRUE(sameBits(n.x, 0.6f));
    EXPECT_TRUE(sameBits(n.y, 0.8f));
    EXPECT_EQ(unit, Vec2(0.6f, 0.8f)); // getNormalized leaves the original alone
}

TEST(MathVec2, EqualsUsesFloatEpsilon) {
    // Floats just above 1 are about 1.2e-7 apart, so 1 + 1e-8f rounds back to 1, while 1e-6f is
    // several steps away and must be seen as a difference.
    EXPECT_TRUE(Vec2(1, 1).equals(Vec2(1 + 1e-8f, 1)));
    EXPECT_FALSE(Vec2(1, 1).equals(Vec2(1 + 1e-6f, 1)));
    EXPECT_FALSE(Vec2(1, 1).equals(Vec2(1, 1 - 1e-6f)));
}

TEST(MathVec2, LengthDistanceDot) {
    EXPECT_FLOAT_EQ(Vec2(3, 4).length(), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(1, 1).distance(Vec2(4, 5)), 5.0f);
    EXPECT_FLOAT_EQ(Vec2(1, 2).dot(Vec2(3, 4)), 11.0f);
    EXPECT_EQ(Vec2(1, 2) + Vec2(3, 4), Vec2(4, 6));
    EXPECT_EQ(Vec2(1, 2) - Vec2(3, 4), Vec2(-2, -2));
    EXPECT_EQ(-Vec2(1, 2), Vec2(-1, -2));
    EXPECT_EQ(Vec2(1, 2) * 2, Vec2(2, 4));
    EXPECT_EQ(Vec2::ANCHOR_MIDDLE, Vec2(0.5f, 0.5f));
}

TEST(MathVec2, RotateByAngleIsCounterClockwise) {
    Vec2 r = Vec2(1, 0).rotateByAngle(Vec2(0, 0), kPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
    // About another pivot: (3, 1) around (2, 1) by a half turn lands on (1, 1).
    r = Vec2(3, 1).rotateByAngle(Vec2(2, 1), kPi);
    EXPECT_NEAR(r.x, 1, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6);
}

TEST(MathVec2, LineIntersect) {
    float s = -1, t = -1;
    // The diagonals cross at (1, 1), half way along each, so both parameters are 0.5.
    ASSERT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0), &s, &t));
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    // Lines, not segments: the crossing may lie outside both.
    ASSERT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(1, 0), Vec2(3, -1), Vec2(3, 1), &s, &t));
    // The lines meet at (3, 0): three times the step from (0, 0) to (1, 0), and half way from (3,
    // -1) to (3, 1).
    EXPECT_FLOAT_EQ(s, 3.0f);
    EXPECT_FLOAT_EQ(t, 0.5f);

    struct Case {
        Vec2 a, b, c, d;
    } rejected[] = {
        {{0, 0}, {1, 1}, {0, 1}, {1, 2}},  // parallel
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}},  // coincident
        {{1, 1}, {1, 1}, {0, 1}, {1, 0}},  // A equals B
        {{0, 0}, {1, 1}, {5, 5}, {5, 5}},  // C equals D
    };
    for (const auto& c : rejected) {
        // Marker values that show whether a rejected call wrote to its outputs.
        s = 42;
        t = 43;
        EXPECT_FALSE(Vec2::isLineIntersect(c.a, c.b, c.c, c.d, &s, &t));
        EXPECT_EQ(s, 42); // left unwritten
        EXPECT_EQ(t, 43);
    }
    // The output pointers may be left out when just the yes or no answer is wanted.
    EXPECT_TRUE(Vec2::isLineIntersect(Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0)));
}

TEST(MathVec3, FromColorAndConstants) {
    EXPECT_EQ(Vec3::fromColor(0x00FF00), Vec3(0, 1, 0));
    Vec3 c = Vec3::fromColor(0x80FF00FF); // top byte beyond 0xRRGGBB is ignored
    EXPECT_EQ(c, Vec3(1, 0, 1));
    EXPECT_EQ(Vec3::ONE, Vec3(1, 1, 1));
    EXPECT_EQ(Vec3::UNIT_Z, Vec3(0, 0, 1));
    const float arr[3] = {1, 2, 3};
    EXPECT_EQ(Vec3(arr), Vec3(1, 2, 3));
}

TEST(MathVec3, CrossDotSubtract) {
    Vec3 out;
    Vec3::cross(Vec3::UNIT_X, Vec3::UNIT_Y, &out);
    EXPECT_EQ(out, Vec3::UNIT_Z);

    // In place: the inputs are read before the result is written.
    Vec3 v(1, 2, 3);
    v.cross(Vec3(4, 5, 6));
    // 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    EXPECT_EQ(v, Vec3(-3, 6, -3));

    Vec3 a(1, 2, 3);
    Vec3::cross(a, Vec3(4, 5, 6), &a);
    EXPECT_EQ(a, Vec3(-3, 6, -3));

    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32);
    Vec3::subtract(Vec3(5, 5, 5), Vec3(1, 2, 3), &out);
    EXPECT_EQ(out, Vec3(4, 3, 2));
    EXPECT_FLOAT_EQ(Vec3(1, 2, 2).distance(Vec3(0, 0, 0)), 3);
}

TEST(MathVec3, Normalize) {
    Vec3 v(0, 3, 4);
    v.normalize();
    EXPECT_FLOAT_EQ(v.y, 0.6f);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(zero, Vec3::ZERO);
    EXPECT_FLOAT_EQ(Vec3(0, 0, 7).getNormalized().z, 1.0f);
}

TEST(MathVec4, FromColor) {
    // Here the alpha is the lowest byte, unlike the three component version: 0xFF gives x = 1,
    // 0x80 gives y = 128/255, and the last two bytes give 0.
    Vec4 c = Vec4::fromColor(0xFF800000);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_NEAR(c.y, 0.50196f, 1e-5);
    EXPECT_EQ(c.z, 0.0f);
    EXPECT_EQ(c.w, 0.0f);
    c = Vec4::fromColor(0x000000FF);
    EXPECT_EQ(c, Vec4(0, 0, 0, 1));
}

TEST(MathVec4, ClampRaisesThenLowers) {
    Vec4 v(-1, 5, 0.5f, 10);
    v.clamp(Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1));
    EXPECT_EQ(v, Vec4(0, 1, 0.5f, 1));

    // min above max: max wins.
    Vec4 w(0, 0, 0, 0);
    w.clamp(Vec4(2, 2, 2, 2), Vec4(1, 1, 1, 1));
    EXPECT_EQ(w, Vec4(1, 1, 1, 1));
}

TEST(MathVec4, InPlaceArithmetic) {
    Vec4 v(1, 2, 3, 4);
    v.add(Vec4(1, 1, 1, 1));
    v.scale(2);
    v.subtract(Vec4(0, 1, 2, 3));
    // Adding gives (2, 3, 4, 5), scaling (4, 6, 8, 10), and subtracting (4, 5, 6, 7).
    EXPECT_EQ(v, Vec4(4, 5, 6, 7));
    const float arr[4] = {1, 2, 3, 4};
    EXPECT_EQ(Vec4(arr), Vec4(1, 2, 3, 4));
}
