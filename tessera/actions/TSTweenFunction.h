#pragma once
// Easing curves: pure functions from normalised time (0 at the start, 1 at the end) to eased
// progress. Nothing is clamped: back and elastic curves overshoot by their shape. The tween-type
// numbers are shared with timelines, armature tweens and editor frames, so they never change.

namespace tessera {
namespace easing {

enum TweenType : int {
    CUSTOM_EASING = -1,
    LINEAR = 0,
    SINE_EASEIN,
    SINE_EASEOUT,
    SINE_EASEINOUT,
    QUAD_EASEIN,
    QUAD_EASEOUT,
    QUAD_EASEINOUT,
    CUBIC_EASEIN,
    CUBIC_EASEOUT,
    CUBIC_EASEINOUT,
    QUART_EASEIN,
    QUART_EASEOUT,
    QUART_EASEINOUT,
    QUINT_EASEIN,
    QUINT_EASEOUT,
    QUINT_EASEINOUT,
    EXPO_EASEIN,
    EXPO_EASEOUT,
    EXPO_EASEINOUT,
    CIRC_EASEIN,
    CIRC_EASEOUT,
    CIRC_EASEINOUT,
    ELASTIC_EASEIN,
    ELASTIC_EASEOUT,
    ELASTIC_EASEINOUT,
    BACK_EASEIN,
    BACK_EASEOUT,
    BACK_EASEINOUT,
    BOUNCE_EASEIN,
    BOUNCE_EASEOUT,
    BOUNCE_EASEINOUT,
    TWEEN_EASING_MAX  // one past the last curve; it and anything else unknown eases sine in-out
};

// Evaluates the curve numbered `type` at t. `params` is the caller's easing-parameter array or
// null: element 0 is the elastic period (0.3 when null), elements 1, 3, 5, 7 the custom Bezier's
// y values. Unknown types (below -1, above 30) give sineEaseInOut.
float tweenByType(int type, float t, const float* params);

float linear(float t);

float sineEaseIn(float t);
float sineEaseOut(float t);
float sineEaseInOut(float t);

float quadEaseIn(float t);
float quadEaseOut(float t);
float quadEaseInOut(float t);

float cubicEaseIn(float t);
float cubicEaseOut(float t);
float cubicEaseInOut(float t);

float quartEaseIn(float t);
float quartEaseOut(float t);
float quartEaseInOut(float t);

float quintEaseIn(float t);
float quintEaseOut(float t);
float quintEaseInOut(float t);

float expoEaseIn(float t);
float expoEaseOut(float t);
float expoEaseInOut(float t);

float circEaseIn(float t);
float circEaseOut(float t);
float circEaseInOut(float t);

// A period of 0 divides by zero in the in and out curves; the in-out curve uses 0.45000002.
float elasticEaseIn(float t, float period);
float elasticEaseOut(float t, float period);
float elasticEaseInOut(float t, float period);

float backEaseIn(float t);
float backEaseOut(float t);
float backEaseInOut(float t);

// Four parabolas; 0 at 0 and 1 at 1. The building block of the bounce curves.
float bounceCurve(float t);
float bounceEaseIn(float t);
float bounceEaseOut(float t);
float bounceEaseInOut(float t);

float rateEaseIn(float t, float rate);
float rateEaseOut(float t, float rate);
float rateEaseInOut(float t, float rate);

// y values only, from params[1], [3], [5], [7]; t itself is the Bezier parameter. Null gives t.
float customBezierEase(float t, const float* params);

// a·(1 − t)³ + 3·t·(1 − t)²·b + 3·t²·(1 − t)·c + t³·d
float cubicBezierValue(float a, float b, float c, float d, float t);

} // namespace easing
} // namespace tessera
