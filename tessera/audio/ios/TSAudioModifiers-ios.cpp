/*
 * Turns a fraction into a value between two ends and hands it to a virtual setter, while the
 * modifier keeps its target retained for its own lifetime.
 */
#include "tessera/audio/ios/TSAudioModifiers-ios.h"

#include <cmath>


namespace simpleaudio {

SAFloatInterpolator::SAFloatInterpolator(int type, float startVal, float endVal)
    : _start(startVal), _end(endVal), _interpolationType(type) {}

float SAFloatInterpolator::interpolate(float t) const {
    if (t >= 1.0f) return _end;
    switch (_interpolationType) {
    case kIT_Linear:
        return _start + (_end - _start) * t;
    case kIT_SCurve:
        // From 0 to 10, t = 0.25 gives 0.0625 x 2.5 x 10 = 1.5625, a slow start.
        return float(_start + double(t) * t * (3.0 - 2.0 * t) * (_end - _start));
    case kIT_Exponential:
        if (_end > _start) {
            // The formula below would give 2^-10 - 0.001 here, slightly under the start.
            if (t == 0.0f) return _start;
            return _start + float(std::pow(2.0, 10.0 * (t - 1.0)) - 0.001) * (_end - _start);
        }
        return _start + (_end - _start) * float(1.0 - std::pow(2.0, -10.0 * t));
    default:
        return 0.0f;
    }
}

SAPropertyModifier::SAPropertyModifier(tessera::Ref* target, int interpolationType, float startVal, float endVal)
    : _target(target), _interpolator(interpolationType, startVal, endVal), _startValue(startVal), _endValue(endVal) {
    if (_target != nullptr) _target->retain();
}

SAPropertyModifier::~SAPropertyModifier() {
    if (_target != nullptr) _target->release();
}

void SAPropertyModifier::modify(float t) {
    if (t < 1.0f) {
        _setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    _setTargetProperty(_endValue);
    if (_stopTargetWhenComplete) _stopTarget();
}

void SAPropertyModifier::setStartValue(float value) {
    // Both copies must change together: modify finishes on _endValue but takes earlier values from
    // the interpolator.
    _startValue = value;
    _interpolator.setStart(value);
}

void SAPropertyModifier::setEndValue(float value) {
    _endValue = value;
    _interpolator.setEnd(value);
}


} // namespace simpleaudio
