#pragma once
#include <functional>
#include <string>

#include "tessera/core/TSRef.h"

namespace tessera {

class Event;
class Node;

// One interest in one kind of event, as the dispatcher files it. The dispatcher alone
// changes the registered and paused flags, the fixed priority and the node.
class EventListener : public Ref {
public:
    enum class Type : int {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        GAME_CONTROLLER = 7,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    // Game-controller listeners have an id but no class on this platform.
    static const ListenerID GAME_CONTROLLER_LISTENER_ID; // "__ts_controller"

    ~EventListener() override;

    // Whether the dispatcher may register the listener; it silently ignores one that
    // is not.
    virtual bool checkAvailable();
    // A new, autoreleased, unregistered listener with copies of the callbacks; flags,
    // priority and node are not copied.
    virtual EventListener* clone() = 0;

    // A disabled listener stays registered but is skipped by every dispatch.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    // Paused while its node is off the running scene.
    bool isPaused() const { return _paused; }
    // 0: the listener belongs to a node (scene-graph priority).
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }

protected:
    friend class EventDispatcher;

    EventListener();

    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    void setRegistered(bool registered) { _isRegistered = registered; }
    void setPaused(bool paused) { _paused = paused; }
    void setFixedPriority(int fixedPriority) { _fixedPriority = fixedPriority; }
    void setAssociatedNode(Node* node) { _node = node; }

    // The kind's router; empty for the touch kinds, whose phases the dispatcher calls.
    std::function<void(Event*)> _onEvent;
    Type _type;
    ListenerID _listenerID;
    bool _isRegistered;
    int _fixedPriority;
    Node* _node; // not retained: the node removes its listeners when it goes
    bool _paused;
    bool _isEnabled;
};

} // namespace tessera
