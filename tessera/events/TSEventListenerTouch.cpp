/*
 * Creates and copies the two kinds of touch listener, one fed single touches and one fed a whole
 * phase at once. Neither passes a router to the base, so the callbacks have to be called directly
 * rather than through it. The one-by-one kind also carries state, its claimed touches and the
 * swallow flag, which clone copies along with the callbacks; the other kind adds callbacks only.
 */
#include "tessera/events/TSEventListenerTouch.h"

#include <new>

namespace tessera {

const EventListener::ListenerID EventListenerTouchOneByOne::LISTENER_ID = "__ts_touch_one_by_one";
const EventListener::ListenerID EventListenerTouchAllAtOnce::LISTENER_ID = "__ts_touch_all_at_once";

// Swallowing is off until setSwallowTouches turns it on, so by default a claimed touch still
// reaches later listeners.
EventListenerTouchOneByOne::EventListenerTouchOneByOne() : _needSwallow(false) {}

EventListenerTouchOneByOne::~EventListenerTouchOneByOne() {}

bool EventListenerTouchOneByOne::init() {
    return EventListener::init(Type::TOUCH_ONE_BY_ONE, LISTENER_ID, nullptr);
}

EventListenerTouchOneByOne* EventListenerTouchOneByOne::create() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

// The other phases are optional: without a began callback nothing is ever claimed.
bool EventListenerTouchOneByOne::checkAvailable() { return static_cast<bool>(onTouchBegan); }

EventListenerTouchOneByOne* EventListenerTouchOneByOne::clone() {
    auto* listener = new (std::nothrow) EventListenerTouchOneByOne();
    if (listener && listener->init()) {
        listener->autorelease();
        listener->onTouchBegan = onTouchBegan;
        listener->onTouchMoved = onTouchMoved;
        listener->onTouchEnded = onTouchEnded;
        listener->onTouchCancelled = onTouchCancelled;
        // A copy made in the middle of a gesture starts with the same claimed touches; they are
        // raw pointers, not retained by either listener.
        listener->_claimedTouches = _claimedTouches;
        listener->_needSwallow = _needSwallow;
        return listener;
    }
    delete listener;
    return nullptr;
}

EventListenerTouchAllAtOnce::EventListenerTouchAllAtOnce() {}

EventListenerTouchAllAtOnce::~EventListenerTouchAllAtOnce() {}

bool EventListenerTouchAllAtOnce::init() {
    return EventListener::init(Type::TOUCH_ALL_AT_ONCE, LISTENER_ID, nullptr);
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::create() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

// One phase of the four is enough here, unlike the one-by-one kind, which needs its began callback
// to claim a touch.
bool EventListenerTouchAllAtOnce::checkAvailable() {
    return onTouchesBegan || onTouchesMoved || onTouchesEnded || onTouchesCancelled;
}

EventListenerTouchAllAtOnce* EventListenerTouchAllAtOnce::clone() {
    auto* listener = new (std::nothrow) EventListenerTouchAllAtOnce();
    if (listener && listener->init()) {
        listener->autorelease();
        listener->onTouchesBegan = onTouchesBegan;
        listener->onTouchesMoved = onTouchesMoved;
        listener->onTouchesEnded = onTouchesEnded;
        listener->onTouchesCancelled = onTouchesCancelled;
        return listener;
    }
    delete listener;
    return nullptr;
}

} // namespace tessera
