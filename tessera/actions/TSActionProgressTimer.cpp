/*
 * Moves a progress timer's percentage in a straight line over the action's time. Both classes
 * write through setTimerPercentage and differ in where the start value comes from: ProgressTo
 * reads it off the timer in startWithTarget, ProgressFromTo is given it at creation.
 */
#include "tessera/actions/TSActionProgressTimer.h"

#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSProgressTimer.h"

namespace tessera {

namespace {

// The target seen as a progress timer; null, with a log line, for any other node.
ProgressTimer* progressTimerOf(Node* target, const char* who) {
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    // A null target also fails the cast but is not logged.
    if (timer == nullptr && target != nullptr) log("%s: the target is not a progress timer; the action does nothing", who);
    return timer;
}

void setTimerPercentage(Node* target, float from, float to, float time) {
    // Checked at the start; a cheap test keeps a wrong target from ever being written.
    auto* timer = dynamic_cast<ProgressTimer*>(target);
    // From 20 to 80 at time 0.5 this sets 50.
    if (timer != nullptr) timer->setPercentage(from + (to - from) * time);
}

} // namespace

// ProgressTo

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* ret = new ProgressTo();
    if (!ret->initWithDuration(duration, percent)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool ProgressTo::initWithDuration(float duration, float percent) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _to = percent;
    return true;
}

// The start value is not carried over; the clone reads its own when it is started.
ProgressTo* ProgressTo::clone() const { return ProgressTo::create(_duration, _to); }

// The value to return to is only known once the action has started, so there is nothing to build a
// reverse from.
ProgressTo* ProgressTo::reverse() const { return nullptr; }

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    ProgressTimer* timer = progressTimerOf(target, "ProgressTo");
    // On a wrong target _from keeps its old value, which does not matter because update then
    // writes nothing.
    if (timer != nullptr) _from = timer->getPercentage();
}

void ProgressTo::update(float time) { setTimerPercentage(_target, _from, _to, time); }

// ProgressFromTo

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage) {
    auto* ret = new ProgressFromTo();
    if (!ret->initWithDuration(duration, fromPercentage, toPercentage)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _to = toPercentage;
    _from = fromPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const { return ProgressFromTo::create(_duration, _from, _to); }

ProgressFromTo* ProgressFromTo::reverse() const { return ProgressFromTo::create(_duration, _to, _from); }

void ProgressFromTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Called just for its log line; update does its own cast.
    progressTimerOf(target, "ProgressFromTo");
}

void ProgressFromTo::update(float time) { setTimerPercentage(_target, _from, _to, time); }

} // namespace tessera
