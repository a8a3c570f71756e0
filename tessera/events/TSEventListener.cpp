/*
 * Holds the state common to all listener kinds: a listener starts unregistered, paused and
 * enabled, and init files it under a type and id with its router.
 */
#include "tessera/events/TSEventListener.h"

namespace tessera {

const EventListener::ListenerID EventListener::GAME_CONTROLLER_LISTENER_ID = "__ts_controller";

EventListener::EventListener()
    : _type(Type::UNKNOWN),
      _isRegistered(false),
      _fixedPriority(0),
      _node(nullptr),
      _paused(true),
      _isEnabled(true) {}

EventListener::~EventListener() {}

bool EventListener::init(Type type, const ListenerID& listenerID,
                         const std::function<void(Event*)>& callback) {
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

// Tests only the router, not a callback the router may call.
bool EventListener::checkAvailable() { return static_cast<bool>(_onEvent); }

} // namespace tessera
