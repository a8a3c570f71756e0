/*
 * Moves one bone through the key frames of a movement. play() sets up the first segment, which may
 * be a blend from the present pose into the movement; onProgress() then advances the loop state,
 * turns the played percent into a fraction of the current key frame segment through
 * selectKeyFrames(), and has applyTween() write _from + fraction * _between into the bone's tween
 * data. setSegment() fills _from and _between and triggers the side effects of entering a frame.
 * _totalDuration, _betweenDuration, _fromIndex and _toIndex describe the cached segment and are
 * zeroed together whenever playback starts over.
 */
#include "tessera/editor-support/armature/TSTween.h"

#include <cmath>

#include "tessera/actions/TSTweenFunction.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSArmatureAnimation.h"
#include "tessera/editor-support/armature/TSBone.h"
#include "tessera/editor-support/armature/TSTransformUtils.h"

namespace studio {

Tween* Tween::create(Bone* bone)
{
    auto* tween = new Tween();
    tween->init(bone);
    return tessera::autoreleased(tween);
}

Tween::~Tween()
{
    if (_movementBoneData != nullptr) _movementBoneData->release();
    delete _from;
    delete _between;
}

// Can be called again: the old frames are deleted before new ones are made. The tween data belongs
// to the bone and is only borrowed here.
bool Tween::init(Bone* bone)
{
    delete _from;
    delete _between;
    _from = new FrameData();
    _between = new FrameData();
    _bone = bone;
    // A bone made by new() has no tween data until its own init: such a tween plays nothing.
    _tweenData = _bone != nullptr ? _bone->getTweenData() : nullptr;
    if (_tweenData != nullptr) _tweenData->displayIndex = -1;
    _animation = _bone != nullptr && _bone->getArmature() != nullptr ? _bone->getArmature()->getAnimation() : nullptr;
    return true;
}

void Tween::setMovementBoneData(MovementBoneData* data)
{
    if (data == _movementBoneData) return;
    // The new data is retained before the old is released, so the swap never passes through a
    // moment where neither is held.
    if (data != nullptr) data->retain();
    if (_movementBoneData != nullptr) _movementBoneData->release();
    _movementBoneData = data;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing)
{
    if (_tweenData == nullptr) {
        tessera::log("Tween: no bone with tween data to play");
        return;
    }
    if (movementBoneData == nullptr || movementBoneData->frameList.empty()) {
        tessera::log("Tween: bone \"%s\" has no frames to play", _bone->getName().c_str());
        return;
    }
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);
    // Set after the base class's play() so that these values stand. The movement begins in a blend
    // state, and onProgress() switches to ONCE or LOOPING when that blend is over.
    _loopType = loop != 0 ? BLEND_TO_LOOP : BLEND_TO_ONCE;
    _totalDuration = _betweenDuration = _fromIndex = _toIndex = 0;

    // Must be compared before setMovementBoneData() replaces the member, or it would always be
    // false.
    const bool difMovement = movementBoneData != _movementBoneData;
    setMovementBoneData(movementBoneData);
    _rawDuration = tessera::utils::clampToInt(_movementBoneData->duration);

    FrameData* nextKeyFrame = _movementBoneData->getFrameData(0);
    // The blend starts from _tweenData, and setSegment() enters its "from" frame. Giving it the
    // first key frame's display index shows the right display at once and lets the blend move
    // between the two poses.
    _tweenData->displayIndex = nextKeyFrame->displayIndex;

    // Without an armature (or its data) the frames are taken as absolute.
    const Armature* armature = _bone->getArmature();
    if (armature != nullptr && armature->getArmatureData() != nullptr && armature->getArmatureData()->dataVersion >= 0.3f) {
        // From data version 0.3 on, the pose is taken relative to the bone's own data. Subtracting
        // scales leaves a difference around 0, so 1 is added back: 2 against a bone scale of 1.5
        // gives 0.5, then 1.5.
        TransformUtils::subtractBaseData(_tweenData, _bone->getBoneData());
        _tweenData->scaleX += 1;
        _tweenData->scaleY += 1;
    }

    // A movement with no length is a single pose: it is taken at once when durationTo is 0, and
    // otherwise blended into from the present pose.
    if (_rawDuration == 0) {
        _loopType = STILL;
        if (durationTo == 0) {
            setSegment(nextKeyFrame, nextKeyFrame);
        } else {
            setSegment(_tweenData, nextKeyFrame);
        }
        _frameTweenEasing = 0;
    } else if (_movementBoneData->frameList.size() > 1) {
        _durationTween = tessera::utils::clampToInt(static_cast<float>(durationTween) * _movementBoneData->scale);
        if (loop != 0 && _movementBoneData->delay != 0) {
            // With a delay the loop starts part-way in. selectKeyFrames() loads the segment at 1 -
            // delay, applyTween() writes the pose found there into _between, and that pose becomes
            // the end of the blend. applyTween() reads each field of _between before overwriting
            // it, so _between can serve as input and output.
            setSegment(_tweenData, applyTween(selectKeyFrames(1 - _movementBoneData->delay), _between));
        } else if (!difMovement || durationTo == 0) {
            // Replaying the same movement, or asking for no blend time, starts directly on the
            // first key frame.
            setSegment(nextKeyFrame, nextKeyFrame);
        } else {
            setSegment(_tweenData, nextKeyFrame);
        }
    }
    // Writes the starting pose now instead of waiting for the first progress step.
    applyTween(0);
}

void Tween::gotoAndPlay(int frameIndex)
{
    ProcessBase::seekFrame(frameIndex);
    // Empties the cached segment, so the next selectKeyFrames() searches again from the first key
    // frame.
    _totalDuration = _betweenDuration = _fromIndex = _toIndex = 0;
    _isPlaying = true;
    _isComplete = _isPause = false;
    // A one-frame bone has no span to divide: it sits at its start.
    _currentPercent = _rawDuration > 1 ? static_cast<float>(_curFrameIndex) / static_cast<float>(_rawDuration - 1) : 0.f;
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;
}

void Tween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::onProgress()
{
    // No bone's pose to move: its bone let go of it (a script held the tween), or it never had one.
    if (_tweenData == nullptr) return;
    float percent = _currentPercent;
    if (percent >= 1) {
        switch (_loopType) {
        case STILL:
        case ONCE:
            _currentPercent = percent = 1;
            _isComplete = true;
            _isPlaying = false;
            break;
        case BLEND_TO_ONCE: {
            _loopType = ONCE;
            // Time left over from the blend is carried into the movement. At percent 1.25 with 8
            // blend frames, 2 frames are left; over a 20-frame tween that is 0.1. A remainder that
            // covers the whole tween, or a tween with no length, completes at once.
            const float rest = _durationTween > 0
                                   ? (percent - 1) * static_cast<float>(_nextFrameIndex) / static_cast<float>(_durationTween)
                                   : 1.f;
            if (_durationTween <= 0 || rest >= 1) {
                _currentPercent = percent = 1;
                _isComplete = true;
                _isPlaying = false;
                break;
            }
            _currentPercent = percent = rest;
            _nextFrameIndex = _durationTween;
            _currentFrame = _currentPercent * static_cast<float>(_nextFrameIndex);
            _totalDuration = _betweenDuration = _fromIndex = _toIndex = 0;
            break;
        }
        case BLEND_TO_LOOP:
            _loopType = LOOPING;
            // At least 1, because it is a divisor here and in the fmod of later laps.
            _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
            if (_movementBoneData->delay != 0) {
                // Starts the lap at its phase: a delay of 0.25 over 20 frames gives frame 15 and
                // percent 0.75.
                _currentFrame = (1 - _movementBoneData->delay) * static_cast<float>(_nextFrameIndex);
                _currentPercent = _currentFrame / static_cast<float>(_nextFrameIndex);
            } else {
                _currentPercent = 0;
                _currentFrame = 0;
            }
            _totalDuration = _betweenDuration = _fromIndex = _toIndex = 0;
            percent = _currentPercent;
            break;
        default:
            // Only the frame counter wraps here, for example 25 of 20 to 5. The local percent
            // keeps its value of 1 or more for this step, and selectKeyFrames() reduces it when
            // the movement has a delay.
            _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
            break;
        }
    }

    if (percent < 1 && _loopType < LOOPING) {
        // Blends ease out along a sine.
        percent = static_cast<float>(std::sin(static_cast<double>(percent) * 3.14159265358979323846 / 2));
        _currentPercent = percent;
    }
    // From here on percent is a fraction of one key frame segment, no longer of the whole
    // movement.
    if (_loopType >= LOOPING) percent = selectKeyFrames(percent);
    // An easing of 10000 skips the interpolation, so the pose last written to the tween data
    // stays.
    if (_frameTweenEasing != 10000) applyTween(percent);
}

void Tween::setSegment(FrameData* from, FrameData* to, bool limit)
{
    // A negative display index on one side means there is nothing to blend with. The side that has
    // a display supplies _from, and _between is taken from a frame against itself, so the pose is
    // held rather than moved.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        _from->copy(to);
        _between->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        _from->copy(from);
        _between->subtract(to, to, limit);
    } else {
        _from->copy(from);
        _between->subtract(from, to, limit);
    }
    // A frame that does not tween is copied whole into the tween data. The copy also brings its
    // false isTween along, hence the reset to true.
    if (!from->isTween) {
        _tweenData->copy(from);
        _tweenData->isTween = true;
    }
    enterKeyFrame(from);
}

void Tween::enterKeyFrame(FrameData* keyFrameData)
{
    if (keyFrameData == nullptr) return;
    DisplayManager* displayManager = _bone->getDisplayManager();
    // While a display change is forced on the bone, key frames leave the display alone.
    if (!displayManager->isForceChangeDisplay()) displayManager->changeDisplayWithIndex(keyFrameData->displayIndex, false);
    // Stored before updateZOrder() is called, so the new order is in the tween data by then.
    _tweenData->zOrder = keyFrameData->zOrder;
    _bone->updateZOrder();
    _bone->setBlendFunc(keyFrameData->blendFunc);
    Armature* childArmature = _bone->getChildArmature();
    if (childArmature != nullptr && childArmature->getAnimation() != nullptr && !keyFrameData->strMovement.empty()) {
        childArmature->getAnimation()->play(keyFrameData->strMovement);
    }
}

FrameData* Tween::applyTween(float percent, FrameData* node)
{
    if (node == nullptr) node = _tweenData;
    // Pins the pose to the start of the segment when its first frame does not tween.
    if (!_from->isTween) percent = 0;
    node->x = _from->x + percent * _between->x;
    node->y = _from->y + percent * _between->y;
    node->scaleX = _from->scaleX + percent * _between->scaleX;
    node->scaleY = _from->scaleY + percent * _between->scaleY;
    node->skewX = _from->skewX + percent * _between->skewX;
    node->skewY = _from->skewY + percent * _between->skewY;
    _bone->setTransformDirty(true);
    if (_between->isUseColorInfo) applyColorTween(percent, node);
    return node;
}

void Tween::applyColorTween(float percent, FrameData* node)
{
    // The cast drops the fraction: from 255 with a difference of -255, half way is 127.5 and
    // becomes 127.
    node->a = static_cast<int>(static_cast<float>(_from->a) + static_cast<float>(_between->a) * percent);
    node->r = static_cast<int>(static_cast<float>(_from->r) + static_cast<float>(_between->r) * percent);
    node->g = static_cast<int>(static_cast<float>(_from->g) + static_cast<float>(_between->g) * percent);
    node->b = static_cast<int>(static_cast<float>(_from->b) + static_cast<float>(_between->b) * percent);
    _bone->updateColor();
}

// Maps a percent of the whole movement to an eased fraction of the segment around it, loading that
// segment when the played time has left the cached one. With frames at 0, 10 and 20 and a played
// time of 12, the segment is 10 to 20 and the fraction before easing is 0.2.
float Tween::selectKeyFrames(float currentPercent)
{
    if (currentPercent > 1 && _movementBoneData->delay != 0) currentPercent = std::fmod(currentPercent, 1.f);
    const float playedTime = static_cast<float>(_rawDuration - 1) * currentPercent;

    // The cached segment covers its start but not its end. After a reset both numbers are 0, the
    // range is empty and the search always runs.
    if (playedTime < static_cast<float>(_totalDuration) ||
        playedTime >= static_cast<float>(_totalDuration + _betweenDuration)) {
        const tessera::Vector<FrameData*>& frames = _movementBoneData->frameList;
        const int length = static_cast<int>(frames.size());
        FrameData* from = nullptr;
        FrameData* to = nullptr;

        if (playedTime < static_cast<float>(frames.at(0)->frameID)) {
            from = to = frames.at(0);
            setSegment(from, to);
            return _currentPercent;
        }
        if (playedTime >= static_cast<float>(frames.at(length - 1)->frameID)) {
            // The first time the end is reached, the walk below still runs so that the events of
            // the frames stepped over are raised. Later calls just hold the last frame.
            if (_passLastFrame) {
                from = to = frames.at(length - 1);
                setSegment(from, to);
                return _currentPercent;
            }
            _passLastFrame = true;
        } else {
            _passLastFrame = false;
        }

        // At most one lap: frames out of order never stop a longer walk.
        for (int walked = 0; walked <= length; ++walked) {
            // The walk resumes at the end of the previous segment and wraps from the last frame to
            // the first, so it follows a looping movement without starting over.
            _fromIndex = _toIndex;
            from = frames.at(_fromIndex);
            _totalDuration = from->frameID;
            _toIndex = _fromIndex + 1;
            if (_toIndex >= length) _toIndex = 0;
            to = frames.at(_toIndex);

            // Every key frame stepped over raises its event.
            if (!from->strEvent.empty() && _animation != nullptr && !_animation->isIgnoreFrameEvent()) {
                _animation->frameEvent(_bone, from->strEvent, from->frameID, static_cast<int>(playedTime));
            }
            if (playedTime == static_cast<float>(from->frameID) || (_passLastFrame && _fromIndex == length - 1)) break;
            if (!(playedTime < static_cast<float>(from->frameID) || playedTime >= static_cast<float>(to->frameID))) break;
        }

        // Negative for the wrap from the last frame to the first. The cached range is then empty,
        // and the next call searches again.
        _betweenDuration = to->frameID - from->frameID;
        _frameTweenEasing = from->tweenEasing;
        setSegment(from, to, false);
    }

    float fraction = _betweenDuration != 0
                         ? (playedTime - static_cast<float>(_totalDuration)) / static_cast<float>(_betweenDuration)
                         : 0.f;
    // The key frame's own easing wins, and 0 falls back to the easing given to play().
    const int easing = _frameTweenEasing != 0 ? _frameTweenEasing : _tweenEasing;
    if (easing != 0 && easing != 10000 && !_passLastFrame) {
        // The custom curve reads eight numbers: fewer count as none.
        const float* params = _from->easingParamNumber >= 8 ? _from->easingParams : nullptr;
        fraction = tessera::easing::tweenByType(easing, fraction, params);
    }
    return fraction;
}

} // namespace studio
