/*
 * Runs the ease wrappers around a recording inner action and compares the progress it receives
 * with the easing functions called directly. A shared table pairs a way to build each wrapper with
 * its expected curve and a check on its reverse; three tests loop over it for update, reverse and
 * clone, and the rest cover single behaviours such as setters, stepping, duration, ownership and
 * null input. Wrappers and probes are autoreleased, so no pointer is deleted by hand. Progress
 * mostly goes straight to update, which keeps the clock out of the comparison.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <typeinfo>
#include <functional>
#include <string>
#include <vector>

#include "tessera/actions/TSActionEase.h"
#include "tessera/actions/TSTweenFunction.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

// An inner action that records what its wrapper hands it.
class Probe : public ActionInterval {
public:
    static Probe* create(float duration, int generation = 0, bool reversed = false) {
        auto* probe = new Probe();
        probe->initWithDuration(duration);
        probe->generation = generation;
        probe->reversed = reversed;
        probe->autorelease();
        return probe;
    }
    // Only a clone raises generation, so 1 on a copy's inner action proves it was cloned exactly
    // once; reverse keeps the number and flips the flag. Neither carries over the recorded updates
    // or log.
    Probe* clone() const override { return create(_duration, generation + 1, reversed); }
    Probe* reverse() const override { return create(_duration, generation, !reversed); }
    void startWithTarget(Node* target) override {
        ActionInterval::startWithTarget(target);
        log.push_back("start");
    }
    void stop() override {
        log.push_back("stop");
        ActionInterval::stop();
    }
    void step(float) override { log.push_back("step"); }  // a wrapped action is never stepped
    // Keeps the raw value without clamping, so results below 0 or above 1 stay visible to the
    // overshoot test.
    void update(float t) override { updates.push_back(t); }

    int generation = 0;  // 0 for the original, +1 per clone
    bool reversed = false;
    std::vector<float> updates;
    std::vector<std::string> log;
};

Probe* innerOf(ActionEase* ease) { return static_cast<Probe*>(ease->getInnerAction()); }

// What each class feeds its inner action, and which class its reverse is.
struct EaseCase {
    const char* name;
    std::function<ActionEase*(ActionInterval*)> make;
    std::function<float(float)> curve;
    // May update the reversed action while checking it, so it must be given one that has not been
    // updated yet.
    std::function<bool(ActionEase*)> reverseIsExpected;
};

template <typename T>
bool is(ActionEase* action) {
    // A null action gives false, and a subclass of T also passes; the clone test compares typeid
    // where the exact class matters.
    return dynamic_cast<T*>(action) != nullptr;
}

// Covers the classes whose create needs only the inner action. Curve and check are plain function
// pointers, so a lambda passed for them must capture nothing.
template <typename T>
EaseCase simple(const char* name, float (*curve)(float), bool (*reverseCheck)(ActionEase*)) {
    return {name, [](ActionInterval* a) -> ActionEase* { return T::create(a); }, curve, reverseCheck};
}

template <typename T>
bool elasticWithDefaultPeriod(ActionEase* action) {
    auto* elastic = dynamic_cast<T*>(action);
    return elastic && elastic->getPeriod() == 0.3f;
}

const std::vector<EaseCase>& cases() {
    // Built on first use and shared by the tests. The reverse checks follow three patterns:
    // exponential, sine, back, bounce and elastic swap In and Out; quadratic, quartic, quintic,
    // circle and cubic stay in their own class; In and Out with a rate keep the class and take the
    // reciprocal, so 2 becomes 0.5 and 4 becomes 0.25, while InOut keeps 3.
    static const std::vector<EaseCase> all = {
        simple<EaseExponentialIn>("ExponentialIn", easing::expoEaseIn, is<EaseExponentialOut>),
        simple<EaseExponentialOut>("ExponentialOut", easing::expoEaseOut, is<EaseExponentialIn>),
        simple<EaseExponentialInOut>("ExponentialInOut", easing::expoEaseInOut, is<EaseExponentialInOut>),
        simple<EaseSineIn>("SineIn", easing::sineEaseIn, is<EaseSineOut>),
        simple<EaseSineOut>("SineOut", easing::sineEaseOut, is<EaseSineIn>),
        simple<EaseSineInOut>("SineInOut", easing::sineEaseInOut, is<EaseSineInOut>),
        simple<EaseBackIn>("BackIn", easing::backEaseIn, is<EaseBackOut>),
        simple<EaseBackOut>("BackOut", easing::backEaseOut, is<EaseBackIn>),
        simple<EaseBackInOut>("BackInOut", easing::backEaseInOut, is<EaseBackInOut>),
        simple<EaseBounceIn>("BounceIn", easing::bounceEaseIn, is<EaseBounceOut>),
        simple<EaseBounceOut>("BounceOut", easing::bounceEaseOut, is<EaseBounceIn>),
        simple<EaseBounceInOut>("BounceInOut", easing::bounceEaseInOut, is<EaseBounceInOut>),
        simple<EaseQuadraticActionIn>("QuadIn", easing::quadEaseIn, is<EaseQuadraticActionIn>),
        simple<EaseQuadraticActionOut>("QuadOut", easing::quadEaseOut, is<EaseQuadraticActionOut>),
        simple<EaseQuadraticActionInOut>("QuadInOut", easing::quadEaseInOut, is<EaseQuadraticActionInOut>),
        simple<EaseQuarticActionIn>("QuartIn", easing::quartEaseIn, is<EaseQuarticActionIn>),
        simple<EaseQuarticActionOut>("QuartOut", easing::quartEaseOut, is<EaseQuarticActionOut>),
        simple<EaseQuarticActionInOut>("QuartInOut", easing::quartEaseInOut, is<EaseQuarticActionInOut>),
        simple<EaseQuinticActionIn>("QuintIn", easing::quintEaseIn, is<EaseQuinticActionIn>),
        simple<EaseQuinticActionOut>("QuintOut", easing::quintEaseOut, is<EaseQuinticActionOut>),
        simple<EaseQuinticActionInOut>("QuintInOut", easing::quintEaseInOut, is<EaseQuinticActionInOut>),
        simple<EaseCircleActionIn>("CircIn", easing::circEaseIn, is<EaseCircleActionIn>),
        simple<EaseCircleActionOut>("CircOut", easing::circEaseOut, is<EaseCircleActionOut>),
        simple<EaseCircleActionInOut>("CircInOut", easing::circEaseInOut, is<EaseCircleActionInOut>),
        simple<EaseCubicActionIn>("CubicIn", easing::cubicEaseIn, is<EaseCubicActionIn>),
        simple<EaseCubicActionOut>("CubicOut", easing::cubicEaseOut, is<EaseCubicActionOut>),
        simple<EaseCubicActionInOut>("CubicInOut", easing::cubicEaseInOut, is<EaseCubicActionInOut>),
        simple<EaseElasticIn>("ElasticIn", [](float t) { return easing::elasticEaseIn(t, 0.3f); },
                              elasticWithDefaultPeriod<EaseElasticOut>),
        simple<EaseElasticOut>("ElasticOut", [](float t) { return easing::elasticEaseOut(t, 0.3f); },
                               elasticWithDefaultPeriod<EaseElasticIn>),
        simple<EaseElasticInOut>("ElasticInOut",
                                 [](float t) { return easing::elasticEaseInOut(t, 0.3f); },
                                 elasticWithDefaultPeriod<EaseElasticInOut>),
        {"In", [](ActionInterval* a) -> ActionEase* { return EaseIn::create(a, 2.0f); },
         [](float t) { return easing::rateEaseIn(t, 2.0f); },
         [](ActionEase* r) { return is<EaseIn>(r) && static_cast<EaseIn*>(r)->getRate() == 0.5f; }},
        {"Out", [](ActionInterval* a) -> ActionEase* { return EaseOut::create(a, 4.0f); },
         [](float t) { return easing::rateEaseOut(t, 4.0f); },
         [](ActionEase* r) { return is<EaseOut>(r) && static_cast<EaseOut*>(r)->getRate() == 0.25f; }},
        {"InOut", [](ActionInterval* a) -> ActionEase* { return EaseInOut::create(a, 3.0f); },
         [](float t) { return easing::rateEaseInOut(t, 3.0f); },
         [](ActionEase* r) { return is<EaseInOut>(r) && static_cast<EaseInOut*>(r)->getRate() == 3.0f; }},
        {"Bezier",
         [](ActionInterval* a) -> ActionEase* {
             EaseBezierAction* bezier = EaseBezierAction::create(a);
             // Until this call the wrapper hands progress through, so it has to come before the
             // first update. The four numbers must match those in the curve and, in reverse order,
             // those in the reverse check.
             bezier->setBezierParamer(0.0f, 0.2f, 0.9f, 1.0f);
             return bezier;
         },
         [](float t) { return easing::cubicBezierValue(0.0f, 0.2f, 0.9f, 1.0f, t); },
         [](ActionEase* r) {
             // Values reversed: (1, 0.9, 0.2, 0) starts the inner action at 1.
             if (!is<EaseBezierAction>(r)) return false;
             // At time 0 the reversed curve sits on its first value, 1, where the forward one
             // would give 0; 0.25 then brings the two inner values into play as well.
             r->update(0.0f);
             r->update(0.25f);
             auto& seen = static_cast<Probe*>(r->getInnerAction())->updates;
             return seen.size() == 2 && seen[0] == 1.0f &&
                    std::fabs(seen[1] - easing::cubicBezierValue(1.0f, 0.9f, 0.2f, 0.0f, 0.25f)) < 1e-6f;
         }},
    };
    return all;
}

class EaseActionTest : public ::testing::Test {
protected:
    void TearDown() override { pool.clear(); }
    AutoreleasePool pool;
};

}  // namespace

TEST_F(EaseActionTest, EveryClassHasThirtyFourLeaves) { EXPECT_EQ(cases().size(), 34u); }

TEST_F(EaseActionTest, EachClassFeedsItsCurveToTheInnerAction) {
    Node* node = Node::create();
    for (const EaseCase& c : cases()) {
        Probe* inner = Probe::create(2.0f);
        ActionEase* ease = c.make(inner);
        ASSERT_NE(ease, nullptr) << c.name;
        EXPECT_EQ(ease->getInnerAction(), inner);
        EXPECT_FLOAT_EQ(ease->getDuration(), 2.0f) << c.name;
        ease->startWithTarget(node);
        // None of the times is 0 or 1, where many curves agree and a swapped curve would go
        // unnoticed.
        for (float t : {0.1f, 0.3f, 0.5f, 0.8f}) ease->update(t);
        ASSERT_EQ(inner->updates.size(), 4u) << c.name;
        const float ts[] = {0.1f, 0.3f, 0.5f, 0.8f};
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(inner->updates[i], c.curve(ts[i])) << c.name;
    }
}

TEST_F(EaseActionTest, ReverseGivesTheRightClassAroundTheReversedInner) {
    for (const EaseCase& c : cases()) {
        ActionEase* ease = c.make(Probe::create(1.0f));
        ActionEase* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr) << c.name;
        EXPECT_TRUE(innerOf(reversed)->reversed) << c.name;
        EXPECT_TRUE(c.reverseIsExpected(reversed)) << c.name;
    }
}

TEST_F(EaseActionTest, CloneKeepsClassAndParametersButNotTheInner) {
    for (const EaseCase& c : cases()) {
        ActionEase* ease = c.make(Probe::create(1.0f));
        ActionEase* copy = ease->clone();
        ASSERT_NE(copy, nullptr) << c.name;
        // typeid of the dereferenced pointers compares the run-time classes exactly, so a clone
        // that came back as a base class fails.
        EXPECT_EQ(typeid(*copy), typeid(*ease)) << c.name;
        EXPECT_NE(copy->getInnerAction(), ease->getInnerAction()) << c.name;
        EXPECT_EQ(innerOf(copy)->generation, 1) << c.name;
        // The copy was never started; the probe needs no target to record. A matching result at
        // 0.3 shows that rates, periods and Bezier values were copied.
        copy->update(0.3f);
        EXPECT_FLOAT_EQ(innerOf(copy)->updates.at(0), c.curve(0.3f)) << c.name;
    }
}

TEST_F(EaseActionTest, ElasticPeriodAndRateFollowSetters) {
    EaseElasticOut* elastic = EaseElasticOut::create(Probe::create(1.0f), 0.5f);
    EXPECT_FLOAT_EQ(elastic->getPeriod(), 0.5f);
    EaseElasticIn* reversed = dynamic_cast<EaseElasticIn*>(elastic->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_FLOAT_EQ(reversed->getPeriod(), 0.5f);
    elastic->setPeriod(0.4f);
    elastic->update(0.25f);
    EXPECT_FLOAT_EQ(innerOf(elastic)->updates.at(0), easing::elasticEaseOut(0.25f, 0.4f));

    EaseIn* in = EaseIn::create(Probe::create(1.0f), 2.0f);
    // Replaces the rate given to create: 0.5 to the power of 3 is 0.125, while the old rate of 2
    // would give 0.25.
    in->setRate(3.0f);
    in->update(0.5f);
    EXPECT_FLOAT_EQ(innerOf(in)->updates.at(0), 0.125f);
}

TEST_F(EaseActionTest, SteppedAtSixtyHertzTheLastUpdateIsOne) {
    struct End {
        std::function<ActionEase*(ActionInterval*)> make;
        // The value the curve gives at progress 1, which need not be 1: the exponential In stops
        // at 0.999, the exponential InOut at 1 - 2^-11, and this Bezier on its fourth value, 0.7.
        float last;
    };
    const End ends[] = {
        {[](ActionInterval* a) -> ActionEase* { return EaseExponentialIn::create(a); }, 0.999f},
        {[](ActionInterval* a) -> ActionEase* { return EaseExponentialInOut::create(a); },
         1.0f - 0.00048828125f},
        {[](ActionInterval* a) -> ActionEase* {
             auto* b = EaseBezierAction::create(a);
             b->setBezierParamer(0.0f, 0.2f, 0.9f, 0.7f);
             return b;
         },
         0.7f},
        {[](ActionInterval* a) -> ActionEase* { return EaseBounceOut::create(a); }, 1.0f},
        {[](ActionInterval* a) -> ActionEase* { return EaseIn::create(a, 2.5f); }, 1.0f},
    };
    Node* node = Node::create();
    for (const End& end : ends) {
        Probe* inner = Probe::create(0.5f);
        ActionEase* ease = end.make(inner);
        ease->startWithTarget(node);
        int frames = 0;
        // The frame limit ends the loop if isDone never turns true. 0.5 s in steps of 1/60 s takes
        // 30 frames, and the bounds below leave room for two more.
        while (!ease->isDone() && frames < 100) {
            ease->step(1.0f / 60);
            ++frames;
        }
        EXPECT_GE(frames, 30);
        EXPECT_LE(frames, 32);
        // The last value comes from the frame that finished the action, so time past the end has
        // to be clamped to progress 1 before the curve is applied.
        EXPECT_FLOAT_EQ(inner->updates.back(), end.last);
        // The wrapper steps; the inner action only ever sees start and update.
        EXPECT_EQ(inner->log, (std::vector<std::string>{"start"}));
    }
}

TEST_F(EaseActionTest, BackAndElasticOvershootDuringTheRun) {
    Probe* inner = Probe::create(1.0f);
    EaseBackInOut* back = EaseBackInOut::create(inner);
    back->startWithTarget(Node::create());
    // Takes 21 samples from 0 to 1, both ends included. The curve dips below 0 early and passes 1
    // late, and those values must arrive unclamped.
    for (int i = 0; i <= 20; ++i) back->update(i / 20.0f);
    EXPECT_LT(*std::min_element(inner->updates.begin(), inner->updates.end()), 0.0f);
    EXPECT_GT(*std::max_element(inner->updates.begin(), inner->updates.end()), 1.0f);
}

TEST_F(EaseActionTest, StartAndStopReachTheInnerActionWithTheSameTarget) {
    Node* node = Node::create();
    Probe* inner = Probe::create(1.0f);
    EaseSineIn* ease = EaseSineIn::create(inner);
    ease->startWithTarget(node);
    EXPECT_EQ(inner->getTarget(), node);
    EXPECT_EQ(ease->getTarget(), node);
    ease->stop();
    EXPECT_EQ(inner->log, (std::vector<std::string>{"start", "stop"}));
    EXPECT_EQ(inner->getTarget(), nullptr);
    EXPECT_EQ(ease->getTarget(), nullptr);
}

TEST_F(EaseActionTest, DurationIsTakenOnceAndZeroBecomesEpsilon) {
    Probe* inner = Probe::create(0.0f);
    EaseSineOut* ease = EaseSineOut::create(inner);
    EXPECT_EQ(ease->getDuration(), FLT_EPSILON);
    // Changing the inner duration afterwards must not reach the wrapper, which took its own value
    // at creation.
    inner->setDuration(5.0f);
    EXPECT_EQ(ease->getDuration(), FLT_EPSILON);
}

TEST_F(EaseActionTest, InnerIsRetainedUntilTheWrapperGoes) {
    Probe* inner = Probe::create(1.0f);
    const unsigned before = inner->getReferenceCount();
    {
        // The wrapper made below lands in this inner pool, so the end of the scope destroys it and
        // its retain on the probe goes with it. The probe belongs to the outer pool and survives
        // for the last check.
        AutoreleasePool inside;
        EaseQuadraticActionIn::create(inner);
        EXPECT_EQ(inner->getReferenceCount(), before + 1);
    }
    EXPECT_EQ(inner->getReferenceCount(), before);
}

TEST_F(EaseActionTest, BareBasesHaveNoCloneOrReverse) {
    EaseRateAction* rate = EaseRateAction::create(Probe::create(1.0f), 2.0f);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->clone(), nullptr);
    EXPECT_EQ(rate->reverse(), nullptr);
    rate->update(0.3f);
    EXPECT_FLOAT_EQ(innerOf(rate)->updates.at(0), 0.3f);  // the bare base passes t unchanged
    // A wrapper around one whose reverse is null has no reverse either.
    EXPECT_EQ(EaseSineIn::create(rate)->reverse(), nullptr);
}

TEST_F(EaseActionTest, NullInnerGivesNoAction) {
    EXPECT_EQ(EaseSineIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseIn::create(nullptr, 2.0f), nullptr);
    EXPECT_EQ(EaseElasticIn::create(nullptr), nullptr);
    EXPECT_EQ(EaseBezierAction::create(nullptr), nullptr);
}

TEST_F(EaseActionTest, BezierBeforeItsValuesAreSetPassesProgressOn) {
    // Without a call to setBezierParamer the output has to follow the input, with 1e-6 allowed for
    // rounding.
    EaseBezierAction* bezier = EaseBezierAction::create(Probe::create(1.0f));
    bezier->update(0.37f);
    EXPECT_NEAR(innerOf(bezier)->updates.at(0), 0.37f, 1e-6f);
}
