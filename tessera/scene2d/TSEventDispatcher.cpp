/*
 * Keeps event listeners grouped by listener ID and delivers events to them in priority order:
 * fixed priorities below 0, then listeners tied to scene nodes from the topmost drawn node down,
 * then fixed priorities above 0. Changes to priorities or to the scene only set dirty flags, and
 * the sorting is done at the start of the next dispatch that needs it. While a dispatch runs,
 * lists being walked are not resized: additions are queued, removals only unregister the listener,
 * and updateListeners applies both once the outermost dispatch has finished its walk. The
 * dispatcher holds one reference per registered or queued listener.
 */
#include "tessera/scene2d/TSEventDispatcher.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/events/TSEventCustom.h"
#include "tessera/events/TSEventListenerAcceleration.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/events/TSEventListenerFocus.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerMouse.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {

// Both capacities are reservations to avoid early reallocation, not limits.
const size_t kListenerListCapacity = 100;
const size_t kQueueCapacity = 50;

// Maps an event to the key under which its listeners are stored. Touch events yield an empty ID,
// because they go to two lists and dispatchEventHeld branches off before asking for one.
EventListener::ListenerID listenerIDOf(Event* event) {
    switch (event->getType()) {
    case Event::Type::KEYBOARD: return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION: return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::MOUSE: return EventListenerMouse::LISTENER_ID;
    case Event::Type::FOCUS: return EventListenerFocus::LISTENER_ID;
    case Event::Type::GAME_CONTROLLER: return EventListener::GAME_CONTROLLER_LISTENER_ID;
    // The event name itself is the key, which is why removeCustomEventListeners can pass a name on
    // as a listener ID.
    case Event::Type::CUSTOM: return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::TOUCH: break; // touches use both touch ids
    }
    return EventListener::ListenerID();
}

// The registration test matters during a dispatch: a removed listener stays in its list until the
// walk is over and must not be called again.
bool isEligible(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// Keeps the dispatch depth right on every way out of dispatchEvent.
class DispatchGuard {
public:
    explicit DispatchGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchGuard() { --_depth; }

private:
    // Refers to the dispatcher's own counter, so the dispatcher must outlive the guard;
    // dispatchEvent retains it around the whole call for that.
    int& _depth;
};

// Keeps a listener and its node alive across its callback: the callback may remove either,
// or the node's whole tree. A node already being deleted is left alone.
class ListenerHold {
public:
    // The node is remembered here because removing the listener in its callback clears the
    // association; the destructor must release the same node that was retained.
    explicit ListenerHold(EventListener* listener) : _listener(listener), _node(listener->getAssociatedNode()) {
        _listener->retain();
        // A count of 0 means that the node's deletion has begun. Retaining and releasing it would
        // bring the count to 0 a second time and delete it again.
        if (_node != nullptr && _node->getReferenceCount() == 0) _node = nullptr;
        if (_node != nullptr) _node->retain();
    }
    ~ListenerHold() {
        if (_node != nullptr) _node->release();
        _listener->release();
    }
    // A copy would release both objects once more than they were retained.
    ListenerHold(const ListenerHold&) = delete;
    ListenerHold& operator=(const ListenerHold&) = delete;

private:
    EventListener* _listener;
    Node* _node;
};

} // namespace

// --- EventListenerVector -------------------------------------------------------------

EventDispatcher::EventListenerVector::EventListenerVector()
    : _fixedListeners(nullptr), _sceneGraphListeners(nullptr), _negativeCount(0) {}

// Frees the two vectors only. The references to the listeners belong to the dispatcher, which must
// have released them before.
EventDispatcher::EventListenerVector::~EventListenerVector() { clear(); }

size_t EventDispatcher::EventListenerVector::size() const {
    size_t count = 0;
    if (_fixedListeners) count += _fixedListeners->size();
    if (_sceneGraphListeners) count += _sceneGraphListeners->size();
    return count;
}

bool EventDispatcher::EventListenerVector::empty() const {
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty()) &&
           (_fixedListeners == nullptr || _fixedListeners->empty());
}

// Priority 0 selects the scene-graph list and any other value the fixed list, so the priority must
// be set before the listener is added. The variable is a reference to the member pointer, so a
// vector created here is stored in the object.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener) {
    std::vector<EventListener*>*& list =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (list == nullptr) {
        list = new std::vector<EventListener*>();
        list->reserve(kListenerListCapacity);
    }
    list->push_back(listener);
}

void EventDispatcher::EventListenerVector::clearSceneGraphListeners() {
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners() {
    delete _fixedListeners;
    _fixedListeners = nullptr;
    // The count describes the fixed list just deleted; left over, it would make a later walk start
    // at the wrong index.
    _negativeCount = 0;
}

void EventDispatcher::EventListenerVector::clear() {
    clearSceneGraphListeners();
    clearFixedListeners();
}

// --- construction ---------------------------------------------------------------------

EventDispatcher::EventDispatcher() : _inDispatch(0), _isEnabled(false), _nodePriorityIndex(0) {
    // A new dispatcher is disabled: listeners can be registered, but dispatchEvent returns at once
    // until it is enabled.
    _toAddedListeners.reserve(kQueueCapacity);
    _toRemovedListeners.reserve(kQueueCapacity);
    // Engine-internal custom events whose listeners survive removeAllEventListeners.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Destruction drops everything, the internal custom listeners too.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // Removal by ID covers queued listeners only where the ID also has an entry in the map.
    // Listeners queued under other IDs are still here, and their references are given up now.
    for (EventListener* listener : _toAddedListeners) {
        listener->setRegistered(false);
        releaseListener(listener);
    }
    _toAddedListeners.clear();
    for (auto& entry : _listenerMap) delete entry.second;
    for (auto& entry : _nodeListenersMap) delete entry.second;
}

// --- registration ---------------------------------------------------------------------

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (listener == nullptr || !listener->checkAvailable()) return;
    if (node == nullptr) {
        log("EventDispatcher: a scene-graph listener needs a node; not added");
        return;
    }
    // A second registration would list the listener twice and mix up its node and priority, so the
    // first one stays as it is.
    if (listener->isRegistered()) {
        log("EventDispatcher: listener is already registered; not added again");
        return;
    }
    // Node, priority and registered flag must be set before addEventListener, which reads them to
    // choose the list and to link the node. The paused state is left alone here;
    // forceAddEventListener lifts it if the node is running.
    listener->setAssociatedNode(node);
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (listener == nullptr || !listener->checkAvailable()) return;
    if (fixedPriority == 0) {
        log("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; not added");
        return;
    }
    if (listener->isRegistered()) {
        log("EventDispatcher: listener is already registered; not added again");
        return;
    }
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // A fixed listener has no node whose resume could lift a pause left from earlier use, so it is
    // lifted here.
    listener->setPaused(false);
    addEventListener(listener);
}

// Registers with priority 1, so the callback runs after listeners with negative priority. The
// listener is returned so that the caller can remove it later.
EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Takes exactly one reference on either path. When updateListeners later moves a queued listener
// to the registry, it calls forceAddEventListener directly, which does not retain again.
void EventDispatcher::addEventListener(EventListener* listener) {
    if (_inDispatch == 0) {
        forceAddEventListener(listener);
    } else {
        // Adding to a list now could reallocate it under a running walk. As a result the new
        // listener does not receive the event being dispatched.
        _toAddedListeners.push_back(listener);
    }
    listener->retain();
}

// Puts the listener into the lists for its ID, creating them if needed, and marks the matching
// order as dirty; nothing is sorted yet. It takes no reference, which is left to addEventListener.
void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    EventListenerVector* listeners = nullptr;
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) {
        listeners = new EventListenerVector();
        _listenerMap.emplace(listenerID, listeners);
    } else {
        listeners = found->second;
    }
    listeners->push_back(listener);

    if (listener->getFixedPriority() == 0) {
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        associateNodeAndEventListener(node, listener);
        // A node that is already running will not resume its listeners again on its own account,
        // so it is done here. This lifts the pause of all listeners of the node, not just the new
        // one, and marks the node as dirty.
        if (node->isRunning()) resumeEventListenersForTarget(node);
    } else {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

// Searches the fixed lists only, so scene-graph listeners and listeners still in the queue are not
// affected. The list is not moved around here; the dirty flag leaves that to the next
// sortEventListeners for the ID.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (listener == nullptr) return;
    for (auto& entry : _listenerMap) {
        std::vector<EventListener*>* fixedListeners = entry.second->getFixedPriorityListeners();
        if (fixedListeners == nullptr) continue;
        auto found = std::find(fixedListeners->begin(), fixedListeners->end(), listener);
        if (found == fixedListeners->end()) continue;
        if (listener->getFixedPriority() != fixedPriority) {
            listener->setFixedPriority(fixedPriority);
            setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }
        return;
    }
}

EventDispatcher::EventListenerVector* EventDispatcher::getListeners(
    const EventListener::ListenerID& listenerID) const {
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? nullptr : found->second;
}

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    // The lookup creates a null entry for a new node, and the reference lets the next line fill it
    // in place. The list holds plain pointers without a reference of its own.
    std::vector<EventListener*>*& listeners = _nodeListenersMap[node];
    if (listeners == nullptr) listeners = new std::vector<EventListener*>();
    listeners->push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) return;
    std::vector<EventListener*>* listeners = found->second;
    auto position = std::find(listeners->begin(), listeners->end(), listener);
    if (position != listeners->end()) listeners->erase(position);
    // Empty lists are deleted with their entry, so that the presence of a node in the map means it
    // has listeners. markNodeListenersDirty and visitTarget rely on this.
    if (listeners->empty()) {
        delete listeners;
        _nodeListenersMap.erase(found);
    }
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, DirtyFlag flag) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    } else {
        // Flags are combined, so a pending fixed sort is not lost when a scene-graph sort is
        // requested as well.
        found->second = static_cast<DirtyFlag>(static_cast<unsigned int>(found->second) |
                                               static_cast<unsigned int>(flag));
    }
}

void EventDispatcher::releaseListener(EventListener* listener) { TS_SAFE_RELEASE(listener); }

// --- removal --------------------------------------------------------------------------

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr) return;

    // The map is searched entry by entry, and isFound ends the search, since a listener is
    // registered under one ID.
    bool isFound = false;
    auto removeFrom = [&](std::vector<EventListener*>* listeners) {
        if (listeners == nullptr) return;
        auto position = std::find(listeners->begin(), listeners->end(), listener);
        if (position == listeners->end()) return;
        // Erasing may drop the registry's reference, but the listener ID is still read afterwards.
        // This extra reference keeps the listener alive until the release before the return.
        listener->retain();
        // Takes effect at once, even inside a dispatch, because isEligible and the touch callbacks
        // test this flag.
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode()) {
            dissociateNodeAndEventListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        // Outside a dispatch the listener leaves the list immediately and its reference is
        // released. Inside one it stays in the list, so indices remain valid, and the reference is
        // kept until the clean-up.
        if (_inDispatch == 0) {
            listeners->erase(position);
            releaseListener(listener);
        } else if (std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener) ==
                   _toRemovedListeners.end()) {
            // Removing twice within one dispatch must not queue (and later release) twice.
            _toRemovedListeners.push_back(listener);
        }
        isFound = true;
    };

    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        EventListenerVector* listeners = entry->second;
        removeFrom(listeners->getSceneGraphPriorityListeners());
        if (isFound) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        } else {
            removeFrom(listeners->getFixedPriorityListeners());
            if (isFound) setDirty(listener->getListenerID(), DirtyFlag::FIXED_PRIORITY);
        }

        // Inside a dispatch an empty entry may still be held by the walk (a touch
        // dispatch holds both touch entries); updateListeners drops it afterwards.
        if (_inDispatch == 0 && listeners->empty()) {
            _priorityDirtyFlagMap.erase(entry->first);
            delete listeners;
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }

        if (isFound) {
            releaseListener(listener); // balances the retain in removeFrom
            return;
        }
    }

    // Reached when the listener is in no list: it may have been added earlier in the same
    // dispatch. The queue's reference is then the one to release, and no dirty flag is needed
    // because it was never sorted in.
    auto queued = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (queued != _toAddedListeners.end()) {
        listener->setRegistered(false);
        _toAddedListeners.erase(queued);
        releaseListener(listener);
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) return;
    // Both containers hold raw node pointers, so the node must be taken out before it goes away.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // removeEventListener changes the node's list (and may delete it).
        std::vector<EventListener*> listeners(*found->second);
        for (EventListener* listener : listeners) removeEventListener(listener);
    }

    // Queued listeners are not in the node's list yet, since the link is made in
    // forceAddEventListener. Without this pass they would be registered for the node after the
    // dispatch.
    for (auto queued = _toAddedListeners.begin(); queued != _toAddedListeners.end();) {
        EventListener* listener = *queued;
        if (listener->getAssociatedNode() == target) {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            queued = _toAddedListeners.erase(queued);
            releaseListener(listener);
        } else {
            ++queued;
        }
    }

    // Children are handled even if the target itself has no listeners.
    if (recursive) {
        const auto& children = target->getChildren();
        for (ssize_t i = 0; i < children.size(); ++i) removeEventListenersForTarget(children.at(i), true);
    }
}

// Removes all listeners of one ID, registered and queued. Outside a dispatch the lists and their
// entry are deleted; inside one the listeners are only unregistered and unlinked from their nodes.
void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end()) {
        EventListenerVector* listeners = found->second;
        auto removeAll = [this](std::vector<EventListener*>* list) {
            if (list == nullptr) return;
            for (auto position = list->begin(); position != list->end();) {
                EventListener* listener = *position;
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode()) {
                    dissociateNodeAndEventListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
                if (_inDispatch == 0) {
                    position = list->erase(position);
                    releaseListener(listener);
                } else {
                    // The listener stays in place with its reference. It is not put into
                    // _toRemovedListeners; dropUnregistered finds it by its flag at the end of a
                    // dispatch for this ID.
                    ++position;
                }
            }
        };
        removeAll(listeners->getSceneGraphPriorityListeners());
        removeAll(listeners->getFixedPriorityListeners());

        _priorityDirtyFlagMap.erase(listenerID);
        // A walk further up the stack may hold a pointer to these lists, so they are deleted only
        // when no dispatch is running.
        if (_inDispatch == 0) {
            delete listeners;
            _listenerMap.erase(found);
        }
    }

    // Also drops listeners added earlier in the current dispatch, which would otherwise appear in
    // the registry after everything of this ID was removed.
    for (auto queued = _toAddedListeners.begin(); queued != _toAddedListeners.end();) {
        EventListener* listener = *queued;
        if (listener->getListenerID() == listenerID) {
            listener->setRegistered(false);
            queued = _toAddedListeners.erase(queued);
            releaseListener(listener);
        } else {
            ++queued;
        }
    }
}

// Covers the types that have one fixed listener ID in this switch; other types fall through to the
// default and nothing is removed. Custom listeners are removed by event name instead.
void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    switch (listenerType) {
    case EventListener::Type::TOUCH_ONE_BY_ONE:
        removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
        break;
    case EventListener::Type::TOUCH_ALL_AT_ONCE:
        removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
        break;
    case EventListener::Type::KEYBOARD:
        removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
        break;
    case EventListener::Type::MOUSE:
        removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
        break;
    case EventListener::Type::ACCELERATION:
        removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
        break;
    default: break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners() {
    // Becomes false as soon as an internal ID has an entry, because the map must then not be
    // emptied as a whole.
    bool cleanMap = true;
    // The IDs are collected first, as removing them erases entries from the map being iterated.
    std::vector<EventListener::ListenerID> listenerIDs;
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first) != 0) {
            cleanMap = false;
        } else {
            listenerIDs.push_back(entry.first);
        }
    }
    for (const auto& listenerID : listenerIDs) removeEventListenersForListenerID(listenerID);

    if (_inDispatch == 0 && cleanMap) {
        for (auto& entry : _listenerMap) delete entry.second;
        _listenerMap.clear();
    }
}

// --- pausing --------------------------------------------------------------------------

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) listener->setPaused(true);
    }
    // Listeners waiting in the queue have no entry under the node yet, so they are matched by
    // their associated node. Otherwise they would start unpaused after the dispatch.
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(true);
    }
    if (recursive) {
        const auto& children = target->getChildren();
        for (ssize_t i = 0; i < children.size(); ++i) pauseEventListenersForTarget(children.at(i), true);
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) listener->setPaused(false);
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getAssociatedNode() == target) listener->setPaused(false);
    }
    // The drawing order may have changed while the node was paused, so its listeners need sorting.
    // This marks the whole subtree, even when recursive is false.
    markNodeListenersDirty(target);
    if (recursive) {
        const auto& children = target->getChildren();
        for (ssize_t i = 0; i < children.size(); ++i) resumeEventListenersForTarget(children.at(i), true);
    }
}

// Records nodes, not listener IDs, which keeps it cheap to call often;
// updateDirtyFlagForSceneGraph translates them at the next dispatch. Nodes without listeners are
// passed over, but their children are still visited.
void EventDispatcher::markNodeListenersDirty(Node* node) {
    if (node == nullptr) return;
    if (_nodeListenersMap.count(node) != 0) _dirtyNodes.insert(node);
    const auto& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) markNodeListenersDirty(children.at(i));
}

// --- sorting --------------------------------------------------------------------------

void EventDispatcher::updateDirtyFlagForSceneGraph() {
    // Turns dirty nodes into dirty listener IDs. A node with both a touch and a keyboard listener
    // marks both IDs, and each is sorted only when an event of its kind arrives.
    if (_dirtyNodes.empty()) return;
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        // The node may have lost its listeners since it was marked.
        if (found == _nodeListenersMap.end()) continue;
        for (EventListener* listener : *found->second) {
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == DirtyFlag::NONE) return;
    const unsigned int flags = static_cast<unsigned int>(found->second);
    // Cleared before the sorting, so that the flag set again below, when no scene is running, is
    // not wiped out.
    found->second = DirtyFlag::NONE;

    if (flags & static_cast<unsigned int>(DirtyFlag::FIXED_PRIORITY)) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if (flags & static_cast<unsigned int>(DirtyFlag::SCENE_GRAPH_PRIORITY)) {
        Node* rootNode = EngineServices::getInstance()->getRunningScene();
        if (rootNode != nullptr) {
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        } else {
            // Without a running scene the drawing order is unknown: sort later.
            _priorityDirtyFlagMap[listenerID] = DirtyFlag::SCENE_GRAPH_PRIORITY;
        }
    }
}

// Sorts in ascending order and counts the negative priorities, which tells the walks where to
// pause for the scene-graph listeners. Priorities 5, -10, 1, -1 become -10, -1, 1, 5 with a
// negative count of 2.
void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr) return;
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    if (fixedListeners == nullptr) return;

    // Stable: listeners of equal priority keep their order of registration.
    std::stable_sort(fixedListeners->begin(), fixedListeners->end(),
                     [](const EventListener* l1, const EventListener* l2) {
                         return l1->getFixedPriority() < l2->getFixedPriority();
                     });
    ssize_t negativeCount = 0;
    for (const EventListener* listener : *fixedListeners) {
        if (listener->getFixedPriority() >= 0) break;
        ++negativeCount;
    }
    listeners->setNegativeCount(negativeCount);
}

// Ranks the nodes of the running scene in drawing order and then sorts by descending rank, so that
// the listener whose node is drawn last, on top of the others, is offered the event first.
void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr) return;
    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
    if (sceneGraphListeners == nullptr) return;

    // Ranks are rebuilt from nothing, which also drops nodes that have left the scene since the
    // last sort.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    auto rankOf = [this](const EventListener* listener) {
        auto found = _nodePriorityMap.find(listener->getAssociatedNode());
        // Real ranks start at 1, so a listener whose node is not in the running scene gets 0 and
        // comes last.
        return found == _nodePriorityMap.end() ? 0 : found->second;
    };
    // Stable: listeners of one node keep their order of registration.
    std::stable_sort(sceneGraphListeners->begin(), sceneGraphListeners->end(),
                     [&rankOf](const EventListener* l1, const EventListener* l2) {
                         return rankOf(l1) > rankOf(l2);
                     });
}

// Walks the tree in drawing order: children with negative local Z, the node itself, then the other
// children. The root call finally numbers the collected nodes. If A has children B (local Z -1), C
// (local Z 1) and D (local Z 2, global Z -1), all with listeners and otherwise global Z 0, the
// ranks are D 1, B 2, A 3, C 4, and C is asked first.
void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    // The loops below split the children at the first one that is not negative, which is right
    // only in sorted order.
    node->sortAllChildren();
    const auto& children = node->getChildren();
    const ssize_t childrenCount = children.size();

    ssize_t i = 0;
    for (; i < childrenCount; ++i) {
        Node* child = children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        visitTarget(child, false);
    }
    // Nodes are grouped by global Z first, because it outweighs the position in the tree; within a
    // group they keep the order of the walk.
    if (_nodeListenersMap.count(node) != 0) _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    for (; i < childrenCount; ++i) visitTarget(children.at(i), false);

    // Numbering has to wait until the whole tree has been visited, since a node found late can
    // have a lower global Z than all the others.
    if (isRootNode) {
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZOrderNodeMap.size());
        for (const auto& entry : _globalZOrderNodeMap) globalZOrders.push_back(entry.first);
        std::sort(globalZOrders.begin(), globalZOrders.end());
        for (float globalZOrder : globalZOrders) {
            for (Node* ranked : _globalZOrderNodeMap[globalZOrder]) _nodePriorityMap[ranked] = ++_nodePriorityIndex;
        }
        // Emptied for the next sort, which would otherwise count these nodes again.
        _globalZOrderNodeMap.clear();
    }
}

// --- dispatch -------------------------------------------------------------------------

void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners,
                                               const std::function<bool(EventListener*)>& onEvent) {
    // The list pointers stay valid through the walk, because lists are neither shortened nor
    // deleted while a dispatch runs. A callback that returns true ends all three phases.
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();

    // Priorities below 0; the list is re-read at every step.
    if (fixedListeners != nullptr) {
        // Both limits are tested again at each step: a callback may start a nested dispatch that
        // sorts this list and changes the negative count.
        for (ssize_t i = 0; i < listeners->getNegativeCount() && i < static_cast<ssize_t>(fixedListeners->size()); ++i) {
            EventListener* listener = (*fixedListeners)[i];
            if (isEligible(listener) && onEvent(listener)) return;
        }
    }

    if (sceneGraphListeners != nullptr) {
        const size_t count = sceneGraphListeners->size();
        for (size_t i = 0; i < count; ++i) {
            EventListener* listener = (*sceneGraphListeners)[i];
            if (isEligible(listener) && onEvent(listener)) return;
        }
    }

    if (fixedListeners != nullptr) {
        const ssize_t count = static_cast<ssize_t>(fixedListeners->size());
        // Continues where the first loop stopped: with a negative count of 2, it starts at index
        // 2.
        for (ssize_t i = listeners->getNegativeCount(); i < count; ++i) {
            EventListener* listener = (*fixedListeners)[i];
            if (isEligible(listener) && onEvent(listener)) return;
        }
    }
}

// Serves touch and mouse events. It differs from dispatchEventToListeners in the middle phase,
// where listeners are offered the event camera by camera.
void EventDispatcher::dispatchTouchEventToListeners(EventListenerVector* listeners,
                                                    const std::function<bool(EventListener*)>& onEvent) {
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();

    if (fixedListeners != nullptr) {
        for (ssize_t i = 0; i < listeners->getNegativeCount() && i < static_cast<ssize_t>(fixedListeners->size()); ++i) {
            EventListener* listener = (*fixedListeners)[i];
            if (isEligible(listener) && onEvent(listener)) return;
        }
    }

    Scene* scene = EngineServices::getInstance()->getRunningScene();
    // Without a running scene there are no cameras, so scene-graph listeners are skipped while
    // fixed ones are still called.
    if (scene != nullptr && sceneGraphListeners != nullptr) {
        // Eligibility is tested once, here, for the whole walk over cameras.
        std::vector<EventListener*> eligible;
        eligible.reserve(sceneGraphListeners->size());
        for (EventListener* listener : *sceneGraphListeners) {
            if (isEligible(listener)) eligible.push_back(listener);
        }

        // Held so that a callback that drops a camera cannot free it under the walk.
        Vector<Camera*> cameras;
        for (Camera* camera : scene->getCameras()) cameras.pushBack(camera);

        bool stopped = false;
        // Goes from the last camera in the scene's list to the first and leaves out invisible
        // ones. A node visible to two cameras is offered the event once for each, unless a
        // callback stops the walk.
        for (ssize_t c = cameras.size() - 1; c >= 0 && !stopped; --c) {
            Camera* camera = cameras.at(c);
            if (!camera->isVisible()) continue;
            // Lets callbacks ask which camera the event is being tested for; it is reset after the
            // loop so that the value does not leak out of the dispatch.
            Camera::setVisitingCamera(camera);
            const unsigned short cameraFlag = camera->getCameraFlag();
            for (EventListener* listener : eligible) {
                Node* node = listener->getAssociatedNode();
                // Removing a listener clears its node, so one that was removed by an earlier
                // callback in this walk is skipped here, although it is still in the eligible
                // list.
                if (node == nullptr || (node->getCameraMask() & cameraFlag) == 0) continue;
                if (onEvent(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        Camera::setVisitingCamera(nullptr);
        if (stopped) return;
    }

    if (fixedListeners != nullptr) {
        const ssize_t count = static_cast<ssize_t>(fixedListeners->size());
        for (ssize_t i = listeners->getNegativeCount(); i < count; ++i) {
            EventListener* listener = (*fixedListeners)[i];
            if (isEligible(listener) && onEvent(listener)) return;
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled || event == nullptr) return;

    // A callback may let go of this dispatcher (its director's last reference).
    retain();
    dispatchEventHeld(event);
    release();
}

// Does the work of dispatchEvent while the dispatcher is retained. The order matters: dirty nodes
// become dirty IDs, the ID is sorted, the walk runs, and the queued changes are applied last.
void EventDispatcher::dispatchEventHeld(Event* event) {
    updateDirtyFlagForSceneGraph();

    // From here on, additions are queued and removals deferred. The depth is a count and not a
    // flag, because a callback may dispatch further events.
    DispatchGuard guard(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    // Kept as a value, so it does not depend on the map entry, which may be erased.
    const EventListener::ListenerID listenerID = listenerIDOf(event);
    sortEventListeners(listenerID);

    if (EventListenerVector* listeners = getListeners(listenerID)) {
        auto onEvent = [event](EventListener* listener) -> bool {
            // Must come before the association is read and the callback runs, as the callback may
            // remove its own listener or delete the node.
            ListenerHold hold(listener);
            event->setCurrentTarget(listener->getAssociatedNode());
            listener->_onEvent(event);
            return event->isStopped();
        };
        // Mouse events take the route over the cameras as touches do, so that the camera mask of a
        // node decides whether it gets them.
        if (event->getType() == Event::Type::MOUSE) {
            dispatchTouchEventToListeners(listeners, onEvent);
        } else {
            dispatchEventToListeners(listeners, onEvent);
        }
    }

    updateListeners(event);
}

// The event lives on the stack and is delivered before the call returns, so listeners must not
// keep a pointer to it.
void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

// Offers a touch event first to the one-by-one listeners, touch by touch, and then hands the
// touches that were not swallowed to the all-at-once listeners together.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    sortEventListeners(EventListenerTouchOneByOne::LISTENER_ID);
    sortEventListeners(EventListenerTouchAllAtOnce::LISTENER_ID);

    EventListenerVector* oneByOneListeners = getListeners(EventListenerTouchOneByOne::LISTENER_ID);
    EventListenerVector* allAtOnceListeners = getListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr) return;

    // What the all-at-once listeners get: the touches no one-by-one listener swallowed.
    std::vector<Touch*> remainingTouches(event->getTouches());

    if (oneByOneListeners != nullptr) {
        dispatchTouchesOneByOne(event, oneByOneListeners, allAtOnceListeners != nullptr, &remainingTouches);
        // A callback that stops the event has already triggered updateListeners in its wrapper.
        // The lists may be gone by now, so nothing below may use them.
        if (event->isStopped()) return;
    }

    if (allAtOnceListeners != nullptr && !remainingTouches.empty()) {
        dispatchTouchesAllAtOnce(event, allAtOnceListeners, remainingTouches);
        if (event->isStopped()) return;
    }

    updateListeners(event);
}

void EventDispatcher::dispatchTouchesOneByOne(EventTouch* event, EventListenerVector* listeners,
                                              bool bothKindsPresent, std::vector<Touch*>* remainingTouches) {
    const EventTouch::EventCode eventCode = event->getEventCode();
    // Position in the remaining touches of the touch being offered.
    size_t remainingPosition = 0;

    const std::vector<Touch*>& touches = event->getTouches();
    for (size_t t = 0; t < touches.size(); ++t) {
        Touch* touch = touches[t];
        bool isSwallowed = false;

        auto onTouchEvent = [&](EventListener* l) -> bool {
            auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
            // The walk tests eligibility of scene-graph listeners once for all cameras, so a
            // listener removed since then has to be caught here.
            if (!listener->isRegistered()) return false;
            ListenerHold hold(listener);
            event->setCurrentTarget(listener->getAssociatedNode());

            bool isClaimed = false;
            // The touches this listener accepted when they began. Moves, ends and cancellations
            // are delivered only for touches in this list.
            std::vector<Touch*>& claimed = listener->_claimedTouches;
            if (eventCode == EventTouch::EventCode::BEGAN) {
                if (listener->onTouchBegan) {
                    isClaimed = listener->onTouchBegan(touch, event);
                    // A listener that removed itself in its callback gets no claim, though its
                    // return value still counts as claimed for the test below.
                    if (isClaimed && listener->isRegistered()) claimed.push_back(touch);
                }
            } else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                isClaimed = true;
                switch (eventCode) {
                case EventTouch::EventCode::MOVED:
                    if (listener->onTouchMoved) listener->onTouchMoved(touch, event);
                    break;
                case EventTouch::EventCode::ENDED:
                    if (listener->onTouchEnded) listener->onTouchEnded(touch, event);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (listener->onTouchCancelled) listener->onTouchCancelled(touch, event);
                    break;
                default: break;
                }
                // An end or a cancellation closes the claim, so a later touch with the same object
                // starts afresh; a move keeps it.
                if (eventCode != EventTouch::EventCode::MOVED && listener->isRegistered()) {
                    // Looked up again: the callback may have changed the list.
                    auto position = std::find(claimed.begin(), claimed.end(), touch);
                    if (position != claimed.end()) claimed.erase(position);
                }
            }

            // The pending changes are applied here, which may delete the lists of the running
            // walk. Returning true makes the walk end without touching them again.
            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }
            // Swallowing ends the walk for this touch even when there are no all-at-once
            // listeners, so one-by-one listeners further down do not see it. Unclaimed touches are
            // not swallowed, whatever the setting.
            if (isClaimed && listener->isRegistered() && listener->isSwallowTouches()) {
                if (bothKindsPresent && remainingPosition < remainingTouches->size()) {
                    remainingTouches->erase(remainingTouches->begin() + static_cast<ssize_t>(remainingPosition));
                    isSwallowed = true;
                }
                return true;
            }
            return false;
        };

        dispatchTouchEventToListeners(listeners, onTouchEvent);
        if (event->isStopped()) return;
        if (!isSwallowed) ++remainingPosition;
    }
}

// Calls a listener once with all remaining touches instead of once per touch. There is no claiming
// or swallowing here; only stopping the event keeps it from later listeners.
void EventDispatcher::dispatchTouchesAllAtOnce(EventTouch* event, EventListenerVector* listeners,
                                               const std::vector<Touch*>& remainingTouches) {
    const EventTouch::EventCode eventCode = event->getEventCode();
    auto onTouchesEvent = [&](EventListener* l) -> bool {
        auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
        if (!listener->isRegistered()) return false;
        ListenerHold hold(listener);
        event->setCurrentTarget(listener->getAssociatedNode());

        const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
        switch (eventCode) {
        case EventTouch::EventCode::BEGAN: callback = &listener->onTouchesBegan; break;
        case EventTouch::EventCode::MOVED: callback = &listener->onTouchesMoved; break;
        case EventTouch::EventCode::ENDED: callback = &listener->onTouchesEnded; break;
        case EventTouch::EventCode::CANCELLED: callback = &listener->onTouchesCancelled; break;
        }
        // An unset callback is skipped, so a listener can handle just the phases it needs.
        if (callback != nullptr && *callback) (*callback)(remainingTouches, event);

        if (event->isStopped()) {
            updateListeners(event);
            return true;
        }
        return false;
    };
    dispatchTouchEventToListeners(listeners, onTouchesEvent);
}

// Sweeps the unregistered listeners of one ID out of both lists and releases the registry's
// reference to them. Lists that end up empty are deleted, and push_back creates them again when
// needed.
void EventDispatcher::onUpdateListeners(const EventListener::ListenerID& listenerID) {
    EventListenerVector* listeners = getListeners(listenerID);
    if (listeners == nullptr) return;

    auto dropUnregistered = [this](std::vector<EventListener*>* list) {
        if (list == nullptr) return;
        for (auto position = list->begin(); position != list->end();) {
            EventListener* listener = *position;
            if (listener->isRegistered()) {
                ++position;
                continue;
            }
            auto queued = std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener);
            // Taken out of the removal queue as well, since cleanToRemovedListeners would
            // otherwise release the same reference again.
            if (queued != _toRemovedListeners.end()) _toRemovedListeners.erase(queued);
            position = list->erase(position);
            releaseListener(listener);
        }
    };

    std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
    std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
    dropUnregistered(sceneGraphListeners);
    dropUnregistered(fixedListeners);
    if (sceneGraphListeners != nullptr && sceneGraphListeners->empty()) listeners->clearSceneGraphListeners();
    if (fixedListeners != nullptr && fixedListeners->empty()) listeners->clearFixedListeners();
}

void EventDispatcher::updateListeners(Event* event) {
    // Only the outermost dispatch applies the changes: the walks of the dispatches
    // around a nested one still hold the lists.
    if (_inDispatch > 1) return;

    if (event->getType() == Event::Type::TOUCH) {
        onUpdateListeners(EventListenerTouchOneByOne::LISTENER_ID);
        onUpdateListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        onUpdateListeners(listenerIDOf(event));
    }

    // Looks at all IDs, not just that of the event, because a callback may have emptied the lists
    // of another kind.
    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        if (entry->second->empty()) {
            _priorityDirtyFlagMap.erase(entry->first);
            delete entry->second;
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }
    }

    // Comes after the sweep, so that fresh entries are created for IDs whose empty lists were just
    // deleted.
    if (!_toAddedListeners.empty()) {
        // The references taken when queuing move to the registry.
        for (EventListener* listener : _toAddedListeners) forceAddEventListener(listener);
        _toAddedListeners.clear();
    }

    // What is still queued belongs to IDs other than that of this event, for example a keyboard
    // listener removed in a touch callback.
    if (!_toRemovedListeners.empty()) cleanToRemovedListeners();
}

// Finishes deferred removals: takes the listener out of its lists and gives up the reference the
// registry kept for it during the dispatch.
void EventDispatcher::cleanToRemovedListeners() {
    for (EventListener* listener : _toRemovedListeners) {
        EventListenerVector* listeners = getListeners(listener->getListenerID());
        // The lists of this ID are already gone, so only the reference is left to give up.
        if (listeners == nullptr) {
            releaseListener(listener);
            continue;
        }

        bool isFound = false;
        int releases = 0;
        std::vector<EventListener*>* sceneGraphListeners = listeners->getSceneGraphPriorityListeners();
        std::vector<EventListener*>* fixedListeners = listeners->getFixedPriorityListeners();
        for (std::vector<EventListener*>* list : {sceneGraphListeners, fixedListeners}) {
            if (list == nullptr) continue;
            auto position = std::find(list->begin(), list->end(), listener);
            if (position != list->end()) {
                list->erase(position);
                isFound = true;
                ++releases;
            }
        }
        if (isFound) {
            if (sceneGraphListeners != nullptr && sceneGraphListeners->empty()) listeners->clearSceneGraphListeners();
            if (fixedListeners != nullptr && fixedListeners->empty()) listeners->clearFixedListeners();
        } else {
            // Not in a list any more, yet the queue entry still stands for one reference that has
            // not been released.
            releases = 1;
        }
        for (int i = 0; i < releases; ++i) releaseListener(listener);
    }
    _toRemovedListeners.clear();
}

} // namespace tessera
