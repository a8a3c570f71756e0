#pragma once
#include "tessera/core/TSRef.h"

namespace tessera {

class Node;

// The value a dispatch hands to every listener that may receive it. Events are built
// by the code that dispatches them (usually on its stack); the dispatcher never
// retains one, and an event never owns what it points to.
class Event : public Ref {
public:
    enum class Type : int {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type);
    ~Event() override;

    Type getType() const { return _type; }

    // Ends the dispatch after the current listener. Nothing clears it again, so an
    // event object dispatched repeatedly stays stopped.
    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called; null while a fixed-priority listener runs.
    Node* getCurrentTarget() const { return _currentTarget; }
    // Set by the dispatcher before each listener.
    void setCurrentTarget(Node* target) { _currentTarget = target; }

protected:
    Type _type;
    bool _isStopped;
    Node* _currentTarget; // not retained
};

} // namespace tessera
