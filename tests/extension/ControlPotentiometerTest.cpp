#include <gtest/gtest.h>

#include "extension/ExtensionTestSupport.h"
#include "support/PixelAssert.h"
#include "tessera/extension/TSControlPotentiometer.h"
#include "tessera/scene2d/TSProgressTimer.h"
#include "tessera/scene2d/TSSprite.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::ControlPotentiometer;
using Code = EventTouch::EventCode;

// A 20x20 grey track centred on the knob's origin at (32, 24); the progress picture is
// green, the thumb a red 10x10 ball. Touches count within 10 of the centre.
class ControlPotentiometerTest : public UIScene {
protected:
    ControlPotentiometer* placeKnob() {
        ControlPotentiometer* knob =
            ControlPotentiometer::create(widgetImage("box.png"), widgetImage("cross.png"), widgetImage("ball.png"));
        EXPECT_NE(knob, nullptr);
        knob->setPosition(Vec2(32, 24));
        knob->addTargetForControlEvents(&_target, tscontrol_selector(ControlEventTarget::first), 256);
        Scene* scene = Scene::create();
        scene->addChild(knob);
        runOneFrame(scene);
        return knob;
    }
    // A point at `radius` from the centre, `clock` hours round from 12 o'clock.
    static Vec2 onDial(float clock, float radius = 8) {
        float angle = clock / 12.0f * 2 * float(M_PI);
        return Vec2(32 + radius * std::sin(angle), 24 + radius * std::cos(angle));
    }
    void touchAt(Code code, const Vec2& at) { touch(code, at.x, at.y); }

    std::vector<std::string> _log;
    ControlEventTarget _target{&_log, "k"};
};

TEST_F(ControlPotentiometerTest, CirclingClockwiseRaisesTheValueWithoutJumpingAtSixOClock) {
    ControlPotentiometer* knob = placeKnob();
    EXPECT_FLOAT_EQ(knob->getValue(), 0);
    EXPECT_TRUE(knob->getContentSize().equals(Size(20, 20)));
    touchAt(Code::BEGAN, onDial(0));
    EXPECT_TRUE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B(166, 166, 166));
    struct Step {
        float clock;
        float value;
    };
    // 3, 6, 9 o'clock: the 6 -> 9 step crosses the atan2 seam and is folded.
    for (const Step& step : {Step{3, 0.25f}, Step{6, 0.5f}, Step{9, 0.75f}, Step{7.5f, 0.625f}}) {
        touchAt(Code::MOVED, onDial(step.clock));
        EXPECT_NEAR(knob->getValue(), step.value, 1e-4) << step.clock;
    }
    EXPECT_NEAR(knob->getProgressTimer()->getPercentage(), 62.5f, 1e-2);
    EXPECT_NEAR(knob->getThumbSprite()->getRotation(), 225.0f, 1e-2);
    touchAt(Code::ENDED, onDial(7.5f));
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::WHITE);
    EXPECT_EQ(_log.size(), 4u);  // one per move; began and ended send nothing

    // Anticlockwise lowers it again, and the range bounds it.
    touchAt(Code::BEGAN, onDial(0));
    touchAt(Code::MOVED, onDial(-3));
    EXPECT_NEAR(knob->getValue(), 0.375f, 1e-4);
    touchAt(Code::MOVED, onDial(-5.5f));
    EXPECT_NEAR(knob->getValue(), 0.375f - 2.5f / 12, 1e-4);
    touchAt(Code::MOVED, onDial(-9));
    EXPECT_FLOAT_EQ(knob->getValue(), 0);
    touchAt(Code::ENDED, onDial(-9));
}

TEST_F(ControlPotentiometerTest, OnlyTouchesInsideTheInscribedCircleAreClaimed) {
    ControlPotentiometer* knob = placeKnob();
    struct Case {
        float radius;
        bool claimed;
    };
    // Straight right of the centre; a touch lands within a hair of where it is aimed.
    for (const Case& c : {Case{9.9f, true}, Case{10.1f, false}, Case{12.0f, false}}) {
        touch(Code::BEGAN, 32 + c.radius, 24);
        EXPECT_EQ(knob->isSelected(), c.claimed) << c.radius;
        touch(Code::ENDED, 32 + c.radius, 24);
    }
    knob->setEnabled(false);
    EXPECT_EQ(knob->getThumbSprite()->getOpacity(), 128);
    touchAt(Code::BEGAN, onDial(0));
    EXPECT_FALSE(knob->isSelected());
    touchAt(Code::ENDED, onDial(0));
}

TEST_F(ControlPotentiometerTest, MovingABoundJumpsTheValueToTheOtherEnd) {
    ControlPotentiometer* knob = placeKnob();
    knob->setValue(0.5f);
    knob->setMinimumValue(3);  // past the maximum: the maximum follows, the value jumps to it
    EXPECT_FLOAT_EQ(knob->getMaximumValue(), 4);
    EXPECT_FLOAT_EQ(knob->getValue(), 4);
    knob->setMaximumValue(10);
    EXPECT_FLOAT_EQ(knob->getValue(), 3);
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 0);
    knob->setValue(20);
    EXPECT_FLOAT_EQ(knob->getValue(), 10);
}

TEST_F(ControlPotentiometerTest, AngleIsMeasuredFromTheYAxisClockwise) {
    const Vec2 o(0, 0);
    EXPECT_NEAR(ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
                    o, Vec2(1, 0), o, Vec2(0, 1)),
                90.0f, 1e-4);
    // Raw difference across the seam: not folded here.
    EXPECT_NEAR(ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
                    o, Vec2(-1, 0), o, Vec2(0, -1)),
                -270.0f, 1e-4);
    EXPECT_FLOAT_EQ(ControlPotentiometer::distanceBetweenPointAndPoint(Vec2(1, 1), Vec2(4, 5)), 5.0f);
}

TEST_F(ControlPotentiometerTest, ProgressTimerDrawsTheValue) {
    ControlPotentiometer* knob = placeKnob();
    knob->setValue(0.5f);  // the radial bar covers the right half, clockwise from 12 o'clock
    knob->getThumbSprite()->setVisible(false);
    runOneFrame(static_cast<Scene*>(knob->getParent()));
    EXPECT_TRUE(near(pixel(37, 24), kGreen));
    EXPECT_TRUE(near(pixel(27, 24), Px{128, 128, 128, 255}));
}

TEST_F(ControlPotentiometerTest, MissingImageGivesNull) {
    EXPECT_EQ(ControlPotentiometer::create(widgetImage("box.png"), "no-such.png", widgetImage("ball.png")), nullptr);
}

} // namespace
} // namespace testing
} // namespace tessera
