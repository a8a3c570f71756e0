#pragma once
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/events/TSEventListener.h"

namespace tessera {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;
class Touch;

// The registry of every listener and the one place events are delivered. Listeners
// with a fixed priority are asked by ascending priority (negatives before the node
// listeners, positives after); node listeners are asked in drawing order, the node
// drawn on top first. Main thread only and reentrant: callbacks may add, remove,
// pause and dispatch; structural changes made inside a dispatch wait for the outermost
// dispatch to end.
class EventDispatcher : public Ref {
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Registration. Each retains the listener; unavailable listeners are ignored.
    // A node listener stays paused until its node runs.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is reserved for node listeners.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // Registers with fixed priority 1 when available; returns the listener either way.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    // Removal. Inside a dispatch the listener is unregistered at once (no later step of
    // the dispatch calls it) and released when the outermost dispatch ends.
    void removeEventListener(EventListener* listener);
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Keeps the listeners of the engine's internal custom events.
    void removeAllEventListeners();

    // Nodes call both from their pause and resume (onExit and onEnter).
    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Reorders a fixed-priority listener at the next dispatch of its id.
    void setPriority(EventListener* listener, int fixedPriority);

    // A disabled dispatcher still accepts registrations and removals.
    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    // User data is not owned.
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // A node's z-order changed: it and its descendants that own listeners are re-sorted
    // before the next dispatch of their ids.
    void markNodeListenersDirty(Node* node);

protected:
    // Listeners filed under one id: fixed-priority and node listeners, each list
    // created on first use and deleted when cleared.
    class EventListenerVector {
    public:
        EventListenerVector();
        ~EventListenerVector();

        size_t size() const;
        bool empty() const;
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        // Number of fixed-priority listeners below 0; valid after a fixed-priority sort.
        ssize_t getNegativeCount() const { return _negativeCount; }
        void setNegativeCount(ssize_t count) { _negativeCount = count; }

    private:
        std::vector<EventListener*>* _fixedListeners;
        std::vector<EventListener*>* _sceneGraphListeners;
        ssize_t _negativeCount;
    };

    enum class DirtyFlag : unsigned int {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    EventListenerVector* getListeners(const EventListener::ListenerID& listenerID) const;
    void updateDirtyFlagForSceneGraph();
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void updateListeners(Event* event);
    // dispatchEvent's work, inside its hold on the dispatcher.
    void dispatchEventHeld(Event* event);
    void dispatchTouchEvent(EventTouch* event);
    // The touch dispatch's two stages; the first removes swallowed touches from
    // `remainingTouches` when both kinds of listener are present.
    void dispatchTouchesOneByOne(EventTouch* event, EventListenerVector* listeners, bool bothKindsPresent,
                                 std::vector<Touch*>* remainingTouches);
    void dispatchTouchesAllAtOnce(EventTouch* event, EventListenerVector* listeners,
                                  const std::vector<Touch*>& remainingTouches);
    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    // The callback answers true to end the walk.
    void dispatchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent);
    // Node listeners go camera by camera over the running scene's visible cameras.
    void dispatchTouchEventToListeners(EventListenerVector* listeners, const std::function<bool(EventListener*)>& onEvent);
    void releaseListener(EventListener* listener);
    void setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag);
    void visitTarget(Node* node, bool isRootNode);
    void cleanToRemovedListeners();
    void onUpdateListeners(const EventListener::ListenerID& listenerID);

    std::unordered_map<EventListener::ListenerID, EventListenerVector*> _listenerMap;
    std::unordered_map<EventListener::ListenerID, DirtyFlag> _priorityDirtyFlagMap;
    // Raw node pointers: a node removes its listeners when it is destroyed.
    std::unordered_map<Node*, std::vector<EventListener*>*> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    // Scratch space of the scene-graph sort.
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::vector<EventListener*> _toRemovedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch; // depth of nested dispatchEvent calls
    bool _isEnabled;
    int _nodePriorityIndex;
    std::set<std::string> _internalCustomListenerIDs;
};

} // namespace tessera
