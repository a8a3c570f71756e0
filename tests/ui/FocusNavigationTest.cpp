/*
 * Drives the focus system with simulated key presses and checks which widget ends up focused. Each
 * test builds a scene around a horizontal row, draws one frame, gives one widget the focus by
 * request, switches directional navigation on and then sends keys through the event dispatcher.
 * Results are read in two ways: from the widgets' own focus state, and from the list of gaining
 * widgets that the fixture's listener fills. That list also records the initial request, so a test
 * either clears it before the first key or counts that entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "tessera/events/TSEventFocus.h"
#include "tessera/events/TSEventKeyboard.h"
#include "tessera/events/TSEventListenerFocus.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSLayoutParameter.h"

namespace tessera {
namespace {

using ui::Layout;
using ui::Widget;
using Key = EventKeyboard::KeyCode;

class FocusNavigationTest : public testing::UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        _listener = EventListenerFocus::create();
        _listener->onFocusChanged = [this](Widget*, Widget* got) { _gained.push_back(got); };
        dispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    // Navigation is switched on the Widget class, not on one widget, and a failed ASSERT leaves a
    // test before its own switch-off, so it is turned off here for whatever runs next. The
    // listener goes too, because its handler captures this fixture.
    void TearDown() override {
        Widget::enableDpadNavigation(false);
        dispatcher()->removeEventListener(_listener);
        UIScene::TearDown();
    }

    static Widget* square(Layout* parent, const std::string& name) {
        Widget* widget = Widget::create();
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(10, 10));
        widget->setName(name);
        parent->addChild(widget);
        return widget;
    }
    static Layout* layout(Layout::Type type, const Size& size) {
        Layout* made = Layout::create();
        made->setLayoutType(type);
        made->setContentSize(size);
        return made;
    }
    // Sends a key-down only, with no release. The event lives on the stack and the tests look at
    // the focus straight after this returns, so the whole move has to happen inside the dispatch.
    void press(Key key) {
        EventKeyboard event(key, true);
        dispatcher()->dispatchEvent(&event);
    }

    EventListenerFocus* _listener = nullptr;
    // Raw pointers that are only compared, never followed: a recorded widget may be gone by the
    // time the list is checked.
    std::vector<Widget*> _gained;
};

TEST_F(FocusNavigationTest, DirectionKeysWalkALineLoopingAndSkippingUnfocusableWidgets) {
    struct Case {
        bool loop;
        int disabled;  // index not focus enabled, or -1
        int start;
        Key key;
        // Index that holds the focus after the key; equal to start when the key must move nothing.
        int expected;
    };
    const Case cases[] = {
        {false, -1, 2, Key::KEY_DPAD_RIGHT, 2},  // the end of the line keeps the focus
        {true, -1, 2, Key::KEY_DPAD_RIGHT, 0},   // loop focus wraps
        {true, -1, 0, Key::KEY_DPAD_LEFT, 2},
        {false, -1, 0, Key::KEY_DPAD_RIGHT, 1},
        {false, 1, 0, Key::KEY_DPAD_RIGHT, 2},   // skipped both ways
        {false, 1, 2, Key::KEY_DPAD_LEFT, 0},
        {false, -1, 1, Key::KEY_DPAD_UP, 1},     // across the line with nowhere to go
        {false, -1, 1, Key::KEY_ESCAPE, 1},      // not a direction key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start " << c.start << " key " << static_cast<int>(c.key));
        Scene* scene = Scene::create();
        Layout* row = layout(Layout::Type::HORIZONTAL, Size(64, 48));
        row->setLoopFocus(c.loop);
        std::vector<Widget*> items = {square(row, "0"), square(row, "1"), square(row, "2")};
        if (c.disabled >= 0) items[c.disabled]->setFocusEnabled(false);
        scene->addChild(row);
        runOneFrame(scene);

        items[c.start]->requestFocus();
        Widget::enableDpadNavigation(true);
        // Drops the entry made by requestFocus, so that only the key's own change is counted
        // below.
        _gained.clear();
        press(c.key);
        EXPECT_TRUE(items[c.expected]->isFocused());
        EXPECT_EQ(items[c.expected]->getCurrentFocusedWidget(), items[c.expected]);
        // From 2 with loop focus, right leads to 0 and one event; without it the focus stays at 2
        // and no event may arrive.
        const size_t events = c.expected == c.start ? 0u : 1u;
        ASSERT_EQ(_gained.size(), events) << "one focus event per change";
        if (events == 1) {
            EXPECT_EQ(_gained[0], items[c.expected]);
        }
        Widget::enableDpadNavigation(false);
    }
}

TEST_F(FocusNavigationTest, FocusEntersALayoutAtTheChildNearestToThePreviousWidget) {
    Scene* scene = Scene::create();
    Layout* row = layout(Layout::Type::HORIZONTAL, Size(64, 48));
    Widget* a = square(row, "a");
    // Bottom gravity puts a low in the row, which makes the second child of the column, not the
    // first, the nearer one.
    auto* bottom = ui::LinearLayoutParameter::create();
    bottom->setGravity(ui::LinearLayoutParameter::BOTTOM);
    a->setLayoutParameter(bottom);
    Layout* column = layout(Layout::Type::VERTICAL, Size(10, 40));
    row->addChild(column);
    Widget* b = square(column, "b");  // top of the column, far from a
    Widget* c = square(column, "c");  // below b, nearer to a
    scene->addChild(row);
    runOneFrame(scene);
    // The rest of the test relies on this geometry: if c were not below b, entering at c would
    // prove nothing about distance.
    ASSERT_LT(c->getWorldPosition().y, b->getWorldPosition().y);

    a->requestFocus();
    Widget::enableDpadNavigation(true);
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_TRUE(c->isFocused());
    EXPECT_FALSE(a->isFocused());
    press(Key::KEY_DPAD_UP);
    EXPECT_TRUE(b->isFocused());
    press(Key::KEY_DPAD_UP);
    EXPECT_TRUE(b->isFocused()) << "the top of the column without loop focus";
    press(Key::KEY_DPAD_LEFT);  // out of the column, back along the row
    EXPECT_TRUE(a->isFocused());
    // The first a comes from requestFocus, as the list is not cleared here. Four keys follow but
    // add only c, b and a, since the second up at the top of the column changes nothing.
    EXPECT_EQ(_gained, (std::vector<Widget*>{a, c, b, a}));

    // Switched off, the keys do nothing.
    Widget::enableDpadNavigation(false);
    press(Key::KEY_DPAD_RIGHT);
    EXPECT_TRUE(a->isFocused());
}

TEST_F(FocusNavigationTest, ANextFocusCallbackChoosesAndTheControllerEndsWithTheFocusedWidget) {
    Scene* scene = Scene::create();
    Layout* row = layout(Layout::Type::HORIZONTAL, Size(64, 48));
    Widget* a = square(row, "a");
    Widget* b = square(row, "b");
    Widget* c = square(row, "c");
    // Down runs across a horizontal row, so the line alone offers no target; the callback jumps
    // straight to c, past b. The next key, left from c, has no callback and takes the ordinary
    // step to b.
    a->onNextFocusedWidget = [c](Widget::FocusDirection direction) {
        return direction == Widget::FocusDirection::DOWN ? c : nullptr;
    };
    scene->addChild(row);
    runOneFrame(scene);
    a->requestFocus();
    Widget::enableDpadNavigation(true);
    press(Key::KEY_DPAD_DOWN);
    EXPECT_TRUE(c->isFocused());
    press(Key::KEY_DPAD_LEFT);
    EXPECT_TRUE(b->isFocused());

    // The focused widget dies: its controller goes with it and keys are harmless.
    row->removeChild(b);
    EXPECT_EQ(a->getCurrentFocusedWidget(), nullptr);
    // Left of b was a, so a focus position remembered from the removed widget would show up here
    // as a gaining the focus.
    press(Key::KEY_DPAD_LEFT);
    EXPECT_FALSE(a->isFocused());
    EXPECT_FALSE(c->isFocused());
}

TEST_F(FocusNavigationTest, AFocusListenerThatEndsNavigationOrRemovesTheRowEndsTheKeyCleanly) {
    for (const bool removeRow : {false, true}) {
        SCOPED_TRACE(removeRow ? "the row removed" : "navigation turned off");
        Scene* scene = Scene::create();
        Layout* row = layout(Layout::Type::HORIZONTAL, Size(64, 48));
        Widget* a = square(row, "a");
        Widget* b = square(row, "b");
        square(row, "c");
        scene->addChild(row);
        runOneFrame(scene);
        a->requestFocus();
        Widget::enableDpadNavigation(true);
        _gained.clear();
        // Installed after the initial requestFocus, so it first runs in the middle of the key
        // press, while the focus change is still being reported.
        _listener->onFocusChanged = [this, row, removeRow](Widget*, Widget* got) {
            _gained.push_back(got);
            if (removeRow) {
                row->removeFromParent();
            } else {
                Widget::enableDpadNavigation(false);
            }
        };
        press(Key::KEY_DPAD_RIGHT);
        ASSERT_EQ(_gained, (std::vector<Widget*>{b}));
        // Checked only when the row stays, because removing the row may have freed b along with
        // it.
        if (!removeRow) EXPECT_TRUE(b->isFocused());
        // Navigation is off, or went with the focused widget: the next key moves nothing.
        press(Key::KEY_DPAD_RIGHT);
        EXPECT_EQ(_gained.size(), 1u);
        // Puts the plain recorder back before the next pass: its requestFocus would otherwise run
        // this handler with the row of the previous scene.
        _listener->onFocusChanged = [this](Widget*, Widget* got) { _gained.push_back(got); };
        Widget::enableDpadNavigation(false);
    }
}

} // namespace
} // namespace tessera
