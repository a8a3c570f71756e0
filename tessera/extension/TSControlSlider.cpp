/*
 * Runs a horizontal slider whose value is set by touch or from code. A touch is converted to the
 * slider's own space, clamped to the track, turned into a value by valueForLocation and handed to
 * setValue, which stores it, lays out the sprites and sends VALUE_CHANGED. There are two ranges:
 * the minimum and maximum span the track and bind each value, while the allowed pair narrows only
 * what a touch can choose. Two thumbs share one position, and pressing or letting go swaps which
 * of them is visible.
 */
#include "tessera/extension/TSControlSlider.h"

#include <algorithm>

#include "tessera/core/TSLog.h"
#include "tessera/events/TSTouch.h"
#include "tessera/extension/TSControlSupport.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace extension {

ControlSlider::ControlSlider()
    : _value(0), _minimumValue(0), _maximumValue(0), _minimumAllowedValue(0), _maximumAllowedValue(0),
      _thumbSprite(nullptr), _selectedThumbSprite(nullptr), _progressSprite(nullptr), _backgroundSprite(nullptr) {}

ControlSlider::~ControlSlider() {
    TS_SAFE_RELEASE(_thumbSprite);
    TS_SAFE_RELEASE(_selectedThumbSprite);
    TS_SAFE_RELEASE(_progressSprite);
    TS_SAFE_RELEASE(_backgroundSprite);
}

void ControlSlider::appendKeptNodes(std::vector<Node*>& kept) const {
    Control::appendKeptNodes(kept);
    kept.push_back(_thumbSprite);
    kept.push_back(_selectedThumbSprite);
    kept.push_back(_progressSprite);
    kept.push_back(_backgroundSprite);
}

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile) {
    return create(Sprite::create(backgroundFile), Sprite::create(progressFile), Sprite::create(thumbFile));
}

ControlSlider* ControlSlider::create(const std::string& backgroundFile, const std::string& progressFile,
                                     const std::string& thumbFile, const std::string& selectedThumbFile) {
    return create(Sprite::create(backgroundFile), Sprite::create(progressFile), Sprite::create(thumbFile),
                  Sprite::create(selectedThumbFile));
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb) {
    auto* slider = new ControlSlider();
    if (slider->initWithSprites(background, progress, thumb)) {
        slider->autorelease();
        return slider;
    }
    // Drops the reference held since new, as no caller will receive the object.
    slider->release();
    return nullptr;
}

ControlSlider* ControlSlider::create(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb) {
    auto* slider = new ControlSlider();
    if (slider->initWithSprites(background, progress, thumb, selectedThumb)) {
        slider->autorelease();
        return slider;
    }
    slider->release();
    return nullptr;
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb) {
    // The thumb is tested here because its texture is read below, before the other overload makes
    // its own checks.
    if (thumb == nullptr) {
        log("ControlSlider: the thumb image is missing");
        return false;
    }
    // Without an image of its own, the pressed thumb is a second sprite on the same part of the
    // same texture, darkened by the tint below.
    Sprite* selected = Sprite::createWithTexture(thumb->getTexture(), thumb->getTextureRect(), false);
    if (selected == nullptr) {
        log("ControlSlider: cannot make the selected thumb");
        return false;
    }
    selected->setColor(Color3B(166, 166, 166));
    return initWithSprites(background, progress, thumb, selected);
}

bool ControlSlider::initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb) {
    if (background == nullptr || progress == nullptr || thumb == nullptr || selectedThumb == nullptr) {
        log("ControlSlider: a background, progress, thumb and selected thumb image are needed");
        return false;
    }
    // The checks above come first, so missing sprites fail the init before any slot is filled or
    // child added.
    if (!Control::init()) return false;
    ignoreAnchorPointForPosition(false);
    setBackgroundSprite(background);
    setProgressSprite(progress);
    setThumbSprite(thumb);
    setSelectedThumbSprite(selectedThumb);

    // The boxes are taken before the sprites are moved, so where they stand on arrival affects the
    // size. A track of 200 by 10 and a thumb of 30 by 30 centred on the same point give 200 by 30.
    Rect all = ControlSupport::unionOfRects(background->getBoundingBox(), thumb->getBoundingBox());
    setContentSize(all.size);
    Size size = getContentSize();
    background->setAnchorPoint(Vec2(0.5f, 0.5f));
    background->setPosition(Vec2(size.width / 2, size.height / 2));
    addChild(background);
    // Anchored at its left edge, the bar stays put there while needsLayout changes its width.
    progress->setAnchorPoint(Vec2(0.0f, 0.5f));
    progress->setPosition(Vec2(0.0f, size.height / 2));
    addChild(progress);
    thumb->setPosition(Vec2(0.0f, size.height / 2));
    addChild(thumb);
    selectedThumb->setPosition(Vec2(0.0f, size.height / 2));
    selectedThumb->setVisible(false);
    addChild(selectedThumb);

    // Has to come before setValue, which clamps to this range and whose layout divides by its
    // width.
    _minimumValue = _minimumAllowedValue = 0.0f;
    _maximumValue = _maximumAllowedValue = 1.0f;
    setValue(0.0f);
    return true;
}

void ControlSlider::setThumbSprite(Sprite* sprite) { keepInSlot(_thumbSprite, sprite, "ControlSlider::setThumbSprite"); }
void ControlSlider::setSelectedThumbSprite(Sprite* sprite) { keepInSlot(_selectedThumbSprite, sprite, "ControlSlider::setSelectedThumbSprite"); }
void ControlSlider::setProgressSprite(Sprite* sprite) { keepInSlot(_progressSprite, sprite, "ControlSlider::setProgressSprite"); }
void ControlSlider::setBackgroundSprite(Sprite* sprite) { keepInSlot(_backgroundSprite, sprite, "ControlSlider::setBackgroundSprite"); }

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite != nullptr) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlSlider::setValue(float value) {
    // Only the outer range is applied, so code may set a value that the allowed range would refuse
    // to a touch.
    value = std::min(std::max(value, _minimumValue), _maximumValue);
    _value = value;
    needsLayout();
    sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
}

void ControlSlider::setMinimumValue(float value) {
    _minimumValue = _minimumAllowedValue = value;
    // Keeps the width of the range above zero for the division in needsLayout: a minimum of 3 with
    // a maximum of 1 moves the maximum to 4.
    if (_maximumValue <= _minimumValue) _maximumValue = _minimumValue + 1.0f;
    // Brings the current value into the new range and redraws, because the thumb's place depends
    // on both ends. This also sends VALUE_CHANGED.
    setValue(_value);
}

void ControlSlider::setMaximumValue(float value) {
    _maximumValue = _maximumAllowedValue = value;
    if (_minimumValue >= _maximumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_value);
}

bool ControlSlider::hasSprites() const {
    return _thumbSprite != nullptr && _selectedThumbSprite != nullptr && _progressSprite != nullptr &&
           _backgroundSprite != nullptr;
}

bool ControlSlider::isTouchInside(Touch* touch) {
    Vec2 location = touch->getLocation();
    // getBoundingBox is in the parent's space, so the point has to be brought there too.
    if (_parent != nullptr) location = _parent->convertToNodeSpace(location);
    Rect box = getBoundingBox();
    float thumbWidth = _thumbSprite != nullptr ? _thumbSprite->getContentSize().width : 0.0f;
    // Widened by half a thumb on each side, so the thumb can still be grabbed at the ends of the
    // track: a box from 0 to 200 with a thumb of 30 accepts -15 to 215.
    box.origin.x -= thumbWidth / 2;
    box.size.width += thumbWidth;
    return box.containsPoint(location);
}

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    Vec2 location = convertToNodeSpace(touch->getLocation());
    if (_backgroundSprite == nullptr) return location;
    float width = _backgroundSprite->getContentSize().width;
    // A finger that runs past the track counts as being at its end, so a drag can always reach
    // both ends.
    location.x = std::min(std::max(location.x, 0.0f), width);
    return location;
}

// Only called once hasSprites() holds.
float ControlSlider::valueForLocation(float x) const {
    // On a track 200 wide with a range of 0 to 10, x = 50 gives 2.5, which an allowed range of 3
    // to 8 raises to 3. The allowed minimum is applied last and wins if the two bounds cross.
    float value = _minimumValue + x / _backgroundSprite->getContentSize().width * (_maximumValue - _minimumValue);
    value = std::min(value, _maximumAllowedValue);
    return std::max(value, _minimumAllowedValue);
}

// A slider made by new() and never given its sprites claims no touch.
bool ControlSlider::onTouchBegan(Touch* touch, Event*) {
    if (!hasSprites() || !isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    Vec2 location = locationFromTouch(touch);
    setSelected(true);
    // The thumbs are swapped before setValue, because its handlers may take the sprites away.
    _thumbSprite->setVisible(false);
    _selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location.x));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event*) {
    if (!hasSprites()) return;
    setValue(valueForLocation(locationFromTouch(touch).x));
}

void ControlSlider::onTouchEnded(Touch*, Event*) {
    if (!hasSprites()) {
        setSelected(false);
        return;
    }
    RefHold self(this);  // its handlers may let the slider go, or take its sprites
    // Sends one last VALUE_CHANGED, with the value read back from where the thumb stands. The
    // slider is still selected at this point, so a handler can tell that the touch has not
    // finished.
    if (isSelected()) setValue(valueForLocation(_thumbSprite->getPositionX()));
    if (_thumbSprite != nullptr) _thumbSprite->setVisible(true);
    if (_selectedThumbSprite != nullptr) _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

void ControlSlider::needsLayout() {
    // Leaving here also avoids dividing by an empty range before the init has set one.
    if (_thumbSprite == nullptr || _selectedThumbSprite == nullptr || _progressSprite == nullptr ||
        _backgroundSprite == nullptr) {
        return;
    }
    float percent = (_value - _minimumValue) / (_maximumValue - _minimumValue);
    Vec2 position = _thumbSprite->getPosition();
    position.x = percent * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(position);
    // The hidden thumb moves along, so swapping the two causes no jump.
    _selectedThumbSprite->setPosition(position);
    // The bar shows the part of its image left of the thumb.
    Rect rect = _progressSprite->getTextureRect();
    // Cuts the image and does not squeeze it: at a quarter of a track 200 wide, the bar shows the
    // first 50 points.
    rect.size.width = position.x;
    _progressSprite->setTextureRect(rect, _progressSprite->isTextureRectRotated(), rect.size);
}

} // namespace extension
} // namespace tessera
