#pragma once

#include <functional>

#include "tessera/scene2d/TSAction.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

// Does its whole work in one update and is done at once; its duration stays 0.
class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override;
    // Updates with 1; dt is not used.
    void step(float dt) override;
    void update(float t) override;
};

class Show : public ActionInstant {
public:
    static Show* create();

    void update(float time) override;
    ActionInstant* reverse() const override;
    Show* clone() const override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();

    void update(float time) override;
    ActionInstant* reverse() const override;
    Hide* clone() const override;
};

class ToggleVisibility : public ActionInstant {
public:
    static ToggleVisibility* create();

    void update(float time) override;
    ToggleVisibility* reverse() const override;
    ToggleVisibility* clone() const override;
};

// Removes its node from the parent; with cleanup every action of the node stops.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create(bool isNeedCleanUp = true);
    bool init(bool isNeedCleanUp);

    void update(float time) override;
    RemoveSelf* clone() const override;
    RemoveSelf* reverse() const override;

protected:
    RemoveSelf() : _isNeedCleanUp(true) {}

    bool _isNeedCleanUp;
};

// Flips a sprite target horizontally; other nodes are left alone.
class FlipX : public ActionInstant {
public:
    static FlipX* create(bool x);
    bool initWithFlipX(bool x);

    void update(float time) override;
    FlipX* reverse() const override;
    FlipX* clone() const override;

protected:
    FlipX() : _flipX(false) {}

    bool _flipX;
};

class FlipY : public ActionInstant {
public:
    static FlipY* create(bool y);
    bool initWithFlipY(bool y);

    void update(float time) override;
    FlipY* reverse() const override;
    FlipY* clone() const override;

protected:
    FlipY() : _flipY(false) {}

    bool _flipY;
};

// Sets the node's position (points).
class Place : public ActionInstant {
public:
    static Place* create(const Vec2& pos);
    bool initWithPosition(const Vec2& pos);

    void update(float time) override;
    Place* reverse() const override;
    Place* clone() const override;

protected:
    Place() {}

    Vec2 _position;
};

// Calls a function when reached. The function may run, stop or remove any action,
// this one included, and remove the node: the action manager keeps this action alive
// until its step returns.
class CallFunc : public ActionInstant {
public:
    static CallFunc* create(const std::function<void()>& func);
    bool initWithFunction(const std::function<void()>& func);
    // Sets the selector target (retained); returns true.
    bool initWithTarget(Ref* target);
    ~CallFunc() override;

    virtual void execute();

    Ref* getTargetCallback() { return _selectorTarget; }
    void setTargetCallback(Ref* sel);

    void update(float time) override;
    CallFunc* reverse() const override;
    CallFunc* clone() const override;

protected:
    CallFunc() : _selectorTarget(nullptr) {}

    Ref* _selectorTarget;  // retained when set
    std::function<void()> _function;
};

// Calls a function with the node the action runs on.
class CallFuncN : public CallFunc {
public:
    static CallFuncN* create(const std::function<void(Node*)>& func);
    bool initWithFunction(const std::function<void(Node*)>& func);
    ~CallFuncN() override;

    void execute() override;
    CallFuncN* clone() const override;

protected:
    CallFuncN() {}

    std::function<void(Node*)> _functionN;
};

} // namespace tessera
