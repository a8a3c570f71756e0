/*
 * Plays an interval action at a changed pace: the ease runs for the inner action's duration, and
 * its updates map progress through a curve before handing it to updateInner. ActionEase holds the
 * inner action and forwards start and stop to it; the rate, elastic and Bezier eases add
 * parameters, and the rest differ in their curve. The create functions share finishEase, which
 * initialises and autoreleases the new object or deletes it. The concrete clone and reverse
 * methods pass the result of innerClone or innerReverse to a create function, which returns null
 * if that result is null.
 */
#include "tessera/actions/TSActionEase.h"

#include <new>

#include "tessera/actions/TSTweenFunction.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"

namespace tessera {

namespace {
// Used by the elastic constructor and by the three elastic create functions that take no period,
// so changing it here changes them together.
constexpr float kDefaultPeriod = 0.3f;

// The second phase of every create: initialise around the inner action, autorelease; null when
// allocation or initialisation failed.
template <typename T, typename... Param>
T* finishEase(T* ease, ActionInterval* action, Param... param) {
    // The extra parameters select the initialiser: none reaches ActionEase's, while a rate or a
    // period reaches the one in EaseRateAction or EaseElastic. The result is autoreleased, so a
    // caller that wants to keep it must retain it.
    if (ease && ease->initWithAction(action, param...)) {
        ease->autorelease();
        return ease;
    }
    // Deleting null does nothing, so this also covers a failed allocation. After a failed
    // initialisation _inner is still null, so the destructor does not release an action that was
    // never retained.
    delete ease;
    return nullptr;
}
}  // namespace

// --- ActionEase -----------------------------------------------------------------------------------

ActionEase::ActionEase() : _inner(nullptr) {}

// Gives back the reference taken in initWithAction; the inner action lives on if something else
// still retains it.
ActionEase::~ActionEase() { TS_SAFE_RELEASE(_inner); }

// The duration is read from the inner action once, here, so the ease does not follow a later
// change to it. Both failure paths return before any member of this class changes, which leaves an
// earlier inner action in place.
bool ActionEase::initWithAction(ActionInterval* action) {
    if (action == nullptr) {
        log("ActionEase: no inner action to ease");
        return false;
    }
    if (!ActionInterval::initWithDuration(action->getDuration())) return false;
    // Retaining before releasing matters when the same action is passed again: releasing first
    // could destroy it while it is about to be stored.
    action->retain();
    TS_SAFE_RELEASE(_inner);
    _inner = action;
    return true;
}

// The pointer is borrowed: no reference is added for the caller, and it is null until
// initWithAction has succeeded.
ActionInterval* ActionEase::getInnerAction() { return _inner; }

// The base has no curve with which to build a copy, so it returns null; the concrete eases below
// override both this and reverse. Code that clones through an ActionEase pointer relies on that
// override.
ActionEase* ActionEase::clone() const { return nullptr; }

ActionEase* ActionEase::reverse() const { return nullptr; }

// The base call comes first because the inner action is started with _target, the member, and not
// with the parameter. An ease that was never initialised has no inner action and starts only
// itself.
void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (_inner) _inner->startWithTarget(_target);
}

// Ends in the opposite order to startWithTarget: the inner action stops while the ease around it
// has not yet been stopped.
void ActionEase::stop() {
    if (_inner) _inner->stop();
    ActionInterval::stop();
}

// The plain ease is linear, passing progress on unchanged. Subclasses override this method to bend
// the value, and leave starting, stopping and ownership to the base.
void ActionEase::update(float time) { updateInner(time); }

// --- rate -----------------------------------------------------------------------------------------

EaseRateAction::EaseRateAction() : _rate(0.0f) {}

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseRateAction(), action, rate);
}

// The rate is stored only after the base has accepted the action, and it is not checked or
// clamped. The concrete classes hand it to their curve on each update and to the new ease in clone
// and reverse.
bool EaseRateAction::initWithAction(ActionInterval* action, float rate) {
    if (!ActionEase::initWithAction(action)) return false;
    _rate = rate;
    return true;
}

// Null as in the base: a rate alone does not say which of the in, out or in-out curves to build.
EaseRateAction* EaseRateAction::clone() const { return nullptr; }

ActionEase* EaseRateAction::reverse() const { return nullptr; }

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseIn(), action, rate);
}
// The copy keeps the rate but not the progress, because it is built through create and has to be
// started on its own. The new ease retains the inner action it is given, so nothing here has to
// hold on to it.
EaseIn* EaseIn::clone() const { return EaseIn::create(innerClone(), _rate); }
// The class stays the same and the rate is inverted: a rate of 2 becomes 0.5, and reversing that
// ease gives 2 again.
ActionEase* EaseIn::reverse() const { return EaseIn::create(innerReverse(), 1.0f / _rate); }
void EaseIn::update(float time) { updateInner(easing::rateEaseIn(time, _rate)); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseOut(), action, rate);
}
EaseOut* EaseOut::clone() const { return EaseOut::create(innerClone(), _rate); }
ActionEase* EaseOut::reverse() const { return EaseOut::create(innerReverse(), 1.0f / _rate); }
void EaseOut::update(float time) { updateInner(easing::rateEaseOut(time, _rate)); }

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
    return finishEase(new (std::nothrow) EaseInOut(), action, rate);
}
EaseInOut* EaseInOut::clone() const { return EaseInOut::create(innerClone(), _rate); }
// Unlike the in and out forms, this one passes its rate on as it is, so a rate of 2 stays 2.
ActionEase* EaseInOut::reverse() const { return EaseInOut::create(innerReverse(), _rate); }
void EaseInOut::update(float time) { updateInner(easing::rateEaseInOut(time, _rate)); }

// --- elastic --------------------------------------------------------------------------------------

EaseElastic::EaseElastic() : _period(kDefaultPeriod) {}

// Replaces the default period set by the constructor. As with the rate, the value is taken without
// a range check.
bool EaseElastic::initWithAction(ActionInterval* action, float period) {
    if (!ActionEase::initWithAction(action)) return false;
    _period = period;
    return true;
}

// Delegates to the two-argument form, so an ease made without a period is the same as one made
// with 0.3.
EaseElasticIn* EaseElasticIn::create(ActionInterval* action) { return create(action, kDefaultPeriod); }
EaseElasticIn* EaseElasticIn::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticIn(), action, period);
}
EaseElasticIn* EaseElasticIn::clone() const { return EaseElasticIn::create(innerClone(), _period); }
// Playing an eased action backwards takes the reversed inner action and the mirrored curve 1 - f(1
// - t). Mirroring swaps a slow start for a slow end, so In hands over to Out with the same period.
// The result is another class, which is why the return type is ActionEase.
ActionEase* EaseElasticIn::reverse() const { return EaseElasticOut::create(innerReverse(), _period); }
// The usual elastic curve swings outside 0 to 1 on its way, so the inner action can be given
// progress below 0 or above 1 and has to cope with it.
void EaseElasticIn::update(float time) { updateInner(easing::elasticEaseIn(time, _period)); }

EaseElasticOut* EaseElasticOut::create(ActionInterval* action) { return create(action, kDefaultPeriod); }
EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticOut(), action, period);
}
EaseElasticOut* EaseElasticOut::clone() const { return EaseElasticOut::create(innerClone(), _period); }
ActionEase* EaseElasticOut::reverse() const { return EaseElasticIn::create(innerReverse(), _period); }
void EaseElasticOut::update(float time) { updateInner(easing::elasticEaseOut(time, _period)); }

EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action) { return create(action, kDefaultPeriod); }
EaseElasticInOut* EaseElasticInOut::create(ActionInterval* action, float period) {
    return finishEase(new (std::nothrow) EaseElasticInOut(), action, period);
}
EaseElasticInOut* EaseElasticInOut::clone() const { return EaseElasticInOut::create(innerClone(), _period); }
// An in-out curve that is symmetric about its midpoint is its own mirror, so no partner class is
// needed and only the inner action is reversed.
ActionEase* EaseElasticInOut::reverse() const { return EaseElasticInOut::create(innerReverse(), _period); }
void EaseElasticInOut::update(float time) { updateInner(easing::elasticEaseInOut(time, _period)); }

// --- bounce ---------------------------------------------------------------------------------------

EaseBounceIn* EaseBounceIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBounceIn(), action); }
EaseBounceIn* EaseBounceIn::clone() const { return EaseBounceIn::create(innerClone()); }
// Bounces that came at the start have to come at the end when the action runs backwards, hence the
// Out partner; EaseBounceOut::reverse swaps back, so reversing twice returns to this class.
ActionEase* EaseBounceIn::reverse() const { return EaseBounceOut::create(innerReverse()); }
void EaseBounceIn::update(float time) { updateInner(easing::bounceEaseIn(time)); }

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBounceOut(), action); }
EaseBounceOut* EaseBounceOut::clone() const { return EaseBounceOut::create(innerClone()); }
ActionEase* EaseBounceOut::reverse() const { return EaseBounceIn::create(innerReverse()); }
void EaseBounceOut::update(float time) { updateInner(easing::bounceEaseOut(time)); }

EaseBounceInOut* EaseBounceInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBounceInOut(), action); }
EaseBounceInOut* EaseBounceInOut::clone() const { return EaseBounceInOut::create(innerClone()); }
ActionEase* EaseBounceInOut::reverse() const { return EaseBounceInOut::create(innerReverse()); }
void EaseBounceInOut::update(float time) { updateInner(easing::bounceEaseInOut(time)); }

// --- Bezier ---------------------------------------------------------------------------------------

// A cubic with heights 0, 1/3, 2/3, 1 is the identity.
EaseBezierAction::EaseBezierAction() : _p0(0.0f), _p1(1.0f / 3.0f), _p2(2.0f / 3.0f), _p3(1.0f) {}

// Takes no heights: the new ease starts with the identity curve from the constructor and stays
// linear until setBezierParamer is called.
EaseBezierAction* EaseBezierAction::create(ActionInterval* action) {
    return finishEase(new (std::nothrow) EaseBezierAction(), action);
}

// p0 and p3 are the progress at the start and the end, and p1 and p2 pull the curve between them.
// Heights 0, 0, 1, 1 give 0.15625 at time 0.25 and 0.5 at time 0.5, a slow start and a slow end.
// The values are not clamped, and a change made during a run shows from the next update.
void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3) {
    _p0 = p0;
    _p1 = p1;
    _p2 = p2;
    _p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const {
    EaseBezierAction* copy = EaseBezierAction::create(innerClone());
    // create knows nothing of the heights, so without this call the copy would fall back to the
    // identity curve. The check is needed because create returns null when there is no inner
    // action.
    if (copy) copy->setBezierParamer(_p0, _p1, _p2, _p3);
    return copy;
}

ActionEase* EaseBezierAction::reverse() const {
    EaseBezierAction* reversed = EaseBezierAction::create(innerReverse());
    if (reversed) reversed->setBezierParamer(_p3, _p2, _p1, _p0);
    return reversed;
}

void EaseBezierAction::update(float time) {
    // time is the curve's parameter itself, so the heights are blended directly and no horizontal
    // coordinate has to be solved for.
    updateInner(easing::cubicBezierValue(_p0, _p1, _p2, _p3, time));
}

// --- the fixed curves -----------------------------------------------------------------------------

EaseExponentialIn* EaseExponentialIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseExponentialIn(), action); }
EaseExponentialIn* EaseExponentialIn::clone() const { return EaseExponentialIn::create(innerClone()); }
// In and Out are partners here too: a curve that creeps at first and rushes at the end must, run
// backwards, rush first and creep last.
ActionEase* EaseExponentialIn::reverse() const { return EaseExponentialOut::create(innerReverse()); }
void EaseExponentialIn::update(float time) { updateInner(easing::expoEaseIn(time)); }

EaseExponentialOut* EaseExponentialOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseExponentialOut(), action); }
EaseExponentialOut* EaseExponentialOut::clone() const { return EaseExponentialOut::create(innerClone()); }
ActionEase* EaseExponentialOut::reverse() const { return EaseExponentialIn::create(innerReverse()); }
void EaseExponentialOut::update(float time) { updateInner(easing::expoEaseOut(time)); }

EaseExponentialInOut* EaseExponentialInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseExponentialInOut(), action); }
EaseExponentialInOut* EaseExponentialInOut::clone() const { return EaseExponentialInOut::create(innerClone()); }
ActionEase* EaseExponentialInOut::reverse() const { return EaseExponentialInOut::create(innerReverse()); }
void EaseExponentialInOut::update(float time) { updateInner(easing::expoEaseInOut(time)); }

EaseSineIn* EaseSineIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseSineIn(), action); }
EaseSineIn* EaseSineIn::clone() const { return EaseSineIn::create(innerClone()); }
// The usual sine-in curve is 1 - cos(t * pi / 2), and its mirror 1 - f(1 - t) works out as sin(t *
// pi / 2), the sine-out curve. At the halfway point the first gives about 0.293 and the second
// about 0.707, which add up to 1.
ActionEase* EaseSineIn::reverse() const { return EaseSineOut::create(innerReverse()); }
void EaseSineIn::update(float time) { updateInner(easing::sineEaseIn(time)); }

EaseSineOut* EaseSineOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseSineOut(), action); }
EaseSineOut* EaseSineOut::clone() const { return EaseSineOut::create(innerClone()); }
ActionEase* EaseSineOut::reverse() const { return EaseSineIn::create(innerReverse()); }
void EaseSineOut::update(float time) { updateInner(easing::sineEaseOut(time)); }

EaseSineInOut* EaseSineInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseSineInOut(), action); }
EaseSineInOut* EaseSineInOut::clone() const { return EaseSineInOut::create(innerClone()); }
ActionEase* EaseSineInOut::reverse() const { return EaseSineInOut::create(innerReverse()); }
void EaseSineInOut::update(float time) { updateInner(easing::sineEaseInOut(time)); }

EaseBackIn* EaseBackIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBackIn(), action); }
EaseBackIn* EaseBackIn::clone() const { return EaseBackIn::create(innerClone()); }
ActionEase* EaseBackIn::reverse() const { return EaseBackOut::create(innerReverse()); }
// The usual back curve first dips below 0, so the inner action is briefly driven to before its
// start; the out form passes 1 in the same way before it settles.
void EaseBackIn::update(float time) { updateInner(easing::backEaseIn(time)); }

EaseBackOut* EaseBackOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBackOut(), action); }
EaseBackOut* EaseBackOut::clone() const { return EaseBackOut::create(innerClone()); }
ActionEase* EaseBackOut::reverse() const { return EaseBackIn::create(innerReverse()); }
void EaseBackOut::update(float time) { updateInner(easing::backEaseOut(time)); }

EaseBackInOut* EaseBackInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseBackInOut(), action); }
EaseBackInOut* EaseBackInOut::clone() const { return EaseBackInOut::create(innerClone()); }
ActionEase* EaseBackInOut::reverse() const { return EaseBackInOut::create(innerReverse()); }
void EaseBackInOut::update(float time) { updateInner(easing::backEaseInOut(time)); }

EaseQuadraticActionIn* EaseQuadraticActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuadraticActionIn(), action); }
EaseQuadraticActionIn* EaseQuadraticActionIn::clone() const { return EaseQuadraticActionIn::create(innerClone()); }
// From here to the end of the cubic eases, reverse rebuilds the same class around the reversed
// inner action, whereas the sine, exponential, back, bounce and elastic forms exchange In and Out.
// A reversed quadratic In is therefore still an EaseQuadraticActionIn.
ActionEase* EaseQuadraticActionIn::reverse() const { return EaseQuadraticActionIn::create(innerReverse()); }
void EaseQuadraticActionIn::update(float time) { updateInner(easing::quadEaseIn(time)); }

EaseQuadraticActionOut* EaseQuadraticActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuadraticActionOut(), action); }
EaseQuadraticActionOut* EaseQuadraticActionOut::clone() const { return EaseQuadraticActionOut::create(innerClone()); }
ActionEase* EaseQuadraticActionOut::reverse() const { return EaseQuadraticActionOut::create(innerReverse()); }
void EaseQuadraticActionOut::update(float time) { updateInner(easing::quadEaseOut(time)); }

EaseQuadraticActionInOut* EaseQuadraticActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuadraticActionInOut(), action); }
EaseQuadraticActionInOut* EaseQuadraticActionInOut::clone() const { return EaseQuadraticActionInOut::create(innerClone()); }
ActionEase* EaseQuadraticActionInOut::reverse() const { return EaseQuadraticActionInOut::create(innerReverse()); }
void EaseQuadraticActionInOut::update(float time) { updateInner(easing::quadEaseInOut(time)); }

EaseQuarticActionIn* EaseQuarticActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuarticActionIn(), action); }
EaseQuarticActionIn* EaseQuarticActionIn::clone() const { return EaseQuarticActionIn::create(innerClone()); }
ActionEase* EaseQuarticActionIn::reverse() const { return EaseQuarticActionIn::create(innerReverse()); }
// The higher the power, the longer an ease-in lingers near the start: halfway through, a plain
// square gives 0.25, a cube 0.125, a fourth power 0.0625 and a fifth power 0.03125.
void EaseQuarticActionIn::update(float time) { updateInner(easing::quartEaseIn(time)); }

EaseQuarticActionOut* EaseQuarticActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuarticActionOut(), action); }
EaseQuarticActionOut* EaseQuarticActionOut::clone() const { return EaseQuarticActionOut::create(innerClone()); }
ActionEase* EaseQuarticActionOut::reverse() const { return EaseQuarticActionOut::create(innerReverse()); }
void EaseQuarticActionOut::update(float time) { updateInner(easing::quartEaseOut(time)); }

EaseQuarticActionInOut* EaseQuarticActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuarticActionInOut(), action); }
EaseQuarticActionInOut* EaseQuarticActionInOut::clone() const { return EaseQuarticActionInOut::create(innerClone()); }
ActionEase* EaseQuarticActionInOut::reverse() const { return EaseQuarticActionInOut::create(innerReverse()); }
void EaseQuarticActionInOut::update(float time) { updateInner(easing::quartEaseInOut(time)); }

EaseQuinticActionIn* EaseQuinticActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuinticActionIn(), action); }
EaseQuinticActionIn* EaseQuinticActionIn::clone() const { return EaseQuinticActionIn::create(innerClone()); }
ActionEase* EaseQuinticActionIn::reverse() const { return EaseQuinticActionIn::create(innerReverse()); }
void EaseQuinticActionIn::update(float time) { updateInner(easing::quintEaseIn(time)); }

EaseQuinticActionOut* EaseQuinticActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuinticActionOut(), action); }
EaseQuinticActionOut* EaseQuinticActionOut::clone() const { return EaseQuinticActionOut::create(innerClone()); }
ActionEase* EaseQuinticActionOut::reverse() const { return EaseQuinticActionOut::create(innerReverse()); }
void EaseQuinticActionOut::update(float time) { updateInner(easing::quintEaseOut(time)); }

EaseQuinticActionInOut* EaseQuinticActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseQuinticActionInOut(), action); }
EaseQuinticActionInOut* EaseQuinticActionInOut::clone() const { return EaseQuinticActionInOut::create(innerClone()); }
ActionEase* EaseQuinticActionInOut::reverse() const { return EaseQuinticActionInOut::create(innerReverse()); }
void EaseQuinticActionInOut::update(float time) { updateInner(easing::quintEaseInOut(time)); }

EaseCircleActionIn* EaseCircleActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCircleActionIn(), action); }
// These eases hold no parameter of their own, so the class and the inner action are all a copy has
// to carry over.
EaseCircleActionIn* EaseCircleActionIn::clone() const { return EaseCircleActionIn::create(innerClone()); }
ActionEase* EaseCircleActionIn::reverse() const { return EaseCircleActionIn::create(innerReverse()); }
// The usual circular curve, 1 - sqrt(1 - t * t), is real only for t from -1 to 1, so it relies on
// progress staying in that range. Halfway through it gives about 0.134.
void EaseCircleActionIn::update(float time) { updateInner(easing::circEaseIn(time)); }

EaseCircleActionOut* EaseCircleActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCircleActionOut(), action); }
EaseCircleActionOut* EaseCircleActionOut::clone() const { return EaseCircleActionOut::create(innerClone()); }
ActionEase* EaseCircleActionOut::reverse() const { return EaseCircleActionOut::create(innerReverse()); }
void EaseCircleActionOut::update(float time) { updateInner(easing::circEaseOut(time)); }

EaseCircleActionInOut* EaseCircleActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCircleActionInOut(), action); }
EaseCircleActionInOut* EaseCircleActionInOut::clone() const { return EaseCircleActionInOut::create(innerClone()); }
ActionEase* EaseCircleActionInOut::reverse() const { return EaseCircleActionInOut::create(innerReverse()); }
void EaseCircleActionInOut::update(float time) { updateInner(easing::circEaseInOut(time)); }

EaseCubicActionIn* EaseCubicActionIn::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCubicActionIn(), action); }
EaseCubicActionIn* EaseCubicActionIn::clone() const { return EaseCubicActionIn::create(innerClone()); }
ActionEase* EaseCubicActionIn::reverse() const { return EaseCubicActionIn::create(innerReverse()); }
void EaseCubicActionIn::update(float time) { updateInner(easing::cubicEaseIn(time)); }

EaseCubicActionOut* EaseCubicActionOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCubicActionOut(), action); }
EaseCubicActionOut* EaseCubicActionOut::clone() const { return EaseCubicActionOut::create(innerClone()); }
ActionEase* EaseCubicActionOut::reverse() const { return EaseCubicActionOut::create(innerReverse()); }
void EaseCubicActionOut::update(float time) { updateInner(easing::cubicEaseOut(time)); }

EaseCubicActionInOut* EaseCubicActionInOut::create(ActionInterval* action) { return finishEase(new (std::nothrow) EaseCubicActionInOut(), action); }
EaseCubicActionInOut* EaseCubicActionInOut::clone() const { return EaseCubicActionInOut::create(innerClone()); }
ActionEase* EaseCubicActionInOut::reverse() const { return EaseCubicActionInOut::create(innerReverse()); }
// In the usual cubic in-out form each half covers half of the way: a quarter of the time gives 4 *
// 0.25^3 = 0.0625, and three quarters give 0.9375.
void EaseCubicActionInOut::update(float time) { updateInner(easing::cubicEaseInOut(time)); }

} // namespace tessera
