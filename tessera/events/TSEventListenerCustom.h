/*
 * Declares the listener for events told apart by name, created with a callback that stays fixed
 * afterwards.
 */
#pragma once
#include <functional>
#include <string>

#include "tessera/events/TSEventCustom.h"
#include "tessera/events/TSEventListener.h"

namespace tessera {

// Waits under the event's name, which is its listener id.
class EventListenerCustom : public EventListener {
public:
    using CustomCallback = std::function<void(EventCustom*)>;

    static EventListenerCustom* create(const std::string& eventName, const CustomCallback& callback);

    // False when the callback is empty, although create still returns a listener then.
    bool checkAvailable() override;
    EventListenerCustom* clone() override;

protected:
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const CustomCallback& callback);

    // Called through the base router, never directly.
    CustomCallback _onCustomEvent;
};

} // namespace tessera
