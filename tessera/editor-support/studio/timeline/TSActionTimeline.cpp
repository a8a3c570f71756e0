/*
 * Plays keyframe timelines by turning elapsed seconds into frame numbers. Starting the action
 * walks the target's tree and binds timelines to the nodes whose extension component carries the
 * same action tag. A step adds scaled time to _time; once that is a whole frame away from
 * _currentFrame, it moves the timelines, then runs the callbacks of the frame reached and, at the
 * end, the last-frame listener. The goto methods set frame and time together and seek instead of
 * stepping. _timelineMap, used for binding, and _timelineList, used for playing, must hold the
 * same timelines.
 */
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"

#include <cmath>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"

namespace studio {
namespace timeline {

namespace {
// Seconds: far below a frame, far above the rounding of float frame times.
constexpr float kActionTimelineTimeTolerance = 1e-5f;
} // namespace

ActionTimelineData* ActionTimelineData::create(int actionTag)
{
    auto* data = new ActionTimelineData();
    data->init(actionTag);
    return tessera::autoreleased(data);
}

bool ActionTimelineData::init(int actionTag)
{
    _actionTag = actionTag;
    return true;
}

ActionTimeline* ActionTimeline::create()
{
    auto* action = new ActionTimeline();
    action->init();
    return tessera::autoreleased(action);
}

ActionTimeline::~ActionTimeline()
{
    // A timeline kept alive elsewhere must not point back here.
    for (Timeline* timeline : _timelineList) timeline->setActionTimeline(nullptr);
}

// An unknown name leaves whatever is playing untouched, range and loop flag included.
void ActionTimeline::play(const std::string& animationName, bool loop)
{
    auto it = _animationInfos.find(animationName);
    if (it == _animationInfos.end()) return;
    gotoFrameAndPlay(it->second.startIndex, it->second.endIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

// _duration is read here, once, as the end frame: a setDuration call made later does not move the
// end of a range already playing.
void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop)
{
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop)
{
    _startFrame = startIndex;
    _endFrame = endIndex;
    _currentFrame = currentFrameIndex;
    _loop = loop;
    // _time is rebuilt from the frame so that the next step measures from here: frame 30 gives 0.5
    // s.
    _time = static_cast<double>(static_cast<float>(_currentFrame) * _frameInternal);
    // Playing is switched on before the seek, because the seek can reach listeners: a pause()
    // called from one then stays in force.
    resume();
    seekAllTimelines(_currentFrame);
}

// _endFrame keeps its old value, so a later resume() plays from this frame to the end of the range
// set before.
void ActionTimeline::gotoFrameAndPause(int startIndex)
{
    _startFrame = _currentFrame = startIndex;
    _time = static_cast<double>(static_cast<float>(_currentFrame) * _frameInternal);
    pause();
    seekAllTimelines(_currentFrame);
}

void ActionTimeline::setCurrentFrame(int frameIndex)
{
    if (frameIndex < _startFrame || frameIndex > _endFrame) return;
    _currentFrame = frameIndex;
    // Time has to follow the frame, or the next step would see a gap between them and jump back to
    // where the old time pointed.
    _time = static_cast<double>(static_cast<float>(_currentFrame) * _frameInternal);
}

void ActionTimeline::addTimeline(Timeline* timeline)
{
    if (timeline == nullptr) {
        tessera::log("ActionTimeline: addTimeline without a timeline ignored");
        return;
    }
    // The entry is chosen by the tag the timeline has now. Set the action tag before adding:
    // removeTimeline looks under the current tag and would not find a timeline whose tag has
    // changed since.
    tessera::Vector<Timeline*>& entry = _timelineMap[timeline->getActionTag()];
    if (entry.contains(timeline)) return;
    _timelineList.pushBack(timeline);
    entry.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline)
{
    if (timeline == nullptr) return;
    auto it = _timelineMap.find(timeline->getActionTag());
    if (it == _timelineMap.end() || !it->second.contains(timeline)) return;
    // The two lists may hold the last references, so the timeline is kept alive until both have
    // let go.
    timeline->retain();
    timeline->setActionTimeline(nullptr);
    it->second.eraseObject(timeline);
    _timelineList.eraseObject(timeline);
    timeline->release();
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& animationInfo)
{
    if (_animationInfos.count(animationInfo.name) != 0) return;
    _animationInfos[animationInfo.name] = animationInfo;
    // The callback that runs is the one in the frame table, filed under the end frame with the
    // animation's name as key; the record's copy serves clone(). An empty callback registers
    // nothing.
    addFrameEndCallFunc(animationInfo.endIndex, animationInfo.name, animationInfo.endCallback);
}

void ActionTimeline::removeAnimationInfo(const std::string& animationName)
{
    auto it = _animationInfos.find(animationName);
    if (it == _animationInfos.end()) return;
    // Goes first, as it needs the end frame from the record that the next line erases.
    removeFrameEndCallFunc(it->second.endIndex, animationName);
    _animationInfos.erase(it);
}

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName) const
{
    return _animationInfos.count(animationName) != 0;
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName) const
{
    auto it = _animationInfos.find(animationName);
    return it != _animationInfos.end() ? it->second : AnimationInfo();
}

void ActionTimeline::setAnimationEndCallFunc(const std::string& animationName, const std::function<void()>& func)
{
    auto it = _animationInfos.find(animationName);
    if (it == _animationInfos.end()) return;
    it->second.endCallback = func;
    addFrameEndCallFunc(it->second.endIndex, animationName, func);
}

void ActionTimeline::addFrameEndCallFunc(int frameIndex, const std::string& funcKey, const std::function<void()>& func)
{
    if (func) _frameEndCallFuncs[frameIndex][funcKey] = func;
}

void ActionTimeline::removeFrameEndCallFunc(int frameIndex, const std::string& funcKey)
{
    auto it = _frameEndCallFuncs.find(frameIndex);
    if (it == _frameEndCallFuncs.end()) return;
    it->second.erase(funcKey);
    if (it->second.empty()) _frameEndCallFuncs.erase(it);
}

void ActionTimeline::removeFrameEndCallFuncs(int frameIndex) { _frameEndCallFuncs.erase(frameIndex); }

// Copies duration, speed, timelines and animation records with their end callbacks. Play position,
// the two listeners and callbacks added directly through addFrameEndCallFunc stay behind.
ActionTimeline* ActionTimeline::clone() const
{
    auto* action = create();
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    // Walking the map adds the copies in ascending tag order, so the clone's playing order is
    // grouped by node; within one tag the order of adding is kept.
    for (const auto& entry : _timelineMap) {
        for (Timeline* timeline : entry.second) action->addTimeline(timeline->clone());
    }
    for (const auto& info : _animationInfos) action->addAnimationInfo(info.second);
    return action;
}

void ActionTimeline::startWithTarget(tessera::Node* target)
{
    Action::startWithTarget(target);
    // No node: nothing to bind, and the timelines keep the nodes they had.
    if (target == nullptr) return;
    setTag(target->getTag());
    bindTimelines(target);
}

// Depth first, parent before children. A node without the extension component is passed over, but
// its children are still searched.
void ActionTimeline::bindTimelines(tessera::Node* node)
{
    auto* extension = dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::ComponentName));
    if (extension != nullptr) {
        auto it = _timelineMap.find(extension->getActionTag());
        if (it != _timelineMap.end()) {
            for (Timeline* timeline : it->second) timeline->setNode(node);
        }
    }
    for (tessera::Node* child : node->getChildren()) bindTimelines(child);
}

void ActionTimeline::step(float delta)
{
    // With a zero duration nothing advances, whatever range was given to gotoFrameAndPlay.
    if (!_playing || _timelineMap.empty() || _duration == 0) return;
    // A callback may stop this action, dropping the action manager's references to it and its
    // target, or remove the target. One asking for a step would count the frame's time twice;
    // asking at each event of a looping timeline, without bound.
    const tessera::StepGuard step(this, _inStep, "ActionTimeline: step");
    if (!step.entered()) return;
    const tessera::RefHold<tessera::Node> holdTarget(_target);
    _time += static_cast<double>(delta * _timeSpeed);
    const double currentTime = static_cast<double>(static_cast<float>(_currentFrame) * _frameInternal);
    // Less than one frame of difference only accumulates. From frame 0, a delta of 0.01 at speed 1
    // does nothing; a second one brings _time to 0.02, past 1/60, and frame 1 is shown.
    if (static_cast<float>(std::fabs(_time - currentTime)) >= _frameInternal) {
        // Time past the end frame's own time. The end frame stays up for one frame length: with
        // end frame 10, times below 11/60 s still count as playing.
        const float overshoot =
            static_cast<float>(_time - static_cast<double>(static_cast<float>(_endFrame) * _frameInternal));
        if (overshoot < _frameInternal) {
            // Truncation can skip frames: 0.04 s from frame 0 gives 2.4, so frame 2 is shown and
            // callbacks on frame 1 do not run. The rest stays in _time for the next step.
            _currentFrame = static_cast<int>(_time / static_cast<double>(_frameInternal));
            stepAllTimelines(_currentFrame);
            emitFrameEndCallbacks(_currentFrame);
            // Reaching the end frame's time counts within rounding: summed frame times can fall
            // a hair short of it, and the next step would pass the end without the callback.
            if (overshoot >= -kActionTimelineTimeTolerance) callLastFrameListener();
        } else {
            // Settled before any callback below, so that one which starts another animation leaves
            // the action playing.
            _playing = _loop;
            if (_loop) {
                // Restarts at the start frame's exact time; the overshoot is dropped, not carried
                // into the new round.
                gotoFrameAndPlay(_startFrame, _endFrame, true);
            } else {
                _time = static_cast<double>(static_cast<float>(_endFrame) * _frameInternal);
                // True when a long step jumped over the end frame, which must still be shown and
                // announced. If it was already reached, its callbacks have run and are not
                // repeated.
                if (_currentFrame != _endFrame) {
                    _currentFrame = _endFrame;
                    stepAllTimelines(_currentFrame);
                    emitFrameEndCallbacks(_currentFrame);
                    callLastFrameListener();
                }
            }
        }
    }
}

void ActionTimeline::seekAllTimelines(int frameIndex)
{
    // Before the action has started no node is bound; the goto methods then only record the state.
    if (_target == nullptr) return;
    forEachTimeline([frameIndex](Timeline* timeline) { timeline->gotoFrame(frameIndex); });
}

void ActionTimeline::stepAllTimelines(int frameIndex)
{
    forEachTimeline([frameIndex](Timeline* timeline) { timeline->stepToFrame(frameIndex); });
}

void ActionTimeline::forEachTimeline(const std::function<void(Timeline*)>& call)
{
    // Frame events reach scripts, which may remove or add timelines or let go of this action:
    // the list as it was is walked, held, skipping what was removed meanwhile.
    const tessera::RefHold<ActionTimeline> hold(this);
    const tessera::Vector<Timeline*> timelines = _timelineList;
    for (Timeline* timeline : timelines) {
        if (timeline->getActionTimeline() == this) call(timeline);
    }
}

void ActionTimeline::callLastFrameListener()
{
    // A copy: the listener may set another, destroying the one running.
    if (const std::function<void()> listener = _lastFrameListener) listener();
}

void ActionTimeline::emitFrameEndCallbacks(int frameIndex)
{
    // Only callbacks filed under exactly this frame run; those of frames jumped over are not made
    // up for.
    auto it = _frameEndCallFuncs.find(frameIndex);
    if (it == _frameEndCallFuncs.end()) return;
    // Callbacks may add or remove registrations: the copy is what runs.
    const std::map<std::string, std::function<void()>> callbacks = it->second;
    for (const auto& callback : callbacks) callback.second();
}

void ActionTimeline::dispatchFrameEvent(Frame* frame)
{
    // A copy: the listener may set another, destroying the one running.
    if (const std::function<void(Frame*)> listener = _frameEventListener) listener(frame);
}

ActionTimelineNode* ActionTimelineNode::create(tessera::Node* root, ActionTimeline* action)
{
    auto* node = new ActionTimelineNode();
    node->init(root, action);
    return tessera::autoreleased(node);
}

bool ActionTimelineNode::init(tessera::Node* root, ActionTimeline* action)
{
    _root = root;
    _action = action;
    if (root != nullptr) {
        // Leaving the old parent may drop the last reference to the root, so it is held until
        // addChild has taken it.
        root->retain();
        root->removeFromParent();
        addChild(root);
        root->release();
    }
    return true;
}

} // namespace timeline
} // namespace studio
