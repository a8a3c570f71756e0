/*
 * Exercises a stepper by tapping and holding its two halves, and checks its value, label colours
 * and events. placeStepper() puts a new one on a new scene and sends its changes to _log. Held
 * touches are timed with tick(), which advances the scheduler by hand, so the autorepeat is tested
 * at exact times without waiting. A hold therefore runs as BEGAN, a zero tick to start the timer,
 * timed ticks, then an end to the touch.
 */
#include <gtest/gtest.h>

#include "extension/ExtensionTestSupport.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/extension/TSControlStepper.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::ControlStepper;
using Code = EventTouch::EventCode;

// Two 20x20 halves side by side, centred at (32, 24): minus covers x 12..32, plus 32..52.
class ControlStepperTest : public UIScene {
protected:
    // Can be called several times in one test, as the loops below do. It does not clear _log, so
    // entries from successive steppers would add up.
    ControlStepper* placeStepper() {
        ControlStepper* stepper =
            ControlStepper::create(Sprite::create(widgetImage("box.png")), Sprite::create(widgetImage("box.png")));
        stepper->setPosition(Vec2(32, 24));
        stepper->addTargetForControlEvents(&_target, tscontrol_selector(ControlEventTarget::first), 256);
        Scene* scene = Scene::create();
        scene->addChild(stepper);
        runOneFrame(scene);
        return stepper;
    }
    void tick(float seconds) { Director::getInstance()->getScheduler()->update(seconds); }

    std::vector<std::string> _log;
    ControlEventTarget _target{&_log, "s"};
};

TEST_F(ControlStepperTest, DefaultsAndLayout) {
    ControlStepper* stepper = placeStepper();
    EXPECT_EQ(stepper->getValue(), 0);
    EXPECT_EQ(stepper->getMaximumValue(), 100);
    EXPECT_EQ(stepper->getStepValue(), 1);
    EXPECT_TRUE(stepper->isContinuous());
    EXPECT_TRUE(stepper->getContentSize().equals(Size(40, 20)));
    EXPECT_EQ(stepper->getMinusLabel()->getString(), "-");
    EXPECT_EQ(stepper->getMinusLabel()->getSystemFontName(), "CourierNewPSMT");
    // The value starts at the minimum, so minus has nowhere to go and shows the lighter grey; plus
    // is still usable and shows the dark one.
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), Color3B(147, 147, 147));
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), Color3B(55, 55, 55));
    EXPECT_EQ(ControlStepper::create(nullptr, Sprite::create(widgetImage("box.png"))), nullptr);
}

TEST_F(ControlStepperTest, TapsStepAndLabelsShowExhaustedDirections) {
    ControlStepper* stepper = placeStepper();
    // x 45 lies in the plus half and x 20 in the minus half. Each tap steps once, on its release.
    tap(45, 24);
    EXPECT_EQ(stepper->getValue(), 1);
    EXPECT_EQ(_log, (std::vector<std::string>{"s.first:256"}));
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), Color3B(55, 55, 55));
    tap(20, 24);
    EXPECT_EQ(stepper->getValue(), 0);
    tap(20, 24);  // clamped at the minimum, still reported
    EXPECT_EQ(stepper->getValue(), 0);
    EXPECT_EQ(_log.size(), 3u);

    stepper->setMaximumValue(2);
    // 5 is cut to the new maximum of 2, which leaves plus exhausted and greys its label.
    stepper->setValue(5);
    EXPECT_EQ(stepper->getValue(), 2);
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), Color3B(147, 147, 147));
}

TEST_F(ControlStepperTest, WrappingPassesFromOneEndToTheOther) {
    struct Case {
        double from;
        float x;
        double to;
    };
    // Stepping past an end lands exactly on the other one: 0 - 1 gives 100 and 100 + 1 gives 0,
    // while 50 + 1 is a plain 51.
    for (const Case& c : {Case{0, 20, 100}, Case{100, 45, 0}, Case{50, 45, 51}}) {
        ControlStepper* stepper = placeStepper();
        stepper->setWraps(true);
        stepper->setValue(c.from);
        tap(c.x, 24);
        EXPECT_EQ(stepper->getValue(), c.to) << c.from;
        // With wrapping on, no direction is ever exhausted, so minus stays dark even at 0.
        EXPECT_EQ(stepper->getMinusLabel()->getColor(), Color3B(55, 55, 55));
    }
}

TEST_F(ControlStepperTest, HoldingRepeatsSlowlyThenEveryTick) {
    ControlStepper* stepper = placeStepper();
    touch(Code::BEGAN, 45, 24);
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::PLUS);
    tick(0);  // a new timer's first tick only starts its clock
    EXPECT_EQ(stepper->getValue(), 0);  // nothing until the delay has passed
    tick(0.3f);
    EXPECT_EQ(stepper->getValue(), 0);
    // The slow phase takes one step per 0.45 s, which is three of these 0.15 s ticks.
    tick(0.15f);  // 0.45 s: first step
    EXPECT_EQ(stepper->getValue(), 1);
    std::vector<double> values;
    for (int i = 0; i < 14; ++i) {  // 0.6 s .. 2.55 s
        tick(0.15f);
        values.push_back(stepper->getValue());
    }
    // Steps at 0.9, 1.35, 1.8, then every tick from 2.25 s.
    EXPECT_EQ(values, (std::vector<double>{1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 6, 7}));
    // The hold ended at 7. The same release step that makes a short tap count brings it to 8, and
    // the long tick after it shows that the timer has stopped.
    touch(Code::ENDED, 45, 24);
    EXPECT_EQ(stepper->getValue(), 8);  // the release steps once more
    tick(1.0f);
    EXPECT_EQ(stepper->getValue(), 8);
}

TEST_F(ControlStepperTest, LeavingOrCancellingStopsTheAutorepeat) {
    for (Code end : {Code::MOVED, Code::CANCELLED}) {
        ControlStepper* stepper = placeStepper();
        touch(Code::BEGAN, 45, 24);
        tick(0);
        tick(0.45f);
        EXPECT_EQ(stepper->getValue(), 1);
        // (60, 45) is outside the stepper, which ends at x 52 and y 34. The cancel stays on the
        // plus half, so there it is the event itself that stops the repeat.
        touch(end, end == Code::MOVED ? 60.0f : 45.0f, end == Code::MOVED ? 45.0f : 24.0f);
        // Each tick is longer than the 0.45 s delay, so a repeat still running would have raised
        // the value above 1.
        tick(0.6f);
        tick(0.6f);
        EXPECT_EQ(stepper->getValue(), 1);
        EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::NONE);
        // A moved touch is still open and has to be ended before the next round begins one; a
        // cancelled touch is already over.
        if (end == Code::MOVED) touch(Code::ENDED, 60, 45);
    }
}

} // namespace
} // namespace testing
} // namespace tessera
