/*
 * Lets the user choose saturation and brightness together by dragging a knob over a picture.
 * Touches are accepted within a circle around the picture's centre, while the two values are read
 * from a smaller box inside the picture. Touches and colours set from code meet in placeSlider,
 * which moves the knob and derives both values from its position; only the touch path then sends
 * VALUE_CHANGED. The hue is not stored here: it arrives with updateTintWithHsv and only colours
 * the background.
 */
#include "tessera/extension/TSControlSaturationBrightnessPicker.h"

#include <algorithm>
#include <cmath>

#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace extension {

ControlSaturationBrightnessPicker::ControlSaturationBrightnessPicker()
    : _saturation(0), _brightness(0), _background(nullptr), _overlay(nullptr), _shadow(nullptr), _slider(nullptr),
      _boxPos(0), _boxSize(0) {}

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
    // No reference was taken on the sprites, so there is none to release. The target node has to
    // keep them for as long as the picker uses them.
    _background = nullptr;
    _overlay = nullptr;
    _shadow = nullptr;
    _slider = nullptr;
}

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, const Vec2& pos) {
    auto* picker = new ControlSaturationBrightnessPicker();
    if (picker->initWithTargetAndPos(target, pos)) {
        picker->autorelease();
        return picker;
    }
    delete picker;
    return nullptr;
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, const Vec2& pos) {
    if (!Control::init()) return false;
    Sprite* parts[4] = {
        ControlSupport::addSpriteToTarget("colourPickerBackground.png", target, pos, Vec2::ZERO),
        ControlSupport::addSpriteToTarget("colourPickerOverlay.png", target, pos, Vec2::ZERO),
        ControlSupport::addSpriteToTarget("colourPickerShadow.png", target, pos, Vec2::ZERO),
        ControlSupport::addSpriteToTarget("colourPicker.png", target, pos, Vec2(0.5f, 0.5f)),
    };
    // It takes all four sprites or none: those already added to the target are removed again
    // before the init fails.
    if (std::any_of(std::begin(parts), std::end(parts), [](Sprite* s) { return s == nullptr; })) {
        for (Sprite* part : parts) {
            if (part != nullptr) part->removeFromParent();
        }
        log("ControlSaturationBrightnessPicker: a frame of the colour square is missing");
        return false;
    }
    _background = parts[0];
    _overlay = parts[1];
    _shadow = parts[2];
    _slider = parts[3];
    _startPos = pos;
    _boxPos = 35;
    // The box is half as wide as the picture, cut to a whole number: a width of 151 gives 75.
    _boxSize = static_cast<int>(_background->getContentSize().width * 0.5f);
    return true;
}

void ControlSaturationBrightnessPicker::updateTintWithHsv(HsvColor hsv) {
    if (_background == nullptr) return;
    // Full saturation and brightness leave the pure hue, so the tint does not change as the knob
    // moves.
    HsvColor full{hsv.h, 1, 1};
    RgbaColor rgb = ControlSupport::rgbFromHsv(full);
    _background->setColor(Color3B(static_cast<GLubyte>(rgb.r * 255), static_cast<GLubyte>(rgb.g * 255),
                                  static_cast<GLubyte>(rgb.b * 255)));
}

void ControlSaturationBrightnessPicker::placeDraggerWithHsv(HsvColor hsv) {
    // The inverse of the reading in placeSlider. With the start at (0, 0), a box position of 35
    // and a size of 70, saturation 0.25 and brightness 0.5 give the point (87.5, 70).
    double x = (_startPos.x + _boxPos) + (1 - hsv.s) * _boxSize;
    double y = (_startPos.y + _boxPos) + hsv.v * _boxSize;
    placeSlider(Vec2(static_cast<float>(x), static_cast<float>(y)));
}

Vec2 ControlSaturationBrightnessPicker::squareCentre() const {
    Rect box = _background->getBoundingBox();
    return Vec2(_startPos.x + box.size.width / 2, _startPos.y + box.size.height / 2);
}

void ControlSaturationBrightnessPicker::placeSlider(const Vec2& location) {
    if (_background == nullptr) return;
    Vec2 position = location;
    Vec2 centre = squareCentre();
    float radius = _background->getBoundingBox().size.width / 2;
    float dx = position.x - centre.x;
    float dy = position.y - centre.y;
    float angle = std::atan2(dy, dx);
    // Touches arrive already inside the circle, so this limit matters for points computed from a
    // colour. Such a point is pulled back along its own direction to the edge.
    if (std::sqrt(dx * dx + dy * dy) > radius) {
        position = Vec2(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    _slider->setPosition(position);

    // The values come from the point clamped into the box; x stops one point short.
    float left = _startPos.x + _boxPos;
    float bottom = _startPos.y + _boxPos;
    float x = std::min(std::max(position.x, left), left + _boxSize - 1);
    float y = std::min(std::max(position.y, bottom), bottom + _boxSize);
    // Saturation falls from left to right: with left at 35 and a size of 70, x = 87.5 gives 1 -
    // 52.5 / 70 = 0.25.
    _saturation = 1.0f - std::fabs((left - x) / static_cast<float>(_boxSize));
    _brightness = std::fabs((bottom - y) / static_cast<float>(_boxSize));
}

bool ControlSaturationBrightnessPicker::trySliderAt(const Vec2& location) {
    Vec2 centre = squareCentre();
    float dx = location.x - centre.x;
    float dy = location.y - centre.y;
    // A point outside the circle is ignored and not clamped, so the knob waits at its last place
    // until the finger returns.
    if (std::sqrt(dx * dx + dy * dy) <= _background->getBoundingBox().size.width / 2) {
        placeSlider(location);
        sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
        return true;
    }
    return false;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider != nullptr) _slider->setOpacity(enabled ? 255 : 128);
}

bool ControlSaturationBrightnessPicker::onTouchBegan(Touch* touch, Event*) {
    // The null test has to come before trySliderAt, which reads the background's box unchecked.
    if (!isEnabled() || !isVisible() || _background == nullptr) return false;
    return trySliderAt(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::onTouchMoved(Touch* touch, Event*) {
    if (_background == nullptr) return;
    trySliderAt(getTouchLocation(touch));
}

} // namespace extension
} // namespace tessera
