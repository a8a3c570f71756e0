#pragma once
// A knob turned by circling the finger around its centre; a progress timer and the
// rotation of the thumb show the value. One full turn covers the whole range.

#include <string>

#include "tessera/extension/TSControl.h"

namespace tessera {

class ProgressTimer;
class Sprite;

namespace extension {

class ControlPotentiometer : public Control {
public:
    static ControlPotentiometer* create(const std::string& backgroundFile, const std::string& progressFile,
                                        const std::string& thumbFile);

    bool initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite, ProgressTimer* progressTimer,
                                                        Sprite* thumbSprite);

    void setValue(float value);
    float getValue() const { return _value; }
    void setMinimumValue(float minimumValue);
    float getMinimumValue() const { return _minimumValue; }
    void setMaximumValue(float maximumValue);
    float getMaximumValue() const { return _maximumValue; }

    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual ProgressTimer* getProgressTimer() const { return _progressTimer; }
    virtual void setProgressTimer(ProgressTimer* timer);
    virtual const Vec2& getPreviousLocation() const { return _previousLocation; }
    virtual void setPreviousLocation(const Vec2& location) { _previousLocation = location; }

    void setEnabled(bool enabled) override;
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

    void potentiometerBegan(const Vec2& location);
    void potentiometerMoved(const Vec2& location);
    void potentiometerEnded(const Vec2& location);

    static float distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2);
    // Angle from line B to line A, measured from the y axis, clockwise positive.
    static float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(const Vec2& beginLineA,
                                                                                   const Vec2& endLineA,
                                                                                   const Vec2& beginLineB,
                                                                                   const Vec2& endLineB);

protected:
    // What it keeps outside its children.
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    ControlPotentiometer();
    ~ControlPotentiometer() override;

    float _value;
    float _minimumValue;
    float _maximumValue;
    Sprite* _thumbSprite;
    ProgressTimer* _progressTimer;
    Vec2 _previousLocation;
};

} // namespace extension
} // namespace tessera
