// Controls whose handlers let them go, or take their pictures, while the control is still
// inside its touch or its value change.
#include <gtest/gtest.h>

#include "extension/ExtensionTestSupport.h"
#include "tessera/extension/TSControlPotentiometer.h"
#include "tessera/extension/TSControlSlider.h"
#include "tessera/scene2d/TSSprite.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::Control;
using extension::ControlPotentiometer;
using extension::ControlSlider;
using Code = EventTouch::EventCode;

// The target writes this number into the log, so a change reads "changed:256".
constexpr int kValueChanged = static_cast<int>(Control::EventType::VALUE_CHANGED);

// The target logs each event first and then runs _step, if one is set. Tests leave _step empty
// until the touch phase they are after, so earlier phases only add log entries.
class ControlCallbackTest : public UIScene {
protected:
    // The control alone on a running scene, at (32, 24), which holds its only reference.
    void place(Control* control) {
        // A failed ASSERT returns from place() alone; the calling test carries on after it.
        ASSERT_NE(control, nullptr);
        control->setPosition(Vec2(32, 24));
        control->addTargetForControlEvents(&_target, tscontrol_selector(ControlStepTarget::act), kValueChanged);
        _scene = Scene::create();
        _scene->addChild(control);
        runOneFrame(_scene);
    }
    ControlSlider* newSlider() {
        return ControlSlider::create(widgetImage("bar.png"), widgetImage("progress.png"), widgetImage("ball.png"));
    }

    Scene* _scene = nullptr;
    std::vector<std::string> _log;
    std::function<void(Ref*)> _step;
    // The entry is pushed before _step runs, so the change is on record even when the step makes
    // the sender go away.
    ControlStepTarget _target{[this](Ref* sender, int event) {
        _log.push_back("changed:" + std::to_string(event));
        if (_step) _step(sender);
    }};
};

TEST_F(ControlCallbackTest, SliderRemovedByItsValueHandlerWhenTheFingerLifts) {
    ControlSlider* slider = newSlider();
    place(slider);
    touch(Code::BEGAN, 32, 24);
    touch(Code::MOVED, 40, 24);
    // Set only after the move, so the removal happens inside ENDED: began and moved have logged
    // two entries and the release adds the third.
    _step = [](Ref* sender) { static_cast<Node*>(sender)->removeFromParent(); };
    touch(Code::ENDED, 40, 24);
    EXPECT_EQ(_log.size(), 3u);
    // The scene held the only reference, so from here on the pointer is just a value to look up
    // and must not be dereferenced.
    EXPECT_EQ(_scene->getChildren().getIndex(slider), -1);
    // Gone: the next touch there changes nothing.
    runOneFrame(_scene);
    _log.clear();
    touch(Code::BEGAN, 32, 24);
    touch(Code::ENDED, 32, 24);
    EXPECT_TRUE(_log.empty());
}

TEST_F(ControlCallbackTest, SliderWhoseHandlerTakesItsThumbEndsTheTouch) {
    ControlSlider* slider = newSlider();
    place(slider);
    touch(Code::BEGAN, 32, 24);
    // Set after BEGAN because the touch is claimed only while the thumb is there. The slider
    // itself stays in the scene, so it can still be queried below.
    _step = [](Ref* sender) { static_cast<ControlSlider*>(sender)->setThumbSprite(nullptr); };
    touch(Code::ENDED, 32, 24);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(slider->getThumbSprite(), nullptr);
    EXPECT_FALSE(slider->getSelectedThumbSprite()->isVisible()) << "the pressed thumb no longer shows";
    // Without its thumb it claims no new touch.
    _log.clear();
    touch(Code::BEGAN, 32, 24);
    EXPECT_TRUE(_log.empty());
}

TEST_F(ControlCallbackTest, PotentiometerRemovedByItsValueHandlerMidTurn) {
    ControlPotentiometer* knob =
        ControlPotentiometer::create(widgetImage("box.png"), widgetImage("cross.png"), widgetImage("ball.png"));
    place(knob);
    // Starts at 12 o'clock, 8 above the centre. The move to (40, 24) is 3 o'clock, a quarter turn
    // clockwise, so the value really changes and the handler runs.
    touch(Code::BEGAN, 32, 32);
    _step = [](Ref* sender) { static_cast<Node*>(sender)->removeFromParent(); };
    touch(Code::MOVED, 40, 24);
    EXPECT_EQ(_log, std::vector<std::string>{"changed:256"});
    // The touch is still open although its knob has left the scene, so the release has to cope
    // with a control that is already gone.
    touch(Code::ENDED, 40, 24);
    EXPECT_EQ(_scene->getChildren().getIndex(knob), -1);
}

} // namespace
} // namespace testing
} // namespace tessera
