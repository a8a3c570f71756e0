#pragma once
// The colour chooser panel: loads the picture set, places a hue ring and a
// saturation-brightness square on its background and keeps the chosen colour as HSV.
// Its own node colour is the chosen colour.

#include "tessera/extension/TSControl.h"
#include "tessera/extension/TSControlSupport.h"

namespace tessera {

class Sprite;

namespace extension {

class ControlHuePicker;
class ControlSaturationBrightnessPicker;

class ControlColourPicker : public Control {
public:
    static ControlColourPicker* create();

    bool init() override;
    void setColor(const Color3B& colour) override;
    void setEnabled(bool enabled) override;
    bool onTouchBegan(Touch* touch, Event* event) override;

    virtual ControlSaturationBrightnessPicker* getcolourPicker() const { return _colourPicker; }
    virtual void setcolourPicker(ControlSaturationBrightnessPicker* picker);
    virtual ControlHuePicker* getHuePicker() const { return _huePicker; }
    virtual void setHuePicker(ControlHuePicker* picker);
    virtual Sprite* getBackground() const { return _background; }
    virtual void setBackground(Sprite* sprite);

    void hueSliderValueChanged(Ref* sender, int controlEvent);
    void colourSliderValueChanged(Ref* sender, int controlEvent);

    const HsvColor& getHsv() const { return _hsv; }

protected:
    // What it keeps outside its children.
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    ControlColourPicker();
    ~ControlColourPicker() override;

    void updateHueAndControlPicker();
    void syncPickers();
    void showColour();

    HsvColor _hsv;
    ControlSaturationBrightnessPicker* _colourPicker;
    ControlHuePicker* _huePicker;
    Sprite* _background;
};

} // namespace extension
} // namespace tessera
