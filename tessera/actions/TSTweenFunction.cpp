/*
 * Maps a progress t, normally 0 to 1, to an eased progress, either by calling a curve directly or
 * by a type number through tweenByType. The functions keep no state, so the result depends on the
 * arguments alone. The in-out curves double t and run one formula for each half, meeting at 0.5.
 * Back and elastic curves leave the 0 to 1 range on the way, so callers must not assume a clamped
 * result.
 */
#include "tessera/actions/TSTweenFunction.h"

#include <cmath>

namespace tessera {
namespace easing {

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = kPi * 2.0f;
constexpr float kTweenDefaultPeriod = 0.3f;
// One float step above the float nearest 0.45: what 0.3 × 1.5 gives in float.
constexpr float kInOutZeroPeriod = 0.45000002f;
// Overshoot of the back curves: in and out, and the stronger in-out one.
constexpr float kBackOvershoot = 1.70158f;
// The in-out overshoot is the plain one × 1.525.
constexpr float kBackOvershootInOut = 2.5949094f;
// 2.75 squared, so that the first bounce arc reaches exactly 1 at t = 1 / 2.75; it has to change
// together with the breakpoints in bounceCurve.
constexpr float kBounceFactor = 7.5625f;

// A null params selects the default, but a period of 0 given in params is passed on as 0.
float periodOf(const float* params) { return params ? params[0] : kTweenDefaultPeriod; }

// Adapters so that every type is one table entry.
using Curve = float (*)(float t, const float* params);
// The curve is a template argument, so each instance is an ordinary function with the table's
// signature and needs no captured state.
template <float (*F)(float)>
float plain(float t, const float*) { return F(t); }
template <float (*F)(float, float)>
float withPeriod(float t, const float* params) { return F(t, periodOf(params)); }

// Indexed by type + 1, from CUSTOM_EASING to BOUNCE_EASEINOUT.
constexpr Curve kCurves[] = {
    customBezierEase,
    plain<linear>,
    plain<sineEaseIn>,  plain<sineEaseOut>,  plain<sineEaseInOut>,
    plain<quadEaseIn>,  plain<quadEaseOut>,  plain<quadEaseInOut>,
    plain<cubicEaseIn>, plain<cubicEaseOut>, plain<cubicEaseInOut>,
    plain<quartEaseIn>, plain<quartEaseOut>, plain<quartEaseInOut>,
    plain<quintEaseIn>, plain<quintEaseOut>, plain<quintEaseInOut>,
    plain<expoEaseIn>,  plain<expoEaseOut>,  plain<expoEaseInOut>,
    plain<circEaseIn>,  plain<circEaseOut>,  plain<circEaseInOut>,
    withPeriod<elasticEaseIn>, withPeriod<elasticEaseOut>, withPeriod<elasticEaseInOut>,
    plain<backEaseIn>,   plain<backEaseOut>,   plain<backEaseInOut>,
    plain<bounceEaseIn>, plain<bounceEaseOut>, plain<bounceEaseInOut>,
};
// Checks the number of entries only. Two swapped entries would still compile, so the table has to
// be kept in the enum's order by hand.
static_assert(sizeof(kCurves) / sizeof(kCurves[0]) == TWEEN_EASING_MAX - CUSTOM_EASING,
              "one curve per tween type");
}  // namespace

float tweenByType(int type, float t, const float* params) {
    // An unknown type falls back to the sine in-out curve, which also keeps the table index in
    // range.
    if (type < CUSTOM_EASING || type >= TWEEN_EASING_MAX) return sineEaseInOut(t);
    return kCurves[type - CUSTOM_EASING](t, params);
}

float linear(float t) { return t; }

float sineEaseIn(float t) { return 1.0f - std::cos(t * kHalfPi); }
float sineEaseOut(float t) { return std::sin(t * kHalfPi); }
float sineEaseInOut(float t) { return -0.5f * (std::cos(kPi * t) - 1.0f); }

float quadEaseIn(float t) { return t * t; }
// Equals 1 - (1 - t)², so t = 0.5 gives 0.75.
float quadEaseOut(float t) { return -t * (t - 2.0f); }
float quadEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u;
    // Shifts by 1 where the higher powers below shift by 2. For t = 0.75, u = 1.5 and v = 0.5,
    // giving -0.5 × (-0.75 - 1) = 0.875, the mirror of 0.125 at t = 0.25.
    float v = u - 1.0f;
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float cubicEaseIn(float t) { return t * t * t; }
float cubicEaseOut(float t) {
    float v = t - 1.0f;
    return v * v * v + 1.0f;
}
float cubicEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u;
    // v runs from -1 to 0 in the second half: t = 0.75 gives v = -0.5 and 0.5 × (-0.125 + 2) =
    // 0.9375.
    float v = u - 2.0f;
    return 0.5f * (v * v * v + 2.0f);
}

float quartEaseIn(float t) { return t * t * t * t; }
float quartEaseOut(float t) {
    float v = t - 1.0f;
    return -(v * v * v * v - 1.0f);
}
float quartEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u;
    float v = u - 2.0f;
    // An even power loses the sign of v, hence the negative factor and the - 2, unlike the cubic
    // and quintic forms: t = 0.75 gives -0.5 × (0.0625 - 2) = 0.96875.
    return -0.5f * (v * v * v * v - 2.0f);
}

float quintEaseIn(float t) { return t * t * t * t * t; }
float quintEaseOut(float t) {
    float v = t - 1.0f;
    return v * v * v * v * v + 1.0f;
}
float quintEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u * u;
    float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

// The in curve ends at 0.999, not 1; timelines rely on the exact figures.
float expoEaseIn(float t) { return t == 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)) - 0.001f; }
// The test makes the end exact; the formula alone would give 1 - 2^-10, about 0.999, at t = 1.
float expoEaseOut(float t) { return t == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t); }
float expoEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * std::exp2(10.0f * (u - 1.0f));
    return 0.5f * (2.0f - std::exp2(-10.0f * (u - 1.0f)));
}

// Needs t within -1 to 1, since the root of a negative number is NaN. t = 0.6 gives 1 - 0.8 = 0.2.
float circEaseIn(float t) { return -(std::sqrt(1.0f - t * t) - 1.0f); }
float circEaseOut(float t) {
    float v = t - 1.0f;
    return std::sqrt(1.0f - v * v);
}
float circEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    float v = u - 2.0f;
    return 0.5f * (std::sqrt(1.0f - v * v) + 1.0f);
}

float elasticEaseIn(float t, float period) {
    // Returns the ends exactly, as the oscillation is not zero at t = 0. The period divides below,
    // so it must not be 0 here or in elasticEaseOut.
    if (t == 0.0f || t == 1.0f) return t;
    float s = period / 4.0f;
    float v = t - 1.0f;
    return -std::exp2(10.0f * v) * std::sin((v - s) * kTwoPi / period);
}

float elasticEaseOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    float s = period / 4.0f;
    return std::exp2(-10.0f * t) * std::sin((t - s) * kTwoPi / period) + 1.0f;
}

float elasticEaseInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    // Reached only by an explicit period of 0; a null params in the table call has already become
    // 0.3.
    if (period == 0.0f) period = kInOutZeroPeriod;
    float s = period / 4.0f;
    float u = t * 2.0f - 1.0f;
    if (u < 0.0f) return -0.5f * std::exp2(10.0f * u) * std::sin((u - s) * kTwoPi / period);
    // At t = 0.5, u is 0 and the sine is that of minus a quarter turn, -1, so the result is 0.5,
    // where the first half also arrives.
    return std::exp2(-10.0f * u) * std::sin((u - s) * kTwoPi / period) * 0.5f + 1.0f;
}

// Dips below 0 before rising: t = 0.5 gives 0.25 × (1.35079 - 1.70158), about -0.088. The out
// curve mirrors it and reaches about 1.088 there.
float backEaseIn(float t) { return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot); }
float backEaseOut(float t) {
    float v = t - 1.0f;
    return v * v * ((kBackOvershoot + 1.0f) * v + kBackOvershoot) + 1.0f;
}
float backEaseInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * ((kBackOvershootInOut + 1.0f) * u - kBackOvershootInOut);
    float v = u - 2.0f;
    return 0.5f * v * v * ((kBackOvershootInOut + 1.0f) * v + kBackOvershootInOut) + 1.0f;
}

// Four parabolas of equal steepness, each touching 1 at its ends, with lowest points 0, 0.75,
// 0.9375 and 0.984375. The offset subtracted from t is the middle of each arc: t = 0.5 falls in
// the second, v is about -0.04545, and the result is 0.015625 + 0.75 = 0.765625.
float bounceCurve(float t) {
    // Breakpoints in double, as the shared data was made with them.
    double d = t;
    if (d < 1.0 / 2.75) return kBounceFactor * t * t;
    if (d < 2.0 / 2.75) {
        float v = t - 0.54545456f;
        return kBounceFactor * v * v + 0.75f;
    }
    if (d < 2.5 / 2.75) {
        float v = t - 0.8181818f;
        return kBounceFactor * v * v + 0.9375f;
    }
    float v = t - 0.95454544f;
    return kBounceFactor * v * v + 0.984375f;
}
float bounceEaseIn(float t) { return 1.0f - bounceCurve(1.0f - t); }
float bounceEaseOut(float t) { return bounceCurve(t); }
float bounceEaseInOut(float t) {
    // The first half is the in curve and the second the out curve, each at half height: t = 0.25
    // gives 0.5 × (1 - 0.765625), about 0.117.
    if (t < 0.5f) return 0.5f * (1.0f - bounceCurve(1.0f - t * 2.0f));
    return 0.5f * bounceCurve(t * 2.0f - 1.0f) + 0.5f;
}

float rateEaseIn(float t, float rate) { return std::pow(t, rate); }
// The reciprocal exponent makes this the inverse of rateEaseIn for the same rate: with rate 2,
// 0.25 becomes 0.5, and rateEaseIn turns 0.5 back into 0.25. The rate must not be 0.
float rateEaseOut(float t, float rate) { return std::pow(t, 1.0f / rate); }
float rateEaseInOut(float t, float rate) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * std::pow(u, rate);
    // Mirrors the first half about (0.5, 0.5), so any rate gives 0.5 at the middle. With rate 3, t
    // = 0.25 gives 0.0625 and t = 0.75 gives 0.9375.
    return 1.0f - 0.5f * std::pow(2.0f - u, rate);
}

// Needs eight floats unless params is null. Only the odd entries are read, as the four control
// values, and t is used directly as the curve parameter: with 0, 0, 1, 1 there, t = 0.25 gives
// 0.140625 + 0.015625 = 0.15625.
float customBezierEase(float t, const float* params) {
    if (params == nullptr) return t;
    float tau = 1.0f - t;
    return params[1] * tau * tau * tau + 3.0f * params[3] * t * tau * tau +
           3.0f * params[5] * t * t * tau + params[7] * t * t * t;
}

// The same polynomial with its control values passed singly: a is returned at t = 0 and d at t =
// 1, while b and c only pull the curve. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
float cubicBezierValue(float a, float b, float c, float d, float t) {
    float s = 1.0f - t;
    return a * s * s * s + 3.0f * t * s * s * b + 3.0f * t * t * s * c + t * t * t * d;
}

} // namespace easing
} // namespace tessera
