#include "tessera/actions/TSActionEase.h"

#include <new>

#include "tessera/actions/TSTweenFunction.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"

namespace tessera {

namespace {
constexpr float kDefaultPeriod = 0.3f;

// The second phase of every create: initialise around the inner action, autorelease; null when
// allocation or initialisation failed.
template <typename T, typename... Param>
T* finishEase(T* ease, ActionInterval* action, Param... param) {
    if (ease && ease->initWithAction(action, param...)) {
        ease->autorelease();
        return ease;
    }
    delete ease;
    return nullptr;
}
}  // namespace

// --- ActionEase -----------------------------------------------------------------------------------

ActionEase::ActionEase() : _inner(nullptr) {}

ActionEase::~ActionEase() { TS_SAFE_RELEASE(_inner); }

bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        log("ActionEase: no inner action to ease");
        return false;
    }
    if (!ActionInterval::initWithDuration(action->getDuration())) return false;
    action->retain();
    TS_SAFE_RELEASE(_inner);
    _inner = action;
    return true;
}

ActionInterval* ActionEase::getInnerAction() { return _inner; }

ActionEase* ActionEase::clone() const { return nullptr; }

ActionEase* ActionEase::reverse() const { return nullptr; }

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _inner->startWithTarget(_target);
}

void ActionEase::stop() {
    if (_inner) _inner->stop();
    ActionInterval::stop();
}

void ActionEase::update(float time) { _inner->update(time); }

// --- rate -----------------------------------------------------------------------------------------

EaseRateAction::EaseRateAction() : _rate(0.0f) {}

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseRateAction(), action, rate);
}

bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) return false;
    _rate = rate;
    return true;
}

EaseRateAction* EaseRateAction::clone() const { return nullptr; }

ActionEase* EaseRateAction::reverse() const { return nullptr; }

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseIn(), action, rate);
}
EaseIn* EaseIn::clone() const { return EaseIn::create(_inner->clone(), _rate); }
ActionEase* EaseIn::reverse() const { return EaseIn::create(_inner->reverse(), 1.0f / _rate); }
void EaseIn::update(float time) { _inner->update(easing::rateEaseIn(time, _rate)); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseOut(), action, rate);
}
EaseOut* EaseOut::clone() const { return EaseOut::create(_inner->clone(), _rate); }
ActionEase* EaseOut::reverse() const { return EaseOut::create(_inner->reverse(), 1.0f / _rate); }
void EaseOut::update(float time) { _inner->update(easing::rateEaseOut(time, _rate)); }

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseInOut(), action, rate);
}
EaseInOut* EaseInOut::clone() const { return EaseInOut::create(_inner->clone(), _rate); }
ActionEase* EaseInOut::reverse() const { return EaseInOut::create(_inner->reverse(), _rate); }
void EaseInOut::update(float time) { _inner->update(easing::rateEaseInOut(time, _rate)); }

// --- elastic --------------------------------------------------------------------------------------

EaseElastic::EaseElastic() : _period(kDefaultPeriod) {}

bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) return false;
    _period = period;
    return true;
}

EaseElasticIn* EaseElasticIn::create(ActionInterval* action) { return create(action, kDefaultPeriod); }
EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticIn(), action, period);
}
EaseElasticIn* EaseElasticIn::clone() const { return EaseElasticIn::create(_inner->clone(), _period); }
ActionEase* EaseElasticIn::reverse() const { return EaseElasticOut::create(_inner->reverse(), _period); }
void EaseElasticIn::update(float time) { _inner->update(easing::elasticEaseIn(time, _period)); }

EaseElasticOut* EaseElasticOut::create(ActionInterval* action) { return create(action, kDefaultPeriod); }
EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticOut(), action, period);
}
EaseElasticOut* EaseElasticOut::clone() const { return EaseElasticOut::create(_inner->clone(), _period); }
ActionEase* EaseElasticOut::reverse() const { return EaseElasticIn::create(_inner->reverse(), _period); }
void EaseElasticOut::update(float time) { _inner->update(easing::elasticEaseOut(time, _period)); }

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action) { return create(action, kDefaultPeriod); }
EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticInOut(), action, period);
}
EaseElasticInOut* EaseElasticInOut::clone() const { return EaseElasticInOut::create(_inner->clone(), _period); }
ActionEase* EaseElasticInOut::reverse() const { return EaseElasticInOut::create(_inner->reverse(), _period); }
void EaseElasticInOut::update(float time) { _inner->update(easing::elasticEaseInOut(time, _period)); }

// --- bounce ---------------------------------------------------------------------------------------

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBounceIn(), action); }
EaseBounceIn* EaseBounceIn::clone() const { return EaseBounceIn::create(_inner->clone()); }
ActionEase* EaseBounceIn::reverse() const { return EaseBounceOut::create(_inner->reverse()); }
void EaseBounceIn::update(float time) { _inner->update(easing::bounceEaseIn(time)); }

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBounceOut(), action); }
EaseBounceOut* EaseBounceOut::clone() const { return EaseBounceOut::create(_inner->clone()); }
ActionEase* EaseBounceOut::reverse() const { return EaseBounceIn::create(_inner->reverse()); }
void EaseBounceOut::update(float time) { _inner->update(easing::bounceEaseOut(time)); }

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBounceInOut(), action); }
EaseBounceInOut* EaseBounceInOut::clone() const { return EaseBounceInOut::create(_inner->clone()); }
ActionEase* EaseBounceInOut::reverse() const { return EaseBounceInOut::create(_inner->reverse()); }
void EaseBounceInOut::update(float time) { _inner->update(easing::bounceEaseInOut(time)); }

// --- Bezier ---------------------------------------------------------------------------------------

// A cubic with heights 0, 1/3, 2/3, 1 is the identity.
EaseBezierAction::EaseBezierAction() : _p0(0.0f), _p1(1.0f / 3.0f), _p2(2.0f / 3.0f), _p3(1.0f) {}

EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    return finishEase(new (std::nothrow) EaseBezierAction(), action);
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const {
    EaseBezierAction* copy = EaseBezierAction::create(_inner->clone());
    if (copy) copy->setBezierParamer(_p0, _p1, _p2, _p3);
    return copy;
}

ActionEase* EaseBezierAction::reverse() const {
    EaseBezierAction* reversed = EaseBezierAction::create(_inner->reverse());
    if (reversed) reversed->setBezierParamer(_p3, _p2, _p1, _p0);
    return reversed;
}

void EaseBezierAction::update(float time) {
    _inner->update(easing::cubicBezierValue(_p0, _p1, _p2, _p3, time));
}

// --- the fixed curves -----------------------------------------------------------------------------

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseExponentialIn(), action); }
EaseExponentialIn* EaseExponentialIn::clone() const { return EaseExponentialIn::create(_inner->clone()); }
ActionEase* EaseExponentialIn::reverse() const { return EaseExponentialOut::create(_inner->reverse()); }
void EaseExponentialIn::update(float time) { _inner->update(easing::expoEaseIn(time)); }

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseExponentialOut(), action); }
EaseExponentialOut* EaseExponentialOut::clone() const { return EaseExponentialOut::create(_inner->clone()); }
ActionEase* EaseExponentialOut::reverse() const { return EaseExponentialIn::create(_inner->reverse()); }
void EaseExponentialOut::update(float time) { _inner->update(easing::expoEaseOut(time)); }

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseExponentialInOut(), action); }
EaseExponentialInOut* EaseExponentialInOut::clone() const { return EaseExponentialInOut::create(_inner->clone()); }
ActionEase* EaseExponentialInOut::reverse() const { return EaseExponentialInOut::create(_inner->reverse()); }
void EaseExponentialInOut::update(float time) { _inner->update(easing::expoEaseInOut(time)); }

EaseSineIn* EaseSineIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseSineIn(), action); }
EaseSineIn* EaseSineIn::clone() const { return EaseSineIn::create(_inner->clone()); }
ActionEase* EaseSineIn::reverse() const { return EaseSineOut::create(_inner->reverse()); }
void EaseSineIn::update(float time) { _inner->update(easing::sineEaseIn(time)); }

EaseSineOut* EaseSineOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseSineOut(), action); }
EaseSineOut* EaseSineOut::clone() const { return EaseSineOut::create(_inner->clone()); }
ActionEase* EaseSineOut::reverse() const { return EaseSineIn::create(_inner->reverse()); }
void EaseSineOut::update(float time) { _inner->update(easing::sineEaseOut(time)); }

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseSineInOut(), action); }
EaseSineInOut* EaseSineInOut::clone() const { return EaseSineInOut::create(_inner->clone()); }
ActionEase* EaseSineInOut::reverse() const { return EaseSineInOut::create(_inner->reverse()); }
void EaseSineInOut::update(float time) { _inner->update(easing::sineEaseInOut(time)); }

EaseBackIn* EaseBackIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBackIn(), action); }
EaseBackIn* EaseBackIn::clone() const { return EaseBackIn::create(_inner->clone()); }
ActionEase* EaseBackIn::reverse() const { return EaseBackOut::create(_inner->reverse()); }
void EaseBackIn::update(float time) { _inner->update(easing::backEaseIn(time)); }

EaseBackOut* EaseBackOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBackOut(), action); }
EaseBackOut* EaseBackOut::clone() const { return EaseBackOut::create(_inner->clone()); }
ActionEase* EaseBackOut::reverse() const { return EaseBackIn::create(_inner->reverse()); }
void EaseBackOut::update(float time) { _inner->update(easing::backEaseOut(time)); }

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBackInOut(), action); }
EaseBackInOut* EaseBackInOut::clone() const { return EaseBackInOut::create(_inner->clone()); }
ActionEase* EaseBackInOut::reverse() const { return EaseBackInOut::create(_inner->reverse()); }
void EaseBackInOut::update(float time) { _inner->update(easing::backEaseInOut(time)); }

EaseQuadraticActionIn* EaseQuadraticActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuadraticActionIn(), action); }
EaseQuadraticActionIn* EaseQuadraticActionIn::clone() const { return EaseQuadraticActionIn::create(_inner->clone()); }
ActionEase* EaseQuadraticActionIn::reverse() const { return EaseQuadraticActionIn::create(_inner->reverse()); }
void EaseQuadraticActionIn::update(float time) { _inner->update(easing::quadEaseIn(time)); }

EaseQuadraticActionOut* EaseQuadraticActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuadraticActionOut(), action); }
EaseQuadraticActionOut* EaseQuadraticActionOut::clone() const { return EaseQuadraticActionOut::create(_inner->clone()); }
ActionEase* EaseQuadraticActionOut::reverse() const { return EaseQuadraticActionOut::create(_inner->reverse()); }
void EaseQuadraticActionOut::update(float time) { _inner->update(easing::quadEaseOut(time)); }

EaseQuadraticActionInOut* EaseQuadraticActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuadraticActionInOut(), action); }
EaseQuadraticActionInOut* EaseQuadraticActionInOut::clone() const { return EaseQuadraticActionInOut::create(_inner->clone()); }
ActionEase* EaseQuadraticActionInOut::reverse() const { return EaseQuadraticActionInOut::create(_inner->reverse()); }
void EaseQuadraticActionInOut::update(float time) { _inner->update(easing::quadEaseInOut(time)); }

EaseQuarticActionIn* EaseQuarticActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuarticActionIn(), action); }
EaseQuarticActionIn* EaseQuarticActionIn::clone() const { return EaseQuarticActionIn::create(_inner->clone()); }
ActionEase* EaseQuarticActionIn::reverse() const { return EaseQuarticActionIn::create(_inner->reverse()); }
void EaseQuarticActionIn::update(float time) { _inner->update(easing::quartEaseIn(time)); }

EaseQuarticActionOut* EaseQuarticActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuarticActionOut(), action); }
EaseQuarticActionOut* EaseQuarticActionOut::clone() const { return EaseQuarticActionOut::create(_inner->clone()); }
ActionEase* EaseQuarticActionOut::reverse() const { return EaseQuarticActionOut::create(_inner->reverse()); }
void EaseQuarticActionOut::update(float time) { _inner->update(easing::quartEaseOut(time)); }

EaseQuarticActionInOut* EaseQuarticActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuarticActionInOut(), action); }
EaseQuarticActionInOut* EaseQuarticActionInOut::clone() const { return EaseQuarticActionInOut::create(_inner->clone()); }
ActionEase* EaseQuarticActionInOut::reverse() const { return EaseQuarticActionInOut::create(_inner->reverse()); }
void EaseQuarticActionInOut::update(float time) { _inner->update(easing::quartEaseInOut(time)); }

EaseQuinticActionIn* EaseQuinticActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuinticActionIn(), action); }
EaseQuinticActionIn* EaseQuinticActionIn::clone() const { return EaseQuinticActionIn::create(_inner->clone()); }
ActionEase* EaseQuinticActionIn::reverse() const { return EaseQuinticActionIn::create(_inner->reverse()); }
void EaseQuinticActionIn::update(float time) { _inner->update(easing::quintEaseIn(time)); }

EaseQuinticActionOut* EaseQuinticActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuinticActionOut(), action); }
EaseQuinticActionOut* EaseQuinticActionOut::clone() const { return EaseQuinticActionOut::create(_inner->clone()); }
ActionEase* EaseQuinticActionOut::reverse() const { return EaseQuinticActionOut::create(_inner->reverse()); }
void EaseQuinticActionOut::update(float time) { _inner->update(easing::quintEaseOut(time)); }

EaseQuinticActionInOut* EaseQuinticActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuinticActionInOut(), action); }
EaseQuinticActionInOut* EaseQuinticActionInOut::clone() const { return EaseQuinticActionInOut::create(_inner->clone()); }
ActionEase* EaseQuinticActionInOut::reverse() const { return EaseQuinticActionInOut::create(_inner->reverse()); }
void EaseQuinticActionInOut::update(float time) { _inner->update(easing::quintEaseInOut(time)); }

EaseCircleActionIn* EaseCircleActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCircleActionIn(), action); }
EaseCircleActionIn* EaseCircleActionIn::clone() const { return EaseCircleActionIn::create(_inner->clone()); }
ActionEase* EaseCircleActionIn::reverse() const { return EaseCircleActionIn::create(_inner->reverse()); }
void EaseCircleActionIn::update(float time) { _inner->update(easing::circEaseIn(time)); }

EaseCircleActionOut* EaseCircleActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCircleActionOut(), action); }
EaseCircleActionOut* EaseCircleActionOut::clone() const { return EaseCircleActionOut::create(_inner->clone()); }
ActionEase* EaseCircleActionOut::reverse() const { return EaseCircleActionOut::create(_inner->reverse()); }
void EaseCircleActionOut::update(float time) { _inner->update(easing::circEaseOut(time)); }

EaseCircleActionInOut* EaseCircleActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCircleActionInOut(), action); }
EaseCircleActionInOut* EaseCircleActionInOut::clone() const { return EaseCircleActionInOut::create(_inner->clone()); }
ActionEase* EaseCircleActionInOut::reverse() const { return EaseCircleActionInOut::create(_inner->reverse()); }
void EaseCircleActionInOut::update(float time) { _inner->update(easing::circEaseInOut(time)); }

EaseCubicActionIn* EaseCubicActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCubicActionIn(), action); }
EaseCubicActionIn* EaseCubicActionIn::clone() const { return EaseCubicActionIn::create(_inner->clone()); }
ActionEase* EaseCubicActionIn::reverse() const { return EaseCubicActionIn::create(_inner->reverse()); }
void EaseCubicActionIn::update(float time) { _inner->update(easing::cubicEaseIn(time)); }

EaseCubicActionOut* EaseCubicActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCubicActionOut(), action); }
EaseCubicActionOut* EaseCubicActionOut::clone() const { return EaseCubicActionOut::create(_inner->clone()); }
ActionEase* EaseCubicActionOut::reverse() const { return EaseCubicActionOut::create(_inner->reverse()); }
void EaseCubicActionOut::update(float time) { _inner->update(easing::cubicEaseOut(time)); }

EaseCubicActionInOut* EaseCubicActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCubicActionInOut(), action); }
EaseCubicActionInOut* EaseCubicActionInOut::clone() const { return EaseCubicActionInOut::create(_inner->clone()); }
ActionEase* EaseCubicActionInOut::reverse() const { return EaseCubicActionInOut::create(_inner->reverse()); }
void EaseCubicActionInOut::update(float time) { _inner->update(easing::cubicEaseInOut(time)); }

} // namespace tessera
