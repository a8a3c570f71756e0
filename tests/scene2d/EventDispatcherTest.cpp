/*
 * Drives a dispatcher through listeners registered with fixed priorities and checks which
 * callbacks run, in what order, and who still holds a reference afterwards. The fixture builds a
 * fresh dispatcher for each test; its helpers register listeners that append a tag to a shared
 * log, and a test then dispatches events and compares the whole log. Listeners come from create()
 * with one reference owned by the autorelease pool, so a count of 1 means the dispatcher holds
 * nothing and 2 means it holds the listener once. Several tests change the set of listeners from
 * inside a callback, where additions and releases are put off until the dispatch ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerAcceleration.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/events/TSEventListenerFocus.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerMouse.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"

#include "support/TouchLog.h"

using namespace tessera;

namespace {

// Fixed-priority behaviour only: no running scene is set here.
class EventDispatcherTest : public ::testing::Test {
protected:
    // Listeners are called only while the dispatcher is enabled, so it is switched on before a
    // test body runs.
    void SetUp() override {
        _dispatcher = new EventDispatcher();
        _dispatcher->setEnabled(true);
    }

    // Releasing the dispatcher drops the references it still holds, and clearing the pool then
    // drops the ones from create(). Listeners whose lambdas captured this fixture are thus gone
    // before the fixture is.
    void TearDown() override {
        _dispatcher->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A custom listener that appends its tag to the log.
    EventListenerCustom* logger(const std::string& eventName, const std::string& tag, int priority) {
        // The tag is captured by value because the parameter is a reference, usually to a
        // temporary built from a literal, which no longer exists when the callback runs.
        auto* listener = EventListenerCustom::create(eventName, [this, tag](EventCustom*) { _log.push_back(tag); });
        _dispatcher->addEventListenerWithFixedPriority(listener, priority);
        // The caller gets a borrowed pointer. The pool's reference keeps it usable until TearDown,
        // even after the dispatcher has let the listener go, which is why tests can still read its
        // count after a removal.
        return listener;
    }

    // A claiming listener gets the later phases of a touch it accepted at BEGAN; swallowing also
    // hides that touch from listeners after it. The phases are logged as the tag plus a suffix,
    // such as "a:began", and the cancelled entry is added here.
    EventListenerTouchOneByOne* touchLogger(const std::string& tag, int priority, bool claim, bool swallow) {
        auto* listener = tessera::testing::makeTouchLogger(_log, tag, claim, swallow);
        listener->onTouchCancelled = [this, tag](Touch*, Event*) { _log.push_back(tag + ":cancelled"); };
        _dispatcher->addEventListenerWithFixedPriority(listener, priority);
        return listener;
    }

    // Sends one phase per call, so a test that wants a full touch must send BEGAN first and then
    // the later phases with the same Touch objects.
    void touchPhase(EventTouch::EventCode code, const std::vector<Touch*>& touches) {
        tessera::testing::dispatchTouches(_dispatcher, code, touches);
    }

    // Owned by the fixture and released in TearDown, so a test that releases it early must put a
    // new one in its place.
    EventDispatcher* _dispatcher = nullptr;
    // Written by the callbacks through the captured fixture pointer. Entries from successive
    // dispatches pile up unless a test clears it.
    std::vector<std::string> _log;
};

using Log = std::vector<std::string>;

} // namespace

// Registration runs 2, -1, 1, -5, so calling in the order of registration would log p2, m1, p1,
// m5. Only sorting by priority, negatives first, gives the expected log.
TEST_F(EventDispatcherTest, FixedPrioritiesAreAskedInAscendingOrder) {
    logger("e", "p2", 2);
    logger("e", "m1", -1);
    logger("e", "p1", 1);
    logger("e", "m5", -5);
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"m5", "m1", "p1", "p2"}));
}

// The sort by priority has to be stable: with three listeners at 3, an unstable one could return
// them in another order.
TEST_F(EventDispatcherTest, EqualPrioritiesKeepRegistrationOrder) {
    logger("e", "a", 3);
    logger("e", "b", 3);
    logger("e", "c", 3);
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"a", "b", "c"}));
}

TEST_F(EventDispatcherTest, StopPropagationEndsTheDispatchAndStaysSet) {
    auto* first = EventListenerCustom::create("e", [this](EventCustom* event) {
        _log.push_back("first");
        event->stopPropagation();
    });
    _dispatcher->addEventListenerWithFixedPriority(first, 1);
    logger("e", "second", 2);

    // The event is a local object so that the same instance, with its flag, can go through two
    // dispatches.
    EventCustom event("e");
    _dispatcher->dispatchEvent(&event);
    EXPECT_EQ(_log, (Log{"first"}));
    // Nothing clears the flag: dispatching the same object again stops again.
    _dispatcher->dispatchEvent(&event);
    // The second "first" shows that the flag is looked at after a listener has been called, not
    // before: with the flag already set, the listener at priority 1 still runs and the one at 2
    // does not.
    EXPECT_EQ(_log, (Log{"first", "first"}));
}

TEST_F(EventDispatcherTest, CustomEventsReachOnlyTheirNameAndCarryUserData) {
    int payload = 7;
    void* seen = nullptr;
    _dispatcher->addCustomEventListener("__ts_RESET_FONTATLAS", [&seen](EventCustom* e) { seen = e->getUserData(); });
    logger("", "empty", 1);
    logger("a", "a", 1);

    _dispatcher->dispatchCustomEvent("__ts_RESET_FONTATLAS", &payload);
    // Compares addresses, not the value 7: user data travels as the bare pointer, so the payload
    // must live as long as a callback may use it.
    EXPECT_EQ(seen, &payload);
    _dispatcher->dispatchCustomEvent("");
    EXPECT_EQ(_log, (Log{"empty"}));
    _dispatcher->dispatchCustomEvent("b");
    EXPECT_EQ(_log, (Log{"empty"}));
}

TEST_F(EventDispatcherTest, CustomListenerWithoutCallbackIsNotRegistered) {
    EventListenerCustom* listener = _dispatcher->addCustomEventListener("e", nullptr);
    ASSERT_NE(listener, nullptr);
    // A missing callback still yields a listener object, so a caller learns of the refusal from
    // isRegistered() and not from a null result. The count of 1 below shows that the dispatcher
    // took no reference.
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    EventListenerCustom* good = _dispatcher->addCustomEventListener("e", [](EventCustom*) {});
    EXPECT_TRUE(good->isRegistered());
    // Listeners added through addCustomEventListener get fixed priority 1, so they share
    // registration order with others at 1 and run after negative ones.
    EXPECT_EQ(good->getFixedPriority(), 1);
    EXPECT_FALSE(good->isPaused());
}

TEST_F(EventDispatcherTest, DisabledDispatcherCallsNothingButAcceptsRegistration) {
    _dispatcher->setEnabled(false);
    EventListenerCustom* listener = logger("e", "x", 1);
    EXPECT_TRUE(listener->isRegistered());
    _dispatcher->dispatchCustomEvent("e");
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    touchLogger("t", 1, true, false);
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    // Covers both paths, the custom event and the touch, since each had a registered listener that
    // would have logged.
    EXPECT_TRUE(_log.empty());

    _dispatcher->setEnabled(true);
    _dispatcher->dispatchCustomEvent("e");
    // One entry for two dispatches of "e": the event sent while the dispatcher was disabled is
    // dropped, not kept for later.
    EXPECT_EQ(_log, (Log{"x"}));
}

TEST_F(EventDispatcherTest, KeyboardRoutesPressesAndReleases) {
    std::vector<int> released;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyReleased = [&released](EventKeyboard::KeyCode code, Event*) { released.push_back(static_cast<int>(code)); };
    _dispatcher->addEventListenerWithFixedPriority(listener, 1);

    // The second argument tells a press (true) from a release (false), and the dispatcher's
    // listener picks its callback by it.
    EventKeyboard press(EventKeyboard::KeyCode::KEY_DPAD_UP, true);
    _dispatcher->dispatchEvent(&press); // no press callback: ignored
    EventKeyboard release(EventKeyboard::KeyCode::KEY_DPAD_UP, false);
    _dispatcher->dispatchEvent(&release);
    // A single entry shows that the press did not end up in the release callback. Comparing with
    // 161 also fixes the number behind KEY_DPAD_UP, so renumbering the key codes fails here.
    EXPECT_EQ(released, (std::vector<int>{161}));
}

TEST_F(EventDispatcherTest, MouseRoutesByTypeAndIgnoresNone) {
    auto* listener = EventListenerMouse::create();
    listener->onMouseDown = [this](EventMouse*) { _log.push_back("down"); };
    listener->onMouseUp = [this](EventMouse*) { _log.push_back("up"); };
    listener->onMouseMove = [this](EventMouse*) { _log.push_back("move"); };
    listener->onMouseScroll = [this](EventMouse*) { _log.push_back("scroll"); };
    _dispatcher->addEventListenerWithFixedPriority(listener, 1);
    auto* silent = EventListenerMouse::create(); // no callbacks: accepted, does nothing
    _dispatcher->addEventListenerWithFixedPriority(silent, 2);
    EXPECT_TRUE(silent->isRegistered());

    using T = EventMouse::MouseEventType;
    // Five events go in and four entries come out. The log follows the order of this list, and
    // MOUSE_NONE, sent first, adds nothing.
    for (T type : {T::MOUSE_NONE, T::MOUSE_DOWN, T::MOUSE_UP, T::MOUSE_MOVE, T::MOUSE_SCROLL}) {
        EventMouse event(type);
        _dispatcher->dispatchEvent(&event);
    }
    EXPECT_EQ(_log, (Log{"down", "up", "move", "scroll"}));
}

TEST_F(EventDispatcherTest, AccelerationAndFocusReachTheirListeners) {
    Acceleration* seenSample = nullptr;
    double seenX = 0;
    _dispatcher->addEventListenerWithFixedPriority(
        EventListenerAcceleration::create([&](Acceleration* acc, Event*) {
            seenSample = acc;
            seenX = acc->x;
        }),
        1);
    Acceleration sample;
    sample.x = 0.5;
    EventAcceleration accEvent(sample);
    _dispatcher->dispatchEvent(&accEvent);
    // The callback receives the very pointer the event gives out, so code that needs the values
    // after the dispatch should copy them, as seenX does.
    EXPECT_EQ(seenSample, accEvent.getAcceleration());
    EXPECT_DOUBLE_EQ(seenX, 0.5);

    ui::Widget* lost = nullptr;
    ui::Widget* got = nullptr;
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [&](ui::Widget* l, ui::Widget* g) {
        lost = l;
        got = g;
    };
    _dispatcher->addEventListenerWithFixedPriority(focus, 1);
    // Made-up addresses that are compared but never dereferenced. They only need to differ from
    // each other and from null, so that swapped arguments would show.
    auto* a = reinterpret_cast<ui::Widget*>(0x100);
    auto* b = reinterpret_cast<ui::Widget*>(0x200);
    EventFocus focusEvent(a, b);
    _dispatcher->dispatchEvent(&focusEvent);
    EXPECT_EQ(lost, a);
    EXPECT_EQ(got, b);
}

// Has no expectation: the test passes by reaching its end without a throw or a crash.
TEST_F(EventDispatcherTest, AccelerationListenerWithoutCallbackIsSkippedSafely) {
    _dispatcher->addEventListenerWithFixedPriority(EventListenerAcceleration::create(nullptr), 1);
    EventAcceleration event{Acceleration()};
    _dispatcher->dispatchEvent(&event); // must not call an empty function
}

TEST_F(EventDispatcherTest, DisabledListenerStaysRegisteredButSilent) {
    EventListenerCustom* listener = logger("e", "x", 1);
    // Disabling a listener leaves its registration alone, so enabling it again is enough and
    // nothing has to be added a second time. The event sent in between is lost, hence one "x" for
    // two dispatches.
    listener->setEnabled(false);
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(_log.empty());
    EXPECT_TRUE(listener->isRegistered());
    listener->setEnabled(true);
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"x"}));
}

TEST_F(EventDispatcherTest, ListenerRemovedByAnEarlierOneIsSkippedAndReleasedAfterwards) {
    // Declared ahead of the remover because the lambda captures it by reference. It is filled in
    // further down, before the dispatch that reads it.
    EventListenerCustom* victim = nullptr;
    auto* remover = EventListenerCustom::create("e", [&](EventCustom*) {
        _log.push_back("remover");
        // Removal during a dispatch has two stages: the listener counts as unregistered at once
        // and is skipped, but its reference is dropped only when the dispatch is over, because the
        // list is still being walked.
        _dispatcher->removeEventListener(victim);
        EXPECT_FALSE(victim->isRegistered());
        EXPECT_EQ(victim->getReferenceCount(), 2u) << "held until the dispatch ends";
    });
    _dispatcher->addEventListenerWithFixedPriority(remover, 1);
    victim = logger("e", "victim", 2);
    EXPECT_EQ(victim->getReferenceCount(), 2u);

    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"remover"}));
    EXPECT_EQ(victim->getReferenceCount(), 1u); // only the pool's reference is left
}

TEST_F(EventDispatcherTest, RemovingTwiceInsideOneDispatchReleasesOnce) {
    EventListenerCustom* victim = logger("e", "victim", 2);
    // Brings the count to 3: pool, dispatcher and this test. One release by the dispatcher leaves
    // 2, while a second one for the repeated removal would leave 1.
    victim->retain(); // keeps it observable
    auto* remover = EventListenerCustom::create("e", [&](EventCustom*) {
        _dispatcher->removeEventListener(victim);
        _dispatcher->removeEventListener(victim);
    });
    _dispatcher->addEventListenerWithFixedPriority(remover, 1);

    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(victim->getReferenceCount(), 2u); // pool + ours: the dispatcher let go once
    victim->release();
}

TEST_F(EventDispatcherTest, ListenerAddedDuringDispatchWaitsForTheOutermostEnd) {
    auto* late = EventListenerCustom::create("e", [this](EventCustom*) { _log.push_back("late"); });
    // Guards against endless recursion, since the adder dispatches the event it listens to.
    // Captured by reference, it stays true, so in later dispatches the adder only logs.
    bool nested = false;
    auto* adder = EventListenerCustom::create("e", [&](EventCustom*) {
        _log.push_back("adder");
        if (nested) return;
        nested = true;
        _dispatcher->addEventListenerWithFixedPriority(late, 5);
        // A queued listener already reports itself as registered, although it is not called until
        // the queue has been taken over.
        EXPECT_TRUE(late->isRegistered());
        // A nested dispatch of the same id does not flush the queued addition.
        _dispatcher->dispatchCustomEvent("e");
    });
    _dispatcher->addEventListenerWithFixedPriority(adder, 1);

    _dispatcher->dispatchCustomEvent("e");
    // One "adder" comes from the outer dispatch and one from the nested one. The late listener has
    // priority 5, behind the adder's 1, so inserting it straight away would have logged it here as
    // well.
    EXPECT_EQ(_log, (Log{"adder", "adder"}));
    _log.clear();
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"adder", "late"}));
}

TEST_F(EventDispatcherTest, ListenerAddedAndRemovedInOneDispatchIsNeverRegistered) {
    auto* transient = EventListenerCustom::create("e", [this](EventCustom*) { _log.push_back("transient"); });
    auto* host = EventListenerCustom::create("e", [&](EventCustom*) {
        _dispatcher->addEventListenerWithFixedPriority(transient, 1);
        // The dispatcher takes its reference when the listener is queued, not when it enters the
        // list, so cancelling the addition has to give that reference back.
        EXPECT_EQ(transient->getReferenceCount(), 2u);
        _dispatcher->removeEventListener(transient);
    });
    _dispatcher->addEventListenerWithFixedPriority(host, 1);

    _dispatcher->dispatchCustomEvent("e");
    // The host repeats the add and remove in this second dispatch. Had the first one left the
    // listener behind, it would log now, and an unbalanced reference would show in the final
    // count.
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_TRUE(_log.empty());
    EXPECT_FALSE(transient->isRegistered());
    EXPECT_EQ(transient->getReferenceCount(), 1u);
}

TEST_F(EventDispatcherTest, ListenerMayRemoveItselfAndDispatchGoesOn) {
    EventListenerCustom* self = nullptr;
    self = EventListenerCustom::create("e", [&](EventCustom*) {
        _log.push_back("self");
        // The listener drops itself while its own callback is running. The release put off to the
        // end of the dispatch lets the callback finish and the walk go on to "next"; the second
        // dispatch finds only "next".
        _dispatcher->removeEventListener(self);
    });
    _dispatcher->addEventListenerWithFixedPriority(self, 1);
    logger("e", "next", 2);
    _dispatcher->dispatchCustomEvent("e");
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"self", "next", "next"}));
}

TEST_F(EventDispatcherTest, RemoveAllKeepsInternalCustomListeners) {
    logger("event_renderer_recreated", "renderer", 1);
    logger("event_come_to_background", "background", 1);
    logger("e", "plain", 1);
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) { _log.push_back("key"); };
    _dispatcher->addEventListenerWithFixedPriority(keyboard, 1);

    // Two of the custom names outlive this call, so it does not leave the dispatcher empty. The
    // plain custom listener and the keyboard listener are removed and released.
    _dispatcher->removeAllEventListeners();
    _dispatcher->dispatchCustomEvent("e");
    EventKeyboard key(EventKeyboard::KeyCode::KEY_A, true);
    _dispatcher->dispatchEvent(&key);
    _dispatcher->dispatchCustomEvent("event_renderer_recreated");
    _dispatcher->dispatchCustomEvent("event_come_to_background");
    EXPECT_EQ(_log, (Log{"renderer", "background"}));
    EXPECT_FALSE(keyboard->isRegistered());
    EXPECT_EQ(keyboard->getReferenceCount(), 1u);
}

TEST_F(EventDispatcherTest, RemoveByTypeAndByCustomName) {
    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyPressed = [this](EventKeyboard::KeyCode, Event*) { _log.push_back("key"); };
    _dispatcher->addEventListenerWithFixedPriority(keyboard, 1);
    auto* focus = EventListenerFocus::create();
    focus->onFocusChanged = [this](ui::Widget*, ui::Widget*) { _log.push_back("focus"); };
    _dispatcher->addEventListenerWithFixedPriority(focus, 1);
    logger("a", "a", 1);
    logger("b", "b", 1);

    // Only types 1 to 5 select an id: focus listeners stay.
    _dispatcher->removeEventListenersForType(EventListener::Type::FOCUS);
    _dispatcher->removeEventListenersForType(EventListener::Type::KEYBOARD);
    // Removes by name, not by type: custom listeners for "b" are left in place.
    _dispatcher->removeCustomEventListeners("a");

    EventKeyboard key(EventKeyboard::KeyCode::KEY_A, true);
    _dispatcher->dispatchEvent(&key);
    EventFocus focusEvent(nullptr, nullptr);
    _dispatcher->dispatchEvent(&focusEvent);
    _dispatcher->dispatchCustomEvent("a");
    _dispatcher->dispatchCustomEvent("b");
    EXPECT_EQ(_log, (Log{"focus", "b"}));
}

TEST_F(EventDispatcherTest, RemovingAnIdInsideItsDispatchSkipsTheRest) {
    auto* first = EventListenerCustom::create("e", [this](EventCustom*) {
        _log.push_back("first");
        // The removal takes in the running listener as well as the one still waiting at priority
        // 2. The second dispatch therefore finds nobody, and both counts fall back to the pool's
        // 1.
        _dispatcher->removeCustomEventListeners("e");
    });
    _dispatcher->addEventListenerWithFixedPriority(first, 1);
    EventListenerCustom* second = logger("e", "second", 2);
    _dispatcher->dispatchCustomEvent("e");
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"first"}));
    EXPECT_EQ(second->getReferenceCount(), 1u);
    EXPECT_EQ(first->getReferenceCount(), 1u);
}

TEST_F(EventDispatcherTest, SetPriorityReordersAtTheNextDispatch) {
    logger("e", "a", 1);
    EventListenerCustom* b = logger("e", "b", 2);
    _dispatcher->dispatchCustomEvent("e");
    // Moves b from 2 to -1, in front of a at 1. The log reads a, b from the dispatch before the
    // change and b, a from the one after it.
    _dispatcher->setPriority(b, -1);
    EXPECT_EQ(b->getFixedPriority(), -1);
    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"a", "b", "b", "a"}));
}

TEST_F(EventDispatcherTest, CallerErrorsAreRefused) {
    EventListenerCustom* listener = logger("e", "x", 1);
    // The second registration changes nothing: the priority stays 1, not 2, and the count stays 2,
    // where another retain would have made it 3.
    _dispatcher->addEventListenerWithFixedPriority(listener, 2); // already registered
    EXPECT_EQ(listener->getFixedPriority(), 1);
    EXPECT_EQ(listener->getReferenceCount(), 2u);

    auto* zero = EventListenerCustom::create("e", [this](EventCustom*) { _log.push_back("zero"); });
    // Zero is refused as a fixed priority, so callers have to choose a negative or positive
    // number.
    _dispatcher->addEventListenerWithFixedPriority(zero, 0);
    EXPECT_FALSE(zero->isRegistered());
    auto* orphan = EventListenerCustom::create("e", [this](EventCustom*) { _log.push_back("orphan"); });
    _dispatcher->addEventListenerWithSceneGraphPriority(orphan, nullptr);
    EXPECT_FALSE(orphan->isRegistered());
    // The null calls are checked by returning at all, and by the final dispatch, which still
    // reaches the one valid listener.
    _dispatcher->addEventListenerWithFixedPriority(nullptr, 1);
    _dispatcher->removeEventListener(nullptr);
    _dispatcher->setPriority(nullptr, 3);

    _dispatcher->dispatchCustomEvent("e");
    EXPECT_EQ(_log, (Log{"x"}));
}

TEST_F(EventDispatcherTest, DestroyingTheDispatcherReleasesEveryListener) {
    // Uses a name that removeAllEventListeners() spares, so the destructor has to release more
    // than that call would.
    EventListenerCustom* listener = logger("event_renderer_recreated", "x", 1);
    EXPECT_EQ(listener->getReferenceCount(), 2u);
    _dispatcher->release();
    EXPECT_EQ(listener->getReferenceCount(), 1u);
    // TearDown releases whatever this pointer holds; without a replacement it would release the
    // destroyed dispatcher again.
    _dispatcher = new EventDispatcher();
}

// --- touches with fixed priorities ----------------------------------------------------

TEST_F(EventDispatcherTest, UnclaimedTouchGetsNoLaterPhases) {
    // The listener turns the touch down at BEGAN, so the MOVED and ENDED sent below are not
    // offered to it.
    touchLogger("a", 1, false, false);
    Touch touch;
    touch.setTouchInfo(0, 5, 5);
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    touchPhase(EventTouch::EventCode::MOVED, {&touch});
    touchPhase(EventTouch::EventCode::ENDED, {&touch});
    EXPECT_EQ(_log, (Log{"a:began"}));
}

TEST_F(EventDispatcherTest, ClaimWithoutSwallowSharesTheTouch) {
    EventListenerTouchOneByOne* a = touchLogger("a", 1, true, false);
    touchLogger("b", 2, true, false);
    Touch touch;
    touch.setTouchInfo(0, 5, 5);
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    // The claim is recorded at BEGAN and decides who gets the later phases. It is dropped at
    // ENDED, so the list is empty again at the end of the test.
    EXPECT_EQ(a->getClaimedTouches(), (std::vector<Touch*>{&touch}));
    touchPhase(EventTouch::EventCode::MOVED, {&touch});
    touchPhase(EventTouch::EventCode::ENDED, {&touch});
    // The log is grouped by phase and then by priority: both listeners finish one phase before the
    // next is sent.
    EXPECT_EQ(_log, (Log{"a:began", "b:began", "a:moved", "b:moved", "a:ended", "b:ended"}));
    EXPECT_TRUE(a->getClaimedTouches().empty());
}

TEST_F(EventDispatcherTest, SwallowedTouchIsHiddenFromLaterListeners) {
    touchLogger("a", 1, true, true);
    touchLogger("b", 2, true, false);
    Touch touch;
    touch.setTouchInfo(0, 5, 5);
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    touchPhase(EventTouch::EventCode::CANCELLED, {&touch});
    // The second listener never saw BEGAN and so has no claim, which is why the cancellation does
    // not reach it either.
    EXPECT_EQ(_log, (Log{"a:began", "a:cancelled"}));
}

TEST_F(EventDispatcherTest, SwallowWithoutClaimHasNoEffect) {
    // Swallowing depends on the claim: this listener asks to swallow but turns the touch down, so
    // the next one still receives it.
    touchLogger("a", 1, false, true);
    touchLogger("b", 2, true, false);
    Touch touch;
    touch.setTouchInfo(0, 5, 5);
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    EXPECT_EQ(_log, (Log{"a:began", "b:began"}));
}

TEST_F(EventDispatcherTest, AllAtOnceGetsTheTouchesNotSwallowed) {
    Touch t1;
    Touch t2;
    Touch t3;
    t1.setTouchInfo(0, 1, 1);
    t2.setTouchInfo(1, 2, 2);
    t3.setTouchInfo(2, 3, 3);
    auto* oneByOne = EventListenerTouchOneByOne::create();
    // Claims the first and third touch. With swallowing on, they are taken out of the set, and
    // only the second is left for the all-at-once listener.
    oneByOne->onTouchBegan = [&](Touch* touch, Event*) { return touch == &t1 || touch == &t3; };
    oneByOne->setSwallowTouches(true);
    _dispatcher->addEventListenerWithFixedPriority(oneByOne, 1);

    std::vector<Touch*> received;
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesBegan = [&](const std::vector<Touch*>& touches, Event*) { received = touches; };
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce, 2);

    touchPhase(EventTouch::EventCode::BEGAN, {&t1, &t2, &t3});
    EXPECT_EQ(received, (std::vector<Touch*>{&t2}));

    // Every touch swallowed: the all-at-once listener is not called at all.
    received.clear();
    bool called = false;
    // Replaces the callback on a listener that is already registered. The dispatcher calls through
    // the listener's current member, so no new registration is needed.
    allAtOnce->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { called = true; };
    touchPhase(EventTouch::EventCode::BEGAN, {&t1, &t3});
    EXPECT_FALSE(called);
}

TEST_F(EventDispatcherTest, StoppedTouchSkipsTheAllAtOnceListeners) {
    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchBegan = [](Touch*, Event* event) {
        event->stopPropagation();
        // Returning false leaves the touch unclaimed and not swallowed, so it would still be due
        // to the all-at-once listener. Only the stopped propagation can explain that it is not
        // called.
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(oneByOne, 1);
    bool called = false;
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesBegan = [&](const std::vector<Touch*>&, Event*) { called = true; };
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce, 2);
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    EXPECT_FALSE(called);
}

TEST_F(EventDispatcherTest, CloneOfAClaimingListenerCarriesTheClaim) {
    EventListenerTouchOneByOne* original = touchLogger("a", 1, true, true);
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    // Gives the original a claim to copy; a listener cloned before BEGAN would have an empty list.
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});

    EventListenerTouchOneByOne* copy = original->clone();
    EXPECT_EQ(copy->getClaimedTouches(), (std::vector<Touch*>{&touch}));
    EXPECT_TRUE(copy->isSwallowTouches());
    // The claim and the swallow setting are copied, but the registration is not: the clone starts
    // unregistered and paused, and must be added to a dispatcher before it can receive anything.
    EXPECT_FALSE(copy->isRegistered());
    EXPECT_TRUE(copy->isPaused());
}

TEST_F(EventDispatcherTest, FixedTouchListenerHasNoCurrentTarget) {
    // Starts as a non-null marker, never dereferenced, so that a null at the end proves the
    // callback ran and was given no target. Starting from null, the test would pass even if
    // nothing was called.
    Node* seen = reinterpret_cast<Node*>(0x1);
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](Touch*, Event* event) {
        seen = event->getCurrentTarget();
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(listener, -3);
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    EXPECT_EQ(seen, nullptr);
}

// An all-at-once entry emptied by an earlier dispatch's clean-up is still in the map
// when the next touch arrives; a removal from inside that touch dispatch must not
// delete the entry the dispatch is about to walk.
TEST_F(EventDispatcherTest, RemovalInsideTouchDispatchKeepsEmptyEntriesAlive) {
    auto* allAtOnce = EventListenerTouchAllAtOnce::create();
    allAtOnce->onTouchesBegan = [this](const std::vector<Touch*>&, Event*) { _log.push_back("all"); };
    _dispatcher->addEventListenerWithFixedPriority(allAtOnce, 1);
    auto* dropper = EventListenerCustom::create("drop", [&](EventCustom*) { _dispatcher->removeEventListener(allAtOnce); });
    _dispatcher->addEventListenerWithFixedPriority(dropper, 1);
    // The removal happens inside the dispatch of another event, which empties the all-at-once
    // entry without taking it out of the map.
    _dispatcher->dispatchCustomEvent("drop");

    // Removing a listener the dispatcher does not hold walks every entry.
    auto* stranger = EventListenerCustom::create("nowhere", [](EventCustom*) {});
    auto* oneByOne = EventListenerTouchOneByOne::create();
    oneByOne->onTouchBegan = [&](Touch*, Event*) {
        _log.push_back("began");
        _dispatcher->removeEventListener(stranger);
        // The touch stays unclaimed, so the dispatch goes on to the all-at-once entry after this
        // callback and has to find it intact.
        return false;
    };
    _dispatcher->addEventListenerWithFixedPriority(oneByOne, 1);
    Touch touch;
    touch.setTouchInfo(0, 1, 1);
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    touchPhase(EventTouch::EventCode::BEGAN, {&touch});
    // Two touches, two "began" entries and no "all": the dropped listener is not called, and the
    // second touch gets through the same path after the first.
    EXPECT_EQ(_log, (Log{"began", "began"}));
}
