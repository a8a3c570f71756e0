/*
 * Lets the user pick a hue by dragging a knob round a ring, and keeps it both in degrees and as a
 * fraction of a full turn. A touch is first tested against the ring's band; a hit becomes an angle
 * about the ring's centre, then a hue, and the hue puts the knob back on its own circle. Setting
 * the hue from code runs only the last part of that path and sends no event, while a touch sends
 * VALUE_CHANGED after the new hue is stored.
 */
#include "tessera/extension/TSControlHuePicker.h"

#include <cmath>

#include "tessera/core/TSLog.h"
#include "tessera/extension/TSControlSupport.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace extension {

namespace {

// The ring picture's band, around the fixed point (-10, 0) of the picker's space.
constexpr double kHuePickerRingInner = 59.0;
constexpr double kHuePickerRingOuter = 80.0;
// Taken off half the picture's width to get the radius of the circle the knob runs on: a width of
// 160 gives 80 - 15 = 65.
constexpr float kHuePickerKnobInset = 15.0f;

} // namespace

ControlHuePicker::ControlHuePicker() : _hue(0), _huePercentage(0), _background(nullptr), _slider(nullptr) {}

ControlHuePicker::~ControlHuePicker() {
    TS_SAFE_RELEASE(_background);
    TS_SAFE_RELEASE(_slider);
}

void ControlHuePicker::appendKeptNodes(std::vector<Node*>& kept) const {
    Control::appendKeptNodes(kept);
    kept.push_back(_background);
    kept.push_back(_slider);
}

ControlHuePicker* ControlHuePicker::create(Node* target, const Vec2& pos) {
    auto* picker = new ControlHuePicker();
    if (picker->initWithTargetAndPos(target, pos)) {
        picker->autorelease();
        return picker;
    }
    delete picker;
    return nullptr;
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, const Vec2& pos) {
    if (!Control::init()) return false;
    Sprite* background = ControlSupport::addSpriteToTarget("huePickerBackground.png", target, pos, Vec2::ZERO);
    Sprite* slider = ControlSupport::addSpriteToTarget("colourPicker.png", target, pos, Vec2(0.5f, 0.5f));
    if (background == nullptr || slider == nullptr) {
        // Take back whichever half made it into the target.
        if (background != nullptr) background->removeFromParent();
        if (slider != nullptr) slider->removeFromParent();
        log("ControlHuePicker: the frames \"huePickerBackground.png\" and \"colourPicker.png\" are needed");
        return false;
    }
    // The slots are filled only once both sprites exist, so an init that fails above leaves them
    // null for the destructor.
    setBackground(background);
    setSlider(slider);
    slider->setPosition(Vec2(pos.x, pos.y + background->getBoundingBox().size.height / 2));
    _startPos = pos;
    _hue = 0;
    _huePercentage = 0;
    return true;
}

void ControlHuePicker::setBackground(Sprite* sprite) {
    keepInSlot(_background, sprite, "ControlHuePicker::setBackground");
}

void ControlHuePicker::setSlider(Sprite* sprite) {
    keepInSlot(_slider, sprite, "ControlHuePicker::setSlider");
}

void ControlHuePicker::setHue(float hue) {
    _hue = hue;
    setHuePercentage(hue / 360.0f);
}

// Reads _background unchecked, so a caller must have tested it for null first.
Vec2 ControlHuePicker::ringCentre() const {
    Rect box = _background->getBoundingBox();
    return Vec2(_startPos.x + box.size.width / 2, _startPos.y + box.size.height / 2);
}

void ControlHuePicker::setHuePercentage(float huePercentage) {
    // Both forms are stored before the null check, so the hue is kept even when there are no
    // sprites to show it.
    _huePercentage = huePercentage;
    _hue = huePercentage * 360.0f;
    if (_background == nullptr || _slider == nullptr) return;
    Vec2 centre = ringCentre();
    float limit = _background->getBoundingBox().size.width / 2 - kHuePickerKnobInset;
    // Hue 0 is on the left of the ring.
    float angle = (huePercentage * 360.0f - 180.0f) * 0.017453292f;
    // For hue 90 the angle is -90 degrees, which puts the knob at the lowest point of its circle.
    _slider->setPosition(Vec2(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle)));
}

void ControlHuePicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider != nullptr) _slider->setOpacity(enabled ? 255 : 128);
}

bool ControlHuePicker::trySliderAt(const Vec2& location) {
    double dx = static_cast<double>(location.x) + 10.0;
    double dy = location.y;
    double distance = std::sqrt(dx * dx + dy * dy);
    // Both bounds are exclusive. A drag that strays out of the band leaves the knob and the hue as
    // they were until it comes back.
    if (distance > kHuePickerRingInner && distance < kHuePickerRingOuter) {
        placeSlider(location);
        return true;
    }
    return false;
}

void ControlHuePicker::placeSlider(const Vec2& location) {
    Vec2 centre = ringCentre();
    float angle = std::atan2(location.y - centre.y, location.x - centre.x);
    // atan2 spans -180 to 180 degrees, and adding 180 undoes the shift made in setHuePercentage: a
    // touch straight to the right of the centre has angle 0 and becomes hue 180.
    setHue(angle * 57.29578f + 180.0f);
    sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
}

bool ControlHuePicker::onTouchBegan(Touch* touch, Event*) {
    if (!isEnabled() || !isVisible() || _background == nullptr) return false;
    return trySliderAt(getTouchLocation(touch));
}

void ControlHuePicker::onTouchMoved(Touch* touch, Event*) {
    if (_background == nullptr) return;
    trySliderAt(getTouchLocation(touch));
}

} // namespace extension
} // namespace tessera
