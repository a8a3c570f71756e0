#include "tessera/events/TSEventDispatcher.h"

namespace tessera {

EventDispatcher::EventDispatcher() : _isEnabled(false) {}

EventDispatcher::~EventDispatcher() {}

// No listener can be registered yet, so no node owns one and these have nothing to
// touch, for the node or for its descendants.
void EventDispatcher::pauseEventListenersForTarget(Node*, bool) {}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool) {
    markNodeListenersDirty(target);
}

void EventDispatcher::removeEventListenersForTarget(Node*, bool) {}

void EventDispatcher::markNodeListenersDirty(Node*) {}

} // namespace tessera
