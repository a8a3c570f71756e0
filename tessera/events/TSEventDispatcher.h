#pragma once
// Minimal version for now: only what nodes call; listeners and dispatch come later.

#include "tessera/core/TSRef.h"

namespace tessera {

class Node;

class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Both walk the node's listeners; `recursive` repeats it for every descendant.
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    // A node's z-order changed: its listeners must be re-sorted before the next dispatch.
    void markNodeListenersDirty(Node* node);

    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

private:
    bool _isEnabled;
};

} // namespace tessera
