/*
 * Declares a listener for focus moves: one callback receives the widget that loses focus and the
 * one that gains it, and checkAvailable refuses the listener while that callback is empty.
 */
#pragma once
#include <functional>

#include "tessera/events/TSEventFocus.h"
#include "tessera/events/TSEventListener.h"

namespace tessera {

class EventListenerFocus : public EventListener {
public:
    static const ListenerID LISTENER_ID; // "__ts_focus_event"

    using FocusCallback = std::function<void(ui::Widget* widgetLoseFocus, ui::Widget* widgetGetFocus)>;

    static EventListenerFocus* create();

    ~EventListenerFocus() override;

    bool checkAvailable() override;
    EventListenerFocus* clone() override;

    FocusCallback onFocusChanged;

protected:
    EventListenerFocus();
    bool init();
};

} // namespace tessera
