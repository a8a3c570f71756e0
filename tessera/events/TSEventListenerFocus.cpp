/*
 * Builds focus listeners: init gives the base a router that pulls the two widgets out of each
 * focus event and passes them to onFocusChanged. Both create and clone hand back an autoreleased
 * listener, or null when allocation or init fails.
 */
#include "tessera/events/TSEventListenerFocus.h"

#include <new>

namespace tessera {

const EventListener::ListenerID EventListenerFocus::LISTENER_ID = "__ts_focus_event";

EventListenerFocus::EventListenerFocus() {}

EventListenerFocus::~EventListenerFocus() {}

bool EventListenerFocus::init() {
    auto router = [this](Event* event) {
        auto* focusEvent = static_cast<EventFocus*>(event);
        // Calling an empty std::function throws, so onFocusChanged has to stay set for as long as
        // events can arrive.
        onFocusChanged(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, router);
}

EventListenerFocus* EventListenerFocus::create() {
    auto* listener = new (std::nothrow) EventListenerFocus();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

// The dispatcher only registers a focus listener with a callback, so the router need
// not test it.
bool EventListenerFocus::checkAvailable() { return static_cast<bool>(onFocusChanged); }

EventListenerFocus* EventListenerFocus::clone() {
    EventListenerFocus* listener = create();
    if (listener) listener->onFocusChanged = onFocusChanged;
    return listener;
}

} // namespace tessera
