/*
 * Gives an interval action non-linear timing without changing the action itself. Code hands the
 * inner action to a wrapper and runs the wrapper in its place; the wrapper's start goes to the
 * inner action first, then each update bends the progress and forwards it through updateInner, and
 * stop ends both. ActionEase holds the shared inner pointer, the rate and elastic bases add one
 * tuning number each, and the leaf classes supply a curve with a matching clone and reverse. A
 * wrapper is itself an interval action, so wrappers can nest, with the outer curve applied first.
 */
#pragma once
// Eased actions: each wraps one interval action and hands it its progress warped by an easing
// curve. The wrapper takes the inner action's duration when it is made, starts and stops the inner
// action with itself, and is the only one that steps: the inner action only sees update.
//
// A wrapper without an inner action (made by new and never initialised) is an empty action: it
// is done at once, its start, update and stop touch nothing, and its clone and reverse are null
// (with a log line), as for every empty composite (TSActionInterval.h).

#include "tessera/actions/TSActionInterval.h"

namespace tessera {

// Base of every curve here. The duration is taken once, at initialisation, so the inner action
// should have its final duration before it is wrapped. With two nested wrappers that both squared
// their progress, 0.5 would leave the outer one as 0.25 and reach the innermost action as 0.0625.
class ActionEase : public ActionInterval {
public:
    // False (with a log line) for a null inner action: there is no duration to take.
    bool initWithAction(ActionInterval* action);
    // The wrapper holds the retain on its inner action, so a caller that keeps this pointer beyond
    // the wrapper's life needs a retain of its own.
    virtual ActionInterval* getInnerAction();

    // A bare wrapper has no curve of its own: null.
    ActionEase* clone() const override;
    // Playing an eased action backwards takes two changes: the inner action is reversed and the
    // curve f(t) becomes 1 - f(1 - t). For f(t) = t * t at t = 0.25 that gives 1 - 0.5625 =
    // 0.4375, which on the reversed inner action is the place the forward one has at 0.5625. The
    // mirrored curve may belong to another class, and the return type ActionEase leaves room for
    // that.
    ActionEase* reverse() const override;
    // Has to come before the first update: updateInner forwards without checking that the inner
    // action was started, and the inner action gets its target only through its own start.
    void startWithTarget(Node* target) override;
    // Nothing but the wrapper drives the inner action, so its stop has to be passed on from here.
    void stop() override;
    // Passes the progress on unchanged.
    void update(float time) override;

protected:
    // Leaves the wrapper empty; initWithAction has to succeed before there is anything to run.
    ActionEase();
    // Protected, so code outside the class family cannot delete a wrapper directly and has to let
    // go of it through its reference count.
    ~ActionEase() override;

    // The inner action's update, clone and reverse; nothing and null without one.
    void updateInner(float time) {
        // The value goes on as it is, with no clamping to 0..1: a curve that gives 1.1 makes the
        // inner action overshoot its end by a tenth.
        if (_inner) _inner->update(time);
    }
    // A copied wrapper needs an inner action of its own. If two wrappers shared one, each start
    // and update would overwrite the target and progress set by the other. Null also comes back
    // when the inner action itself has no clone, and initWithAction then refuses it.
    ActionInterval* innerClone() const { return _inner ? _inner->clone() : nullptr; }
    // Reverses the inner action only; mirroring the curve is left to the reverse of the class that
    // knows it.
    ActionInterval* innerReverse() const { return _inner ? _inner->reverse() : nullptr; }

    ActionInterval* _inner;  // retained and owned
};

// Shared base of the curves that are tuned by one number, kept here so that the leaf classes need
// no fields.
class EaseRateAction : public ActionEase {
public:
    static EaseRateAction* create(ActionInterval* action, float rate);
    // Hides the one-argument initWithAction of ActionEase. A call through an ActionEase pointer
    // still picks that shorter form, which has no rate to set.
    bool initWithAction(ActionInterval* action, float rate);
    // Stored as given, with no range check. It can be changed while the action runs, and an update
    // that reads the rate then follows the new value from that step on.
    void setRate(float rate) { _rate = rate; }
    float getRate() const { return _rate; }

    EaseRateAction* clone() const override;
    ActionEase* reverse() const override;

protected:
    EaseRateAction();

    // Part of what defines the curve, so a clone has to carry it along with the inner action.
    float _rate;
};

class EaseIn : public EaseRateAction {
public:
    // Redeclared in each leaf class: without it, EaseIn::create would resolve to the inherited
    // function and yield a plain EaseRateAction.
    static EaseIn* create(ActionInterval* action, float rate);

    // The return type narrows with the class, so a caller that holds an EaseIn gets an EaseIn back
    // without a cast.
    EaseIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    // Protected, like the other leaf constructors, so outside code comes in through create and
    // cannot build an uninitialised wrapper with new.
    EaseIn() = default;
};

class EaseOut : public EaseRateAction {
public:
    static EaseOut* create(ActionInterval* action, float rate);

    EaseOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseOut() = default;
};

class EaseInOut : public EaseRateAction {
public:
    static EaseInOut* create(ActionInterval* action, float rate);

    EaseInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseInOut() = default;
};

// Shared base of the elastic curves. It has no create and no clone of its own, so it serves only
// to derive from; a subclass that left out clone would inherit the null one of ActionEase.
class EaseElastic : public ActionEase {
public:
    // period: the length of one swing, in units of progress.
    bool initWithAction(ActionInterval* action, float period = 0.3f);
    // At the default 0.3 the full progress of 1 holds 1 / 0.3, or about 3.3, swings; 0.5 would
    // give 2. The value is stored unchecked.
    void setPeriod(float period) { _period = period; }
    float getPeriod() const { return _period; }

protected:
    EaseElastic();

    float _period;
};

class EaseElasticIn : public EaseElastic {
public:
    static EaseElasticIn* create(ActionInterval* action);
    static EaseElasticIn* create(ActionInterval* action, float period);

    EaseElasticIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticIn() = default;
};

class EaseElasticOut : public EaseElastic {
public:
    static EaseElasticOut* create(ActionInterval* action);
    static EaseElasticOut* create(ActionInterval* action, float period);

    EaseElasticOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticOut() = default;
};

class EaseElasticInOut : public EaseElastic {
public:
    static EaseElasticInOut* create(ActionInterval* action);
    static EaseElasticInOut* create(ActionInterval* action, float period);

    EaseElasticInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseElasticInOut() = default;
};

// Common parent of the bounce curves. It adds no state and overrides nothing, so a subclass
// without its own update would pass the progress on unbent.
class EaseBounce : public ActionEase {
protected:
    EaseBounce() = default;
};

class EaseBounceIn : public EaseBounce {
public:
    static EaseBounceIn* create(ActionInterval* action);

    EaseBounceIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceIn() = default;
};

class EaseBounceOut : public EaseBounce {
public:
    static EaseBounceOut* create(ActionInterval* action);

    EaseBounceOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceOut() = default;
};

class EaseBounceInOut : public EaseBounce {
public:
    static EaseBounceInOut* create(ActionInterval* action);

    EaseBounceInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBounceInOut() = default;
};

// The four values are the curve's heights at its four control points; the progress itself is the
// curve parameter. Until setBezierParamer is called they make a straight line, so progress is
// passed on unchanged.
class EaseBezierAction : public ActionEase {
public:
    // Takes no heights, so a curve other than the straight line needs a setBezierParamer call
    // after this one.
    static EaseBezierAction* create(ActionInterval* action);
    // A Bezier curve passes through its first and last control points, so p0 and p3 are the
    // progress the inner action gets at the start and the end; 0 and 1 make it begin and finish in
    // its usual places. With heights 0, 0, 1, 1, a progress of 0.25 becomes 3 * 0.0625 * 0.75 +
    // 0.015625 = 0.15625.
    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    EaseBezierAction* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    // For a cubic curve the straight line means heights 0, 1/3, 2/3 and 1: at progress 0.5 they
    // give (0 + 1 + 2 + 1) / 8 = 0.5.
    EaseBezierAction();

    // The four heights belong together and have to be copied as a set when the action is cloned.
    float _p0;
    float _p1;
    float _p2;
    float _p3;
};

// From here to the end the curves have no parameters and no fields; the class alone decides the
// curve, and a copy needs nothing but a copy of the inner action.
class EaseExponentialIn : public ActionEase {
public:
    static EaseExponentialIn* create(ActionInterval* action);

    // Needed in each of these classes, since the inherited ActionEase clone gives null and the
    // action could then not be copied.
    EaseExponentialIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialIn() = default;
};

class EaseExponentialOut : public ActionEase {
public:
    static EaseExponentialOut* create(ActionInterval* action);

    EaseExponentialOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialOut() = default;
};

class EaseExponentialInOut : public ActionEase {
public:
    static EaseExponentialInOut* create(ActionInterval* action);

    EaseExponentialInOut* clone() const override;
    // A curve with f(t) + f(1 - t) = 1 is its own mirror under 1 - f(1 - t), so such a curve can
    // be reversed by reversing the inner action alone.
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseExponentialInOut() = default;
};

class EaseSineIn : public ActionEase {
public:
    static EaseSineIn* create(ActionInterval* action);

    EaseSineIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineIn() = default;
};

class EaseSineOut : public ActionEase {
public:
    static EaseSineOut* create(ActionInterval* action);

    EaseSineOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineOut() = default;
};

class EaseSineInOut : public ActionEase {
public:
    static EaseSineInOut* create(ActionInterval* action);

    EaseSineInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseSineInOut() = default;
};

class EaseBackIn : public ActionEase {
public:
    static EaseBackIn* create(ActionInterval* action);

    EaseBackIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackIn() = default;
};

class EaseBackOut : public ActionEase {
public:
    static EaseBackOut* create(ActionInterval* action);

    EaseBackOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackOut() = default;
};

class EaseBackInOut : public ActionEase {
public:
    static EaseBackInOut* create(ActionInterval* action);

    EaseBackInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseBackInOut() = default;
};

class EaseQuadraticActionIn : public ActionEase {
public:
    static EaseQuadraticActionIn* create(ActionInterval* action);

    EaseQuadraticActionIn* clone() const override;
    ActionEase* reverse() const override;
    // Replaces the base update completely. If it were left out, the class would still build and
    // run, but as a linear action.
    void update(float time) override;

protected:
    EaseQuadraticActionIn() = default;
};

class EaseQuadraticActionOut : public ActionEase {
public:
    static EaseQuadraticActionOut* create(ActionInterval* action);

    EaseQuadraticActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionOut() = default;
};

class EaseQuadraticActionInOut : public ActionEase {
public:
    static EaseQuadraticActionInOut* create(ActionInterval* action);

    EaseQuadraticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuadraticActionInOut() = default;
};

class EaseQuarticActionIn : public ActionEase {
public:
    static EaseQuarticActionIn* create(ActionInterval* action);

    EaseQuarticActionIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionIn() = default;
};

class EaseQuarticActionOut : public ActionEase {
public:
    static EaseQuarticActionOut* create(ActionInterval* action);

    EaseQuarticActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionOut() = default;
};

class EaseQuarticActionInOut : public ActionEase {
public:
    static EaseQuarticActionInOut* create(ActionInterval* action);

    EaseQuarticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuarticActionInOut() = default;
};

class EaseQuinticActionIn : public ActionEase {
public:
    static EaseQuinticActionIn* create(ActionInterval* action);

    EaseQuinticActionIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionIn() = default;
};

class EaseQuinticActionOut : public ActionEase {
public:
    static EaseQuinticActionOut* create(ActionInterval* action);

    EaseQuinticActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionOut() = default;
};

class EaseQuinticActionInOut : public ActionEase {
public:
    static EaseQuinticActionInOut* create(ActionInterval* action);

    EaseQuinticActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseQuinticActionInOut() = default;
};

// With no setter to tune the curve, a different shape means wrapping the inner action in another
// class.
class EaseCircleActionIn : public ActionEase {
public:
    static EaseCircleActionIn* create(ActionInterval* action);

    EaseCircleActionIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionIn() = default;
};

class EaseCircleActionOut : public ActionEase {
public:
    static EaseCircleActionOut* create(ActionInterval* action);

    EaseCircleActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionOut() = default;
};

class EaseCircleActionInOut : public ActionEase {
public:
    static EaseCircleActionInOut* create(ActionInterval* action);

    EaseCircleActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCircleActionInOut() = default;
};

class EaseCubicActionIn : public ActionEase {
public:
    static EaseCubicActionIn* create(ActionInterval* action);

    EaseCubicActionIn* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionIn() = default;
};

class EaseCubicActionOut : public ActionEase {
public:
    static EaseCubicActionOut* create(ActionInterval* action);

    EaseCubicActionOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionOut() = default;
};

class EaseCubicActionInOut : public ActionEase {
public:
    static EaseCubicActionInOut* create(ActionInterval* action);

    EaseCubicActionInOut* clone() const override;
    ActionEase* reverse() const override;
    void update(float time) override;

protected:
    EaseCubicActionInOut() = default;
};

} // namespace tessera
