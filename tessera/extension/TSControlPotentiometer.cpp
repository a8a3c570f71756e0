/*
 * Turns circular finger movement into a value within a range. Each move measures the angle swept
 * about the progress timer's position since the previous touch point, scales it to the range and
 * adds it to the value, so the knob moves relative to where it was and does not jump to the
 * finger. All changes of the value go through setValue, which clamps it, updates the timer and the
 * thumb, and sends VALUE_CHANGED. _previousLocation carries the drag from one touch event to the
 * next and has to be set when a touch begins.
 */
#include "tessera/extension/TSControlPotentiometer.h"

#include <algorithm>
#include <cmath>

#include "tessera/core/TSLog.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSProgressTimer.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace extension {

ControlPotentiometer::ControlPotentiometer()
    : _value(0), _minimumValue(0), _maximumValue(0), _thumbSprite(nullptr), _progressTimer(nullptr) {}

ControlPotentiometer::~ControlPotentiometer() {
    TS_SAFE_RELEASE(_thumbSprite);
    TS_SAFE_RELEASE(_progressTimer);
}

void ControlPotentiometer::appendKeptNodes(std::vector<Node*>& kept) const {
    Control::appendKeptNodes(kept);
    kept.push_back(_thumbSprite);
    kept.push_back(_progressTimer);
}

ControlPotentiometer* ControlPotentiometer::create(const std::string& backgroundFile, const std::string& progressFile,
                                                   const std::string& thumbFile) {
    Sprite* track = Sprite::create(backgroundFile);
    Sprite* thumb = Sprite::create(thumbFile);
    Sprite* progress = Sprite::create(progressFile);
    if (track == nullptr || thumb == nullptr || progress == nullptr) {
        log("ControlPotentiometer: cannot load '%s', '%s' or '%s'", backgroundFile.c_str(), progressFile.c_str(),
            thumbFile.c_str());
        return nullptr;
    }
    auto* potentiometer = new ControlPotentiometer();
    if (potentiometer->initWithTrackSprite_ProgressTimer_ThumbSprite(track, ProgressTimer::create(progress), thumb)) {
        potentiometer->autorelease();
        return potentiometer;
    }
    // The init can only fail before it fills the slots, so the destructor finds them null here.
    delete potentiometer;
    return nullptr;
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite) {
    if (trackSprite == nullptr || progressTimer == nullptr || thumbSprite == nullptr) {
        log("ControlPotentiometer: a track, a progress timer and a thumb are needed");
        return false;
    }
    if (!Control::init()) return false;
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    // The thumb turns about the same point that the touch code measures angles and distances from.
    thumbSprite->setPosition(progressTimer->getPosition());
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    setContentSize(trackSprite->getContentSize());
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    // Needs the range set first: the constructor leaves both ends at 0, and setValue divides by
    // the distance between them. It also comes after the slots are filled, so that the timer and
    // the thumb show the starting value.
    setValue(_minimumValue);
    return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite) {
    keepInSlot(_thumbSprite, sprite, "ControlPotentiometer::setThumbSprite");
}

void ControlPotentiometer::setProgressTimer(ProgressTimer* timer) {
    keepInSlot(_progressTimer, timer, "ControlPotentiometer::setProgressTimer");
}

void ControlPotentiometer::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite != nullptr) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

// Clamps to the range, then shows the value as a share of it: 0.25 in a range of 0 to 1 sets the
// timer to 25 and the thumb to 90 degrees. The event is sent even when the value has not changed.
void ControlPotentiometer::setValue(float value) {
    value = std::min(std::max(value, _minimumValue), _maximumValue);
    _value = value;
    float percent = (value - _minimumValue) / (_maximumValue - _minimumValue);
    // Made by new() and not given its timer and thumb, it keeps the value and shows nothing.
    if (_progressTimer != nullptr) _progressTimer->setPercentage(percent * 100.0f);
    if (_thumbSprite != nullptr) _thumbSprite->setRotation(percent * 360.0f);
    sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
}

void ControlPotentiometer::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    // Keeps the range from becoming empty or reversed, since setValue divides by its width: a
    // minimum of 5 with a maximum of 1 moves the maximum to 6.
    if (_maximumValue <= _minimumValue) _maximumValue = _minimumValue + 1.0f;
    setValue(_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    // The mirror case: a maximum of -2 with a minimum of 0 moves the minimum to -3.
    if (_minimumValue >= _maximumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_minimumValue);
}

bool ControlPotentiometer::isTouchInside(Touch* touch) {
    if (_progressTimer == nullptr) return false;
    Vec2 location = getTouchLocation(touch);
    float distance = distanceBetweenPointAndPoint(_progressTimer->getPosition(), location);
    // The active area is a circle that fits the shorter side of the content, so a size of 100 by
    // 80 accepts touches less than 40 from the timer's position.
    return distance < std::min(getContentSize().width / 2, getContentSize().height / 2);
}

bool ControlPotentiometer::onTouchBegan(Touch* touch, Event*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    // The first move is measured from this point; a stale one from an earlier drag would make the
    // value leap.
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::onTouchMoved(Touch* touch, Event*) { potentiometerMoved(getTouchLocation(touch)); }

void ControlPotentiometer::onTouchEnded(Touch* touch, Event*) { potentiometerEnded(getTouchLocation(touch)); }

float ControlPotentiometer::distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2) {
    float dx = point1.x - point2.x;
    float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    const Vec2& beginLineA, const Vec2& endLineA, const Vec2& beginLineB, const Vec2& endLineB) {
    // Only the directions of the two lines count, not their lengths. With line A pointing along x
    // and line B along y, the angles are 90 and 0 and the result is 90. The difference can lie
    // beyond 180 either way, which the caller has to fold.
    double a = endLineA.x - beginLineA.x;
    double b = endLineA.y - beginLineA.y;
    double c = endLineB.x - beginLineB.x;
    double d = endLineB.y - beginLineB.y;
    // x first: angles from the y axis, clockwise positive.
    float atanA = static_cast<float>(std::atan2(a, b));
    float atanB = static_cast<float>(std::atan2(c, d));
    return static_cast<float>((atanA - atanB) * 180 / M_PI);
}

void ControlPotentiometer::potentiometerBegan(const Vec2&) {
    setSelected(true);
    if (_thumbSprite != nullptr) _thumbSprite->setColor(Color3B(166, 166, 166));
}

void ControlPotentiometer::potentiometerMoved(const Vec2& location) {
    if (_progressTimer == nullptr) return;
    // setValue sends the event, and _previousLocation is still written after it, so the object has
    // to outlive the handlers.
    RefHold self(this);  // its handlers may let the potentiometer go
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        _progressTimer->getPosition(), location, _progressTimer->getPosition(), _previousLocation);
    // Fold into (-180, 180] so crossing the 6 o'clock direction does not jump.
    if (angle > 180) {
        angle -= 360;
    } else if (angle < -180) {
        // A finger going from 170 to -170 degrees gives -340 here, which becomes the 20 degrees
        // really turned.
        angle += 360;
    }
    // In a range of 0 to 1, a turn of 20 degrees adds about 0.056. Past an end of the range
    // setValue holds the value while _previousLocation goes on following the finger, so turning
    // back takes effect at once.
    setValue(_value + angle / 360.0f * (_maximumValue - _minimumValue));
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(const Vec2&) {
    // Undoes the grey tint that potentiometerBegan put on the thumb.
    if (_thumbSprite != nullptr) _thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

} // namespace extension
} // namespace tessera
