/*
 * Tests ControlButton in two ways: through its setters, reading back size, titles, backgrounds and
 * colours, and through touches on a button placed in a running scene. For the second way
 * placeButton() builds the scene, runs a frame and hooks up a target that logs each control event
 * as text such as "b.first:32", the number being the event's bit. Titles and backgrounds are kept
 * per state, and a state without its own entry shows the normal one. Zooming runs as an action, so
 * those checks step the action manager by hand.
 */
#include <gtest/gtest.h>

#include "extension/ExtensionTestSupport.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/extension/TSControlButton.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSScale9Sprite.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::Control;
using extension::ControlButton;
using State = extension::Control::State;
using Code = EventTouch::EventCode;

class ControlButtonTest : public UIScene {
protected:
    // A 24x12 button centred in the window, logging all nine events.
    ControlButton* placeButton() {
        ControlButton* button = ControlButton::create("", "Arial", 8);
        button->setPreferredSize(Size(24, 12));
        // Assuming the centred anchor, the box spans x 20 to 44 and y 18 to 30, so a touch at (33,
        // 24) is inside and one at (60, 45) is outside.
        button->setPosition(Vec2(32, 24));
        // 511 is the sum of the nine lowest bits, 1 + 2 + 4 up to 256, so one registration covers
        // all nine events.
        button->addTargetForControlEvents(&_target, tscontrol_selector(ControlEventTarget::first), 511);
        Scene* scene = Scene::create();
        scene->addChild(button);
        // The frame makes this scene the running one and brings the button on stage before touches
        // are sent.
        runOneFrame(scene);
        return button;
    }
    ActionManager* actions() { return Director::getInstance()->getActionManager(); }

    std::vector<std::string> _log;
    // Holds a pointer to the log, which is declared just before it. The "b" becomes the prefix of
    // each logged line.
    ControlEventTarget _target{&_log, "b"};
};

TEST_F(ControlButtonTest, DefaultButtonAdjustsItsBackgroundToTheLabelPlusMargins) {
    ControlButton* button = ControlButton::create();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleTTFForState(State::NORMAL), "Helvetica");
    EXPECT_EQ(button->getTitleTTFSizeForState(State::NORMAL), 12);
    EXPECT_EQ(button->getTitleForState(State::NORMAL), "");
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_FLOAT_EQ(button->getScaleRatio(), 1.1f);
    EXPECT_EQ(button->getHorizontalOrigin(), 8);
    EXPECT_EQ(button->getVerticalMargin(), 2);
    EXPECT_EQ(button->getAnchorPoint(), Vec2(0.5f, 0.5f));

    button->setTitleForState("Press", State::NORMAL);
    Size label = button->getTitleLabel()->getBoundingBox().size;
    // Guards against a label that measured nothing, with which the sums below would hold without
    // showing that the text counts.
    ASSERT_GT(label.width, 0);
    Size background = button->getBackgroundSprite()->getContentSize();
    // The margins apply on both sides: 8 left and 8 right add 16 to the width, 2 above and 2 below
    // add 4 to the height.
    EXPECT_FLOAT_EQ(background.width, label.width + 16);
    EXPECT_FLOAT_EQ(background.height, label.height + 4);
    EXPECT_TRUE((button->getContentSize()).equals(background));

    // Changing the margins lays the button out again at once: 2 on each side now adds 4 to the
    // width.
    button->setMargins(2, 1);
    EXPECT_FLOAT_EQ(button->getContentSize().width, label.width + 4);
}

TEST_F(ControlButtonTest, CreatorsReturnNullWhenTheirInitialiserFails) {
    ui::Scale9Sprite* background = ui::Scale9Sprite::create();
    Label* label = Label::createWithSystemFont("x", "Arial", 10);
    // Label and background are both required. A creator reports a missing or unsuitable one by
    // returning null, so callers have to check the result.
    EXPECT_EQ(ControlButton::create(nullptr, background), nullptr);
    EXPECT_EQ(ControlButton::create(label, nullptr, false), nullptr);
    EXPECT_EQ(ControlButton::create(static_cast<ui::Scale9Sprite*>(nullptr)), nullptr);
    EXPECT_EQ(ControlButton::create(Node::create(), background), nullptr);  // not a label node
    ControlButton* fromSprite = ControlButton::create(background);
    ASSERT_NE(fromSprite, nullptr);
    // The creator that takes just a background starts from other defaults than create() without
    // arguments: Arial 30 instead of Helvetica 12, and no adjusting to the label.
    EXPECT_EQ(fromSprite->getTitleTTFForState(State::NORMAL), "Arial");
    EXPECT_EQ(fromSprite->getTitleTTFSizeForState(State::NORMAL), 30);
    EXPECT_FALSE(fromSprite->doesAdjustBackgroundImage());
    ControlButton* titled = ControlButton::create("Go", "Arial", 14);
    ASSERT_NE(titled, nullptr);
    // The title was never set for the highlighted state, so this reads the normal one through the
    // fallback.
    EXPECT_EQ(titled->getTitleForState(State::HIGHLIGHTED), "Go");
}

TEST_F(ControlButtonTest, PerStateEntriesFallBackToNormalAndLayOutTheShownState) {
    ControlButton* button = ControlButton::create("Normal", "Arial", 10);
    button->setTitleColorForState(Color3B(10, 20, 30), State::NORMAL);
    EXPECT_EQ(button->getTitleColorForState(State::DISABLED), Color3B(10, 20, 30));
    // The fallback returns the very same sprite, not a copy, so changing it through one state
    // changes it for both.
    EXPECT_EQ(button->getBackgroundSpriteForState(State::HIGHLIGHTED), button->getBackgroundSpriteForState(State::NORMAL));

    button->setTitleForState("Held", State::HIGHLIGHTED);
    button->setTitleColorForState(Color3B(255, 0, 0), State::HIGHLIGHTED);
    button->setHighlighted(true);
    // State values are separate bits: 1 is normal, 2 highlighted and 4 disabled.
    EXPECT_EQ(button->getState(), 2);
    EXPECT_EQ(button->getCurrentTitle(), "Held");
    EXPECT_EQ(button->getCurrentTitleColor(), Color3B(255, 0, 0));
    // The visible label must carry the text too, not just the stored title.
    EXPECT_EQ(dynamic_cast<Label*>(button->getTitleLabel())->getString(), "Held");

    // The empty title removes the state's own title: the normal one shows again.
    button->setTitleForState("", State::HIGHLIGHTED);
    EXPECT_EQ(button->getCurrentTitle(), "Normal");

    button->setTitleForState("Off", State::DISABLED);
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), 4);
    EXPECT_EQ(button->getCurrentTitle(), "Off");
    button->setHighlighted(false);
    EXPECT_EQ(button->getState(), 1);
}

TEST_F(ControlButtonTest, ReplacingAStateLabelRemovesTheOldChild) {
    ControlButton* button = ControlButton::create("A", "Arial", 10);
    Label* first = Label::createWithSystemFont("B", "Arial", 10);
    Label* second = Label::createWithSystemFont("C", "Arial", 10);
    button->setTitleLabelForState(first, State::HIGHLIGHTED);
    EXPECT_EQ(first->getParent(), button);
    // Labels of all states are children of the button at the same time, and visibility selects the
    // one on display.
    EXPECT_FALSE(first->isVisible());  // not the shown state
    button->setTitleLabelForState(second, State::HIGHLIGHTED);
    // The replaced label has to leave the child list, or it would stay in the button as an unused
    // child.
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(button->getTitleLabelForState(State::HIGHLIGHTED), second);
    button->setTitleLabelForState(nullptr, State::HIGHLIGHTED);  // ignored
    EXPECT_EQ(button->getTitleLabelForState(State::HIGHLIGHTED), second);
}

TEST_F(ControlButtonTest, PreferredSizeSwitchesAdjustingAndReachesEveryBackground) {
    ControlButton* button = ControlButton::create("Go", "Arial", 10);
    ui::Scale9Sprite* held = ui::Scale9Sprite::create();
    button->setBackgroundSpriteForState(held, State::HIGHLIGHTED);
    button->setPreferredSize(Size(40, 30));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    // The highlighted background is not on display, yet it takes the size as well, so the button
    // keeps its size when the state changes.
    EXPECT_TRUE((held->getPreferredSize()).equals(Size(40, 30)));
    EXPECT_TRUE((button->getContentSize()).equals(Size(40, 30)));
    // A background set afterwards takes the preferred size too.
    ui::Scale9Sprite* off = ui::Scale9Sprite::create();
    button->setBackgroundSpriteForState(off, State::DISABLED);
    EXPECT_TRUE((off->getContentSize()).equals(Size(40, 30)));
    // A zero size means no preference and hands the sizing back to the label and margins.
    button->setPreferredSize(Size::ZERO);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
}

TEST_F(ControlButtonTest, ColourAndOpacityReachEveryStatesEntries) {
    ControlButton* button = ControlButton::create("Go", "Arial", 10);
    ui::Scale9Sprite* held = ui::Scale9Sprite::create();
    Label* heldLabel = Label::createWithSystemFont("H", "Arial", 10);
    button->setBackgroundSpriteForState(held, State::HIGHLIGHTED);
    button->setTitleLabelForState(heldLabel, State::HIGHLIGHTED);
    button->setColor(Color3B(0, 128, 255));
    button->setOpacity(90);
    // The first two entries belong to a state that is not shown, so the setters have to go through
    // the stored entries and not just the visible ones. The casts give the list a single element
    // type.
    for (Node* node : {static_cast<Node*>(held), static_cast<Node*>(heldLabel),
                       static_cast<Node*>(button->getBackgroundSpriteForState(State::NORMAL))}) {
        EXPECT_EQ(node->getColor(), Color3B(0, 128, 255));
        EXPECT_EQ(node->getOpacity(), 90);
    }
}

TEST_F(ControlButtonTest, PressZoomsByTheTaggedActionAndReleaseZoomsBack) {
    ControlButton* button = placeButton();
    touch(Code::BEGAN, 32, 24);
    ASSERT_NE(button->getActionByTag(ControlButton::kZoomActionTag), nullptr);
    actions()->update(0.0f);  // an interval action's first tick starts its clock
    // Halfway through the zoom: from 1.0 towards the ratio 1.1, 0.025 seconds reach 1.05, which
    // fits a duration of 0.05 seconds.
    actions()->update(0.025f);
    EXPECT_NEAR(button->getScale(), 1.05f, 1e-4);
    // Releasing before the zoom ends replaces it.
    touch(Code::ENDED, 32, 24);
    // The release action must take the place of the press action. If both ran, they would pull the
    // scale in opposite directions.
    EXPECT_EQ(actions()->getNumberOfRunningActionsInTarget(button), 1);
    actions()->update(0.0f);
    // A step of the full 0.05 seconds finishes the way back, so the scale is exactly 1 again.
    actions()->update(0.05f);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    // With zooming off a press starts no tagged action at all, so the scale never moves.
    button->setZoomOnTouchDown(false);
    touch(Code::BEGAN, 32, 24);
    EXPECT_EQ(button->getActionByTag(ControlButton::kZoomActionTag), nullptr);
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    touch(Code::ENDED, 32, 24);
}

TEST_F(ControlButtonTest, DragPathsSendTheirEvents) {
    // Inside is the centre; outside is well off the 24x12 box.
    struct Step {
        Code code;
        bool inside;
    };
    struct Case {
        const char* name;
        // The long path shows how a move is classified by where the finger was and is: inside to
        // inside gives 2, inside to outside 16, outside to outside 4, outside to inside 8.
        // Releasing gives 32 inside and 64 outside, and cancelling gives 128. A touch begun
        // outside is not claimed, so even its release inside sends nothing.
        std::vector<Step> steps;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"tap", {{Code::BEGAN, true}, {Code::ENDED, true}}, {"b.first:1", "b.first:32"}},
        {"out and back in",
         {{Code::BEGAN, true}, {Code::MOVED, true}, {Code::MOVED, false}, {Code::MOVED, false},
          {Code::MOVED, true}, {Code::ENDED, true}},
         {"b.first:1", "b.first:2", "b.first:16", "b.first:4", "b.first:8", "b.first:32"}},
        {"released outside", {{Code::BEGAN, true}, {Code::MOVED, false}, {Code::ENDED, false}},
         {"b.first:1", "b.first:16", "b.first:64"}},
        {"cancelled", {{Code::BEGAN, true}, {Code::CANCELLED, true}}, {"b.first:1", "b.first:128"}},
        {"begun outside", {{Code::BEGAN, false}, {Code::ENDED, true}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new button in a new scene, so no pressed state carries over. The log
        // belongs to the fixture and has to be emptied separately.
        ControlButton* button = placeButton();
        _log.clear();
        for (const Step& step : c.steps) touch(step.code, step.inside ? 33 : 60, step.inside ? 24 : 45);
        EXPECT_EQ(_log, c.events);
        // Whichever way the touch ends, the button must not stay pushed or highlighted.
        EXPECT_FALSE(button->isPushed());
        EXPECT_FALSE(button->isHighlighted());
    }
}

TEST_F(ControlButtonTest, DisabledOrHiddenButtonsClaimNothing) {
    // Variant 0 disables the button, 1 hides it, and 2 leaves the button itself visible but hides
    // its new parent.
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        ControlButton* button = placeButton();
        if (variant == 0) button->setEnabled(false);
        if (variant == 1) button->setVisible(false);
        Node* parent = Node::create();
        if (variant == 2) {
            button->getParent()->addChild(parent);
            // Leaving the old parent gives up that parent's reference, which may be the last one.
            // The extra reference keeps the button alive until the new parent holds it.
            button->retain();
            button->removeFromParent();
            parent->addChild(button);
            button->release();
            // The button's own visible flag is still set, so it has to look at its ancestors
            // before it claims a touch.
            parent->setVisible(false);
        }
        _log.clear();
        tap(32, 24);
        EXPECT_TRUE(_log.empty());
    }
}

TEST_F(ControlButtonTest, SelectingDuringATouchSilencesMovesButNotTheRelease) {
    ControlButton* button = placeButton();
    touch(Code::BEGAN, 32, 24);
    // The touch was already claimed when the button became selected, so its later moves and
    // release still arrive at the button.
    button->setSelected(true);
    _log.clear();
    touch(Code::MOVED, 33, 24);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_TRUE(_log.empty());
    touch(Code::ENDED, 33, 24);
    // The move neither highlighted the button nor sent an event, but the release inside still
    // sends 32, so a target can be told of a release after missing the moves before it.
    EXPECT_EQ(_log, (std::vector<std::string>{"b.first:32"}));
}

} // namespace
} // namespace testing
} // namespace tessera
