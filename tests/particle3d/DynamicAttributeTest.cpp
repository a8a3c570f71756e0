// Dynamic attributes and the simple spline: the four kinds, their edge values, copying
// and the Hermite spline.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tessera/particle3d/TSPUDynamicAttribute.h"

namespace tessera {
namespace testing {
namespace {

// Each entry owns one reference to its attribute. The loop that reads the table releases it, so an
// attribute must not appear in two entries.
struct EdgeCase {
    const char* what;
    PUDynamicAttribute* attribute;
    float x;
    float expected;
};

// Returns an attribute the caller must release. The points are not processed here, so the table
// cases read the curve straight after addControlPoint.
PUDynamicAttribute* curve(std::initializer_list<std::pair<float, float>> points) {
    auto* attribute = new PUDynamicAttributeCurved();
    for (const auto& p : points) attribute->addControlPoint(p.first, p.second);
    return attribute;
}

// Frequency and amplitude stay at their defaults; the table's sine value of 1 at x = 0.25 fits one
// cycle per unit of x and amplitude 1.
PUDynamicAttribute* oscillation(PUDynamicAttributeOscillate::OscillationType type, float base = 0.f) {
    auto* attribute = new PUDynamicAttributeOscillate();
    attribute->setOscillationType(type);
    attribute->setBase(base);
    return attribute;
}

TEST(PUDynamicAttributeTest, EdgeValues) {
    auto* random = new PUDynamicAttributeRandom();
    random->setMin(2.f);
    random->setMax(2.f);
    auto* fixed = new PUDynamicAttributeFixed();
    fixed->setValue(7.f);
    // The curve through (0, 1) and (1, 3) has slope 2. At 0.5 it gives 1 + 0.5 * 2 = 2, and at -1
    // it gives 1 - 2 = -1, because only the far end is held. The square wave with base 3 gives 3 -
    // 1 = 2 at x = 0, while at 0.125 it returns sin(45 degrees), about 0.7071.
    const EdgeCase cases[] = {
        {"fixed ignores x", fixed, 99.f, 7.f},
        {"random between equal bounds", random, 0.f, 2.f},
        {"curve between its points", curve({{0, 1}, {1, 3}}), 0.5f, 2.f},
        {"curve past its last point", curve({{0, 1}, {1, 3}}), 2.f, 3.f},
        {"curve before its first point extrapolates", curve({{0, 1}, {1, 3}}), -1.f, -1.f},
        {"curve without points", curve({}), 1.f, 0.f},
        {"one-point curve", curve({{1, 4}}), 0.f, 4.f},
        {"sine at 0", oscillation(PUDynamicAttributeOscillate::OSCT_SINE), 0.f, 0.f},
        {"sine at a quarter", oscillation(PUDynamicAttributeOscillate::OSCT_SINE), 0.25f, 1.f},
        {"square at 0 takes base minus amplitude", oscillation(PUDynamicAttributeOscillate::OSCT_SQUARE, 3.f), 0.f, 2.f},
        {"square follows the sine elsewhere", oscillation(PUDynamicAttributeOscillate::OSCT_SQUARE), 0.125f,
         0.70710677f},
    };
    for (const EdgeCase& c : cases) {
        EXPECT_NEAR(c.attribute->getValue(c.x), c.expected, 1e-5f) << c.what;
        // The fallback of -9 differs from every expected value, so the helper cannot pass by
        // returning it. It is the result only for a null attribute, as checked after the loop.
        EXPECT_NEAR(PUDynamicAttributeHelper::calculateDynamicValue(c.attribute, c.x, -9.f), c.expected, 1e-5f);
        c.attribute->release();
    }
    EXPECT_EQ(PUDynamicAttributeHelper::calculateDynamicValue(nullptr, 1.f, -9.f), -9.f);
}

TEST(PUDynamicAttributeTest, RandomDrawsAfreshWithinBounds) {
    PUDynamicAttributeRandom random;
    random.setMin(-1.f);
    random.setMax(3.f);
    // Both start outside the bounds, on the far side, so the first draw replaces them.
    float low = 10.f;
    float high = -10.f;
    for (int i = 0; i < 500; ++i) {
        const float v = random.getValue();
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    }
    EXPECT_GE(low, -1.f);
    EXPECT_LE(high, 3.f);
    // A quarter of the range lies below 0 and a quarter above 2. With evenly spread draws, 500 of
    // them practically cannot miss either part, whereas a value drawn once and kept would fail one
    // of the two checks.
    EXPECT_LT(low, 0.f);
    EXPECT_GT(high, 2.f);
}

TEST(PUDynamicAttributeTest, CopiesAndClones) {
    PUDynamicAttributeCurved source;
    // Added in descending order on purpose, so that the sorting done by clone() shows.
    source.addControlPoint(2, 8);
    source.addControlPoint(0, 4);
    PUDynamicAttribute* copy = source.clone();
    // The clone starts with a single reference that belongs to the caller, hence the release at
    // the end of this block.
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    auto* curved = static_cast<PUDynamicAttributeCurved*>(copy);
    ASSERT_EQ(curved->getControlPoints().size(), 2u);
    EXPECT_EQ(curved->getControlPoints()[0].first, 0.f) << "a clone is sorted";
    EXPECT_EQ(curved->getRange(), 2.f);
    // Adding points does not update the range; the source still reports 0 while its clone reports
    // 2 - 0 = 2.
    EXPECT_EQ(source.getRange(), 0.f);
    EXPECT_NEAR(copy->getValue(1.f), 6.f, 1e-6f);
    PUDynamicAttributeFixed other;
    other.setValue(5.f);
    // The call copies from the object it is made on into the argument. A target of another kind
    // keeps its own value, and a null target is accepted.
    copy->copyAttributesTo(&other);
    EXPECT_EQ(other.getValue(), 5.f) << "no copy across kinds";
    copy->copyAttributesTo(nullptr);
    copy->release();

    PUDynamicAttributeOscillate wave;
    wave.setFrequency(3.f);
    wave.setAmplitude(2.f);
    PUDynamicAttribute* waveCopy = wave.clone();
    EXPECT_EQ(static_cast<PUDynamicAttributeOscillate*>(waveCopy)->getFrequency(), 3.f);
    // 3 * 1/12 = 0.25, a quarter of a cycle, where the sine peaks; a lost frequency or amplitude
    // would change the value.
    EXPECT_EQ(waveCopy->getValue(1.f / 12.f), wave.getValue(1.f / 12.f));
    waveCopy->release();

    // Spline interpolation through the processed points.
    PUDynamicAttributeCurved spline(PUDynamicAttributeCurved::IT_SPLINE);
    spline.addControlPoint(0, 0);
    spline.addControlPoint(4, 8);
    // Has to run before getValue in spline mode. The lookup then divides x by the range 4: x = 2
    // becomes 0.5 and gives the midpoint 4, and x = 8 becomes 2, which is held at the last point.
    spline.processControlPoints();
    EXPECT_EQ(spline.getSpline().getNumPoints(), 2);
    EXPECT_NEAR(spline.getValue(2.f), 4.f, 1e-5f);
    EXPECT_NEAR(spline.getValue(8.f), 8.f, 1e-5f) << "clamped at the end";
}

TEST(PUSimpleSplineTest, HermiteBasisTangentsAndEnds) {
    PUSimpleSpline spline;
    // The rows belong to t cubed, t squared, t and 1, the columns to start point, end point, start
    // tangent and end tangent. At t = 1 the columns add up to 0, 1, 0, 0, so a segment ends
    // exactly on its end point.
    const float hermite[16] = {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(spline.getCoefficients().m[i], hermite[i]) << i;
    EXPECT_EQ(spline.interpolate(0.5f), Vec3(0, 0, 0)) << "no points";
    spline.addPoint(Vec3(0, 0, 0));
    EXPECT_EQ(spline.interpolate(0.7f), Vec3(0, 0, 0)) << "one point";
    spline.addPoint(Vec3(1, 0, 0));
    spline.addPoint(Vec3(2, 2, 0));
    EXPECT_EQ(spline.getNumPoints(), 3);
    EXPECT_EQ(spline.interpolate(0.f), Vec3(0, 0, 0));
    EXPECT_EQ(spline.interpolate(1.f), Vec3(2, 2, 0));
    // Three points make two segments, so 0.5 * 2 = 1 means segment 1 at t = 0, which is the middle
    // point.
    EXPECT_EQ(spline.interpolate(0.5f), Vec3(1, 0, 0));
    // Segment 0 at t = 0.5: tangents 0.5(P1 - P0) and 0.5(P2 - P0).
    const Vec3 mid = spline.interpolate(0u, 0.5f);
    // At t = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125. The tangents are (0.5, 0, 0) and (1,
    // 1, 0), which gives x = 0.4375 and y = -0.125.
    EXPECT_NEAR(mid.x, 0.5f * 0.f + 0.5f * 1.f + 0.125f * 0.5f - 0.125f * 1.f, 1e-6f);
    EXPECT_NEAR(mid.y, -0.125f * 1.f, 1e-6f);
    // Outside [0, 1] and NaN: the nearer end, never past the points.
    EXPECT_EQ(spline.interpolate(-3.f), Vec3(0, 0, 0));
    EXPECT_EQ(spline.interpolate(7.f), Vec3(2, 2, 0));
    EXPECT_EQ(spline.interpolate(std::numeric_limits<float>::infinity()), Vec3(2, 2, 0));
    EXPECT_EQ(spline.interpolate(std::numeric_limits<float>::quiet_NaN()), Vec3(0, 0, 0));
    // A segment index past the end gives the last point, whereas getPoint with a bad index gives
    // the zero vector.
    EXPECT_EQ(spline.interpolate(9u, 0.5f), Vec3(2, 2, 0));
    EXPECT_EQ(spline.getPoint(7), Vec3(0, 0, 0));

    // Two equal points: closed, both tangents 0.5 (P1 - P0) = 0.
    PUSimpleSpline closed;
    closed.addPoint(Vec3(1, 1, 1));
    closed.addPoint(Vec3(1, 1, 1));
    // With zero tangents only the two point weights count; they add up to 1, so the common point
    // comes back.
    EXPECT_EQ(closed.interpolate(0u, 0.5f), Vec3(1, 1, 1));

    // A curved attribute with range 0: x / 0 is infinite or NaN.
    PUDynamicAttributeCurved flat(PUDynamicAttributeCurved::IT_SPLINE);
    flat.addControlPoint(1, 5);
    flat.processControlPoints();
    // 0 / 0 is NaN and 2 / 0 is infinite. They resolve to opposite ends of the spline, which are
    // the same point here.
    EXPECT_EQ(flat.getValue(0.f), 5.f);
    EXPECT_EQ(flat.getValue(2.f), 5.f);

    PUSimpleSpline many;
    many.setAutoCalculate(false);
    // One addition more than 65536, so the reported count is 65537 - 65536 = 1.
    for (int i = 0; i < 65537; ++i) many.addPoint(Vec3(0, 0, 0));
    EXPECT_EQ(many.getNumPoints(), 1) << "counts modulo 65536";
}

} // namespace
} // namespace testing
} // namespace tessera
