/*
 * Turns one stream of mouse events into four callbacks, chosen in the router by the event's type.
 * Since checkAvailable accepts a listener with nothing set, the router itself has to cope with
 * empty callbacks. A clone starts from create and then takes over the four callbacks.
 */
#include "tessera/events/TSEventListenerMouse.h"

#include <new>

namespace tessera {

const EventListener::ListenerID EventListenerMouse::LISTENER_ID = "__ts_mouse";

EventListenerMouse::EventListenerMouse() {}

bool EventListenerMouse::init() {
    auto router = [this](Event* event) {
        auto* mouseEvent = static_cast<EventMouse*>(event);
        // Points at the chosen member instead of copying the std::function. It stays null for
        // MOUSE_NONE, and the event is then dropped.
        const MouseCallback* callback = nullptr;
        switch (mouseEvent->getMouseEventType()) {
        case EventMouse::MouseEventType::MOUSE_DOWN: callback = &onMouseDown; break;
        case EventMouse::MouseEventType::MOUSE_UP: callback = &onMouseUp; break;
        case EventMouse::MouseEventType::MOUSE_MOVE: callback = &onMouseMove; break;
        case EventMouse::MouseEventType::MOUSE_SCROLL: callback = &onMouseScroll; break;
        default: break;
        }
        if (callback && *callback) (*callback)(mouseEvent);
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, router);
}

EventListenerMouse* EventListenerMouse::create() {
    auto* listener = new (std::nothrow) EventListenerMouse();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerMouse::checkAvailable() { return true; }

EventListenerMouse* EventListenerMouse::clone() {
    EventListenerMouse* listener = create();
    if (listener) {
        listener->onMouseDown = onMouseDown;
        listener->onMouseUp = onMouseUp;
        listener->onMouseMove = onMouseMove;
        listener->onMouseScroll = onMouseScroll;
    }
    return listener;
}

} // namespace tessera
