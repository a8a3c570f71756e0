/*
 * Builds acceleration listeners whose router, kept in the base class, casts the event and passes
 * its sample to the public callback.
 */
#include "tessera/events/TSEventListenerAcceleration.h"

#include <new>

namespace tessera {

const EventListener::ListenerID EventListenerAcceleration::LISTENER_ID = "__ts_acceleration";

EventListenerAcceleration::EventListenerAcceleration() {}

EventListenerAcceleration::~EventListenerAcceleration() {}

bool EventListenerAcceleration::init(const AccelerationCallback& callback) {
    // Captures this, so the router is valid only for this object; it reads the callback at call
    // time, so a later replacement takes effect.
    auto router = [this](Event* event) {
        auto* accEvent = static_cast<EventAcceleration*>(event);
        if (onAccelerationEvent) onAccelerationEvent(accEvent->getAcceleration(), event);
    };
    if (EventListener::init(Type::ACCELERATION, LISTENER_ID, router)) {
        onAccelerationEvent = callback;
        return true;
    }
    return false;
}

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback) {
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (listener && listener->init(callback)) {
        listener->autorelease();
        return listener;
    }
    // Also reached with null after a failed allocation, where delete does nothing.
    delete listener;
    return nullptr;
}

bool EventListenerAcceleration::checkAvailable() { return true; }

// Goes through create so the copy's router captures the copy, not this listener.
EventListenerAcceleration* EventListenerAcceleration::clone() { return create(onAccelerationEvent); }

} // namespace tessera
