/*
 * Steps a number within a range from touches on two side-by-side sprites and reports it as
 * VALUE_CHANGED. A touch picks the half under the finger and starts a timer; update() then steps
 * in that half's direction until the finger leaves, lifts or is cancelled, and a release inside
 * makes one step of its own. Value and bound setters, ticks and releases all end in
 * setValueWithSendingEvent, which clamps or wraps, recolours the labels and can send the event.
 * Touches do nothing until both sprites are set.
 */
#include "tessera/extension/TSControlStepper.h"

#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/events/TSTouch.h"
#include "tessera/extension/TSControlSupport.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace extension {

namespace {

const Color3B kControlStepperPressed(166, 166, 166);
const Color3B kControlStepperLabelExhausted(147, 147, 147);
const Color3B kControlStepperLabelActive(55, 55, 55);
// Three intervals (3 x 0.15 s), the same gap that the slow phase of update() leaves between steps.
constexpr float kControlStepperRepeatDelay = 0.45f;
constexpr float kControlStepperRepeatInterval = 0.15f;

} // namespace

// Range, step and value stay zero until init supplies 0 to 100 by 1, and the null sprites make
// hasSprites() fail until they are set.
ControlStepper::ControlStepper()
    : _value(0), _continuous(false), _autorepeat(false), _wraps(false), _minimumValue(0), _maximumValue(0),
      _stepValue(0), _touchInsideFlag(false), _touchedPart(Part::NONE), _autorepeatCount(0),
      _minusSprite(nullptr), _plusSprite(nullptr), _minusLabel(nullptr), _plusLabel(nullptr) {}

ControlStepper::~ControlStepper() {
    // The timer calls back into this object, so it is stopped before the references are dropped.
    unscheduleAllCallbacks();
    TS_SAFE_RELEASE(_minusSprite);
    TS_SAFE_RELEASE(_plusSprite);
    TS_SAFE_RELEASE(_minusLabel);
    TS_SAFE_RELEASE(_plusLabel);
}

// A slot that was never filled goes into the list as null.
void ControlStepper::appendKeptNodes(std::vector<Node*>& kept) const {
    Control::appendKeptNodes(kept);
    kept.push_back(_minusSprite);
    kept.push_back(_plusSprite);
    kept.push_back(_minusLabel);
    kept.push_back(_plusLabel);
}

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
    auto* stepper = new ControlStepper();
    if (stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite)) {
        stepper->autorelease();
        return stepper;
    }
    // Not autoreleased yet, so the failed object is deleted directly.
    delete stepper;
    return nullptr;
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
    if (minusSprite == nullptr || plusSprite == nullptr) {
        log("ControlStepper: a minus and a plus sprite are needed");
        return false;
    }
    if (!Control::init()) return false;
    // These fields are written directly, not through the setters, so setup sends no VALUE_CHANGED
    // and the labels need their first colours set by hand below.
    _autorepeat = true;
    _continuous = true;
    _minimumValue = 0;
    _maximumValue = 100;
    _value = 0;
    _stepValue = 1;
    _wraps = false;
    ignoreAnchorPointForPosition(false);

    setMinusSprite(minusSprite);
    Size minusSize = minusSprite->getContentSize();
    minusSprite->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
    addChild(minusSprite);
    setMinusLabel(Label::createWithSystemFont("-", "CourierNewPSMT", 40));
    // The value starts at the minimum, 0, so the minus label begins greyed and the plus label
    // active.
    _minusLabel->setColor(kControlStepperLabelExhausted);
    _minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _minusLabel->setPosition(Vec2(minusSize.width / 2, minusSize.height / 2));
    minusSprite->addChild(_minusLabel);

    setPlusSprite(plusSprite);
    Size plusSize = plusSprite->getContentSize();
    // Follows the minus sprite at that sprite's mid-height: widths 40 and 60 put the plus position
    // at x = 70, and the content width below comes to 100.
    plusSprite->setPosition(Vec2(minusSize.width + plusSize.width / 2, minusSize.height / 2));
    addChild(plusSprite);
    setPlusLabel(Label::createWithSystemFont("+", "CourierNewPSMT", 40));
    _plusLabel->setColor(kControlStepperLabelActive);
    _plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _plusLabel->setPosition(Vec2(plusSize.width / 2, plusSize.height / 2));
    plusSprite->addChild(_plusLabel);

    // Only the height of the union is used, so the taller half counts in full.
    Rect all = ControlSupport::unionOfRects(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minusSize.width + plusSize.width, all.size.height));
    return true;
}

void ControlStepper::setMinusSprite(Sprite* sprite) {
    keepInSlot(_minusSprite, sprite, "ControlStepper::setMinusSprite");
}

void ControlStepper::setPlusSprite(Sprite* sprite) {
    keepInSlot(_plusSprite, sprite, "ControlStepper::setPlusSprite");
}

void ControlStepper::setMinusLabel(Label* label) {
    keepInSlot(_minusLabel, label, "ControlStepper::setMinusLabel");
}

void ControlStepper::setPlusLabel(Label* label) {
    keepInSlot(_plusLabel, label, "ControlStepper::setPlusLabel");
}

// Switching wrapping on lights both labels here, because setValueWithSendingEvent leaves the
// colours alone while wrapping; switching it off lets that method grey the label of a reached
// bound again. VALUE_CHANGED is sent either way, even if the value stays the same.
void ControlStepper::setWraps(bool wraps) {
    _wraps = wraps;
    if (_wraps) {
        if (_minusLabel != nullptr) _minusLabel->setColor(kControlStepperLabelActive);
        if (_plusLabel != nullptr) _plusLabel->setColor(kControlStepperLabelActive);
    }
    setValue(_value);
}

// Runs the current value through the new bound. With wrapping on, a value now below the minimum
// jumps to the maximum: value 2 in 0 to 100 with a new minimum of 5 becomes 100, where clamping
// gives 5.
void ControlStepper::setMinimumValue(double minimumValue) {
    _minimumValue = minimumValue;
    setValue(_value);
}

// Likewise a value above the new maximum drops to it, or to the minimum when wrapping: 80 in 0 to
// 100 with a new maximum of 50 becomes 50, or 0.
void ControlStepper::setMaximumValue(double maximumValue) {
    _maximumValue = maximumValue;
    setValue(_value);
}

void ControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

// Wrapping does not carry an overshoot over: in 0 to 100 both 101 and 105 become 0, and -1 becomes
// 100. Without wrapping the results are 100, 100 and 0.
void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (value < _minimumValue) {
        value = _wraps ? _maximumValue : _minimumValue;
    } else if (value > _maximumValue) {
        value = _wraps ? _minimumValue : _maximumValue;
    }
    // Stored before the event goes out, so a handler that calls getValue() reads the new value.
    _value = value;
    if (!_wraps) {
        if (_minusLabel != nullptr) {
            // An exact comparison is enough, since an out-of-range value was replaced above by the
            // bound itself.
            _minusLabel->setColor(value == _minimumValue ? kControlStepperLabelExhausted : kControlStepperLabelActive);
        }
        if (_plusLabel != nullptr) {
            _plusLabel->setColor(value == _maximumValue ? kControlStepperLabelExhausted : kControlStepperLabelActive);
        }
    }
    if (send) sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
}

void ControlStepper::startAutorepeat() {
    // update() counts up before it tests, so -1 makes the first tick count 0, which steps.
    _autorepeatCount = -1;
    schedule(TS_SCHEDULE_SELECTOR(ControlStepper::update), kControlStepperRepeatInterval, Scheduler::REPEAT_FOREVER,
             kControlStepperRepeatDelay);
}

void ControlStepper::stopAutorepeat() { unschedule(TS_SCHEDULE_SELECTOR(ControlStepper::update)); }

void ControlStepper::update(float) {
    // A value handler asking for the tick again would step the value again, and again.
    const StepGuard step(this, _inUpdate, "ControlStepper: update");
    if (!step.entered()) return;
    // Counts 0, 3, 6 and 9 step, 0.45 s apart; from 12 on each tick steps, 0.15 s apart.
    _autorepeatCount += 1;
    // Slow at first: every third tick, then every tick from the twelfth on.
    if (_autorepeatCount < 12 && _autorepeatCount % 3 != 0) return;
    // With NONE the tick passes without a step but the timer and the count run on, so sliding to a
    // usable half picks up at the pace reached so far.
    if (_touchedPart == Part::MINUS) {
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    } else if (_touchedPart == Part::PLUS) {
        setValueWithSendingEvent(_value + _stepValue, _continuous);
    }
}

// A stepper made by new() and never given its two sprites has no halves to touch.
bool ControlStepper::hasSprites() const { return _minusSprite != nullptr && _plusSprite != nullptr; }

// The border belongs to the plus half: with a minus width of 40, x = 39 is minus and x = 40 is
// plus. A half whose bound is already reached gives NONE, even when wrapping, and neither sprite
// is darkened.
void ControlStepper::updateLayoutUsingTouchLocation(const Vec2& location) {
    if (!hasSprites()) return;
    float minusWidth = _minusSprite->getContentSize().width;
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = Part::MINUS;
        _minusSprite->setColor(kControlStepperPressed);
        _plusSprite->setColor(Color3B::WHITE);
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = Part::PLUS;
        _minusSprite->setColor(Color3B::WHITE);
        _plusSprite->setColor(kControlStepperPressed);
    } else {
        _touchedPart = Part::NONE;
        _minusSprite->setColor(Color3B::WHITE);
        _plusSprite->setColor(Color3B::WHITE);
    }
}

bool ControlStepper::onTouchBegan(Touch* touch, Event*) {
    if (!hasSprites() || !isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat) startAutorepeat();
    return true;
}

void ControlStepper::onTouchMoved(Touch* touch, Event*) {
    if (!hasSprites()) return;
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // Starting only on re-entry preserves the acceleration: a restart at each move would put
        // the count back to -1 and hold the stepper in its slow phase.
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat) startAutorepeat();
        }
    } else {
        _touchInsideFlag = false;
        _touchedPart = Part::NONE;
        _minusSprite->setColor(Color3B::WHITE);
        _plusSprite->setColor(Color3B::WHITE);
        if (_autorepeat) stopAutorepeat();
    }
}

void ControlStepper::onTouchEnded(Touch* touch, Event*) {
    if (!hasSprites()) return;
    _minusSprite->setColor(Color3B::WHITE);
    _plusSprite->setColor(Color3B::WHITE);
    if (_autorepeat) stopAutorepeat();
    if (isTouchInside(touch)) {
        Vec2 location = getTouchLocation(touch);
        // The side comes from the release point, not from _touchedPart, so with wrapping on a
        // release over minus at 0 still goes to 100. This step is added to those the ticks made,
        // and setValue sends the event whatever _continuous says.
        setValue(_value + (location.x < _minusSprite->getContentSize().width ? -_stepValue : _stepValue));
    }
}

void ControlStepper::onTouchCancelled(Touch*, Event*) {
    // A cancelled touch must not leave the autorepeat stepping on its own.
    _touchInsideFlag = false;
    _touchedPart = Part::NONE;
    // The sprites are checked one by one instead of returning early, so the timer is stopped even
    // on a stepper that lacks them.
    if (_minusSprite != nullptr) _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite != nullptr) _plusSprite->setColor(Color3B::WHITE);
    stopAutorepeat();
}

} // namespace extension
} // namespace tessera
