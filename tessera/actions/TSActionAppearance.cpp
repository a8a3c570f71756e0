/*
 * Turns an interval's progress into a node's visibility, opacity, colour or sprite frame, or into
 * a number for a callback. Fades and tints capture the node's value when they start and compute
 * every update from it, so rounding does not build up between frames. Animate instead keeps a
 * cursor and a loop count between updates, so what it shows depends on the updates before. A
 * reversed fade-in or fade-out holds on to the fade it came from and reads the opacity that fade
 * captured, so the original is meant to start first.
 */
#include "tessera/actions/TSActionAppearance.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/core/TSUtils.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/scene2d/TSAnimation.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"

namespace tessera {

namespace {
// from + (to − from)·t, truncated toward zero; the low 8 bits are the byte. A progress no int
// holds (a script's update with a huge or NaN value) is clamped first, NaN as 0.
uint8_t lerpByte(int from, int delta, float t) {
    float value = static_cast<float>(from) + static_cast<float>(delta) * t;
    // A sum of 300 becomes 44 and one of -10 becomes 246: results wrap and do not saturate.
    return static_cast<uint8_t>(utils::clampToInt(value) & 0xFF);
}
}  // namespace

// --- Blink ----------------------------------------------------------------------------------------

Blink::Blink() : _times(0), _originalState(false) {}

Blink* Blink::create(float duration, int blinks) {
    Blink* blink = new (std::nothrow) Blink();
    // The result is not checked: a negative count still gives an action, with its duration set and
    // no blinks.
    if (blink) blink->initWithDuration(duration, blinks);
    return autoreleased(blink);
}

bool Blink::initWithDuration(float duration, int blinks) {
    ActionInterval::initWithDuration(duration);
    if (blinks < 0) return false;
    _times = blinks;
    return true;
}

Blink* Blink::clone() const { return Blink::create(_duration, _times); }

// The reverse is a plain copy, so its slices also begin invisible.
Blink* Blink::reverse() const { return Blink::create(_duration, _times); }

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _originalState = target ? target->isVisible() : false;
}

void Blink::stop() {
    // Restored before the base stop, because Action::stop clears the target.
    if (_target) _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float time) {
    // A finished interval is left alone: with 2 blinks, a progress of 1 leaves a remainder of 0,
    // which would hide the node.
    if (_target == nullptr || isDone()) return;
    // With no blinks the slice is infinite and the node stays invisible.
    float slice = 1.0f / static_cast<float>(_times);
    // With 2 blinks a slice is 0.5 long. Progress 0.6 leaves 0.1, in the first half, so the node
    // is hidden; progress 0.8 leaves 0.3, above 0.25, so it is shown.
    float m = std::fmod(time, slice);
    _target->setVisible(m > slice * 0.5f);
}

// --- fades ----------------------------------------------------------------------------------------

FadeTo::FadeTo() : _toOpacity(0), _fromOpacity(0) {}

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    FadeTo* fade = new (std::nothrow) FadeTo();
    if (fade) fade->initWithDuration(duration, opacity);
    return autoreleased(fade);
}

bool FadeTo::initWithDuration(float duration, uint8_t opacity) {
    ActionInterval::initWithDuration(duration);
    _toOpacity = opacity;
    return true;
}

FadeTo* FadeTo::clone() const { return FadeTo::create(_duration, _toOpacity); }

// The opacity to go back to is known only after a start, so there is no reverse and callers must
// expect null.
FadeTo* FadeTo::reverse() const { return nullptr; }

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _fromOpacity = target->getOpacity();
}

void FadeTo::update(float time) {
    if (_target == nullptr) return;
    // The difference is signed, so one formula fades both ways: from 255 to 0, progress 0.25 gives
    // 191.25, stored as 191.
    _target->setOpacity(lerpByte(_fromOpacity, int(_toOpacity) - int(_fromOpacity), time));
}

FadeIn::FadeIn() : _reverseAction(nullptr) {}

FadeIn::~FadeIn() { TS_SAFE_RELEASE(_reverseAction); }

FadeIn* FadeIn::create(float duration) {
    FadeIn* fade = new (std::nothrow) FadeIn();
    if (fade) fade->initWithDuration(duration, 255);
    return autoreleased(fade);
}

void FadeIn::setReverseAction(FadeTo* ac) {
    if (ac == _reverseAction) return;
    // Retained before the old link is released, since the old fade may hold the last reference to
    // the new one.
    TS_SAFE_RETAIN(ac);
    TS_SAFE_RELEASE(_reverseAction);
    _reverseAction = ac;
}

// The link is not carried over: a clone fades to 255 even when this fade returns to a captured
// opacity.
FadeIn* FadeIn::clone() const { return FadeIn::create(_duration); }

// The fade-out is linked to this fade so that it can end where this one began: after a fade-in
// from 100 to 255, the reverse goes from 255 back to 100. The const_cast is needed because linking
// retains this object, which changes its reference count.
FadeTo* FadeIn::reverse() const {
    FadeOut* out = FadeOut::create(_duration);
    if (out) out->setReverseAction(const_cast<FadeIn*>(this));
    return out;
}

void FadeIn::startWithTarget(Node* target) {
    // Read at every start and not when the link is made, because the linked fade captures its
    // opacity only when it starts itself. Until then its value is the 0 set by the constructor.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 255;
    FadeTo::startWithTarget(target);
}

FadeOut::FadeOut() : _reverseAction(nullptr) {}

FadeOut::~FadeOut() { TS_SAFE_RELEASE(_reverseAction); }

FadeOut* FadeOut::create(float duration) {
    FadeOut* fade = new (std::nothrow) FadeOut();
    if (fade) fade->initWithDuration(duration, 0);
    return autoreleased(fade);
}

void FadeOut::setReverseAction(FadeTo* ac) {
    if (ac == _reverseAction) return;
    TS_SAFE_RETAIN(ac);
    TS_SAFE_RELEASE(_reverseAction);
    _reverseAction = ac;
}

FadeOut* FadeOut::clone() const { return FadeOut::create(_duration); }

// Mirrors FadeIn::reverse: after a fade-out from 180, the linked fade-in ends at 180 and not at
// 255.
FadeTo* FadeOut::reverse() const {
    FadeIn* in = FadeIn::create(_duration);
    if (in) in->setReverseAction(const_cast<FadeOut*>(this));
    return in;
}

void FadeOut::startWithTarget(Node* target) {
    // As in FadeIn, the linked fade's captured opacity is picked up at the start; without a link
    // the fade ends at 0.
    _toOpacity = _reverseAction ? _reverseAction->_fromOpacity : 0;
    FadeTo::startWithTarget(target);
}

// --- tints ----------------------------------------------------------------------------------------

TintTo::TintTo() : _to(0, 0, 0), _from(0, 0, 0) {}

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    TintTo* tint = new (std::nothrow) TintTo();
    if (tint) tint->initWithDuration(duration, red, green, blue);
    return autoreleased(tint);
}

TintTo* TintTo::create(float duration, const Color3B& color) {
    return create(duration, color.r, color.g, color.b);
}

bool TintTo::initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue) {
    ActionInterval::initWithDuration(duration);
    _to = Color3B(red, green, blue);
    return true;
}

TintTo* TintTo::clone() const { return TintTo::create(_duration, _to.r, _to.g, _to.b); }

// As with FadeTo, the colour to return to is unknown before a start, so the result is null.
TintTo* TintTo::reverse() const { return nullptr; }

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_target) _from = _target->getColor();
}

void TintTo::update(float time) {
    if (_target == nullptr) return;
    // Each component moves by its own signed difference, so one may rise while another falls: red
    // from 200 to 100 is 150 at the halfway point.
    _target->setColor(Color3B(lerpByte(_from.r, int(_to.r) - int(_from.r), time),
                              lerpByte(_from.g, int(_to.g) - int(_from.g), time),
                              lerpByte(_from.b, int(_to.b) - int(_from.b), time)));
}

TintBy::TintBy() : _deltaR(0), _deltaG(0), _deltaB(0), _fromR(0), _fromG(0), _fromB(0) {}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
    TintBy* tint = new (std::nothrow) TintBy();
    if (tint) tint->initWithDuration(duration, deltaRed, deltaGreen, deltaBlue);
    return autoreleased(tint);
}

bool TintBy::initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen,
                              int16_t deltaBlue) {
    ActionInterval::initWithDuration(duration);
    _deltaR = deltaRed;
    _deltaG = deltaGreen;
    _deltaB = deltaBlue;
    return true;
}

TintBy* TintBy::clone() const { return TintBy::create(_duration, _deltaR, _deltaG, _deltaB); }

TintBy* TintBy::reverse() const {
    // Negating an int16_t gives an int, hence the casts back. Wrapping undoes itself too: red 240
    // plus 30 ends at 14, and the reverse takes 14 minus 30, which is -16, back to 240.
    return TintBy::create(_duration, static_cast<int16_t>(-_deltaR), static_cast<int16_t>(-_deltaG),
                          static_cast<int16_t>(-_deltaB));
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) {
        // Captured at every start, so running the same action again adds the deltas to the colour
        // the node has by then.
        const Color3B& color = target->getColor();
        _fromR = color.r;
        _fromG = color.g;
        _fromB = color.b;
    }
}

void TintBy::update(float time) {
    if (_target == nullptr) return;
    // The int16_t deltas reach lerpByte unclamped: from 240 with a delta of 30, halfway gives 255
    // and the end gives 14.
    _target->setColor(Color3B(lerpByte(_fromR, _deltaR, time), lerpByte(_fromG, _deltaG, time),
                              lerpByte(_fromB, _deltaB, time)));
}

// --- Animate --------------------------------------------------------------------------------------

namespace {
// Listeners register under this exact text, so changing it silently disconnects them.
const char* const kAnimationFrameDisplayed = "TSAnimationFrameDisplayedNotification";

// Frames can only be shown on a sprite; any other target gets no frames.
Sprite* spriteOf(Node* target) { return dynamic_cast<Sprite*>(target); }
}  // namespace

// The split-time vector is created here so that init and update can use it without a null check.
Animate::Animate()
    : _splitTimes(new std::vector<float>()),
      _nextFrame(0),
      _origFrame(nullptr),
      _currFrameIndex(0),
      _executedLoops(0),
      _animation(nullptr),
      _frameDisplayedEvent(nullptr) {}

Animate::~Animate() {
    TS_SAFE_RELEASE(_animation);
    TS_SAFE_RELEASE(_origFrame);
    delete _splitTimes;
    TS_SAFE_RELEASE(_frameDisplayedEvent);  // an event is a Ref; this action holds the only reference
}

Animate* Animate::create(Animation* animation) {
    Animate* animate = new (std::nothrow) Animate();
    // The result is not checked: a null animation still gives an action, which is why update,
    // clone and reverse test for one.
    if (animate) animate->initWithAnimation(animation);
    return autoreleased(animate);
}

bool Animate::initWithAnimation(Animation* animation) {
    if (animation == nullptr) {
        log("Animate: no animation to play");
        return false;
    }
    float singleDuration = animation->getDuration();
    // The interval covers all loops: a 2-second animation with 3 loops lasts 6 seconds.
    ActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    // A frame saved by an earlier run does not belong to the new animation; the next start saves a
    // fresh one if needed.
    TS_SAFE_RELEASE_NULL(_origFrame);
    _executedLoops = 0;

    // Each frame starts at the share of the delay units before it.
    const auto& frames = animation->getFrames();
    _splitTimes->clear();
    _splitTimes->reserve(frames.size());
    float accumUnitsOfTime = 0.0f;
    float newUnitOfTimeValue = singleDuration / animation->getTotalDelayUnits();
    for (AnimationFrame* frame : frames) {
        // Pushed before the frame's own delay is added, so the first start is 0. Delays of 1, 2
        // and 1 units over 2 seconds give starts 0, 0.25 and 0.75. With a zero duration the
        // division gives NaN, which never compares greater than the progress, so update runs
        // through to the last frame.
        _splitTimes->push_back((newUnitOfTimeValue * accumUnitsOfTime) / singleDuration);
        accumUnitsOfTime += frame->getDelayUnits();
    }
    return true;
}

// Swaps the animation only. The duration and the split times stay those computed by
// initWithAnimation, so a different animation needs a new init to get its own timing.
void Animate::setAnimation(Animation* animation) {
    if (_animation == animation) return;
    TS_SAFE_RETAIN(animation);
    TS_SAFE_RELEASE(_animation);
    _animation = animation;
}

Animate* Animate::clone() const {
    return _animation ? Animate::create(_animation->clone()) : nullptr;
}

Animate* Animate::reverse() const {
    if (_animation == nullptr) return nullptr;
    const auto& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        // The walk goes from last to first, so a null frame also leaves out the frames that
        // precede it in the original order.
        if (*it == nullptr) break;
        reversed.pushBack((*it)->clone());
    }
    Animation* animation =
        Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    // The restore setting is not among create's arguments, so it has to be copied separately.
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    TS_SAFE_RELEASE_NULL(_origFrame);
    Sprite* sprite = spriteOf(target);
    if (_animation && _animation->getRestoreOriginalFrame() && sprite) {
        // Kept with its own reference, since the sprite is about to be given other frames and may
        // drop this one.
        _origFrame = sprite->getSpriteFrame();
        TS_SAFE_RETAIN(_origFrame);
    }
    // Without these resets a second run would carry on from the cursor and loop count of the
    // first.
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    Sprite* sprite = spriteOf(_target);
    if (_animation && _animation->getRestoreOriginalFrame() && sprite) {
        // Must come before the base stop, after which there is no target left to restore.
        sprite->setSpriteFrame(_origFrame);
    }
    ActionInterval::stop();
}

void Animate::update(float time) {
    // A frame's handler asking for the update again would show that frame again, and again.
    const StepGuard guard(this, _inUpdate, "Action: update");
    if (!guard.entered()) return;
    if (_animation == nullptr) return;
    // At t = 1 the loop bookkeeping is skipped, so the last update shows the last frame.
    if (time < 1.0f) {
        // Progress 0.5 with 3 loops becomes 1.5: the second loop, half played.
        time *= static_cast<float>(_animation->getLoops());
        // Below 1 the product is below the loop count, so it fits; a progress below 0 (a script's
        // call, or a composite's) is in the first loop.
        const unsigned int loopNumber = time > 0 ? static_cast<unsigned int>(time) : 0;
        // Rewinding the cursor lets the new loop show its frames again. The count rises by one per
        // update, so after a jump over several loops the cursor is rewound on each update until
        // the count catches up.
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops++;
        }
        // Leaves the position within the loop, 1.5 becoming 0.5. A negative progress stays
        // negative, before the first start of 0, so no frame is shown.
        time = std::fmod(time, 1.0f);
    }

    const auto& frames = _animation->getFrames();
    // The split times were taken at init: frames added to the animation since have no start.
    const int numberOfFrames =
        static_cast<int>(std::min(static_cast<size_t>(frames.size()), _splitTimes->size()));
    Sprite* sprite = spriteOf(_target);
    // Read before any event is sent, so that a restart made by a listener can be detected.
    const unsigned int starts = _starts;
    for (int i = _nextFrame; i < numberOfFrames; ++i) {
        // Frames are shown in turn up to the first whose start still lies ahead. With starts 0,
        // 0.25 and 0.75, a jump from 0 to 0.8 shows the second and third in one update, so no
        // announcement is skipped.
        if ((*_splitTimes)[i] > time) break;
        _currFrameIndex = i;
        AnimationFrame* frame = frames.at(i);
        if (sprite) sprite->setSpriteFrame(frame->getSpriteFrame());
        if (!frame->getUserInfo().empty()) {
            if (_frameDisplayedEvent == nullptr) {
                // Created once and reused for later frames.
                _frameDisplayedEvent = new EventCustom(kAnimationFrameDisplayed);
            }
            _frameDisplayedEventInfo.target = _target;
            // Points at the frame's own map, and the info struct is overwritten by the next
            // announced frame, so a listener must copy what it wants to keep.
            _frameDisplayedEventInfo.userInfo = &frame->getUserInfo();
            _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
            EngineServices::getInstance()->getEventDispatcher()->dispatchEvent(_frameDisplayedEvent);
            // After a restart the cursor is already back at 0; carrying on would overwrite it with
            // a position from the old run.
            if (restartedSince(starts)) return;
        }
        _nextFrame = i + 1;
    }
}

// --- ActionFloat ----------------------------------------------------------------------------------

ActionFloat::ActionFloat() : _from(0.0f), _to(0.0f), _delta(0.0f) {}

ActionFloat* ActionFloat::create(float duration, float from, float to,
                                 ActionFloatCallback callback) {
    ActionFloat* action = new (std::nothrow) ActionFloat();
    if (action) action->initWithDuration(duration, from, to, std::move(callback));
    return autoreleased(action);
}

bool ActionFloat::initWithDuration(float duration, float from, float to,
                                   ActionFloatCallback callback) {
    ActionInterval::initWithDuration(duration);
    _from = from;
    _to = to;
    _callback = std::move(callback);
    return true;
}

ActionFloat* ActionFloat::clone() const { return ActionFloat::create(_duration, _from, _to, _callback); }

ActionFloat* ActionFloat::reverse() const {
    // The end points are swapped and the same callback is used, so it receives the values in the
    // opposite order.
    return ActionFloat::create(_duration, _to, _from, _callback);
}

void ActionFloat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Computed at the start, so update gives usable values only after one.
    _delta = _to - _from;
}

// The parameter is the progress, not a time step. From 10 to 30, progress 0.25 gives 30 - 0.75 *
// 20 = 15. An empty callback is allowed and does nothing.
void ActionFloat::update(float delta) {
    // Counted back from `to` so that the last update gives exactly `to`.
    if (_callback) _callback(_to - (1.0f - delta) * _delta);
}

} // namespace tessera
