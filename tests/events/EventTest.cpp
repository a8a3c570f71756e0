/*
 * Checks what Touch and the event classes store and hand back, without sending any event. Touch
 * and EventMouse keep a start, a previous and a current point that shift with each update, and the
 * tests feed them successive positions to follow that shift. The other events are built from given
 * data and read back, which shows where data is copied and where a bare pointer is kept. Most
 * objects here live on the stack, so an event must not take ownership of what it is given.
 */
#include <gtest/gtest.h>

#include "tessera/events/TSEventAcceleration.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/events/TSEventFocus.h"
#include "tessera/events/TSEventKeyboard.h"
#include "tessera/events/TSEventMouse.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"

using namespace tessera;

namespace {

// Compares each coordinate with gtest's float tolerance. A failure is reported at the lines in
// here, not at the call, so the printed values are the clue to which call failed.
void expectVec(const Vec2& actual, float x, float y) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

} // namespace

TEST(Touch, FirstUpdateCapturesStartAndGivesZeroDelta) {
    Touch touch;
    // The first update has no earlier point to refer to, so start, previous and current all become
    // (10, 20) and the delta is zero instead of a jump from the origin.
    touch.setTouchInfo(3, 10.0f, 20.0f);
    EXPECT_EQ(touch.getID(), 3);
    expectVec(touch.getStartLocationInView(), 10, 20);
    expectVec(touch.getPreviousLocationInView(), 10, 20);
    expectVec(touch.getLocationInView(), 10, 20);
    expectVec(touch.getDelta(), 0, 0);

    touch.setTouchInfo(3, 15.0f, 26.0f);
    // The second update moves the old current point into previous and leaves start alone: previous
    // is (10, 20), current is (15, 26).
    expectVec(touch.getStartLocationInView(), 10, 20);
    expectVec(touch.getPreviousLocationInView(), 10, 20);
    expectVec(touch.getLocationInView(), 15, 26);
    // The delta is taken in GL coordinates, whatever the director's conversion.
    const Vec2 delta = touch.getDelta();
    const Vec2 expected = touch.getLocation() - touch.getPreviousLocation();
    EXPECT_FLOAT_EQ(delta.x, expected.x);
    EXPECT_FLOAT_EQ(delta.y, expected.y);
    // Without this the comparison above would also pass if both sides were zero.
    EXPECT_NE(delta, Vec2::ZERO);

    // Previous now follows to (15, 26), the point of the second update, while start still holds
    // the first one.
    touch.setTouchInfo(3, 30.0f, 40.0f);
    expectVec(touch.getPreviousLocationInView(), 15, 26);
    expectVec(touch.getStartLocationInView(), 10, 20);
}

TEST(Touch, ReadingInGLCoordinatesLeavesStoredPointsAlone) {
    Touch touch;
    touch.setTouchInfo(0, 100.0f, 50.0f);
    // Two updates with different points are needed, so that current (110, 60) differs from
    // previous and start (100, 50) and a mix-up would show.
    touch.setTouchInfo(0, 110.0f, 60.0f);
    (void)touch.getLocation();
    (void)touch.getPreviousLocation();
    (void)touch.getStartLocation();
    (void)touch.getDelta();
    // The GL getters convert on the way out. If one wrote its result back, these view coordinates
    // would no longer match what was passed in.
    expectVec(touch.getLocationInView(), 110, 60);
    expectVec(touch.getPreviousLocationInView(), 100, 50);
    expectVec(touch.getStartLocationInView(), 100, 50);
}

TEST(Touch, ForcesFollowTheUpdateForm) {
    Touch touch;
    EXPECT_EQ(touch.getID(), 0);
    touch.setTouchInfo(1, 0.0f, 0.0f, 0.5f, 6.0f);
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.5f);
    EXPECT_FLOAT_EQ(touch.getMaxForce(), 6.0f);
    // The three-argument form records no pressure.
    touch.setTouchInfo(1, 1.0f, 1.0f);
    // The shorter form resets both forces to 0, so the 0.5 and 6.0 of the earlier update do not
    // linger on the touch.
    EXPECT_FLOAT_EQ(touch.getCurrentForce(), 0.0f);
    EXPECT_FLOAT_EQ(touch.getMaxForce(), 0.0f);
}

TEST(EventMouse, StartsWithNoButtonAndCursorAtOrigin) {
    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    EXPECT_EQ(event.getType(), Event::Type::MOUSE);
    EXPECT_EQ(event.getMouseEventType(), EventMouse::MouseEventType::MOUSE_MOVE);
    // -1 stands for no button, which keeps it apart from button number 0.
    EXPECT_EQ(event.getMouseButton(), -1);
    EXPECT_FLOAT_EQ(event.getCursorX(), 0.0f);
    EXPECT_FLOAT_EQ(event.getCursorY(), 0.0f);
    EXPECT_FLOAT_EQ(event.getScrollX(), 0.0f);
    EXPECT_FLOAT_EQ(event.getScrollY(), 0.0f);
}

TEST(EventMouse, FirstCursorPositionKeepsPreviousPoint) {
    EventMouse event(EventMouse::MouseEventType::MOUSE_DOWN);
    event.setCursorPosition(5.0f, 7.0f);
    expectVec(event.getStartLocationInView(), 5, 7);
    expectVec(event.getLocationInView(), 5, 7);
    // Unlike a touch, the previous point is not pulled along with the start point.
    expectVec(event.getPreviousLocationInView(), 0, 0);
    EXPECT_FLOAT_EQ(event.getCursorX(), 5.0f);
    EXPECT_FLOAT_EQ(event.getCursorY(), 7.0f);

    // From the second position on the mouse event behaves like a touch: the old cursor point (5,
    // 7) becomes previous, and start stays where it was.
    event.setCursorPosition(8.0f, 9.0f);
    expectVec(event.getPreviousLocationInView(), 5, 7);
    expectVec(event.getStartLocationInView(), 5, 7);

    event.setScrollData(1.5f, -2.0f);
    event.setMouseButton(2);
    EXPECT_FLOAT_EQ(event.getScrollX(), 1.5f);
    EXPECT_FLOAT_EQ(event.getScrollY(), -2.0f);
    EXPECT_EQ(event.getMouseButton(), 2);
}

TEST(Event, KindsCarryTheirTypeCodes) {
    EventTouch touch;
    EventKeyboard key(EventKeyboard::KeyCode::KEY_BACK, true);
    Acceleration sample;
    EventAcceleration acc(sample);
    EventMouse mouse(EventMouse::MouseEventType::MOUSE_NONE);
    EventFocus focus(nullptr, nullptr);
    EventCustom custom("x");
    const struct {
        const Event* event;
        // The codes are written as numbers, so a renumbered enum fails here. They jump from 4 to
        // 6; no event in this table carries 5.
        int code;
    } cases[] = {{&touch, 0}, {&key, 1}, {&acc, 2}, {&mouse, 3}, {&focus, 4}, {&custom, 6}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<int>(c.event->getType()), c.code);
        // A newly built event is not stopped and has no current target, whatever its kind.
        EXPECT_FALSE(c.event->isStopped());
        EXPECT_EQ(c.event->getCurrentTarget(), nullptr);
    }
}

TEST(Event, KeyCodesTheEngineActsOnHaveFixedValues) {
    // Pinned as literals, so that inserting a key code ahead of one of these is caught when it
    // shifts the values.
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_BACK), 7);
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_MENU), 18);
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_LEFT), 159);
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_RIGHT), 160);
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_UP), 161);
    EXPECT_EQ(static_cast<int>(EventKeyboard::KeyCode::KEY_DPAD_DOWN), 162);
}

TEST(Event, AccelerationIsCopiedIntoTheEvent) {
    Acceleration sample;
    sample.x = 0.25;
    sample.y = -1.0;
    sample.z = 9.5;
    sample.timestamp = 12.75;
    EventAcceleration event(sample);
    // Changing the source after construction shows that the event holds its own copy: x must still
    // read 0.25, not 100.
    sample.x = 100.0;
    EXPECT_NE(event.getAcceleration(), &sample);
    EXPECT_DOUBLE_EQ(event.getAcceleration()->x, 0.25);
    EXPECT_DOUBLE_EQ(event.getAcceleration()->y, -1.0);
    EXPECT_DOUBLE_EQ(event.getAcceleration()->z, 9.5);
    EXPECT_DOUBLE_EQ(event.getAcceleration()->timestamp, 12.75);
}

TEST(Event, FocusStoresBothWidgets) {
    // Made-up addresses are enough because the pointers are compared and never dereferenced. This
    // test would break if EventFocus began to touch its widgets.
    auto* lose = reinterpret_cast<ui::Widget*>(0x10);
    auto* get = reinterpret_cast<ui::Widget*>(0x20);
    EventFocus event(lose, get);
    EXPECT_EQ(event.getWidgetLoseFocus(), lose);
    EXPECT_EQ(event.getWidgetGetFocus(), get);
}

TEST(Event, CustomCopiesNameAndHoldsUserData) {
    std::string name = "config_file_loaded";
    EventCustom event(name);
    // The event must keep its own string, so renaming the caller's variable has no effect on it.
    name = "changed";
    EXPECT_EQ(event.getEventName(), "config_file_loaded");
    EXPECT_EQ(event.getUserData(), nullptr);
    int data = 4;
    // User data, unlike the name, is stored as the caller's pointer, so the caller has to keep the
    // object alive as long as the event is read.
    event.setUserData(&data);
    EXPECT_EQ(event.getUserData(), &data);
}

TEST(Event, TouchEventStartsAtBeganWithRoomForAllSlots) {
    EventTouch event;
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::BEGAN);
    EXPECT_TRUE(event.getTouches().empty());
    // Capacity and not size is checked: the list starts empty but has space for 15 touches before
    // it must reallocate.
    EXPECT_GE(event.getTouches().capacity(), 15u);
    Touch a;
    Touch b;
    event.setTouches({&a, &b});
    event.setEventCode(EventTouch::EventCode::CANCELLED);
    EXPECT_EQ(event.getEventCode(), EventTouch::EventCode::CANCELLED);
    ASSERT_EQ(event.getTouches().size(), 2u);
    // The count stays at the 1 a new object starts with. Whoever fills the event must keep the
    // touches alive while it is in use.
    EXPECT_EQ(a.getReferenceCount(), 1u); // the event does not retain its touches
}
