#pragma once
// A square of saturation (across, 1 on the left) and brightness (up, 0 at the bottom),
// tinted with the current hue, with a dragger knob. Its sprites live in a target node.

#include "tessera/extension/TSControl.h"
#include "tessera/extension/TSControlSupport.h"

namespace tessera {

class Sprite;

namespace extension {

class ControlSaturationBrightnessPicker : public Control {
public:
    static ControlSaturationBrightnessPicker* create(Node* target, const Vec2& pos);

    virtual float getSaturation() const { return _saturation; }
    virtual float getBrightness() const { return _brightness; }
    virtual Sprite* getBackground() const { return _background; }
    virtual Sprite* getOverlay() const { return _overlay; }
    virtual Sprite* getShadow() const { return _shadow; }
    virtual Sprite* getSlider() const { return _slider; }
    virtual const Vec2& getStartPos() const { return _startPos; }
    virtual bool initWithTargetAndPos(Node* target, const Vec2& pos);
    virtual void updateTintWithHsv(HsvColor hsv);
    virtual void placeDraggerWithHsv(HsvColor hsv);

    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;

    int getBoxPos() const { return _boxPos; }
    int getBoxSize() const { return _boxSize; }

protected:
    friend class ControlColourPicker;  // makes its two pickers itself, without autorelease
    ControlSaturationBrightnessPicker();
    ~ControlSaturationBrightnessPicker() override;

    bool trySliderAt(const Vec2& location);
    void placeSlider(const Vec2& location);
    Vec2 squareCentre() const;

    float _saturation;
    float _brightness;
    // Held by the target node only.
    Sprite* _background;
    Sprite* _overlay;
    Sprite* _shadow;
    Sprite* _slider;
    Vec2 _startPos;
    int _boxPos;
    int _boxSize;
};

} // namespace extension
} // namespace tessera
