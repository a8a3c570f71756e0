/*
 * Splits keyboard events in two: the router installed by init asks the event whether the key is
 * pressed and calls the matching callback with the key code and the event. One callback is enough
 * for checkAvailable, so the router tests each before calling it.
 */
#include "tessera/events/TSEventListenerKeyboard.h"

#include <new>

namespace tessera {

const EventListener::ListenerID EventListenerKeyboard::LISTENER_ID = "__ts_keyboard";

EventListenerKeyboard::EventListenerKeyboard() {}

bool EventListenerKeyboard::init() {
    auto router = [this](Event* event) {
        auto* keyEvent = static_cast<EventKeyboard*>(event);
        if (keyEvent->isPressed()) {
            if (onKeyPressed) onKeyPressed(keyEvent->getKeyCode(), event);
        } else if (onKeyReleased) {
            onKeyReleased(keyEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, router);
}

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerKeyboard::checkAvailable() { return onKeyPressed || onKeyReleased; }

EventListenerKeyboard* EventListenerKeyboard::clone() {
    // Going through create gives the copy a router bound to itself; the router captures this, so
    // only the callbacks are carried over.
    EventListenerKeyboard* listener = create();
    if (listener) {
        listener->onKeyPressed = onKeyPressed;
        listener->onKeyReleased = onKeyReleased;
    }
    return listener;
}

} // namespace tessera
