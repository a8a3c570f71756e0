/*
 * Actions that finish in a single call: step hands update the value 1, and isDone is true at any
 * time. Each update applies its one change to _target at that moment: visibility, removal from the
 * parent, sprite flipping, position, or a callback. The create functions build an object, store
 * its settings through an init method and return it autoreleased; clone and reverse build new
 * objects from those settings. The callback classes share one guarded update that calls the
 * virtual execute, and a selector target is retained until it is replaced or the action is
 * destroyed.
 */
#include "tessera/actions/TSActionInstant.h"

#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/scene2d/TSNode.h"

#include "tessera/scene2d/TSSprite.h"

namespace tessera {

// ActionInstant

bool ActionInstant::isDone() const { return true; }

// The hook receives the address of t, so a script can change the value; update runs with whatever
// is left there when the hook returns false.
void ActionInstant::step(float) {
    float t = 1;
    // Unlike the interval step, the value the script hook leaves is what gets applied.
    if (!scriptConsumesUpdate(this, &t)) update(t);
}

void ActionInstant::update(float) {}

// Show, Hide, ToggleVisibility

Show* Show::create() { return autoreleased(new Show()); }

void Show::update(float) {
    if (_target) _target->setVisible(true);
}

ActionInstant* Show::reverse() const { return Hide::create(); }

Show* Show::clone() const { return Show::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }

void Hide::update(float) {
    if (_target) _target->setVisible(false);
}

ActionInstant* Hide::reverse() const { return Show::create(); }

Hide* Hide::clone() const { return Hide::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }

// Reads the visibility when it runs, not when it is created, so two toggles in a row restore the
// first state.
void ToggleVisibility::update(float) {
    if (_target) _target->setVisible(!_target->isVisible());
}

ToggleVisibility* ToggleVisibility::reverse() const { return ToggleVisibility::create(); }

ToggleVisibility* ToggleVisibility::clone() const { return ToggleVisibility::create(); }

// RemoveSelf

RemoveSelf* RemoveSelf::create(bool isNeedCleanUp) {
    auto* ret = new RemoveSelf();
    ret->init(isNeedCleanUp);
    return autoreleased(ret);
}

bool RemoveSelf::init(bool isNeedCleanUp) {
    _isNeedCleanUp = isNeedCleanUp;
    return true;
}

// The target may be null when the action is started bare; then nothing is removed.
void RemoveSelf::update(float) {
    if (_target) _target->removeFromParentAndCleanup(_isNeedCleanUp);
}

RemoveSelf* RemoveSelf::clone() const { return RemoveSelf::create(_isNeedCleanUp); }

// A removal has no inverse here, so the reverse removes the node as well, with the same cleanup
// flag.
RemoveSelf* RemoveSelf::reverse() const { return RemoveSelf::create(_isNeedCleanUp); }

// FlipX, FlipY

FlipX* FlipX::create(bool x) {
    auto* ret = new FlipX();
    ret->initWithFlipX(x);
    return autoreleased(ret);
}

bool FlipX::initWithFlipX(bool x) {
    _flipX = x;
    return true;
}

void FlipX::update(float) {
    // The cast gives null for a null target as well as for a node that is not a sprite, so one
    // test covers both.
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setFlippedX(_flipX);
}

// Sets the opposite flag rather than the one the sprite had before: reversing create(true) unflips
// the sprite even if it was flipped to begin with.
FlipX* FlipX::reverse() const { return FlipX::create(!_flipX); }

FlipX* FlipX::clone() const { return FlipX::create(_flipX); }

FlipY* FlipY::create(bool y) {
    auto* ret = new FlipY();
    ret->initWithFlipY(y);
    return autoreleased(ret);
}

bool FlipY::initWithFlipY(bool y) {
    _flipY = y;
    return true;
}

void FlipY::update(float) {
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) sprite->setFlippedY(_flipY);
}

FlipY* FlipY::reverse() const { return FlipY::create(!_flipY); }

FlipY* FlipY::clone() const { return FlipY::create(_flipY); }

// Place

Place* Place::create(const Vec2& pos) {
    auto* ret = new Place();
    ret->initWithPosition(pos);
    return autoreleased(ret);
}

bool Place::initWithPosition(const Vec2& pos) {
    _position = pos;
    return true;
}

void Place::update(float) {
    if (_target) _target->setPosition(_position);
}

// The node's earlier position is not recorded, so the reverse places it at the same point again.
Place* Place::reverse() const { return clone(); }

Place* Place::clone() const { return Place::create(_position); }

// CallFunc

CallFunc* CallFunc::create(const std::function<void()>& func) {
    auto* ret = new CallFunc();
    ret->initWithFunction(func);
    return autoreleased(ret);
}

bool CallFunc::initWithFunction(const std::function<void()>& func) {
    _function = func;
    return true;
}

bool CallFunc::initWithTarget(Ref* target) {
    // Retained before the old target is released, so passing the current target again cannot
    // destroy it in between.
    if (target) target->retain();
    TS_SAFE_RELEASE(_selectorTarget);
    _selectorTarget = target;
    return true;
}

CallFunc::~CallFunc() { TS_SAFE_RELEASE(_selectorTarget); }

void CallFunc::setTargetCallback(Ref* sel) {
    if (sel == _selectorTarget) return;
    if (sel) sel->retain();
    TS_SAFE_RELEASE(_selectorTarget);
    _selectorTarget = sel;
}

void CallFunc::execute() {
    if (_function) _function();
}

void CallFunc::update(float) {
    // A function asking for its own action's update would call itself.
    const StepGuard guard(this, _inUpdate, "Action: update");
    if (!guard.entered()) return;
    execute();
}

// clone is virtual, so reversing a CallFuncN gives a CallFuncN with its own function.
CallFunc* CallFunc::reverse() const { return clone(); }

CallFunc* CallFunc::clone() const {
    auto* ret = new CallFunc();
    // A selector target set by a script goes to the clone without the function.
    if (_selectorTarget) {
        ret->initWithTarget(_selectorTarget);
    } else if (_function) {
        ret->initWithFunction(_function);
    }
    return autoreleased(ret);
}

// CallFuncN

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    auto* ret = new CallFuncN();
    ret->initWithFunction(func);
    return autoreleased(ret);
}

bool CallFuncN::initWithFunction(const std::function<void(Node*)>& func) {
    _functionN = func;
    return true;
}

CallFuncN::~CallFuncN() {}

void CallFuncN::execute() {
    // Passes _target as it stands, so the function must cope with null if the action was started
    // without a node.
    if (_functionN) _functionN(_target);
}

// Copies _functionN, not the inherited _function, which this class's execute does not call.
CallFuncN* CallFuncN::clone() const {
    auto* ret = new CallFuncN();
    if (_selectorTarget) {
        ret->initWithTarget(_selectorTarget);
    } else if (_functionN) {
        ret->initWithFunction(_functionN);
    }
    return autoreleased(ret);
}

} // namespace tessera
