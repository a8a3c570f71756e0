/*
 * Checks how radio buttons and their group agree on a single selection, and in what order they
 * report it. Buttons and group write to one shared log of strings, so a comparison covers the
 * events, their order and the absence of others. Selection is changed by taps on a running scene,
 * by calls on the group and by removing members. The last tests cover lifetimes: a group that dies
 * before its buttons, and a member that leaves the group from inside its own handler.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSRadioButton.h"

namespace tessera {
namespace {

using testing::uiFixture;
using ui::RadioButton;
using ui::RadioButtonGroup;
using Log = std::vector<std::string>;

class RadioButtonTest : public testing::UIScene {
protected:
    // Each button logs under its own name, copied into the handlers, so entries stay readable
    // whatever the creation order. Handlers also hold the fixture, which has to outlive the
    // buttons.
    RadioButton* makeButton(const std::string& name, float x) {
        RadioButton* button = RadioButton::create(uiFixture("box.png"), uiFixture("cross.png"));
        button->setName(name);
        button->setPosition(Vec2(x, 24));
        button->addClickEventListener([this, name](Ref*) { _log.push_back(name + ":click"); });
        button->addEventListener([this, name](RadioButton*, RadioButton::EventType type) {
            _log.push_back(name + (type == RadioButton::EventType::SELECTED ? ":selected" : ":unselected"));
        });
        return button;
    }
    // Logs the chosen button and its index, as in "group:b@1". A cleared selection arrives as a
    // null button, logged as "group:none@-1". Tests that do not call this see button events alone.
    void watch(RadioButtonGroup* group) {
        group->addEventListener([this](RadioButton* button, int index, RadioButtonGroup::EventType) {
            _log.push_back("group:" + (button != nullptr ? button->getName() : std::string("none")) + "@" +
                           std::to_string(index));
        });
    }
    Log _log;
};

TEST_F(RadioButtonTest, TapOnAnotherMemberFiresInTheGroupOrder) {
    Scene* scene = Scene::create();
    RadioButtonGroup* group = RadioButtonGroup::create();
    watch(group);
    RadioButton* a = makeButton("a", 12);
    RadioButton* b = makeButton("b", 40);
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(group);
    group->addRadioButton(a);
    group->addRadioButton(b);
    EXPECT_TRUE(a->isSelected()) << "the first member is selected at once";
    EXPECT_TRUE(_log.empty()) << "and silently";
    runOneFrame(scene);
    tap(40, 24);
    // The new button reports before the old one, and the group comes last, when both have changed.
    EXPECT_EQ(_log, (Log{"b:click", "b:selected", "a:unselected", "group:b@1"}));
    _log.clear();
    tap(40, 24);
    EXPECT_EQ(_log, (Log{"b:click"})) << "a selected member stays selected";
}

TEST_F(RadioButtonTest, SelectingByIndexAndWithoutEvents) {
    RadioButtonGroup* group = RadioButtonGroup::create();
    watch(group);
    RadioButton* a = makeButton("a", 0);
    RadioButton* b = makeButton("b", 0);
    group->addRadioButton(a);
    group->addRadioButton(b);
    group->setSelectedButtonWithoutEvent(b);
    // The silence covers the group's event and the new button's own; the button that loses the
    // selection still reports it.
    EXPECT_EQ(_log, (Log{"a:unselected"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), 1);

    _log.clear();
    testing::LogCapture log;
    // With two members, 5 and -1 are both out of range: they leave a log line, send no event and
    // keep the selection at index 1.
    group->setSelectedButton(5);
    group->setSelectedButtonWithoutEvent(-1);
    EXPECT_TRUE(_log.empty());
    EXPECT_EQ(group->getSelectedButtonIndex(), 1);
    EXPECT_TRUE(log.contains("setSelectedButton(5) ignored"));
    EXPECT_TRUE(log.contains("setSelectedButtonWithoutEvent(-1) ignored"));
    EXPECT_EQ(group->getRadioButtonByIndex(-1), nullptr);

    // Permits an empty selection before one is asked for with the null button below.
    group->setAllowedNoSelection(true);
    group->setSelectedButton(static_cast<RadioButton*>(nullptr));
    EXPECT_EQ(_log, (Log{"b:unselected", "group:none@-1"}));
}

TEST_F(RadioButtonTest, RemovingEveryMemberUnselectsEachFirstInTurn) {
    RadioButtonGroup* group = RadioButtonGroup::create();
    RadioButton* a = makeButton("a", 0);
    RadioButton* b = makeButton("b", 0);
    group->addRadioButton(a);
    group->addRadioButton(b);
    group->removeAllRadioButtons();
    // Taking out the first button passes the selection to the second without an event, which is
    // why the second also reports being unselected when its turn comes.
    EXPECT_EQ(_log, (Log{"a:unselected", "b:unselected"}));
    EXPECT_EQ(group->getSelectedButtonIndex(), -1);
    EXPECT_EQ(a->getGroup(), nullptr);
}

TEST_F(RadioButtonTest, MembersOfADeadGroupSelectThemselvesAndNotifyNoGroup) {
    Scene* scene = Scene::create();
    RadioButton* a = makeButton("a", 12);
    RadioButton* b = makeButton("b", 40);
    scene->addChild(a);
    scene->addChild(b);
    // Without this hold, clearing the pool further down would free the scene and the two buttons
    // along with the group.
    runOneFrame(scene);  // the director holds the scene from here
    RadioButton* clone = nullptr;
    {
        RadioButtonGroup* group = RadioButtonGroup::create();
        group->retain();
        group->addRadioButton(a);
        group->addRadioButton(b);
        clone = static_cast<RadioButton*>(b->clone());
        // The clone has no parent to keep it alive through the clearing of the pool, so the test
        // holds it until the last line.
        clone->retain();
        EXPECT_EQ(clone->getGroup(), group) << "a clone names its model's group";
        // Gives back the test's own reference and leaves the pool's as the last one. Members do
        // not keep their group alive, so clearing the pool destroys it.
        group->release();
        PoolManager::getInstance()->getCurrentPool()->clear();  // the group dies here
    }
    EXPECT_EQ(a->getGroup(), nullptr);
    EXPECT_EQ(b->getGroup(), nullptr);
    EXPECT_EQ(clone->getGroup(), nullptr);
    _log.clear();
    tap(40, 24);
    // With no group left, the tapped button selects itself: the other one is not unselected and no
    // group event follows.
    EXPECT_EQ(_log, (Log{"b:click", "b:selected"}));
    EXPECT_TRUE(b->isSelected());
    clone->release();
}

TEST_F(RadioButtonTest, AMemberThatLeavesTheGroupWhenUnselectedLeavesOnce) {
    Scene* scene = Scene::create();
    RadioButtonGroup* group = RadioButtonGroup::create();
    watch(group);
    RadioButton* a = makeButton("a", 12);
    RadioButton* b = makeButton("b", 40);
    // Its handler sees the group with no selection, and takes the button out of it.
    a->addEventListener([this, group](RadioButton* sender, RadioButton::EventType type) {
        if (type == RadioButton::EventType::SELECTED) return;
        _log.push_back("a:unselected, selection " + std::to_string(group->getSelectedButtonIndex()));
        // Removal happens while the group is still changing its selection. It must not unselect
        // the button again, or this handler would run twice.
        group->removeRadioButton(sender);
    });
    scene->addChild(a);
    scene->addChild(b);
    scene->addChild(group);
    group->addRadioButton(a);
    group->addRadioButton(b);
    runOneFrame(scene);
    tap(40, 24);
    // The group reports last, after the removal has moved the remaining button from index 1 to 0,
    // so the index it gives is already the new one.
    EXPECT_EQ(_log, (Log{"b:click", "b:selected", "a:unselected, selection -1", "group:b@0"}));
    EXPECT_EQ(group->getNumberOfRadioButtons(), 1);
    EXPECT_EQ(group->getSelectedButtonIndex(), 0);
    EXPECT_EQ(a->getGroup(), nullptr);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
}

} // namespace
} // namespace tessera
