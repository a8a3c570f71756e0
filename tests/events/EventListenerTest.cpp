/*
 * Checks the listener kinds on their own, with no dispatcher involved: which type number and ID
 * each reports, which callbacks make it usable, and what a clone takes over. Listeners come from
 * create() and clone() as autoreleased objects, so the tests keep raw pointers and leave the
 * freeing to the fixture. Nothing is registered, and a callback runs only where a test calls it by
 * hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/events/TSEventListenerAcceleration.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/events/TSEventListenerFocus.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerMouse.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSTouch.h"

using namespace tessera;

namespace {

class EventListenerTest : public ::testing::Test {
protected:
    // Drops the references the pool holds on listeners made by the test. Raw pointers from
    // create() and clone() must not be used after this point.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }
};

} // namespace

TEST_F(EventListenerTest, KindsHaveTheirTypesAndIds) {
    auto* acc = EventListenerAcceleration::create([](Acceleration*, Event*) {});
    auto* custom = EventListenerCustom::create("PhysicsContactEvent", [](EventCustom*) {});
    const struct {
        // The expected type is a plain int, so a change to the enum's numeric values fails here
        // even if its names stay the same. The numbers go from 6 to 8; no listener in this table
        // reports 7.
        EventListener* listener;
        int type;
        const char* id;
    } cases[] = {
        {EventListenerTouchOneByOne::create(), 1, "__ts_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), 2, "__ts_touch_all_at_once"},
        {EventListenerKeyboard::create(), 3, "__ts_keyboard"},
        {EventListenerMouse::create(), 4, "__ts_mouse"},
        {acc, 5, "__ts_acceleration"},
        {EventListenerFocus::create(), 6, "__ts_focus_event"},
        {custom, 8, "PhysicsContactEvent"},
    };
    for (const auto& c : cases) {
        // ASSERT leaves the test at the first null listener, because the checks below dereference
        // it.
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(static_cast<int>(c.listener->getType()), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        // Fresh listeners: unregistered, paused, enabled, no priority, no node.
        EXPECT_FALSE(c.listener->isRegistered());
        EXPECT_TRUE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
        EXPECT_EQ(c.listener->getFixedPriority(), 0);
        EXPECT_EQ(c.listener->getAssociatedNode(), nullptr);
    }
    // The controller kind is checked through its ID constant alone, as no listener of that kind is
    // created here.
    EXPECT_EQ(EventListener::GAME_CONTROLLER_LISTENER_ID, "__ts_controller");
}

TEST_F(EventListenerTest, AvailabilityDependsOnTheCallbacksSet) {
    auto* oneByOne = EventListenerTouchOneByOne::create();
    EXPECT_FALSE(oneByOne->checkAvailable());
    oneByOne->onTouchMoved = [](Touch*, Event*) {};
    EXPECT_FALSE(oneByOne->checkAvailable()) << "moved alone is not enough";
    // Began is the callback that counts: with moved alone the listener stays unavailable, and
    // adding began turns the answer to true.
    oneByOne->onTouchBegan = [](Touch*, Event*) { return true; };
    EXPECT_TRUE(oneByOne->checkAvailable());

    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    EXPECT_FALSE(allAtOnce->checkAvailable());
    // Here one callback is enough, even the cancelled one, while the one-by-one listener holds out
    // for began.
    allAtOnce->onTouchesCancelled = [](const std::vector<Touch*>&, Event*) {};
    EXPECT_TRUE(allAtOnce->checkAvailable());

    auto* keyboard = EventListenerKeyboard::create();
    EXPECT_FALSE(keyboard->checkAvailable());
    keyboard->onKeyReleased = [](EventKeyboard::KeyCode, Event*) {};
    EXPECT_TRUE(keyboard->checkAvailable());

    // Mouse listeners count as available with no callback set, and so does an acceleration
    // listener built with a null one. For these two kinds checkAvailable() therefore does not tell
    // whether a callback exists.
    EXPECT_TRUE(EventListenerMouse::create()->checkAvailable());
    EXPECT_TRUE(EventListenerAcceleration::create(nullptr)->checkAvailable());

    auto* focus = EventListenerFocus::create();
    EXPECT_FALSE(focus->checkAvailable());
    focus->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
    EXPECT_TRUE(focus->checkAvailable());

    // A null callback does not make create() fail: a listener is returned, and checkAvailable() is
    // what reports that it cannot be used.
    EXPECT_FALSE(EventListenerCustom::create("a", nullptr)->checkAvailable());
    EXPECT_TRUE(EventListenerCustom::create("a", [](EventCustom*) {})->checkAvailable());
}

TEST_F(EventListenerTest, OneByOneCloneCarriesCallbacksSwallowButNotRegistration) {
    int began = 0;
    auto* original = EventListenerTouchOneByOne::create();
    original->onTouchBegan = [&began](Touch*, Event*) {
        ++began;
        return true;
    };
    original->setSwallowTouches(true);
    // A fresh listener is enabled, so switching the original off lets the test tell a copied flag
    // from a default one.
    original->setEnabled(false);

    auto* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->isSwallowTouches());
    EXPECT_TRUE(copy->isEnabled()) << "flags are not copied";
    EXPECT_TRUE(copy->isPaused());
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_EQ(copy->getListenerID(), "__ts_touch_one_by_one");
    ASSERT_TRUE(copy->onTouchBegan);
    // Calling through the copy raises the counter captured by the original's lambda from 0 to 1,
    // which proves the same callback was carried over. Null arguments are fine because the lambda
    // ignores both.
    copy->onTouchBegan(nullptr, nullptr);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(copy->getReferenceCount(), 1u); // autoreleased, owned by the pool
}

TEST_F(EventListenerTest, CustomCloneKeepsNameAndCallback) {
    auto* original = EventListenerCustom::create("director_after_draw", [](EventCustom*) {});
    auto* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    // A custom listener's ID is its event name, so losing the name in clone() would leave the copy
    // listening for something else.
    EXPECT_EQ(copy->getListenerID(), "director_after_draw");
    EXPECT_TRUE(copy->checkAvailable());
}

TEST_F(EventListenerTest, ClonesOfOtherKindsStayAvailable) {
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [](ui::Widget*, ui::Widget*) {};
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesBegan = [](const std::vector<Touch*>&, Event*) {};
    // Base pointers let one loop clone five kinds. The three that need a callback got one above,
    // otherwise the availability check on their copies would fail.
    EventListener* originals[] = {keyboard, focus, allAtOnce, EventListenerMouse::create(),
                                  EventListenerAcceleration::create([](Acceleration*, Event*) {})};
    for (EventListener* original : originals) {
        EventListener* copy = original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getType(), original->getType());
        EXPECT_TRUE(copy->checkAvailable());
    }
}
