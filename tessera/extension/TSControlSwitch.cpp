/*
 * Runs a two-state switch whose look hangs on one number, the x offset of a strip of pictures.
 * ControlSwitch takes the touches and holds the on/off state; ControlSwitchSprite keeps the
 * pictures and lays them out again whenever the offset is set. A drag sets the offset directly,
 * while setOn sends it to one of two end positions, at once or through a tween that arrives in
 * updateTweenAction. Release and cancel meet in finishGesture, which calls setOn and so sends
 * VALUE_CHANGED.
 */
#include "tessera/extension/TSControlSwitch.h"

#include "tessera/core/TSLog.h"
#include "tessera/events/TSTouch.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSClippingNode.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace extension {

namespace {

constexpr float kControlSwitchSlideSeconds = 0.2f;
const Color3B kControlSwitchThumbPressed(166, 166, 166);

// Retains the new object before releasing the old one, so assigning the object already held cannot
// destroy it in between.
template <typename T>
void controlSwitchAssign(T*& field, T* value) {
    TS_SAFE_RETAIN(value);
    TS_SAFE_RELEASE(field);
    field = value;
}

} // namespace

ControlSwitchSprite::ControlSwitchSprite()
    : _sliderXPosition(0), _onPosition(0), _offPosition(0), _maskTexture(nullptr), _onSprite(nullptr),
      _offSprite(nullptr), _thumbSprite(nullptr), _onLabel(nullptr), _offLabel(nullptr), _clipperStencil(nullptr) {
    // Matched by countKeepers(-1) in the destructor, which also runs for an instance whose init
    // failed.
    countKeepers(1);
}

ControlSwitchSprite::~ControlSwitchSprite() {
    countKeepers(-1);
    TS_SAFE_RELEASE(_onSprite);
    TS_SAFE_RELEASE(_offSprite);
    TS_SAFE_RELEASE(_thumbSprite);
    TS_SAFE_RELEASE(_onLabel);
    TS_SAFE_RELEASE(_offLabel);
    TS_SAFE_RELEASE(_maskTexture);
    TS_SAFE_RELEASE(_clipperStencil);
}

// The mask texture is held as well but stays out of this list, which takes nodes.
void ControlSwitchSprite::appendKeptNodes(std::vector<Node*>& kept) const {
    Sprite::appendKeptNodes(kept);
    kept.push_back(_onSprite);
    kept.push_back(_offSprite);
    kept.push_back(_thumbSprite);
    kept.push_back(_onLabel);
    kept.push_back(_offLabel);
    kept.push_back(_clipperStencil);
}

ControlSwitchSprite* ControlSwitchSprite::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                                 Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    auto* sprite = new ControlSwitchSprite();
    if (sprite->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

bool ControlSwitchSprite::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                             Sprite* thumbSprite, Label* onLabel, Label* offLabel) {
    if (maskSprite == nullptr || onSprite == nullptr || offSprite == nullptr || thumbSprite == nullptr) {
        log("ControlSwitch: a mask, an on, an off and a thumb sprite are needed");
        return false;
    }
    // The mask sprite only lends its texture: this sprite and the stencil are both built from it,
    // and the mask sprite itself is not added to the tree.
    if (maskSprite->getTexture() == nullptr || !Sprite::initWithTexture(maskSprite->getTexture())) {
        log("ControlSwitch: the mask sprite has no texture");
        return false;
    }
    _onPosition = 0;
    // Offset at which the thumb, centred on the end of the on picture, has its left edge at 0. On
    // width 60 and thumb width 40 give 20 - 60 = -40, which puts the thumb's centre at 60 - 40 =
    // 20.
    _offPosition = thumbSprite->getContentSize().width / 2 - onSprite->getContentSize().width;
    // Starts at the on end, in step with ControlSwitch, whose init sets _on to true.
    _sliderXPosition = _onPosition;
    setOnSprite(onSprite);
    setOffSprite(offSprite);
    setThumbSprite(thumbSprite);
    setOnLabel(onLabel);
    setOffLabel(offLabel);

    ClippingNode* clipper = ClippingNode::create();
    controlSwitchAssign(_clipperStencil, Sprite::createWithTexture(maskSprite->getTexture()));
    // With a threshold, the alpha of the stencil's pixels decides what shows, not its whole
    // rectangle, so the strip takes on the mask's shape.
    clipper->setAlphaThreshold(0.1f);
    clipper->setStencil(_clipperStencil);
    clipper->addChild(onSprite);
    clipper->addChild(offSprite);
    if (onLabel != nullptr) clipper->addChild(onLabel);
    if (offLabel != nullptr) clipper->addChild(offLabel);
    // Added last, so that the thumb is drawn over the pictures and labels.
    clipper->addChild(thumbSprite);
    addChild(clipper);

    // Comes after the stencil is made and before the layout: needsLayout() returns early without a
    // mask texture, and once past that check it uses the stencil without testing it.
    setMaskTexture(maskSprite->getTexture());
    setContentSize(_maskTexture->getContentSize());
    needsLayout();
    return true;
}

void ControlSwitchSprite::setMaskTexture(Texture2D* texture) { controlSwitchAssign(_maskTexture, texture); }
void ControlSwitchSprite::setOnSprite(Sprite* sprite) { keepInSlot(_onSprite, sprite, "ControlSwitchSprite::setOnSprite"); }
void ControlSwitchSprite::setOffSprite(Sprite* sprite) { keepInSlot(_offSprite, sprite, "ControlSwitchSprite::setOffSprite"); }
void ControlSwitchSprite::setThumbSprite(Sprite* sprite) { keepInSlot(_thumbSprite, sprite, "ControlSwitchSprite::setThumbSprite"); }
void ControlSwitchSprite::setOnLabel(Label* label) { keepInSlot(_onLabel, label, "ControlSwitchSprite::setOnLabel"); }
void ControlSwitchSprite::setOffLabel(Label* label) { keepInSlot(_offLabel, label, "ControlSwitchSprite::setOffLabel"); }

// Keeps the offset between the two ends, which relies on the off position being the smaller one.
// With ends -40 and 0, a request for -55 gives -40 and one for 12 gives 0.
void ControlSwitchSprite::setSliderXPosition(float sliderXPosition) {
    if (sliderXPosition <= _offPosition) {
        sliderXPosition = _offPosition;
    } else if (sliderXPosition >= _onPosition) {
        sliderXPosition = _onPosition;
    }
    _sliderXPosition = sliderXPosition;
    needsLayout();
}

// Going through the setter gives each tween value the same clamping and layout as a drag.
void ControlSwitchSprite::updateTweenAction(float value, const std::string&) { setSliderXPosition(value); }

// Does the layout at once instead of marking it for later. The on picture, then the off picture,
// are laid from left to right with the thumb centred on their seam: both pictures 60 wide at
// offset -40 have their centres at -10 and 50, and the thumb sits at 20.
void ControlSwitchSprite::needsLayout() {
    if (_onSprite == nullptr || _offSprite == nullptr || _thumbSprite == nullptr || _maskTexture == nullptr) return;
    const float x = _sliderXPosition;
    const Size on = _onSprite->getContentSize();
    const Size off = _offSprite->getContentSize();
    const Size thumb = _thumbSprite->getContentSize();
    const Size mask = _maskTexture->getContentSize();
    _onSprite->setPosition(Vec2(on.width / 2 + x, on.height / 2));
    _offSprite->setPosition(Vec2(on.width + off.width / 2 + x, off.height / 2));
    _thumbSprite->setPosition(Vec2(on.width + x, mask.height / 2));
    // Placed without the offset, so the window stays still while the strip moves behind it.
    _clipperStencil->setPosition(Vec2(mask.width / 2, mask.height / 2));
    if (_onLabel != nullptr) {
        _onLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Moved a sixth of the thumb's width away from the seam, as the thumb covers that end of
        // the picture; the off label moves the other way.
        _onLabel->setPosition(Vec2(_onSprite->getPositionX() - thumb.width / 6, on.height / 2));
    }
    if (_offLabel != nullptr) {
        _offLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
        _offLabel->setPosition(Vec2(_offSprite->getPositionX() + thumb.width / 6, off.height / 2));
    }
    setFlippedY(true);
}

ControlSwitch::ControlSwitch() : _switchSprite(nullptr), _initialTouchXPosition(0), _moved(false), _on(false) {}

ControlSwitch::~ControlSwitch() { TS_SAFE_RELEASE(_switchSprite); }

void ControlSwitch::appendKeptNodes(std::vector<Node*>& kept) const {
    Control::appendKeptNodes(kept);
    kept.push_back(_switchSprite);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite) {
    return create(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

ControlSwitch* ControlSwitch::create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                     Label* onLabel, Label* offLabel) {
    auto* control = new ControlSwitch();
    if (control->initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel)) {
        control->autorelease();
        return control;
    }
    delete control;
    return nullptr;
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite,
                                       Sprite* thumbSprite) {
    return initWithMaskSprite(maskSprite, onSprite, offSprite, thumbSprite, nullptr, nullptr);
}

bool ControlSwitch::initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel) {
    if (!Control::init()) return false;
    // Matches the on position at which the new ControlSwitchSprite starts, so no setOn call and no
    // event is needed during setup.
    _on = true;
    // A switch without its pictures could neither draw nor be touched sensibly.
    ControlSwitchSprite* sprite =
        ControlSwitchSprite::create(maskSprite, onSprite, offSprite, thumbSprite, onLabel, offLabel);
    if (sprite == nullptr) {
        log("ControlSwitch: cannot make the switch's pictures");
        return false;
    }
    // Holds a reference of its own besides the one from being a child; the destructor gives it
    // back.
    controlSwitchAssign(_switchSprite, sprite);
    const Size size = _switchSprite->getContentSize();
    _switchSprite->setPosition(Vec2(size.width / 2, size.height / 2));
    addChild(_switchSprite);
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    return true;
}

void ControlSwitch::setOn(bool isOn) { setOn(isOn, false); }

// The state changes and VALUE_CHANGED goes out at once, so with animation a handler runs while the
// strip is still sliding. The event is sent even when isOn equals the current state.
void ControlSwitch::setOn(bool isOn, bool animated) {
    _on = isOn;
    // Made by new() and never given its pictures: the state still changes and is sent.
    if (_switchSprite == nullptr) {
        sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
        return;
    }
    const float target = _on ? _switchSprite->getOnPosition() : _switchSprite->getOffPosition();
    if (animated) {
        // Starts from the present offset, so after a drag the strip slides on from where the
        // finger left it.
        _switchSprite->runAction(
            ActionTween::create(kControlSwitchSlideSeconds, "sliderXPosition", _switchSprite->getSliderXPosition(),
                                target));
    } else {
        _switchSprite->setSliderXPosition(target);
    }
    sendActionsForControlEvents(static_cast<int>(EventType::VALUE_CHANGED));
}

// The half-transparent look only shows the state; what blocks touches is the isEnabled() test in
// onTouchBegan.
void ControlSwitch::setEnabled(bool enabled) {
    _enabled = enabled;
    if (_switchSprite != nullptr) _switchSprite->setOpacity(enabled ? 255 : 128);
}

Vec2 ControlSwitch::locationFromTouch(Touch* touch) { return convertToNodeSpace(touch->getLocation()); }

// Made by new() and never given its pictures, the switch claims no touch.
bool ControlSwitch::onTouchBegan(Touch* touch, Event*) {
    if (_switchSprite == nullptr || !isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    _moved = false;
    Vec2 location = locationFromTouch(touch);
    // Remembers the finger's distance from the offset, so the strip does not jump when a drag
    // begins. At offset -40 a touch at x = 50 stores 90, and a move to x = 70 then gives 70 - 90 =
    // -20.
    _initialTouchXPosition = location.x - _switchSprite->getSliderXPosition();
    _switchSprite->getThumbSprite()->setColor(kControlSwitchThumbPressed);
    _switchSprite->needsLayout();
    return true;
}

void ControlSwitch::onTouchMoved(Touch* touch, Event*) {
    if (_switchSprite == nullptr) return;
    Vec2 location = locationFromTouch(touch);
    // One move event, however short, turns the gesture from a tap into a drag.
    _moved = true;
    _switchSprite->setSliderXPosition(location.x - _initialTouchXPosition);
}

// After a drag the finger's position decides, not the thumb's: on a switch 80 wide, a release at x
// = 40 is on and at 39 off. Without a move the state is flipped. Either way the strip is sent to
// an end, so it does not rest halfway.
void ControlSwitch::finishGesture(Touch* touch) {
    if (_switchSprite == nullptr) return;
    Vec2 location = locationFromTouch(touch);
    _switchSprite->getThumbSprite()->setColor(Color3B::WHITE);
    if (_moved) {
        setOn(location.x >= _switchSprite->getContentSize().width / 2, true);
    } else {
        setOn(!_on, true);
    }
}

void ControlSwitch::onTouchEnded(Touch* touch, Event*) { finishGesture(touch); }

// Handled like a release, so a cancelled drag still settles at one end and the thumb loses its
// pressed colour; a cancelled tap toggles too.
void ControlSwitch::onTouchCancelled(Touch* touch, Event*) { finishGesture(touch); }

} // namespace extension
} // namespace tessera
