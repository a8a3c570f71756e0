/*
 * Keeps the clock of a playback. update bars re-entry and passes the time to advance, which turns
 * seconds into frames, sets the fraction of the pass reached and calls onProgress for subclasses
 * to act on. The control methods do no stepping themselves; they set flags and counters that the
 * next advance reads.
 */
#include "tessera/editor-support/armature/TSProcessBase.h"

#include <cmath>
#include <optional>

#include "tessera/core/TSStepGuard.h"

namespace studio {

void ProcessBase::play(int durationTo, int, int, int tweenEasing)
{
    _isComplete = false;
    _isPause = false;
    _isPlaying = true;
    _currentFrame = 0;
    _nextFrameIndex = durationTo;
    _tweenEasing = tweenEasing;
}

void ProcessBase::pause()
{
    _isPause = true;
    _isPlaying = false;
}

void ProcessBase::resume()
{
    _isPause = false;
    _isPlaying = true;
}

void ProcessBase::stop()
{
    _isComplete = true;
    _isPlaying = false;
}

void ProcessBase::update(float dt)
{
    // A tween's step may change its bone's display, whose exit handler may ask for the step
    // again: it would count the frame's time twice. A zero-time update adds no time.
    std::optional<tessera::StepGuard> step;
    if (dt != 0.f) step.emplace(this, _inUpdate, "ProcessBase: update");
    if (step && !step->entered()) return;
    advance(dt);
}

void ProcessBase::advance(float dt)
{
    if (_isComplete || _isPause || dt > 1 || _rawDuration <= 0) return;
    if (_nextFrameIndex <= 0) {
        _currentPercent = 1;
        _currentFrame = 0;
    } else {
        // With 1/60 s per frame, scale 1 and a 10-frame pass, a dt of 0.05 adds 3 frames: 8
        // becomes 11, the percentage 1.1, and the count wraps to 1. Taking the percentage before
        // the wrap lets onProgress see that the pass ended.
        _currentFrame += _processScale * (dt / _animationInternal);
        _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
    }
    onProgress();
}

int ProcessBase::getCurrentFrameIndex()
{
    _curFrameIndex = static_cast<int>(_currentPercent * static_cast<float>(_rawDuration - 1));
    return _curFrameIndex;
}

void ProcessBase::seekFrame(int frameIndex)
{
    if (_loopType == BLEND_TO_ONCE) _loopType = ONCE;
    if (_loopType == BLEND_TO_LOOP) _loopType = LOOPING;
    _curFrameIndex = frameIndex;
    _nextFrameIndex = _durationTween;
}

} // namespace studio
