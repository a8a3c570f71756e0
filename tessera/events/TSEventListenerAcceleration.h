/*
 * Declares the listener for accelerometer samples, obtained through create, which pairs a fixed
 * listener id with a replaceable callback.
 */
#pragma once
#include <functional>

#include "tessera/events/TSEventAcceleration.h"
#include "tessera/events/TSEventListener.h"

namespace tessera {

// Always accepted; an empty callback is skipped rather than called.
class EventListenerAcceleration : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ts_acceleration"

    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    // Returns an autoreleased listener, so a caller keeping it must retain it; null if allocation
    // or init fails.
    static EventListenerAcceleration* create(const AccelerationCallback& callback);

    ~EventListenerAcceleration() override;

    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    // May be reassigned or emptied at any time, since the router tests it on each event.
    AccelerationCallback onAccelerationEvent;

protected:
    EventListenerAcceleration();
    bool init(const AccelerationCallback& callback);
};

} // namespace tessera
