#pragma once
// A hue ring with a knob that runs around it. Its sprites live in a target node given by
// the caller; the picker carries only the touch handling and the value.

#include "tessera/extension/TSControl.h"

namespace tessera {

class Sprite;

namespace extension {

class ControlHuePicker : public Control {
public:
    static ControlHuePicker* create(Node* target, const Vec2& pos);

    virtual bool initWithTargetAndPos(Node* target, const Vec2& pos);
    virtual float getHue() const { return _hue; }
    virtual void setHue(float hue);
    virtual float getHuePercentage() const { return _huePercentage; }
    virtual void setHuePercentage(float huePercentage);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);
    virtual Sprite* getSlider() const { return _slider; }
    virtual void setSlider(Sprite* sprite);
    virtual const Vec2& getStartPos() const { return _startPos; }

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

protected:
    // What it keeps outside its children.
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    friend class ControlColourPicker;  // makes its two pickers itself, without autorelease
    ControlHuePicker();
    ~ControlHuePicker() override;

    // Places the knob and sends ValueChanged when the point lies in the ring's band.
    bool trySliderAt(const Vec2& location);
    void placeSlider(const Vec2& location);
    Vec2 ringCentre() const;

    float _hue;
    float _huePercentage;
    Sprite* _background;
    Sprite* _slider;
    Vec2 _startPos;
};

} // namespace extension
} // namespace tessera
