#pragma once
// An on/off switch: a strip of an on picture, a thumb and an off picture slides sideways
// behind a mask picture, and only the part inside the mask is seen. A tap toggles it, a
// drag moves the strip and the release position decides; either way the strip slides to
// its end in 0.2 s.

#include <string>

#include "tessera/actions/TSActionTween.h"
#include "tessera/extension/TSControl.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {

class ClippingNode;
class Label;
class Texture2D;

namespace extension {

// Draws the switch: the mask picture, and over it the strip clipped by the mask.
class ControlSwitchSprite : public Sprite, public ActionTweenDelegate {
public:
    static ControlSwitchSprite* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                       Label* onLabel, Label* offLabel);

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);
    void needsLayout();

    virtual void setSliderXPosition(float sliderXPosition);
    float getSliderXPosition() const { return _sliderXPosition; }
    virtual float getOnPosition() const { return _onPosition; }
    virtual void setOnPosition(float position) { _onPosition = position; }
    virtual float getOffPosition() const { return _offPosition; }
    virtual void setOffPosition(float position) { _offPosition = position; }
    virtual Texture2D* getMaskTexture() const { return _maskTexture; }
    virtual void setMaskTexture(Texture2D* texture);
    virtual Sprite* getOnSprite() const { return _onSprite; }
    virtual void setOnSprite(Sprite* sprite);
    virtual Sprite* getOffSprite() const { return _offSprite; }
    virtual void setOffSprite(Sprite* sprite);
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Label* getOnLabel() const { return _onLabel; }
    virtual void setOnLabel(Label* label);
    virtual Label* getOffLabel() const { return _offLabel; }
    virtual void setOffLabel(Label* label);

    // The slide's key is "sliderXPosition"; it is the only one.
    void updateTweenAction(float value, const std::string& key) override;

protected:
    // What it keeps outside its children.
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    ControlSwitchSprite();
    ~ControlSwitchSprite() override;

    float _sliderXPosition;
    float _onPosition;
    float _offPosition;
    Texture2D* _maskTexture;
    Sprite* _onSprite;
    Sprite* _offSprite;
    Sprite* _thumbSprite;
    Label* _onLabel;
    Label* _offLabel;
    Sprite* _clipperStencil;
};

class ControlSwitch : public Control {
public:
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    static ControlSwitch* create(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                                 Label* onLabel, Label* offLabel);

    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite);
    bool initWithMaskSprite(Sprite* maskSprite, Sprite* onSprite, Sprite* offSprite, Sprite* thumbSprite,
                            Label* onLabel, Label* offLabel);

    void setOn(bool isOn);
    void setOn(bool isOn, bool animated);
    bool isOn() const { return _on; }
    bool hasMoved() const { return _moved; }
    ControlSwitchSprite* getSwitchSprite() const { return _switchSprite; }

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    Vec2 locationFromTouch(Touch* touch);

protected:
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    ControlSwitch();
    ~ControlSwitch() override;

    void finishGesture(Touch* touch);

    ControlSwitchSprite* _switchSprite;
    float _initialTouchXPosition;
    bool _moved;
    bool _on;
};

} // namespace extension
} // namespace tessera
