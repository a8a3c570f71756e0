#pragma once
// Fades: move one number of a sound object (a source's gain, pan or pitch, the effects
// engine's master gain, a music channel's volume) from a start to an end value as the
// caller advances a fraction t from 0 to 1. They keep no clock.

#include "tessera/audio/ios/TSAudioManager-ios.h"
#include "tessera/audio/ios/TSSoundEngine-ios.h"
#include "tessera/core/TSRef.h"

namespace simpleaudio {

enum SAInterpolationType { kIT_Linear = 0, kIT_SCurve = 1, kIT_Exponential = 2 };

class SAFloatInterpolator {
public:
    SAFloatInterpolator(int type, float startVal, float endVal);

    // The curve at t; t >= 1 gives the end value; an unknown type gives 0.
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

    float lastValue = 0.0f;

private:
    float _start;
    float _end;
    int _interpolationType;
};

// Applies the curve to one property of a retained target.
class SAPropertyModifier {
public:
    SAPropertyModifier(tessera::Ref* target, int interpolationType, float startVal, float endVal);
    virtual ~SAPropertyModifier();
    SAPropertyModifier(const SAPropertyModifier&) = delete;
    SAPropertyModifier& operator=(const SAPropertyModifier&) = delete;

    // Below 1 sets the curve's value; from 1 on the end value, then stops the target
    // when asked to.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(int type) { _interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    tessera::Ref* target() const { return _target; }

protected:
    virtual void _setTargetProperty(float) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}

    tessera::Ref* _target;

private:
    SAFloatInterpolator _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

// A modifier bound to one property of one kind of target, with the call that stops it.
template <class Target, auto Setter, auto Getter, auto Stopper>
class SATargetModifier : public SAPropertyModifier {
public:
    SATargetModifier(Target* target, int type, float startVal, float endVal)
        : SAPropertyModifier(target, type, startVal, endVal) {}

protected:
    void _setTargetProperty(float value) override { (static_cast<Target*>(_target)->*Setter)(value); }
    float _getTargetProperty() override { return (static_cast<Target*>(_target)->*Getter)(); }
    void _stopTarget() override { (static_cast<Target*>(_target)->*Stopper)(); }
};

using SASoundSourceFader = SATargetModifier<SASoundSource, &SASoundSource::setGain, &SASoundSource::gain,
                                            &SASoundSource::stop>;
using SASoundSourcePanner = SATargetModifier<SASoundSource, &SASoundSource::setPan, &SASoundSource::pan,
                                             &SASoundSource::stop>;
using SASoundSourcePitchBender = SATargetModifier<SASoundSource, &SASoundSource::setPitch, &SASoundSource::pitch,
                                                  &SASoundSource::stop>;
using SASoundEngineFader = SATargetModifier<SASoundEngine, &SASoundEngine::setMasterGain, &SASoundEngine::masterGain,
                                            &SASoundEngine::stopAllSounds>;
using SALongAudioSourceFader = SATargetModifier<SALongAudioSource, &SALongAudioSource::setVolume,
                                                &SALongAudioSource::volume, &SALongAudioSource::pause>;

} // namespace simpleaudio
