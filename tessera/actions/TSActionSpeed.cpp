/*
 * Passes start, stop and step on to one retained inner action, scaling the time of each step.
 * Whether it is done is the inner action's answer.
 */
#include "tessera/actions/TSActionSpeed.h"

#include "tessera/actions/TSActionInterval.h"

namespace tessera {

Speed::Speed() : _speed(0), _innerAction(nullptr) {}

Speed::~Speed() { TS_SAFE_RELEASE(_innerAction); }

Speed* Speed::create(ActionInterval* action, float speed) {
    auto* ret = new Speed();
    ret->initWithAction(action, speed);
    ret->autorelease();
    return ret;
}

bool Speed::initWithAction(ActionInterval* action, float speed) {
    if (action) action->retain();
    _innerAction = action;
    _speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action) {
    // Without this check, the release below could destroy the very action that is about to be
    // kept.
    if (_innerAction == action) return;
    TS_SAFE_RELEASE(_innerAction);
    _innerAction = action;
    if (_innerAction) _innerAction->retain();
}

Speed* Speed::clone() const {
    if (_innerAction == nullptr) return nullptr;
    // The inner action is cloned too, so the two wrappers do not share running state.
    return Speed::create(_innerAction->clone(), _speed);
}

Speed* Speed::reverse() const {
    if (_innerAction == nullptr) return nullptr;
    ActionInterval* inner = _innerAction->reverse();
    return inner ? Speed::create(inner, _speed) : nullptr;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    if (_innerAction) _innerAction->startWithTarget(target);
}

void Speed::stop() {
    if (_innerAction) _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt) {
    // At speed 2 a frame of 0.016 s counts as 0.032 s; at 0 the inner action stands still.
    if (_innerAction) _innerAction->step(dt * _speed);
}

bool Speed::isDone() const { return _innerAction == nullptr || _innerAction->isDone(); }

} // namespace tessera
