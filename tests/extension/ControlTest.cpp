/*
 * Pins down how a control dispatches event masks to registered pairs of target and action, and how
 * its state, touch test and visibility check answer. Pairs are filed under the bits of their mask;
 * sending a mask calls the pairs of each of its bits in the order they were added, and reports to
 * the script engine if one is installed. Most dispatch tests compare a shared log with an exact
 * list, so a missing, extra or reordered call fails. The last tests check the colour conversions
 * and the rectangle union, which need no scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "extension/ExtensionTestSupport.h"
#include "tessera/extension/TSControl.h"
#include "tessera/extension/TSControlSupport.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::Control;
using extension::ControlSupport;

class ControlTest : public UIScene {};

TEST_F(ControlTest, EachSetBitCallsItsPairsThenSendsOneScriptEventWithTheWholeMask) {
    std::vector<std::string> log;
    // The engine has to be in place before the control is created, because a node takes its script
    // type from the engine present at that time.
    ScopedControlEventEngine engine(&log);
    Control* control = Control::create();
    ASSERT_NE(control, nullptr);
    ControlEventTarget target(&log);
    control->addTargetForControlEvents(&target, tscontrol_selector(ControlEventTarget::first), 1 | 256);
    control->addTargetForControlEvents(&target, tscontrol_selector(ControlEventTarget::second), 256);

    // The mask is 1281. Bits 1 and 256 each call their pairs and are each followed by one script
    // event, while 1024 adds no entry of its own. An action receives the single bit it is called
    // for, not the mask.
    control->sendActionsForControlEvents(1 | 256 | 1024);
    // The script event carries the whole mask as given, bits above the nine included.
    EXPECT_EQ(log, (std::vector<std::string>{"t.first:1", "script:1281", "t.first:256", "t.second:256",
                                             "script:1281"}));

    log.clear();
    control->sendActionsForControlEvents(0);
    // 256 is the last of the nine event bits, so 512 is the first value past them and sends
    // nothing at all.
    control->sendActionsForControlEvents(512);
    EXPECT_TRUE(log.empty());
}

TEST_F(ControlTest, WithoutALuaEngineNoScriptEventIsSent) {
    std::vector<std::string> log;
    Control* control = Control::create();
    ControlEventTarget target(&log);
    control->addTargetForControlEvents(&target, tscontrol_selector(ControlEventTarget::first), 2);
    control->sendActionsForControlEvents(2);
    // The exact comparison is what proves the absence: a script event would add a second entry.
    EXPECT_EQ(log, (std::vector<std::string>{"t.first:2"}));
}

TEST_F(ControlTest, RemovingFiltersByTargetAndActionWithNullMeaningAny) {
    struct Case {
        const char* name;
        bool byTarget;
        bool byAction;
        int mask;
        std::vector<std::string> left;  // after sending 1 | 2
    };
    // Pairs are added as b.first, a.second, a.first under both bits, and the survivors keep that
    // order. In the last case the mask 2 takes a.first from bit 1 only, so "a.first:1" is still
    // logged while "a.first:2" is gone.
    const std::vector<Case> cases = {
        {"everything of bit 0", false, false, 1, {"b.first:2", "a.second:2", "a.first:2"}},
        {"target a, any action", true, false, 3, {"b.first:1", "b.first:2"}},
        {"any target, action first", false, true, 3, {"a.second:1", "a.second:2"}},
        {"target a, action first, bit 1", true, true, 2,
         {"b.first:1", "a.second:1", "a.first:1", "b.first:2", "a.second:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        Control* control = Control::create();
        ControlEventTarget a(&log, "a");
        ControlEventTarget b(&log, "b");
        control->addTargetForControlEvents(&b, tscontrol_selector(ControlEventTarget::first), 3);
        control->addTargetForControlEvents(&a, tscontrol_selector(ControlEventTarget::second), 3);
        control->addTargetForControlEvents(&a, tscontrol_selector(ControlEventTarget::first), 3);
        control->removeTargetForControlEvents(c.byTarget ? &a : nullptr,
                                              c.byAction ? tscontrol_selector(ControlEventTarget::first) : nullptr,
                                              c.mask);
        control->sendActionsForControlEvents(3);
        EXPECT_EQ(log, c.left);
    }
}

TEST_F(ControlTest, SamePairTwiceIsCalledTwiceAndRemovedTogether) {
    std::vector<std::string> log;
    Control* control = Control::create();
    ControlEventTarget a(&log, "a");
    control->addTargetForControlEvents(&a, tscontrol_selector(ControlEventTarget::first), 1);
    control->addTargetForControlEvents(&a, tscontrol_selector(ControlEventTarget::first), 1);
    control->sendActionsForControlEvents(1);
    EXPECT_EQ(log.size(), 2u);
    // Registration does not merge duplicates, but one removal takes out every matching entry, so
    // adds and removes need not be paired.
    control->removeTargetForControlEvents(&a, tscontrol_selector(ControlEventTarget::first), 1);
    log.clear();
    control->sendActionsForControlEvents(1);
    EXPECT_TRUE(log.empty());
}

// A handler that removes every pair of the event being dispatched, and adds one.
class ControlRemovingTarget : public Ref {
public:
    // Both pointers must be set before the first send, as the handlers use them unchecked.
    Control* control = nullptr;
    std::vector<std::string>* log = nullptr;
    // The event argument is the one bit being dispatched, so pairs filed under other bits stay in
    // place.
    void removeAll(Ref*, int event) {
        log->push_back("remove");
        control->removeTargetForControlEvents(nullptr, nullptr, event);
        // Added after the removal, since the null filters above would otherwise take this pair out
        // too.
        control->addTargetForControlEvents(this, tscontrol_selector(ControlRemovingTarget::late), event);
    }
    void late(Ref*, int) { log->push_back("late"); }
};

TEST_F(ControlTest, AHandlerChangingTheListBeingDispatchedDoesNotDisturbThatDispatch) {
    std::vector<std::string> log;
    Control* control = Control::create();
    ControlRemovingTarget remover;
    remover.control = control;
    remover.log = &log;
    ControlEventTarget other(&log, "o");
    control->addTargetForControlEvents(&remover, tscontrol_selector(ControlRemovingTarget::removeAll), 256);
    control->addTargetForControlEvents(&other, tscontrol_selector(ControlEventTarget::first), 256);
    control->sendActionsForControlEvents(256);
    // The snapshot still calls the removed pair once; the added pair waits for the next send.
    EXPECT_EQ(log, (std::vector<std::string>{"remove", "o.first:256"}));
    log.clear();
    control->sendActionsForControlEvents(256);
    // Neither the remover nor the other target is left, so the second send reaches only the pair
    // added during the first.
    EXPECT_EQ(log, (std::vector<std::string>{"late"}));
}

TEST_F(ControlTest, StatesFollowEnabledButNotHighlightOrSelection) {
    Control* control = Control::create();
    EXPECT_EQ(control->getState(), 1);
    EXPECT_TRUE(control->isEnabled());
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), 4);
    control->setEnabled(true);
    EXPECT_EQ(control->getState(), 1);
    control->setHighlighted(true);
    control->setSelected(true);
    // The state number tells enabled (1) from disabled (4); highlight and selection are kept as
    // separate flags and leave it at 1.
    EXPECT_EQ(control->getState(), 1);
    EXPECT_TRUE(control->isHighlighted());
}

TEST_F(ControlTest, TouchOnTheBoundingBoxEdgeIsInside) {
    Control* control = Control::create();
    control->setContentSize(Size(20, 10));
    control->setPosition(Vec2(10, 10));
    Scene* scene = Scene::create();
    scene->addChild(control);
    runOneFrame(scene);
    struct Case {
        float x, y;
        bool inside;
    };
    // The box spans x 10..30 and y 10..20, so x 9 misses by one on the left and y 21 misses by one
    // at the top.
    for (const Case& c : {Case{20, 15, true}, Case{9, 15, false}, Case{20, 21, false}}) {
        // Touch info counts y from the top of the window while the scene counts from the bottom,
        // hence the flip.
        _touch.setTouchInfo(0, c.x, kHeight - c.y);
        EXPECT_EQ(control->isTouchInside(&_touch), c.inside) << c.x << "," << c.y;
    }
    // A touch exactly on the lower-left corner of the box counts as inside.
    _touch.setTouchInfo(0, 17, kHeight - 13);
    // The location is read back and used as the control's position, so the corner matches the
    // touch's own float values exactly and not just the nominal 17, 13.
    Vec2 at = _touch.getLocation();
    control->setPosition(at);
    EXPECT_TRUE(control->isTouchInside(&_touch));
    control->setPosition(Vec2(at.x + 0.01f, at.y));
    EXPECT_FALSE(control->isTouchInside(&_touch));
    control->setPosition(Vec2(10, 10));
    _touch.setTouchInfo(0, 15, kHeight - 12);
    // The result is relative to the control's lower-left corner: 15 - 10 = 5 and 12 - 10 = 2.
    Vec2 local = control->getTouchLocation(&_touch);
    EXPECT_NEAR(local.x, 5, 0.1);
    EXPECT_NEAR(local.y, 2, 0.1);
}

TEST_F(ControlTest, HiddenGrandparentMeansNoVisibleParents) {
    Control* control = Control::create();
    EXPECT_TRUE(control->hasVisibleParents());
    Node* parent = Node::create();
    Node* grandparent = Node::create();
    grandparent->addChild(parent);
    parent->addChild(control);
    EXPECT_TRUE(control->hasVisibleParents());
    grandparent->setVisible(false);
    // The direct parent is still visible here, so the check has to walk the whole chain of
    // ancestors.
    EXPECT_FALSE(control->hasVisibleParents());
}

TEST(ControlSupportTest, HsvFromRgb) {
    struct Case {
        double r, g, b, h, s, v;
    };
    // Magenta has red as its largest channel and a raw hue of 60 * (0 - 1) = -60, which is wrapped
    // to 300. Black has no hue and reports -1. In the last case saturation is (1 - 0.5) / 1 = 0.5.
    for (const Case& c : {Case{1, 0, 0, 0, 1, 1}, Case{0, 0, 1, 240, 1, 1}, Case{0, 0, 0, -1, 0, 0},
                          Case{1, 0, 1, 300, 1, 1}, Case{0, 0.5, 0, 120, 1, 0.5}, Case{1, 0.5, 0.5, 0, 0.5, 1}}) {
        extension::HsvColor hsv = ControlSupport::hsvFromRgb({c.r, c.g, c.b, 1});
        EXPECT_NEAR(hsv.h, c.h, 1e-9) << c.r << c.g << c.b;
        EXPECT_NEAR(hsv.s, c.s, 1e-9);
        EXPECT_NEAR(hsv.v, c.v, 1e-9);
    }
    extension::HsvColor grey = ControlSupport::hsvFromRgb({0.5, 0.5, 0.5, 1});
    // Equal channels leave a spread of 0, so the hue is not a number, unlike the -1 of black. NaN
    // compares unequal even to itself, so only isnan can check it.
    EXPECT_TRUE(std::isnan(grey.h));
    EXPECT_EQ(grey.s, 0);
}

TEST(ControlSupportTest, RgbFromHsvSectorsAndGrey) {
    struct Case {
        double h, s, v, r, g, b;
    };
    // A hue of 360 wraps to the red of 0. At 330 the hue is halfway through the last 60-degree
    // sector, so blue has fallen to 0.5 on its way from magenta to red.
    for (const Case& c : {Case{360, 1, 1, 1, 0, 0}, Case{300, 1, 1, 1, 0, 1}, Case{60, 1, 1, 1, 1, 0},
                          Case{180, 1, 1, 0, 1, 1}, Case{240, 1, 0.5, 0, 0, 0.5}, Case{330, 1, 1, 1, 0, 0.5},
                          Case{120, 0, 0.7, 0, 0, 0}}) {
        extension::RgbaColor rgb = ControlSupport::rgbFromHsv({c.h, c.s, c.v});
        EXPECT_NEAR(rgb.r, c.r, 1e-9) << c.h;
        EXPECT_NEAR(rgb.g, c.g, 1e-9) << c.h;
        EXPECT_NEAR(rgb.b, c.b, 1e-9) << c.h;
        EXPECT_EQ(rgb.a, 1);
    }
    // A grey survives the round trip through its undefined hue.
    extension::RgbaColor grey = ControlSupport::rgbFromHsv(ControlSupport::hsvFromRgb({0.25, 0.25, 0.25, 1}));
    // Had the NaN hue leaked into a channel, these comparisons would fail.
    EXPECT_DOUBLE_EQ(grey.r, 0.25);
    EXPECT_DOUBLE_EQ(grey.b, 0.25);
}

TEST(ControlSupportTest, UnionOfRects) {
    // x runs from 0 to 15 and y from -5 to 10, so both sides are 15.
    Rect u = ControlSupport::unionOfRects(Rect(0, 0, 10, 10), Rect(5, -5, 10, 10));
    EXPECT_EQ(u.origin.x, 0);
    EXPECT_EQ(u.origin.y, -5);
    EXPECT_EQ(u.size.width, 15);
    EXPECT_EQ(u.size.height, 15);
}

} // namespace
} // namespace testing
} // namespace tessera
