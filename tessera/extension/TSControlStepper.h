/*
 * Holds the value with its range and step, the touch state, and the two sprites with their labels.
 * Setting the value or a bound corrects the value and sends VALUE_CHANGED; the touch overrides and
 * the timer's update() change the value by the same route. create() returns an initialised,
 * autoreleased stepper, or null when init fails.
 */
#pragma once
// A minus and a plus half: a tap steps the value down or up, holding repeats the step
// with acceleration.

#include "tessera/extension/TSControl.h"

namespace tessera {

class Label;
class Sprite;

namespace extension {

class ControlStepper : public Control {
public:
    // NONE also covers a touch on a half whose bound is already reached, which keeps the ticks
    // from stepping.
    enum class Part { MINUS = 0, PLUS = 1, NONE = 2 };

    static ControlStepper* create(Sprite* minusSprite, Sprite* plusSprite);

    // Fails when either sprite is null.
    virtual bool initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite);

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() const { return _value; }
    // Neither checks the step nor sends an event; the next tick or release uses it.
    virtual void setStepValue(double stepValue) { _stepValue = stepValue; }
    virtual void setValueWithSendingEvent(double value, bool send);
    // Concerns the ticks alone: setValue() sends VALUE_CHANGED either way.
    virtual bool isContinuous() const { return _continuous; }
    virtual Sprite* getMinusSprite() const { return _minusSprite; }
    virtual void setMinusSprite(Sprite* sprite);
    virtual Sprite* getPlusSprite() const { return _plusSprite; }
    virtual void setPlusSprite(Sprite* sprite);
    virtual Label* getMinusLabel() const { return _minusLabel; }
    virtual void setMinusLabel(Label* label);
    virtual Label* getPlusLabel() const { return _plusLabel; }
    virtual void setPlusLabel(Label* label);

    // The autorepeat's tick. Ignored, with a log line, inside a tick of this stepper (from its
    // value handler).
    void update(float dt) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void startAutorepeat();
    void stopAutorepeat();
    void updateLayoutUsingTouchLocation(const Vec2& location);

    bool getWraps() const { return _wraps; }
    double getMinimumValue() const { return _minimumValue; }
    double getMaximumValue() const { return _maximumValue; }
    double getStepValue() const { return _stepValue; }
    Part getTouchedPart() const { return _touchedPart; }

protected:
    // What it keeps outside its children.
    void appendKeptNodes(std::vector<Node*>& kept) const override;
    ControlStepper();
    ~ControlStepper() override;

    bool hasSprites() const;

    double _value;
    bool _continuous;
    bool _autorepeat;
    bool _wraps;
    double _minimumValue;
    double _maximumValue;
    double _stepValue;
    // Lets onTouchMoved tell a re-entry, which restarts the timer, from a move inside the control.
    bool _touchInsideFlag;
    Part _touchedPart;
    // Counted from -1 by update(), which derives the pace of the steps from it.
    int _autorepeatCount;
    Sprite* _minusSprite;
    Sprite* _plusSprite;
    Label* _minusLabel;
    Label* _plusLabel;
};

} // namespace extension
} // namespace tessera
