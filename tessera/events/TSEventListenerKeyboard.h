#pragma once
#include <functional>

#include "tessera/events/TSEventKeyboard.h"
#include "tessera/events/TSEventListener.h"

namespace tessera {

// Routes presses to onKeyPressed and releases to onKeyReleased; either may be unset.
class EventListenerKeyboard : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ts_keyboard"

    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    static EventListenerKeyboard* create();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    KeyCallback onKeyPressed;
    KeyCallback onKeyReleased;

protected:
    EventListenerKeyboard();
    bool init();
};

} // namespace tessera
