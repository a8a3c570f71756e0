#pragma once
#include "tessera/core/TSRef.h"

namespace studio {

enum AnimationLoopType {
    STILL = -4,         // a movement of zero duration
    BLEND_TO_ONCE = -3, // blending into a non-looping movement
    BLEND_TO_LOOP = -2, // blending into a looping movement
    LOOPING = 0,
    INITIAL = 1, // before the first play; treated as looping
    ONCE = 2,    // a non-looping movement after its blend
};

// Turns elapsed seconds into frames and the percentage of the current pass.
class ProcessBase : public tessera::Ref {
public:
    ProcessBase() = default;
    ~ProcessBase() override = default;

    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    // dt in seconds; a frame over 1 s (a stall) advances nothing. Ignored, with a log line,
    // inside an update of this process (from a script its step reaches), unless dt is 0.
    virtual void update(float dt);
    virtual int getCurrentFrameIndex();
    virtual void setProcessScale(float processScale) { _processScale = processScale; }
    virtual float getProcessScale() const { return _processScale; }
    virtual void setPaused(bool paused) { _isPause = paused; }
    virtual bool isPaused() const { return _isPause; }
    virtual void setComplete(bool complete) { _isComplete = complete; }
    virtual bool isComplete() const { return _isComplete; }
    virtual void setPlaying(bool playing) { _isPlaying = playing; }
    virtual bool isPlaying() const { return _isPlaying; }
    virtual float getCurrentPercent() const { return _currentPercent; }
    virtual int getRawDuration() const { return _rawDuration; }
    virtual void seekFrame(int frameIndex);

protected:
    virtual void onProgress() {}
    // The step itself, inside the guard of update.
    void advance(float dt);

    float _processScale = 1.f;
    bool _isPause = true;
    bool _isComplete = true;
    bool _isPlaying = false;
    float _currentPercent = 0.f;
    int _rawDuration = 0;
    int _loopType = INITIAL;
    int _tweenEasing = 0;
    float _animationInternal = 1.f / 60.f;
    int _durationTween = 0;
    float _currentFrame = 0.f;
    int _curFrameIndex = 0;
    int _nextFrameIndex = 0;
    bool _inUpdate = false;  // inside update (StepGuard)
};

} // namespace studio
