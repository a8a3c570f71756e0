/*
 * Plays named movements on an armature by driving one tween per animated bone, and turns progress
 * into events for listeners. play() looks the movement up, sets the timing and fills _tweenList.
 * update() then advances the shared progress, steps those tweens and empties the event queues.
 * Events are queued rather than sent at once, so listeners run after the tweens have been stepped.
 * A list of movements is chained from onProgress(), which starts the next one when the current one
 * completes. play() needs animation data and an armature to be set first.
 */
#include "tessera/editor-support/armature/TSArmatureAnimation.h"

#include <cmath>
#include <optional>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSBone.h"
#include "tessera/editor-support/armature/TSTween.h"

namespace studio {

ArmatureAnimation* ArmatureAnimation::create(Armature* armature)
{
    auto* animation = new ArmatureAnimation();
    animation->init(armature);
    return tessera::autoreleased(animation);
}

ArmatureAnimation::~ArmatureAnimation()
{
    if (_animationData != nullptr) _animationData->release();
    if (_movementData != nullptr) _movementData->release();
    if (_userObject != nullptr) _userObject->release();
}

bool ArmatureAnimation::init(Armature* armature)
{
    _armature = armature;
    _tweenList.clear();
    _frameEventQueue.clear();
    _movementEventQueue.clear();
    return true;
}

void ArmatureAnimation::setAnimationData(AnimationData* data)
{
    // Setting the same data again changes nothing. For other data the new object is retained
    // before the old one is released. A movement already playing goes on, because _movementData
    // holds its own reference.
    if (data == _animationData) return;
    if (data != nullptr) data->retain();
    if (_animationData != nullptr) _animationData->release();
    _animationData = data;
}

ssize_t ArmatureAnimation::getMovementCount() const
{
    return _animationData != nullptr ? _animationData->getMovementCount() : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const { return _isComplete ? "" : _movementID; }

void ArmatureAnimation::setUserObject(tessera::Ref* userObject)
{
    // Retaining first makes it harmless to pass the object already held: its count goes up and
    // then down, and never touches zero in between.
    if (userObject != nullptr) userObject->retain();
    if (_userObject != nullptr) _userObject->release();
    _userObject = userObject;
}

void ArmatureAnimation::setSpeedScale(float speedScale)
{
    if (speedScale == _speedScale) return;
    _speedScale = speedScale;
    // The rate in use is the caller's speed times the movement's own scale: speed 2 with a
    // movement scale of 0.5 gives 1. With no movement chosen yet the speed stands alone, and
    // play() works out the product later.
    _processScale = _movementData != nullptr ? _speedScale * _movementData->scale : _speedScale;
    if (_armature == nullptr) return;
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        if (bone->getTween() != nullptr) bone->getTween()->setProcessScale(_processScale);
        setChildSpeedScale(bone);
    }
}

void ArmatureAnimation::pause()
{
    for (Tween* tween : _tweenList) tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume()
{
    for (Tween* tween : _tweenList) tween->resume();
    ProcessBase::resume();
}

void ArmatureAnimation::stop()
{
    for (Tween* tween : _tweenList) tween->stop();
    // Once the list is empty, a later resume() or update() reaches no tween until play() fills it
    // again.
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::setChildSpeedScale(Bone* bone) const
{
    Armature* child = bone->getChildArmature();
    // The child receives the combined rate as its speed scale and multiplies it by its own
    // movement's scale, then passes the result to its own children. So speeds compound down the
    // nesting: a rate of 2 here and a child movement scale of 0.5 make the child run at 1.
    if (child != nullptr && child->getAnimation() != nullptr) child->getAnimation()->setSpeedScale(_processScale);
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop)
{
    // An empty name or absent animation data returns silently, while a missing armature or an
    // unknown name is logged. In all these cases the movement being played is left as it was.
    if (animationName.empty() || _animationData == nullptr) return;
    if (_armature == nullptr) {
        tessera::log("ArmatureAnimation: no armature to play \"%s\" on", animationName.c_str());
        return;
    }
    MovementData* movement = _animationData->getMovement(animationName);
    if (movement == nullptr) {
        tessera::log("ArmatureAnimation: no movement \"%s\"", animationName.c_str());
        return;
    }
    // The new movement is retained before the old one is released, because replaying the current
    // movement makes both the same object.
    movement->retain();
    if (_movementData != nullptr) _movementData->release();
    _movementData = movement;
    _rawDuration = movement->duration;
    _movementID = animationName;
    _processScale = _speedScale * movement->scale;

    durationTo = durationTo == -1 ? movement->durationTo : durationTo;
    // A tween length of 0 in the data means the movement's own length: with a duration of 30 and a
    // durationTween of 0, the tween spans 30 frames.
    const int durationTween = movement->durationTween == 0 ? _rawDuration : movement->durationTween;
    const int tweenEasing = movement->tweenEasing;
    loop = loop < 0 ? movement->loop : loop;

    // A direct call to play() ends any list in progress. playNextInList() also comes through here
    // and sets the flag again afterwards.
    _onMovementList = false;
    ProcessBase::play(durationTo, durationTween, loop, tweenEasing);

    // These values are assigned after the base class's play, so they have the last word on the
    // loop type. A movement of zero duration stands still, and any other starts by blending in,
    // then loops or ends once according to loop.
    if (_rawDuration == 0) {
        _loopType = STILL;
    } else {
        _loopType = loop != 0 ? BLEND_TO_LOOP : BLEND_TO_ONCE;
        _durationTween = durationTween;
    }

    _tweenList.clear();
    for (const auto& entry : _armature->getBoneDic()) {
        Bone* bone = entry.second;
        MovementBoneData* movementBone = movement->getMovementBoneData(bone->getName());
        Tween* tween = bone->getTween();
        // A bone a script made by new() and never initialised has no tween to play.
        if (tween == nullptr) continue;
        if (movementBone != nullptr && !movementBone->frameList.empty()) {
            _tweenList.pushBack(tween);
            movementBone->duration = static_cast<float>(movement->duration);
            tween->play(movementBone, durationTo, durationTween, loop, tweenEasing);
            tween->setProcessScale(_processScale);
            setChildSpeedScale(bone);
        } else if (!bone->isIgnoreMovementBoneData()) {
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    _armature->update(0);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop)
{
    if (_animationData == nullptr || animationIndex < 0 ||
        static_cast<size_t>(animationIndex) >= _animationData->movementNames.size()) {
        tessera::log("ArmatureAnimation: no movement at index %d", animationIndex);
        return;
    }
    play(_animationData->movementNames[static_cast<size_t>(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop)
{
    _movementList = movementNames;
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    _onMovementList = true;
    _movementIndex = 0;
    playNextInList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop)
{
    // Every index is resolved before anything starts, so one bad index refuses the whole request
    // and leaves the current movement and list untouched.
    std::vector<std::string> names;
    for (int index : movementIndexes) {
        if (_animationData == nullptr || index < 0 || static_cast<size_t>(index) >= _animationData->movementNames.size()) {
            tessera::log("ArmatureAnimation: no movement at index %d; the list is refused", index);
            return;
        }
        names.push_back(_animationData->movementNames[static_cast<size_t>(index)]);
    }
    playWithNames(names, durationTo, loop);
}

void ArmatureAnimation::playNextInList()
{
    if (!_onMovementList || _movementList.empty()) return;
    if (_movementListLoop) {
        // Loop 0 is passed so that each entry ends and onProgress() can move on to the next. The
        // index wraps when the list loops, giving 0, 1, 2, 0 for three names. Otherwise it stops
        // at the list's size, and further calls start nothing.
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        _movementIndex = (_movementIndex + 1) % _movementList.size();
    } else if (_movementIndex < _movementList.size()) {
        play(_movementList[_movementIndex], _movementListDurationTo, 0);
        ++_movementIndex;
    }
    // play() has just cleared this flag. Without setting it again the list would stop after its
    // first entry.
    _onMovementList = true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex)
{
    // Valid frames run from 0 to duration - 1. Anything else, or having no movement, leaves the
    // state unchanged.
    if (frameIndex < 0 || _movementData == nullptr || frameIndex >= _movementData->duration) return;
    // The previous value is put back at the end rather than plain false, since a frame listener
    // may call this while the flag is already raised.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;
    _isPlaying = true;
    _isComplete = _isPause = false;
    ProcessBase::seekFrame(frameIndex);
    // A one-frame movement has no span to divide: it sits at its start.
    _currentPercent = _movementData->duration > 1
                          ? static_cast<float>(_curFrameIndex) / static_cast<float>(_movementData->duration - 1)
                          : 0.f;
    _currentFrame = static_cast<float>(_nextFrameIndex) * _currentPercent;
    for (Tween* tween : _tweenList) tween->gotoAndPlay(frameIndex);
    if (_armature != nullptr) _armature->update(0);
    _ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

void ArmatureAnimation::update(float dt)
{
    // Listeners may remove bones, play another movement, set another animation on the armature
    // or let go of it: this animation and its armature are held, and the tweens walked are those
    // still played after each one (a tween may play a child armature's movement, which reports).
    const tessera::RefHold<ArmatureAnimation> hold(this);
    const tessera::RefHold<Armature> holdArmature(_armature);
    // A listener asking for the update again would count the frame's time twice; one asking
    // at each loop's end would nest without bound. A zero-time update (play and gotoAndPlay
    // show their first pose with one) adds no time: it runs inside a step, as before.
    std::optional<tessera::StepGuard> step;
    if (dt != 0.f) step.emplace(this, _inUpdate, "ArmatureAnimation: update");
    if (step && !step->entered()) return;
    advance(dt);
    // The walk uses a copy because play(), stop() and removeBoneTween() change _tweenList, which
    // would upset a loop running over it directly.
    const tessera::Vector<Tween*> tweens = _tweenList;
    for (Tween* tween : tweens) {
        if (_tweenList.contains(tween)) tween->update(dt);
    }
    deliverQueuedEvents();
}

void ArmatureAnimation::deliverQueuedEvents()
{
    while (!_frameEventQueue.empty()) {
        // Each event leaves the queue before its listener runs. A listener may trigger a zero-time
        // update, which enters this method again and drains the same queues, and an event still in
        // place would be delivered twice.
        QueuedFrameEvent event = std::move(_frameEventQueue.front());
        _frameEventQueue.pop_front();
        // A bone removed by an earlier listener reports nothing more.
        Bone* bone = event.bone.get();
        if (bone == nullptr || _armature == nullptr || _armature->getBone(bone->getName()) != bone) continue;
        // A copy: the listener may set another, destroying the one running.
        const FrameListener listener = _frameEventListener;
        if (!listener) continue;
        _ignoreFrameEvent = true;
        listener(bone, event.frameEventName, event.originFrameIndex, event.currentFrameIndex);
        _ignoreFrameEvent = false;
    }
    while (!_movementEventQueue.empty()) {
        QueuedMovementEvent event = std::move(_movementEventQueue.front());
        _movementEventQueue.pop_front();
        // Left by its armature (made anew or gone): its events are no longer the armature's.
        if (_armature == nullptr) continue;
        const MovementListener listener = _movementEventListener;
        if (listener) listener(event.armature.get(), event.movementType, event.movementID);
    }
}

void ArmatureAnimation::onProgress()
{
    if (_currentPercent < 1) return;
    switch (_loopType) {
    case STILL:
    case ONCE:
        _currentPercent = 1;
        _isComplete = true;
        _isPlaying = false;
        // The event is queued before the next entry starts, and it copies the name. play()
        // overwrites _movementID, so the reverse order would report the new movement as the
        // completed one.
        movementEvent(_armature, COMPLETE, _movementID);
        playNextInList();
        break;
    case BLEND_TO_ONCE:
        _loopType = ONCE;
        // Time past the end of the blend is carried into the movement. With _nextFrameIndex 5,
        // _currentPercent 1.2 and _durationTween 20, one frame is left over, which makes the new
        // percent 0.05. If the leftover fills the whole movement, no START is raised.
        _currentFrame = (_currentPercent - 1) * static_cast<float>(_nextFrameIndex);
        _currentPercent = _currentFrame / static_cast<float>(_durationTween);
        if (_currentPercent >= 1.0f) break;
        _nextFrameIndex = _durationTween;
        movementEvent(_armature, START, _movementID);
        break;
    case BLEND_TO_LOOP:
        _loopType = LOOPING;
        _currentPercent = std::fmod(_currentPercent, 1.f);
        // fmod by zero gives NaN, so a blend of no frames starts the loop at frame 0. The next
        // line keeps the loop length at 1 or more for the same reason, as the default case divides
        // by it.
        _currentFrame = _nextFrameIndex == 0 ? 0 : std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
        _nextFrameIndex = _durationTween > 0 ? _durationTween : 1;
        movementEvent(_armature, START, _movementID);
        break;
    default:
        // The remainder is kept so that the loop doesn't drift: frame 21.5 of 20 becomes 1.5. A
        // step spanning several passes still raises one event, so 45 of 20 becomes 5 with a single
        // LOOP_COMPLETE.
        _currentFrame = std::fmod(_currentFrame, static_cast<float>(_nextFrameIndex));
        movementEvent(_armature, LOOP_COMPLETE, _movementID);
        break;
    }
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex)
{
    if (_frameEventListener) {
        _frameEventQueue.push_back({tessera::RefHold<Bone>(bone), frameEventName, originFrameIndex, currentFrameIndex});
    }
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID)
{
    if (_movementEventListener) {
        _movementEventQueue.push_back({tessera::RefHold<Armature>(armature), movementType, movementID});
    }
}

void ArmatureAnimation::removeBoneTween(Bone* bone)
{
    // The tween is only taken off the list, not stopped. An update in progress checks the list
    // before each tween, so it skips this one from then on.
    if (bone != nullptr && bone->getTween() != nullptr) _tweenList.eraseObject(bone->getTween());
}

} // namespace studio
