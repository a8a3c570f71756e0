/*
 * Checks the easing curves in tessera::easing, both called by name and through tweenByType, which
 * picks a curve from an integer type. A table of reference values covers types 0 to 30 at five
 * times, and a second test ties most type numbers to the named functions by exact equality. The
 * remaining tests cover what a table at those times can't show: times outside 0 to 1, unknown
 * types, curve parameters, exact end values and the joints between curve pieces. No test keeps
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tessera/actions/TSTweenFunction.h"

using namespace tessera;

namespace {

// All five times are exact in binary, so the inputs add no rounding error of their own. 0.5 is
// also where the in-out curves change halves.
constexpr float kTimes[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};

// values[i] belongs to kTimes[i], so a change to kTimes means recomputing every row.
struct TweenRow {
    int type;
    float values[5];  // at kTimes
};

// Computed in double precision from the curve formulas (a separate Python script), not from this
// code; the float implementation agrees to a few units in the sixth decimal.
const TweenRow kTweenTable[] = {
    { 0, {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}},
    { 1, {0.0f, 0.07612047f, 0.2928932f, 0.6173166f, 1.0f}},
    { 2, {0.0f, 0.3826834f, 0.7071068f, 0.9238795f, 1.0f}},
    { 3, {0.0f, 0.1464466f, 0.5f, 0.8535534f, 1.0f}},
    { 4, {0.0f, 0.0625f, 0.25f, 0.5625f, 1.0f}},
    { 5, {0.0f, 0.4375f, 0.75f, 0.9375f, 1.0f}},
    { 6, {0.0f, 0.125f, 0.5f, 0.875f, 1.0f}},
    { 7, {0.0f, 0.015625f, 0.125f, 0.421875f, 1.0f}},
    { 8, {0.0f, 0.578125f, 0.875f, 0.984375f, 1.0f}},
    { 9, {0.0f, 0.0625f, 0.5f, 0.9375f, 1.0f}},
    {10, {0.0f, 0.00390625f, 0.0625f, 0.3164062f, 1.0f}},
    {11, {0.0f, 0.6835938f, 0.9375f, 0.9960938f, 1.0f}},
    {12, {0.0f, 0.03125f, 0.5f, 0.96875f, 1.0f}},
    {13, {0.0f, 0.0009765625f, 0.03125f, 0.2373047f, 1.0f}},
    {14, {0.0f, 0.7626953f, 0.96875f, 0.9990234f, 1.0f}},
    {15, {0.0f, 0.015625f, 0.5f, 0.984375f, 1.0f}},
    {16, {0.0f, 0.004524272f, 0.03025f, 0.1757767f, 0.999f}},
    {17, {0.0f, 0.8232233f, 0.96875f, 0.9944757f, 1.0f}},
    {18, {0.0004882812f, 0.015625f, 0.5f, 0.984375f, 0.9995117f}},
    {19, {0.0f, 0.03175416f, 0.1339746f, 0.3385622f, 1.0f}},
    {20, {0.0f, 0.6614378f, 0.8660254f, 0.9682458f, 1.0f}},
    {21, {0.0f, 0.0669873f, 0.5f, 0.9330127f, 1.0f}},
    {22, {0.0f, -0.005524272f, -0.015625f, 0.08838835f, 1.0f}},
    {23, {0.0f, 0.9116117f, 1.015625f, 1.005524f, 1.0f}},
    {24, {0.0f, -0.0078125f, 0.5f, 1.007812f, 1.0f}},
    {25, {0.0f, -0.06413656f, -0.0876975f, 0.1825903f, 1.0f}},
    {26, {0.0f, 0.8174097f, 1.087697f, 1.064137f, 1.0f}},
    {27, {0.0f, -0.09968184f, 0.5f, 1.099682f, 1.0f}},
    {28, {0.0f, 0.02734375f, 0.234375f, 0.5273438f, 1.0f}},
    {29, {0.0f, 0.4726562f, 0.765625f, 0.9726562f, 1.0f}},
    {30, {0.0f, 0.1171875f, 0.5f, 0.8828125f, 1.0f}},
};

// An absolute tolerance, because several expected values are 0, where a relative comparison would
// allow almost no error.
constexpr float kTol = 2e-6f;

}  // namespace

TEST(TweenFunctionTest, EveryTypeMatchesTheFormulaTable) {
    // Types 0 to 30 make 31 rows. Without this count a deleted row would simply go untested.
    ASSERT_EQ(sizeof(kTweenTable) / sizeof(kTweenTable[0]), 31u);
    for (const TweenRow& row : kTweenTable) {
        for (int i = 0; i < 5; ++i) {
            // With null parameters the elastic rows hold the values for the default period of 0.3.
            EXPECT_NEAR(easing::tweenByType(row.type, kTimes[i], nullptr), row.values[i], kTol)
                << "type " << row.type << " at t = " << kTimes[i];
        }
    }
}

TEST(TweenFunctionTest, DispatcherAgreesWithTheNamedCurves) {
    using F = float (*)(float);
    // Position i holds the curve of type i + 1, so the order here is the type numbering itself.
    // Types 22 to 24 are missing because the elastic curves take a period as well and don't fit F.
    const F curves[] = {
        easing::sineEaseIn,   easing::sineEaseOut,   easing::sineEaseInOut,
        easing::quadEaseIn,   easing::quadEaseOut,   easing::quadEaseInOut,
        easing::cubicEaseIn,  easing::cubicEaseOut,  easing::cubicEaseInOut,
        easing::quartEaseIn,  easing::quartEaseOut,  easing::quartEaseInOut,
        easing::quintEaseIn,  easing::quintEaseOut,  easing::quintEaseInOut,
        easing::expoEaseIn,   easing::expoEaseOut,   easing::expoEaseInOut,
        easing::circEaseIn,   easing::circEaseOut,   easing::circEaseInOut,
    };
    // Position i holds the curve of type i + 25.
    const F tail[] = {easing::backEaseIn,   easing::backEaseOut,   easing::backEaseInOut,
                      easing::bounceEaseIn, easing::bounceEaseOut, easing::bounceEaseInOut};
    // Exact equality works because both sides should run the same function on the same input.
    // Except for 0.5, these times are not in the table.
    for (float t : {0.1f, 0.33f, 0.5f, 0.9f}) {
        for (int i = 0; i < 21; ++i) EXPECT_EQ(easing::tweenByType(i + 1, t, nullptr), curves[i](t));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(easing::tweenByType(i + 25, t, nullptr), tail[i](t));
    }
}

TEST(TweenFunctionTest, LinearDoesNotClamp) {
    for (float t : {-2.5f, 0.3f, 7.0f}) EXPECT_EQ(easing::tweenByType(0, t, nullptr), t);
    // Nor does a curve: quadEaseIn past the end keeps climbing.
    EXPECT_FLOAT_EQ(easing::quadEaseIn(2.0f), 4.0f);
}

TEST(TweenFunctionTest, UnknownTypesEaseSineInOut) {
    // 31 and -2 lie just outside the known range, since -1 is the custom Bezier and 30 the last
    // bounce curve.
    for (int type : {31, -2, 10000, -1000}) {
        EXPECT_FLOAT_EQ(easing::tweenByType(type, 0.5f, nullptr), 0.5f) << type;
        // Many curves pass through 0.5 at 0.5, so this second time tells them apart: sine in-out
        // gives about 0.0955 at 0.2, linear would give 0.2.
        EXPECT_EQ(easing::tweenByType(type, 0.2f, nullptr), easing::sineEaseInOut(0.2f)) << type;
    }
}

TEST(TweenFunctionTest, ExponentialEndsAreExact) {
    // The table row for type 16 fits 2^(10(t-1)) - 0.001, which would be about -0.00002 at 0. An
    // exact 0 therefore needs its own case, while the end at 1 keeps the offset and stops at
    // 0.999.
    EXPECT_EQ(easing::expoEaseIn(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(easing::expoEaseIn(1.0f), 0.999f);
    EXPECT_EQ(easing::expoEaseOut(1.0f), 1.0f);
    // 0.00048828125 is 2^-11. It and its difference from 1 are exact floats, so EXPECT_EQ is
    // possible.
    EXPECT_EQ(easing::expoEaseInOut(0.0f), 0.00048828125f);
    EXPECT_EQ(easing::expoEaseInOut(1.0f), 1.0f - 0.00048828125f);
}

TEST(TweenFunctionTest, ElasticReturnsTExactlyAtTheEnds) {
    for (float p : {0.3f, 0.0f, 1.7f}) {
        for (float t : {0.0f, 1.0f}) {
            EXPECT_EQ(easing::elasticEaseInOut(t, p), t);
            // A zero period is tried only on the in-out curve, which replaces it with a usable
            // one.
            if (p != 0.0f) {
                EXPECT_EQ(easing::elasticEaseIn(t, p), t);
                EXPECT_EQ(easing::elasticEaseOut(t, p), t);
            }
        }
    }
}

TEST(TweenFunctionTest, ElasticPeriodComesFromTheParameters) {
    // Null parameters: 0.3.
    EXPECT_EQ(easing::tweenByType(23, 0.25f, nullptr), easing::elasticEaseOut(0.25f, 0.3f));
    const float half[] = {0.5f};
    // The period is the first element of the array. With 0.5, the sine is at its peak of 1 at both
    // times, leaving 1 + 2^-2.5 = 1.1767767 here and 1 + 2^-7.5 = 1.0055243 at 0.75.
    EXPECT_NEAR(easing::tweenByType(23, 0.25f, half), 1.176776695f, kTol);
    EXPECT_NEAR(easing::tweenByType(23, 0.75f, half), 1.005524272f, kTol);
    // Zero period: the in-out curve substitutes 0.45000002 (python at 0.45: 0.0119694444).
    const float zero[] = {0.0f};
    EXPECT_EQ(easing::tweenByType(24, 0.25f, zero), easing::elasticEaseInOut(0.25f, 0.45000002f));
    // The tolerance is wider because the reference was computed at 0.45, not at the float the code
    // substitutes. The two expected values add up to 1, as the in-out curve is symmetric about its
    // middle.
    EXPECT_NEAR(easing::tweenByType(24, 0.25f, zero), 0.0119694444f, 1e-5f);
    EXPECT_NEAR(easing::tweenByType(24, 0.75f, zero), 0.9880305556f, 1e-5f);
}

TEST(TweenFunctionTest, CustomBezierReadsTheOddElementsOnly) {
    // Without control points the time comes back unchanged.
    EXPECT_EQ(easing::tweenByType(-1, 0.37f, nullptr), 0.37f);
    EXPECT_EQ(easing::customBezierEase(0.37f, nullptr), 0.37f);
    // x values (even elements) are poison: no curve may read them.
    const float smooth[] = {99.0f, 0.0f, 99.0f, 0.0f, 99.0f, 1.0f, 99.0f, 1.0f};
    // With y values 0, 0, 1, 1 the Bezier reduces to 3t^2 - 2t^3, for example 0.15625 at t = 0.25.
    // A 99 leaking in would push the result far off.
    for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        EXPECT_NEAR(easing::tweenByType(-1, t, smooth), 3 * t * t - 2 * t * t * t, kTol);
    }
    const float ys[] = {0.0f, 0.0f, 0.0f, 0.2f, 0.0f, 0.9f, 0.0f, 1.0f};
    // The y values are 0, 0.2, 0.9, 1, so at 0.25 the terms are 0.084375 + 0.1265625 + 0.015625 =
    // 0.2265625.
    EXPECT_NEAR(easing::customBezierEase(0.25f, ys), 0.2265625f, kTol);
    EXPECT_NEAR(easing::customBezierEase(0.75f, ys), 0.8296875f, kTol);
    EXPECT_NEAR(easing::cubicBezierValue(0.0f, 0.2f, 0.9f, 1.0f, 0.5f), 0.5375f, kTol);
    // At t = 1 only the last control value may remain, without rounding, even when it isn't 1.
    EXPECT_EQ(easing::cubicBezierValue(0.3f, 0.2f, 0.9f, 0.7f, 1.0f), 0.7f);
}

TEST(TweenFunctionTest, BounceCurveEndsAndMiddle) {
    EXPECT_EQ(easing::bounceCurve(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(easing::bounceCurve(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(easing::bounceEaseInOut(0.5f), 0.5f);
    // Each parabola of the curve, one point inside it.
    EXPECT_NEAR(easing::bounceCurve(0.2f), 7.5625f * 0.04f, kTol);
    // The pieces meet at 1/2.75, 2/2.75 and 2.5/2.75, about 0.364, 0.727 and 0.909. Here the
    // second applies: 7.5625 * (0.6 - 1.5/2.75)^2 + 0.75 = 0.7725.
    EXPECT_NEAR(easing::bounceCurve(0.6f), 0.7725f, 1e-5f);
    EXPECT_NEAR(easing::bounceCurve(0.85f), 0.94515625f, 1e-5f);
    EXPECT_NEAR(easing::bounceCurve(0.95f), 0.98453125f, 1e-5f);
}

TEST(TweenFunctionTest, BackOvershoots) {
    // The curve t^2 * (2.70158t - 1.70158) has its lowest point near 0.42, at about -0.1. The two
    // comparisons below check that it is higher on either side.
    EXPECT_LT(easing::backEaseIn(0.42f), -0.09f);
    EXPECT_LT(easing::backEaseIn(0.42f), easing::backEaseIn(0.3f));
    EXPECT_LT(easing::backEaseIn(0.42f), easing::backEaseIn(0.55f));
    EXPECT_EQ(easing::backEaseOut(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(easing::backEaseOut(1.0f), 1.0f);
}

TEST(TweenFunctionTest, InOutCurvesTakeTheSecondBranchAtTheMiddle) {
    for (auto f : {easing::quadEaseInOut, easing::cubicEaseInOut, easing::quartEaseInOut,
                   easing::quintEaseInOut, easing::circEaseInOut, easing::backEaseInOut}) {
        // The two halves join here, so any other value would show as a jump in the middle of a
        // movement.
        EXPECT_FLOAT_EQ(f(0.5f), 0.5f);
    }
}

TEST(TweenFunctionTest, RateCurves) {
    EXPECT_FLOAT_EQ(easing::rateEaseIn(0.5f, 2.0f), 0.25f);
    EXPECT_FLOAT_EQ(easing::rateEaseOut(0.25f, 2.0f), 0.5f);
    // The time is doubled first: 0.25 becomes 0.5, and half of 0.5^3 is 0.0625. The second half
    // mirrors this, so 0.75 gives 1 - 0.0625 = 0.9375.
    EXPECT_FLOAT_EQ(easing::rateEaseInOut(0.25f, 3.0f), 0.0625f);
    EXPECT_FLOAT_EQ(easing::rateEaseInOut(0.75f, 3.0f), 0.9375f);
    EXPECT_FLOAT_EQ(easing::rateEaseInOut(1.0f, 3.0f), 1.0f);
}
