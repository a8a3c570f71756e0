/*
 * Builds listeners for named events: the event name becomes the listener id, and a router hands
 * the cast event to the stored callback.
 */
#include "tessera/events/TSEventListenerCustom.h"

#include <new>

namespace tessera {

EventListenerCustom::EventListenerCustom() {}

bool EventListenerCustom::init(const ListenerID& listenerId, const CustomCallback& callback) {
    _onCustomEvent = callback;
    auto router = [this](Event* event) {
        if (_onCustomEvent) _onCustomEvent(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, router);
}

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const CustomCallback& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (listener && listener->init(eventName, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerCustom::checkAvailable() {
    // init always sets a router, so the base test alone would accept an empty callback; the second
    // test rejects it.
    return EventListener::checkAvailable() && static_cast<bool>(_onCustomEvent);
}

// _listenerID holds the event name, so create gets both original arguments and builds a router
// bound to the copy.
EventListenerCustom* EventListenerCustom::clone() { return create(_listenerID, _onCustomEvent); }

} // namespace tessera
