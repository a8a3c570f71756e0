/*
 * Exercises a two-state sliding switch: layout, taps, drags, the disabled look, masked drawing and
 * creation without a picture. The fixture builds the control, registers a logging target for event
 * bit 256, puts the control in a fresh scene and runs one frame, and the tests then work on that
 * laid-out control. After a tap the state and the log change at once, while the strip follows only
 * as a test steps the action manager by hand. setOn moves the strip straight to its end without
 * such steps.
 */
#include <gtest/gtest.h>

#include "extension/ExtensionTestSupport.h"
#include "support/PixelAssert.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/extension/TSControlSwitch.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSLabel.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::ControlSwitch;
using Code = EventTouch::EventCode;

inline const Px kControlSwitchBlue{0, 0, 255, 255};

// A 40x20 switch centred at (32, 24): it covers x 12..52, y 14..34. The mask has a
// transparent 12x8 hole at x 26..38, y 20..28 (screen). The on picture is green, the off
// picture red, the 20-wide thumb blue; the strip's end positions are 0 (on) and -30 (off).
class ControlSwitchTest : public UIScene {
protected:
    static Sprite* picture(const std::string& name) {
        return Sprite::create(std::string(TESSERA_TEST_FIXTURES) + "/" + name);
    }
    // Each call makes a new scene and control but shares the fixture's target, so the log keeps
    // growing over repeated calls until a test clears it.
    ControlSwitch* placeSwitch(bool withLabels = false) {
        Label* onLabel = withLabels ? Label::createWithSystemFont("I", "Arial", 8) : nullptr;
        Label* offLabel = withLabels ? Label::createWithSystemFont("O", "Arial", 8) : nullptr;
        ControlSwitch* control = ControlSwitch::create(picture("switch-mask.png"), picture("switch-on.png"),
                                                       picture("switch-off.png"), picture("switch-thumb.png"),
                                                       onLabel, offLabel);
        EXPECT_NE(control, nullptr);
        control->setPosition(Vec2(32, 24));
        control->addTargetForControlEvents(&_target, tscontrol_selector(ControlEventTarget::first), 256);
        _scene = Scene::create();
        _scene->addChild(control);
        runOneFrame(_scene);
        return control;
    }
    // The zero step lets a freshly started action begin before any time is added; for one already
    // running it adds nothing.
    void slide(float seconds) {
        Director::getInstance()->getActionManager()->update(0);
        Director::getInstance()->getActionManager()->update(seconds);
    }
    float strip(ControlSwitch* control) { return control->getSwitchSprite()->getSliderXPosition(); }

    Scene* _scene = nullptr;
    std::vector<std::string> _log;
    // Entries read "w.first:256". The target holds only a pointer to the log, which is declared
    // before it and so is destroyed after it.
    ControlEventTarget _target{&_log, "w"};
};

TEST_F(ControlSwitchTest, LayoutAtBothEnds) {
    ControlSwitch* control = placeSwitch();
    auto* sprite = control->getSwitchSprite();
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(control->getContentSize().equals(Size(40, 20)));
    EXPECT_FLOAT_EQ(sprite->getOffPosition(), -30);
    EXPECT_TRUE(sprite->getOnSprite()->getPosition().equals(Vec2(20, 10)));
    // The 20-wide thumb is centred at 40, so it spans 30..50 and its right half lies beyond the
    // 40-wide switch. The strip's shift of -30 brings the centre to 10.
    EXPECT_TRUE(sprite->getThumbSprite()->getPosition().equals(Vec2(40, 10)));
    control->setOn(false);
    EXPECT_FLOAT_EQ(strip(control), -30);
    EXPECT_TRUE(sprite->getThumbSprite()->getPosition().equals(Vec2(10, 10)));
    EXPECT_TRUE(sprite->getOffSprite()->getPosition().equals(Vec2(30, 10)));
    EXPECT_EQ(_log.size(), 1u);
    control->setOn(false);  // unchanged state, still reported
    EXPECT_EQ(_log.size(), 2u);
    // Beyond either end the strip stops.
    sprite->setSliderXPosition(-100);
    EXPECT_FLOAT_EQ(strip(control), -30);
    sprite->setSliderXPosition(100);
    EXPECT_FLOAT_EQ(strip(control), 0);
}

TEST_F(ControlSwitchTest, TapTogglesWithATimedSlide) {
    for (bool withLabels : {false, true}) {
        _log.clear();
        ControlSwitch* control = placeSwitch(withLabels);
        // Both taps land on the same point in the left half, so the state toggles whichever side
        // is hit, unlike a drag, where the side of the release decides.
        tap(20, 24);
        EXPECT_FALSE(control->isOn());
        EXPECT_EQ(_log, (std::vector<std::string>{"w.first:256"}));
        EXPECT_FLOAT_EQ(strip(control), 0) << "the slide starts at the current position";
        // Half of the 30 points after 0.1 s means a full slide takes 0.2 s; the next 0.15 s runs
        // past that and must stop at -30.
        slide(0.1f);
        EXPECT_NEAR(strip(control), -15, 0.5);
        slide(0.15f);
        EXPECT_FLOAT_EQ(strip(control), -30);
        tap(20, 24);
        EXPECT_TRUE(control->isOn());
        slide(0.25f);
        EXPECT_FLOAT_EQ(strip(control), 0);
        EXPECT_EQ(_log.size(), 2u) << withLabels;
    }
}

TEST_F(ControlSwitchTest, DragFollowsTheFingerAndTheReleaseHalfDecides) {
    struct Case {
        bool startOn;
        float releaseX;  // screen x; the switch's middle is 32
        Code end;
        bool on;
    };
    // Releases left of 32 end off and those right of it end on, whatever the starting state. The
    // cancelled case at 20 shows that a cancel settles the switch just as an end does.
    for (const Case& c : {Case{true, 25, Code::ENDED, false}, Case{false, 40, Code::ENDED, true},
                          Case{true, 40, Code::ENDED, true}, Case{true, 20, Code::CANCELLED, false}}) {
        ControlSwitch* control = placeSwitch();
        control->setOn(c.startOn);
        touch(Code::BEGAN, 30, 24);
        EXPECT_EQ(control->getSwitchSprite()->getThumbSprite()->getColor(), Color3B(166, 166, 166));
        touch(Code::MOVED, 25, 24);  // five to the left
        EXPECT_TRUE(control->hasMoved());
        // From on, five points left gives 0 - 5 = -5. From off it would give -35, which is held at
        // -30.
        EXPECT_NEAR(strip(control), c.startOn ? -5.0f : -30.0f, 0.05);
        touch(c.end, c.releaseX, 24);
        EXPECT_EQ(control->isOn(), c.on) << c.releaseX;
        EXPECT_EQ(control->getSwitchSprite()->getThumbSprite()->getColor(), Color3B::WHITE);
    }
    // A move of zero length still counts as a drag.
    ControlSwitch* control = placeSwitch();
    // The release at 40 is in the right half, so the drag rule leaves the switch on; a tap here
    // would have turned it off.
    touch(Code::BEGAN, 40, 24);
    touch(Code::MOVED, 40, 24);
    touch(Code::ENDED, 40, 24);
    EXPECT_TRUE(control->isOn());
}

TEST_F(ControlSwitchTest, DisabledIsDimmedAndIgnoresTouches) {
    ControlSwitch* control = placeSwitch();
    int state = control->getState();
    control->setEnabled(false);
    EXPECT_EQ(control->getSwitchSprite()->getOpacity(), 128);
    // A plain control goes from state 1 to 4 when disabled; the switch keeps its state and shows
    // the change by opacity alone.
    EXPECT_EQ(control->getState(), state);
    tap(20, 24);
    EXPECT_TRUE(control->isOn());
    control->setEnabled(true);
    EXPECT_EQ(control->getSwitchSprite()->getOpacity(), 255);
}

TEST_F(ControlSwitchTest, OnlyThePartInsideTheMaskIsDrawn) {
    ControlSwitch* control = placeSwitch();
    runOneFrame(_scene);
    EXPECT_TRUE(near(pixel(15, 24), kGreen));
    EXPECT_TRUE(near(pixel(47, 24), kControlSwitchBlue));
    EXPECT_TRUE(near(pixel(32, 24), kBlack)) << "the hole in the mask";
    EXPECT_TRUE(near(pixel(56, 24), kBlack)) << "the off picture beyond the mask";
    // Same column as the hole but above its top edge at 28, so only the transparent area is cut
    // out.
    EXPECT_TRUE(near(pixel(32, 31), kGreen));

    control->setOn(false);
    runOneFrame(_scene);
    EXPECT_TRUE(near(pixel(15, 24), kControlSwitchBlue));
    EXPECT_TRUE(near(pixel(47, 24), kRed));
    // The hole stays at the same screen position after the strip has moved, because the mask does
    // not travel with the pictures.
    EXPECT_TRUE(near(pixel(32, 24), kBlack));
    EXPECT_TRUE(near(pixel(8, 24), kBlack)) << "the on picture left of the mask";
}

TEST_F(ControlSwitchTest, MissingPicturesGiveNull) {
    EXPECT_EQ(ControlSwitch::create(picture("switch-mask.png"), nullptr, picture("switch-off.png"),
                                    picture("switch-thumb.png")),
              nullptr);
    EXPECT_EQ(ControlSwitch::create(nullptr, picture("switch-on.png"), picture("switch-off.png"),
                                    picture("switch-thumb.png")),
              nullptr);
}

} // namespace
} // namespace testing
} // namespace tessera
