/*
 * Plays a 3D animation, or a part of it, on a node as an interval action, and cross-fades from the
 * one already playing there. Starting binds the animation's named curves to bones or nodes and
 * enters the action in tables keyed by target; a second action on the same target fades in while
 * the first fades out. Each update moves the fade weight, turns progress into a curve time,
 * applies the curves and then sends events for the key frames just passed. The tables don't
 * retain, so stopping or destroying an action has to take it out of them.
 */
#include "tessera/3d/TSAnimate3D.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tessera/3d/TSSkeleton3D.h"
#include "tessera/3d/TSSprite3D.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/scene2d/TSEventDispatcher.h"

namespace tessera {

const char* const Animate3D::DISPLAYED_NOTIFICATION = "TSAnimate3DDisplayedNotification";
// Length of a cross-fade in seconds, shared by all Animate3D actions.
float Animate3D::s_transTime = 0.1f;

namespace {

// Target -> action, not retained; main thread only. Never destroyed, so that an action
// freed late at exit still finds them.
using Animate3DTable = std::unordered_map<Node*, Animate3D*>;
// Each of the three tables holds at most one action per target. During a cross-fade the outgoing
// action is in both the running and the fade-out table, and the incoming one only in the fade-in
// table.
Animate3DTable& animate3DRunning() {
    static auto* table = new Animate3DTable();
    return *table;
}
Animate3DTable& animate3DFadeIn() {
    static auto* table = new Animate3DTable();
    return *table;
}
Animate3DTable& animate3DFadeOut() {
    static auto* table = new Animate3DTable();
    return *table;
}

Animate3D* animate3DLookup(const Animate3DTable& table, Node* target) {
    auto it = table.find(target);
    return it != table.end() ? it->second : nullptr;
}

// Erases only if the entry is still this action. By the time an old action is stopped its slot may
// belong to its successor, which must stay.
void animate3DEraseIf(Animate3DTable& table, Node* target, Animate3D* action) {
    auto it = table.find(target);
    if (it != table.end() && it->second == action) table.erase(it);
}

// The node itself when named so, else the first match depth first in child order.
Node* animate3DFindNode(Node* node, const std::string& name) {
    if (node->getName() == name) return node;
    for (Node* child : node->getChildren()) {
        if (Node* found = animate3DFindNode(child, name)) return found;
    }
    return nullptr;
}

Animate3D* animate3DNoAnimation() {
    log("3d: Animate3D needs an animation; none given");
    return nullptr;
}

} // namespace

Animate3D* Animate3D::create(Animation3D* animation) {
    if (animation == nullptr) return animate3DNoAnimation();
    auto* action = new (std::nothrow) Animate3D();
    if (action == nullptr) return nullptr;
    action->init(animation);
    action->autorelease();
    return action;
}

Animate3D* Animate3D::create(Animation3D* animation, float fromTime, float duration) {
    if (animation == nullptr) return animate3DNoAnimation();
    auto* action = new (std::nothrow) Animate3D();
    if (action == nullptr) return nullptr;
    action->init(animation, fromTime, duration);
    action->autorelease();
    return action;
}

Animate3D* Animate3D::createWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate) {
    if (animation == nullptr) return animate3DNoAnimation();
    auto* action = new (std::nothrow) Animate3D();
    if (action == nullptr) return nullptr;
    action->initWithFrames(animation, startFrame, endFrame, frameRate);
    action->autorelease();
    return action;
}

bool Animate3D::init(Animation3D* animation) {
    if (animation == nullptr) return false;
    // Retain comes before release, so passing the animation already held can't free it in between.
    TS_SAFE_RETAIN(animation);
    TS_SAFE_RELEASE(_animation);
    _animation = animation;
    setDuration(animation->getDuration());
    setOriginInterval(animation->getDuration());
    setQuality(static_cast<Animate3DQuality>(Configuration::getInstance()->getAnimate3DQuality()));
    return true;
}

// Plays `duration` seconds from `fromTime`, cut off at the end of the animation. _start and _last
// are fractions of the full length: with a 4 s animation, fromTime 3 and duration 2, the duration
// becomes 1, _start 0.75 and _last 0.25.
bool Animate3D::init(Animation3D* animation, float fromTime, float duration) {
    if (animation == nullptr) return false;
    const float fullDuration = animation->getDuration();
    duration = std::min(duration, fullDuration - fromTime);
    _start = fromTime / fullDuration;
    _last = duration / fullDuration;
    setDuration(duration);
    setOriginInterval(duration);
    TS_SAFE_RETAIN(animation);
    TS_SAFE_RELEASE(_animation);
    _animation = animation;
    setQuality(static_cast<Animate3DQuality>(Configuration::getInstance()->getAnimate3DQuality()));
    return true;
}

// Turns frames into seconds and leaves the rest to init(). Frames 30 to 90 at 30 frames per second
// start at 1 s and last 60 / 30 = 2 s.
bool Animate3D::initWithFrames(Animation3D* animation, int startFrame, int endFrame, float frameRate) {
    _frameRate = frameRate;
    const float perFrameTime = 1.0f / frameRate;
    // The frame count in floating point: two frames at the ends of the int range are 2^32 apart.
    const float frames = static_cast<float>(endFrame) - static_cast<float>(startFrame);
    return init(animation, startFrame * perFrameTime, perFrameTime * frames);
}

Animate3D* Animate3D::clone() const {
    // create() sets up the full range at normal speed, so range, direction, speed and both
    // durations are copied over it below. They are set directly because setSpeed() would work out
    // direction and duration afresh.
    Animate3D* copy = Animate3D::create(_animation);
    if (copy == nullptr) return nullptr;
    copy->_absSpeed = _absSpeed;
    copy->_weight = _weight;
    copy->_elapsed = _elapsed;
    copy->_start = _start;
    copy->_last = _last;
    copy->_playReverse = _playReverse;
    copy->setDuration(getDuration());
    copy->setOriginInterval(_originInterval);
    return copy;
}

// Flips the direction of a copy and leaves this action as it is; reversing a reversed one plays
// forward again.
Animate3D* Animate3D::reverse() const {
    Animate3D* copy = clone();
    if (copy != nullptr) copy->_playReverse = !copy->_playReverse;
    return copy;
}

Animate3D::~Animate3D() {
    // The tables hold bare pointers, so an entry left behind would point at freed memory.
    removeFromMap();
    for (auto& entry : _keyFrameEvent) delete entry.second;
    TS_SAFE_RELEASE(_animation);
}

// Matches curves to the target by name. On a Sprite3D a bone is preferred and a node is looked for
// only if no bone has the name; on other targets only nodes are searched. Names that match nothing
// are skipped. Both maps are emptied first so that nothing of an earlier target is still driven.
void Animate3D::bindCurves(Node* target) {
    _boneCurves.clear();
    _nodeCurves.clear();
    if (_animation == nullptr) return;
    auto* sprite = dynamic_cast<Sprite3D*>(target);
    if (sprite != nullptr) {
        Skeleton3D* skeleton = sprite->getSkeleton();
        if (skeleton == nullptr) return;
        for (const auto& entry : _animation->getBoneCurves()) {
            if (Bone3D* bone = skeleton->getBoneByName(entry.first)) {
                _boneCurves[bone] = entry.second;
            } else if (Node* node = animate3DFindNode(target, entry.first)) {
                _nodeCurves[node] = entry.second;
            }
        }
        return;
    }
    for (const auto& entry : _animation->getBoneCurves()) {
        if (Node* node = animate3DFindNode(target, entry.first)) _nodeCurves[node] = entry.second;
    }
}

void Animate3D::startWithTarget(Node* target) {
    if (_animation == nullptr || target == nullptr) {
        log("3d: Animate3D started without an animation or target; nothing plays");
        return;
    }
    // Has to be compared before the base call, which sets _target; afterwards the two would be
    // equal and a new target would never be bound.
    const bool needReMap = (_target != target);
    ActionInterval::startWithTarget(target);
    if (needReMap) bindCurves(target);

    Animate3DTable& running = animate3DRunning();
    auto it = running.find(target);
    if (it != running.end()) {
        Animate3D* action = it->second;
        // Starting the action that already holds the running slot leaves its state and weight
        // alone, since it can't fade against itself.
        if (action == this) return;
        // With a shorter transition time there is no blend: control falls through and this action
        // takes the running slot at full weight.
        if (s_transTime >= 0.001f) {
            animate3DFadeOut()[target] = action;
            action->_state = Animate3DState::FadeOut;
            action->_accTransTime = 0.0f;
            // Zero marks the fade as not yet begun. The outgoing action may be at t = 0.7, and
            // counting from 0 to there as elapsed time would end the fade in a single step, so
            // update() skips the first one.
            action->_lastTime = 0.0f;
            action->_weight = 1.0f;
            animate3DFadeIn()[target] = this;
            _accTransTime = 0.0f;
            _lastTime = 0.0f;
            _state = Animate3DState::FadeIn;
            // The running table isn't changed yet; update() puts this action there when its weight
            // reaches 1.
            _weight = 0.0f;
            return;
        }
    } else {
        animate3DFadeIn().erase(target);
    }
    running[target] = this;
    _state = Animate3DState::Running;
    _weight = 1.0f;
}

void Animate3D::stop() {
    // removeFromMap() looks entries up by _target, so it runs before the base class stops the
    // action.
    removeFromMap();
    ActionInterval::stop();
}

void Animate3D::removeFromMap() {
    if (_target == nullptr) return;
    animate3DEraseIf(animate3DFadeIn(), _target, this);
    animate3DEraseIf(animate3DFadeOut(), _target, this);
    animate3DEraseIf(animate3DRunning(), _target, this);
}

void Animate3D::update(float t) {
    if (_target == nullptr) return;
    if (_state == Animate3DState::FadeOut && _lastTime > 0.0f) {
        // Progress since the last update, turned into seconds. With a 2 s duration and a 0.1 s
        // transition, going from t = 0.50 to 0.51 adds 0.02 s and lowers the weight to 1 - 0.02 /
        // 0.1 = 0.8.
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = 1.0f - _accTransTime / s_transTime;
        if (_weight <= 0.0f) {
            _accTransTime = s_transTime;
            _weight = 0.0f;
            // Kept in a local because the target is still needed for a call that may destroy this
            // action.
            Node* target = _target;
            animate3DFadeOut().erase(target);
            // May release this action: nothing of it is touched afterwards.
            target->stopAction(this);
            return;
        }
    } else if (_state == Animate3DState::FadeIn && _lastTime > 0.0f) {
        _accTransTime += (t - _lastTime) * getDuration();
        _weight = _accTransTime / s_transTime;
        if (_weight >= 1.0f) {
            _accTransTime = s_transTime;
            _weight = 1.0f;
            _state = Animate3DState::Running;
            animate3DFadeIn().erase(_target);
            // Replaces the outgoing action's entry, if it is still there; animate3DEraseIf() then
            // keeps that action's later stop from removing this one.
            animate3DRunning()[_target] = this;
        }
    }
    const float lastTime = _lastTime;
    // Stored before the early return below. A fade-in begins at weight 0 and would return there
    // each time; without this store _lastTime would stay 0 and the fade would never start.
    _lastTime = t;

    // At weight 0 or with QUALITY_NONE no curve is evaluated and no key frame event is sent,
    // though time and fades still move on.
    if (_quality == Animate3DQuality::QUALITY_NONE || _weight <= 0.0f) return;

    // Maps progress onto the played part. With _start 0.25 and _last 0.5, t = 0.2 gives 0.35
    // forward and 0.25 + 0.8 * 0.5 = 0.65 in reverse.
    const float curveTime = _start + (_playReverse ? 1.0f - t : t) * _last;
    for (const auto& entry : _boneCurves) {
        const Animation3D::Curve* curve = entry.second;
        float transDst[3], rotDst[4], scaleDst[3];
        // A pointer stays null when the animation has no curve for that channel, so the bone is
        // never handed an unset array.
        float* trans = nullptr;
        float* rot = nullptr;
        float* scale = nullptr;
        if (curve->translateCurve != nullptr) {
            curve->translateCurve->evaluate(curveTime, transDst, _translateEvaluate);
            trans = transDst;
        }
        if (curve->rotCurve != nullptr) {
            curve->rotCurve->evaluate(curveTime, rotDst, _roteEvaluate);
            rot = rotDst;
        }
        if (curve->scaleCurve != nullptr) {
            curve->scaleCurve->evaluate(curveTime, scaleDst, _scaleEvaluate);
            scale = scaleDst;
        }
        // The weight goes along with the values because, during a cross-fade, two actions can
        // drive the same bone.
        entry.first->setAnimationValue(trans, rot, scale, this, _weight);
    }
    for (const auto& entry : _nodeCurves) {
        const Animation3D::Curve* curve = entry.second;
        Mat4 transform;
        if (curve->translateCurve != nullptr) {
            float v[3];
            curve->translateCurve->evaluate(curveTime, v, _translateEvaluate);
            transform.translate(v[0], v[1], v[2]);
        }
        if (curve->rotCurve != nullptr) {
            float q[4];
            curve->rotCurve->evaluate(curveTime, q, _roteEvaluate);
            transform.rotate(Quaternion(q[0], q[1], q[2], q[3]));
        }
        if (curve->scaleCurve != nullptr) {
            float s[3];
            curve->scaleCurve->evaluate(curveTime, s, _scaleEvaluate);
            transform.scale(s[0], s[1], s[2]);
        }
        // Nodes get the whole transform without a weight; only bones are given one for blending.
        entry.first->setAdditionalTransform(&transform);
    }
    // Comes last because listeners run inside this call and may stop the action.
    if (!_keyFrameUserInfos.empty()) dispatchKeyFrames(lastTime, curveTime);
}

// Sends one event for each key frame with user info that was passed since the previous update.
// Times are turned into frame numbers first: for a whole animation of 2 s at 30 frames per second,
// progress from 0.15 to 0.18 covers frames 9 to 10.8 and sends 9 and 10.
void Animate3D::dispatchKeyFrames(float previousTime, float curveTime) {
    const float frames = getDuration() * _frameRate;
    const float prevKeyTime = (_start + (_playReverse ? 1.0f - previousTime : previousTime) * _last) * frames;
    const float keyTime = curveTime * frames;
    std::vector<KeyFrameEventInfo*> passed;
    for (auto& entry : _keyFrameUserInfos) {
        const float frame = static_cast<float>(entry.first);
        // The range includes its lower end and not its upper one, so updates that meet exactly on
        // a frame send it once: 9 to 10 leaves out frame 10, 10 to 11 sends it.
        const bool forward = !_playReverse && prevKeyTime <= frame && frame < keyTime;
        const bool backward = _playReverse && keyTime <= frame && frame < prevKeyTime;
        if (!forward && !backward) continue;
        EventCustom*& event = _keyFrameEvent[entry.first];
        // Made once per key frame and used again on later passes; the destructor deletes it.
        if (event == nullptr) event = new EventCustom(DISPLAYED_NOTIFICATION);
        KeyFrameEventInfo& info = _displayedEventInfo[entry.first];
        info.frame = entry.first;
        info.target = _target;
        info.userInfo = &entry.second;
        // The listener gets a pointer to data kept in this action, so it should copy what it needs
        // for later.
        event->setUserData(&info);
        passed.push_back(&info);
    }
    const bool reverse = _playReverse;
    // Events go out in playing order, falling frame numbers in reverse, whatever order the map
    // gave them in.
    std::sort(passed.begin(), passed.end(), [reverse](const KeyFrameEventInfo* a, const KeyFrameEventInfo* b) {
        return reverse ? a->frame > b->frame : a->frame < b->frame;
    });
    EventDispatcher* dispatcher = EngineServices::getInstance()->getEventDispatcher();
    if (dispatcher == nullptr) return;
    // Retained across the dispatch: a listener may stop this action.
    retain();
    for (KeyFrameEventInfo* info : passed) dispatcher->dispatchEvent(_keyFrameEvent[info->frame]);
    // May drop the last reference, so no member is touched after it.
    release();
}

// The sign sets the direction and the size sets the pace. The duration is always worked out from
// the original interval, so repeated calls don't add up: an interval of 2 s at speed -2 plays
// backwards in 1 s.
void Animate3D::setSpeed(float speed) {
    _absSpeed = std::fabs(speed);
    _playReverse = speed < 0;
    setDuration(_originInterval / _absSpeed);
}

// A running fade works the weight out again on each update and overwrites what is set here.
void Animate3D::setWeight(float weight) { _weight = std::fabs(weight); }

// Rotations need spherical interpolation at high quality, while low quality takes the nearest key
// for all channels. QUALITY_NONE leaves the modes alone, as update() returns before using them.
void Animate3D::setQuality(Animate3DQuality quality) {
    if (quality == Animate3DQuality::QUALITY_HIGH) {
        _translateEvaluate = EvaluateMode::LINEAR;
        _roteEvaluate = EvaluateMode::QUAT_SLERP;
        _scaleEvaluate = EvaluateMode::LINEAR;
    } else if (quality == Animate3DQuality::QUALITY_LOW) {
        _translateEvaluate = EvaluateMode::NEAREST;
        _roteEvaluate = EvaluateMode::NEAREST;
        _scaleEvaluate = EvaluateMode::NEAREST;
    }
    _quality = quality;
}

void Animate3D::setTransitionTime(float transTime) {
    // Negative times are ignored and the old value stays; 0 turns cross-fading off.
    if (transTime >= 0.0f) s_transTime = transTime;
}

// Only frames entered here send events; a second call for the same frame replaces its info.
void Animate3D::setKeyFrameUserInfo(int keyFrame, const ValueMap& userInfo) { _keyFrameUserInfos[keyFrame] = userInfo; }

// The pointer leads into this action's own map and is null for a frame without info.
const ValueMap* Animate3D::getKeyFrameUserInfo(int keyFrame) const {
    auto it = _keyFrameUserInfos.find(keyFrame);
    return it != _keyFrameUserInfos.end() ? &it->second : nullptr;
}

// During a cross-fade this can still give the outgoing action; the incoming one is found through
// getFadeInAction() until its fade is complete.
Animate3D* Animate3D::getRunningAction(Node* target) { return animate3DLookup(animate3DRunning(), target); }
Animate3D* Animate3D::getFadeInAction(Node* target) { return animate3DLookup(animate3DFadeIn(), target); }
Animate3D* Animate3D::getFadeOutAction(Node* target) { return animate3DLookup(animate3DFadeOut(), target); }

} // namespace tessera
