#pragma once
#include <functional>

#include "tessera/events/TSEventListener.h"
#include "tessera/events/TSEventMouse.h"

namespace tessera {

// Routes by the event's mouse type; always accepted, even with no callback set.
class EventListenerMouse : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ts_mouse"

    using MouseCallback = std::function<void(EventMouse*)>;

    static EventListenerMouse* create();

    bool checkAvailable() override;
    EventListenerMouse* clone() override;

    MouseCallback onMouseDown;
    MouseCallback onMouseUp;
    MouseCallback onMouseMove;
    MouseCallback onMouseScroll;

protected:
    EventListenerMouse();
    bool init();
};

} // namespace tessera
