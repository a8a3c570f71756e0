/*
 * Declares a slider that keeps a value, its range, a narrower range for touches and the four
 * sprites that show them. The create methods return an autoreleased slider, or null when a sprite
 * is missing. Subclasses can replace the setters and the layout, and a change of value passes
 * through setValue.
 */
#pragma once
// A horizontal track with a thumb that follows the finger and a progress bar that grows
// from the left edge to the thumb.

#include <string>

#include "tessera/extension/TSControl.h"

namespace tessera {

class Sprite;

namespace extension {

class ControlSlider : public Control {
public:
    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile);
    static ControlSlider* create(const std::string& backgroundFile, const std::string& progressFile,
                                 const std::string& thumbFile, const std::string& selectedThumbFile);
    // Makes the pressed thumb itself, as a grey copy of the given one.
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb);
    static ControlSlider* create(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb);

    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb);
    virtual bool initWithSprites(Sprite* background, Sprite* progress, Sprite* thumb, Sprite* selectedThumb);
    // Overwrites the allowed maximum as well, so narrow the allowed range after setting this one.
    virtual void setMaximumValue(float value);
    virtual void setValue(float value);
    virtual void setMinimumValue(float value);
    virtual float getValue() const { return _value; }
    virtual float getMinimumValue() const { return _minimumValue; }
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    // Changes only the bound: the current value stays as it is, no event is sent, and the new
    // limit counts from the next touch.
    virtual void setMinimumAllowedValue(float value) { _minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { _maximumAllowedValue = value; }
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    virtual void setSelectedThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return _progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);

    void setEnabled(bool enabled) override;
    void needsLayout() override;
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    // The touch in the slider's own space, with x clamped to the track once there is a background.
    Vec2 locationFromTouch(Touch* touch);

protected:
    // What it keeps outside its children.
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    ControlSlider();
    ~ControlSlider() override;

    float valueForLocation(float x) const;
    // True only when all four slots are filled; the touch methods test it before they use the
    // sprites.
    bool hasSprites() const;

    float _value;
    float _minimumValue;
    float _maximumValue;
    // Limits for values chosen by touch; setValue does not look at them.
    float _minimumAllowedValue;
    float _maximumAllowedValue;
    // The destructor releases these four, apart from the hold that the slider has on them as its
    // children.
    Sprite* _thumbSprite;
    Sprite* _selectedThumbSprite;
    Sprite* _progressSprite;
    Sprite* _backgroundSprite;
};

} // namespace extension
} // namespace tessera
