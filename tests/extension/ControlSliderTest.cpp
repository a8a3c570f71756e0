/*
 * Drives a slider through dispatched touches and through its setters, then checks its value,
 * pictures and events. Each slider comes from placeSlider(), which puts it on a running scene so
 * that touches in screen coordinates reach it. Its event target appends to _log, which is emptied
 * before the slider is handed over, so counts begin with the test's own actions. Bounds start at 0
 * and 1, which makes a value the fraction of the track left of the finger.
 */
#include <gtest/gtest.h>

#include "extension/ExtensionTestSupport.h"
#include "tessera/extension/TSControlSlider.h"
#include "tessera/scene2d/TSSprite.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::ControlSlider;
using Code = EventTouch::EventCode;

// A 40x10 track centred at (32, 24): it covers x 12..52, y 19..29; the thumb is 10 wide.
class ControlSliderTest : public UIScene {
protected:
    ControlSlider* placeSlider() {
        ControlSlider* slider =
            ControlSlider::create(widgetImage("bar.png"), widgetImage("progress.png"), widgetImage("ball.png"));
        EXPECT_NE(slider, nullptr);
        slider->setPosition(Vec2(32, 24));
        slider->addTargetForControlEvents(&_target, tscontrol_selector(ControlEventTarget::first), 256);
        Scene* scene = Scene::create();
        scene->addChild(slider);
        runOneFrame(scene);
        // Setup may not count as a change: the tests compare exact log sizes.
        _log.clear();
        return slider;
    }

    std::vector<std::string> _log;
    // Keeps the address of _log, which is declared first and so outlives it.
    ControlEventTarget _target{&_log, "s"};
};

TEST_F(ControlSliderTest, DraggingFollowsTheTrackAndTheBarEndsAtTheThumb) {
    ControlSlider* slider = placeSlider();
    EXPECT_TRUE(slider->getContentSize().equals(Size(40, 10)));
    touch(Code::BEGAN, 32, 24);
    // (32 - 12) / 40 = 0.5. The tolerance is there because a dispatched touch lands slightly off
    // its aim.
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-3);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_FALSE(slider->getThumbSprite()->isVisible());
    EXPECT_TRUE(slider->getSelectedThumbSprite()->isVisible());
    EXPECT_NEAR(slider->getThumbSprite()->getPositionX(), 20, 0.05);
    // The progress picture is cut to the thumb's position: half of the 40 wide track is 20.
    EXPECT_NEAR(slider->getProgressSprite()->getTextureRect().size.width, 20, 0.05);
    touch(Code::MOVED, 62, 24);  // past the right end
    // (62 - 12) / 40 = 1.25, held at the maximum. The drag goes on although the finger has left
    // the track.
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    touch(Code::ENDED, 62, 24);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    // Began, moved and the release's value from the thumb.
    EXPECT_EQ(_log.size(), 3u);
}

TEST_F(ControlSliderTest, AllowedRangeBoundsTheFingerButNotSetValue) {
    ControlSlider* slider = placeSlider();
    slider->setMinimumAllowedValue(0.2f);
    slider->setMaximumAllowedValue(0.8f);
    touch(Code::BEGAN, 13, 24);
    // The finger's own value would be (13 - 12) / 40 = 0.025, raised to 0.2; at x 51 it would be
    // 0.975, lowered to 0.8.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.2f);
    touch(Code::MOVED, 51, 24);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f);
    touch(Code::ENDED, 51, 24);
    // Outside the allowed range but inside the bounds, so it is kept; 2.0 below is cut to the
    // maximum, 1.
    slider->setValue(0.9f);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.9f);
    slider->setValue(2.0f);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
}

TEST_F(ControlSliderTest, MovingOneBoundPastTheOtherMovesTheOtherByOne) {
    ControlSlider* slider = placeSlider();
    // 5 is past the maximum of 1, so the maximum becomes 5 + 1 and the value is pulled up to 5.
    // The allowed maximum does not follow and still reads 1.
    slider->setMinimumValue(5);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 1);
    EXPECT_FLOAT_EQ(slider->getValue(), 5);
    // The mirror case: the minimum becomes -2 - 1 and the value drops from 5 to the new maximum.
    slider->setMaximumValue(-2);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), -3);
    EXPECT_FLOAT_EQ(slider->getValue(), -2);
}

TEST_F(ControlSliderTest, HalfAThumbBeyondTheBoxIsClaimedAndDisabledIsNot) {
    ControlSlider* slider = placeSlider();
    // The track starts at x 12 and half the thumb is 5, so touches count from x 7. At 8 the raw
    // value is negative and is held at 0.
    touch(Code::BEGAN, 8, 24);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_FLOAT_EQ(slider->getValue(), 0);
    touch(Code::ENDED, 8, 24);
    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    _log.clear();
    tap(32, 24);
    EXPECT_TRUE(_log.empty());
}

TEST_F(ControlSliderTest, MissingImagesGiveNoSlider) {
    EXPECT_EQ(ControlSlider::create(widgetImage("bar.png"), widgetImage("missing.png"), widgetImage("ball.png")), nullptr);
    // The overload taking sprites refuses null ones just as the one taking file names refuses a
    // missing picture.
    EXPECT_EQ(ControlSlider::create(Sprite::create(widgetImage("bar.png")), nullptr, nullptr), nullptr);
}

} // namespace
} // namespace testing
} // namespace tessera
