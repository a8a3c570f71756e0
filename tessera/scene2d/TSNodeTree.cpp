// Node: the child list and its order, lookup, the enter/exit life cycle with its
// script events, the visit, and the forwarding to the scheduler, the action manager,
// the event dispatcher and the components.
//
// Handlers called on the way (callbacks, script events, overridden operations) may add,
// remove, sort or clear children, or take the node itself out, while a loop or a removal
// runs. So every loop over a child list is one walk (walkList) that goes by index and
// re-reads the count; a removal moves the places of the walks under way over its list with
// the elements, and a sort or a placement (the only ways a list is reordered) tells them
// first, so a walk goes on after the child it called however the handlers changed the
// list; the node and the child being called are held for the call; a removal under way
// marks its child, and a removal that reaches the same child meanwhile leaves it to the
// first; a child taken out while it enters or while a transition event of its runs
// finishes that and then leaves, and enters again if it was put back (enterNode); and one
// put back while it leaves or is cleaned up enters once that is done (enterWherePutBack).
#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSRenderCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSComponent.h"
#include "tessera/scene2d/TSComponentContainer.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

namespace {

// Keeps a node alive across handler calls that may drop the tree's reference to it. A node
// already being deleted (a destructor clearing its children) is left alone.
class NodeHold {
public:
    explicit NodeHold(Node* node) : _node(node != nullptr && node->getReferenceCount() > 0 ? node : nullptr) {
        if (_node != nullptr) _node->retain();
    }
    ~NodeHold() {
        if (_node != nullptr) _node->release();
    }
    NodeHold(const NodeHold&) = delete;
    NodeHold& operator=(const NodeHold&) = delete;

private:
    Node* _node;
};

}  // namespace

// A walk under way over one of its owner's child lists. The owner's removals move its
// places with the elements (noteErased); a reorder (noteReordering, told before the list
// changes) loses them, and the walk then starts again from the front: a walk by state
// passes the children its skip names as done, a walk by `once` those it remembers (the
// ones before its place when the list was reordered, and those that left from there).
// So the common walk is one step per child, and a reorder costs one more pass.
struct Node::ListWalk {
    ListWalk(Node* owner, const Vector<Node*>& list, bool once)
        : hold(owner), owner(owner), list(&list), once(once), outer(owner->_walks) {
        owner->_walks = this;
    }
    ~ListWalk() { owner->_walks = outer; }
    ListWalk(const ListWalk&) = delete;
    ListWalk& operator=(const ListWalk&) = delete;

    void calling(ssize_t index) {
        at = index;
        next = index + 1;
        lost = false;
    }
    // Where the walk goes on after the call on `child`.
    ssize_t after(Node* child) const {
        if (lost) return 0;
        if (at == -1 || (at < list->size() && list->at(at) == child)) return next;
        // A list changed behind the owner's back (a kind writing it without placeInList)
        // shows as a child no longer where its place says: a walk by state starts again, a
        // walk by once goes on after the child.
        if (!once) return 0;
        const ssize_t now = list->getIndex(child);
        return now != -1 ? now + 1 : std::min(next, list->size());
    }
    bool passed(Node* child) const { return done != nullptr && done->count(child) != 0; }
    void remember(Node* child) {
        if (done == nullptr) done.reset(new std::unordered_set<Node*>());
        done->insert(child);
    }

    NodeHold hold;  // a handler may let the owner go: it stays until the walk ends
    Node* owner;
    const Vector<Node*>* list;
    bool once;
    ssize_t at = -1;    // the child being called; -1 once it left the list
    ssize_t next = 0;   // the first element the walk has not reached
    bool lost = false;  // the list was reordered during the call
    std::unique_ptr<std::unordered_set<Node*>> done;  // a walk by once: what it passed, kept
                                                      // when the list no longer tells
    ListWalk* outer;  // the walk under way further up the stack, if any
};

void Node::noteErased(const Vector<Node*>& list, ssize_t index, Node* child) {
    for (ListWalk* walk = _walks; walk != nullptr; walk = walk->outer) {
        if (walk->list != &list || walk->lost) continue;
        if (index < walk->at) {
            --walk->at;
        } else if (index == walk->at) {
            walk->at = -1;
        }
        if (index < walk->next) {
            --walk->next;
            // Put back later, it is not called again.
            if (walk->once) walk->remember(child);
        }
    }
}

void Node::noteReordering(const Vector<Node*>& list) {
    for (ListWalk* walk = _walks; walk != nullptr; walk = walk->outer) {
        if (walk->list != &list || walk->lost) continue;
        if (walk->once) {
            for (ssize_t i = 0; i < std::min(walk->next, list.size()); ++i) walk->remember(list.at(i));
        }
        walk->lost = true;
    }
}

void Node::sortList(Vector<Node*>& list) {
    noteReordering(list);
    std::sort(list.begin(), list.end(), nodeComparisonLess);
}

void Node::placeInList(Vector<Node*>& list, Node* child, ssize_t index) {
    const ssize_t from = list.getIndex(child);
    if (from == index) return;
    if (from == -1 && index >= list.size()) {
        list.pushBack(child);  // at the end, as addChild puts it: the walks reach it there
        return;
    }
    noteReordering(list);
    NodeHold held(child);  // the list lets it go between the two steps
    if (from != -1) list.erase(from);
    list.insert(std::min(std::max<ssize_t>(index, 0), list.size()), child);
}

template <class Skip, class Call>
void Node::walkList(Vector<Node*>& list, WalkBy by, Skip skip, Call call) {
    ListWalk walk(this, list, by == WalkBy::once);
    for (ssize_t i = 0; i < list.size();) {
        Node* child = list.at(i);
        if (walk.passed(child) || skip(child)) {
            ++i;
            continue;
        }
        NodeHold held(child);
        walk.calling(i);
        call(child);
        i = walk.after(child);
    }
}

bool nodeComparisonLess(Node* n1, Node* n2) {
    return n1->getLocalZOrder() < n2->getLocalZOrder() ||
           (n1->getLocalZOrder() == n2->getLocalZOrder() &&
            n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

// --- children --------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->getLocalZOrder() : 0); }

void Node::addChild(Node* child, int localZOrder) {
    // Through the virtual overload, so that subclasses see every insertion.
    const std::string name = child ? child->getName() : std::string();
    addChild(child, localZOrder, name);
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

namespace {
// Whether `node` is `root` or below it.
bool isUnder(const Node* node, const Node* root) {
    for (const Node* at = node; at != nullptr; at = at->getParent()) {
        if (at == root) return true;
    }
    return false;
}
}  // namespace

void Node::countKeepers(int delta) {
    s_keepers += delta;
    _keepersBelow += delta;
    addKeepersUp(_parent, delta, this);
}

void Node::addKeepersUp(Node* from, int delta, const Node* stop) {
    // `stop`: a parent link a script set by hand may lead back to where the change began.
    for (Node* at = from; at != nullptr && at != stop; at = at->_parent) at->_keepersBelow += delta;
}

bool Node::holdsNode(const Node* holder, const Node* node) {
    if (holder == nullptr || node == nullptr) return false;
    // The trees to look in: the holder's, then those that keeping nodes found in them keep,
    // each once (what they keep in turn may lead back). Only subtrees that count keeping
    // nodes are walked: the rest can lead nowhere but down, which the parent links answer.
    std::vector<const Node*> roots{holder};
    std::unordered_set<const Node*> rooted{holder};
    std::vector<const Node*> pending;
    std::vector<Node*> kept;
    for (size_t r = 0; r < roots.size(); ++r) {
        if (isUnder(node, roots[r])) return true;
        pending.push_back(roots[r]);
        while (!pending.empty()) {
            const Node* at = pending.back();
            pending.pop_back();
            if (at->_keepersBelow <= 0) continue;
            for (const Node* child : at->_children) {
                if (child->_keepersBelow > 0) pending.push_back(child);
            }
            kept.clear();
            at->appendKeptNodes(kept);
            for (const Node* k : kept) {
                if (k == nullptr) continue;
                if (k->_parent == at) {
                    // A protected child: part of this tree.
                    if (k->_keepersBelow > 0) pending.push_back(k);
                } else if (rooted.insert(k).second) {
                    roots.push_back(k);
                }
            }
        }
    }
    return false;
}

bool Node::mayTakeChild(const Node* child, const char* who) const {
    // A null child, a child held elsewhere or a cycle would corrupt the tree; refuse them.
    if (child == nullptr) {
        log("%s: the child is null", who);
        return false;
    }
    if (child->_parent != nullptr) {
        log("%s: the child already has a parent", who);
        return false;
    }
    if (!mayKeepNode(child, who)) return false;
    // Running without a parent: a scene that the director or a transition runs, or a
    // stencil. It would be entered a second time here, and taken out under its runner. One
    // taken out of a tree while a transition event of its runs leaves once that ends.
    if (child->_running && child->_leaveAfterEnter == kStay) {
        log("%s: the child runs elsewhere (a running scene or stencil)", who);
        return false;
    }
    return true;
}

bool Node::mayKeepNode(const Node* node, const char* who) const {
    // Its last reference gone: a handler reached it from its destructor's own calls (a child's
    // cleanup). Kept, it would be destroyed a second time.
    if (node->getReferenceCount() == 0 || getReferenceCount() == 0) {
        log("%s: the child or this node is being destroyed", who);
        return false;
    }
    if (isUnder(this, node)) {
        log("%s: the child is this node or one of its ancestors", who);
        return false;
    }
    // Through a node in its tree that keeps others (a transition's scenes, a stencil), the
    // child may keep this node alive: the two would hold each other for good, and a visit
    // would reach itself without end.
    if (node->_keepersBelow > 0 && holdsNode(node, this)) {
        log("%s: the child keeps this node or one of its ancestors (a transition under its own scene, or a "
            "node kept and visited)",
            who);
        return false;
    }
    return true;
}

void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name,
                          bool setTag) {
    if (!mayTakeChild(child, "Node::addChild")) return;

    if (_children.empty()) _children.reserve(4);
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.pushBack(child);
    child->_localZOrder = localZOrder;
    if (setTag) {
        child->setTag(tag);
    } else {
        child->setName(name);
    }
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // The child's enter handler may take this node's last owner away (a reset from it lets
    // the running scene go): this node stays until the cascade below is done.
    NodeHold self(this);
    enterAddedChild(child);
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
}

ssize_t Node::getChildrenCount() const { return _children.size(); }

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    const size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child->_hashOfName == hash && child->_name == name) return child;
    }
    return nullptr;
}

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (_parent != nullptr) _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (_children.empty() || child == nullptr) return;
    detachChild(child, -1, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::enterAddedChild(Node* child) {
    if (!_running) {
        // Entering: its enter walk reaches the child, unless it walked that list already.
        if (_entering) _childAddedWhileEntering = true;
        return;
    }
    NodeHold held(child);
    // Unless the enter waits for the child's event under way, a handler took it out again
    // meanwhile, or it finished already (it entered again after a move and was finished there).
    if (!enterNode(child)) return;
    if (_running && _isTransitionFinished && child->_parent == this && child->_running &&
        !child->_isTransitionFinished) {
        child->onEnterTransitionDidFinish();
    }
}

void Node::enterKeptNode(Node* kept) {
    if (kept == nullptr || !_running) return;
    NodeHold self(this);  // the kept node's handlers may let this node go
    NodeHold held(kept);
    if (!enterNode(kept)) return;
    if (_running && _isTransitionFinished && kept->_running && !kept->_isTransitionFinished) {
        kept->onEnterTransitionDidFinish();
    }
}

void Node::leaveKeptNode(Node* kept) {
    if (kept == nullptr) return;
    NodeHold held(kept);
    sendLeaveEvents(kept, false);
}

void Node::cleanupKeptNode(Node* kept) {
    if (kept == nullptr || kept->_parent != nullptr || kept->_cleanedUp) return;
    if (kept->_running || kept->_entering || kept->_exiting) return;
    kept->cleanup();
}

void Node::detachChild(Node* child, ssize_t index, bool doCleanup) {
    (void)index;  // found again after the handlers
    detachFromList(_children, child, doCleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) { removeAllFromList(_children, cleanup); }

void Node::sendLeaveEvents(Node* child, bool cleanup) {
    child->_detaching = true;
    if (child->_entering || child->_transitionEvents > 0) {
        child->_leaveAfterEnter = cleanup ? kLeaveAndCleanUp : std::max<uint8_t>(child->_leaveAfterEnter, kLeave);
        child->_enterAgain = false;
    } else {
        leave(child, cleanup);
    }
    child->_detaching = false;
}

void Node::leave(Node* node, bool cleanup) {
    if (node->_exiting) {
        node->_cleanupAfterExit = node->_cleanupAfterExit || cleanup;
        return;
    }
    if (node->_running) {
        if (!node->_exitStarted) node->onExitTransitionDidStart();
        // Its exit may have come meanwhile, with its parent's.
        if (node->_running) node->onExit();
    }
    if (cleanup) node->cleanup();
}

void Node::detachFromList(Vector<Node*>& list, Node* child, bool cleanup) {
    // A removal further up the stack is taking the child out already: it finishes there.
    if (child->_detaching || child->_parent != this) return;
    const ssize_t index = list.getIndex(child);
    if (index == -1) return;  // a child of this node's other list
    NodeHold held(child);
    // The child's place moves with the list while its handlers edit it: one search.
    ListWalk place(this, list, false);
    place.calling(index);
    sendLeaveEvents(child, cleanup);
    child->setParent(nullptr);
    ssize_t at = place.at;
    if (place.lost || (at != -1 && (at >= list.size() || list.at(at) != child))) at = list.getIndex(child);
    if (at != -1) {
        noteErased(list, at, child);
        list.erase(at);
    }
}

void Node::removeAllFromList(Vector<Node*>& list, bool cleanup) {
    NodeHold self(this);
    // Each child is taken out in turn and stays listed, without a parent, until the end;
    // children added or moved meanwhile are taken out too.
    walkList(
        list, WalkBy::state, [this](Node* child) { return child->_parent != this || child->_detaching; },
        [cleanup](Node* child) {
            sendLeaveEvents(child, cleanup);
            child->setParent(nullptr);
        });
    // A child that a removal further up the stack is taking out stays for it to finish.
    const auto stays = [this](Node* child) { return child->_parent == this; };
    if (_walks != nullptr) {
        // The walks further up the stack keep their places among what stays.
        std::vector<ssize_t> before(list.size() + 1, 0);  // staying elements before each place
        for (ssize_t i = 0; i < list.size(); ++i) before[i + 1] = before[i] + (stays(list.at(i)) ? 1 : 0);
        for (ListWalk* walk = _walks; walk != nullptr; walk = walk->outer) {
            if (walk->list != &list || walk->lost) continue;
            const ssize_t next = std::min(std::max<ssize_t>(walk->next, 0), list.size());
            if (walk->once) {
                for (ssize_t i = 0; i < next; ++i) {
                    if (!stays(list.at(i))) walk->remember(list.at(i));
                }
            }
            if (walk->at >= 0) walk->at = walk->at < list.size() && stays(list.at(walk->at)) ? before[walk->at] : -1;
            walk->next = before[next];
        }
    }
    auto kept = std::stable_partition(list.begin(), list.end(), stays);
    if (kept == list.begin()) {
        list.clear();
    } else {
        list.erase(kept, list.end());
    }
}

void Node::reorderChild(Node* child, int localZOrder) {
    _reorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_localZOrder = localZOrder;
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    sortList(_children);
    _reorderChildDirty = false;
}

// --- life cycle ---------------------------------------------------------------------------

namespace {
// Nothing is sent once the engine is gone (a node may outlive it at shutdown).
bool sendNodeEventHandled(Node* node, int scriptType, int action) {
    if (ScriptEngineManager::currentEngine() == nullptr) return false;
    if (scriptType == kScriptTypeOwnsObjects) return ScriptEngineManager::sendNodeEvent(node, action);
    return false;
}

void sendNodeEventToLua(Node* node, int scriptType, int action) {
    if (scriptType != kScriptTypeLua || ScriptEngineManager::currentEngine() == nullptr) return;
    ScriptEngineManager::sendNodeEventToLua(node, action);
}
}  // namespace

bool Node::enterNode(Node* node) {
    if (node->_exiting || node->_cleaningUp) {
        // Put back into a running tree while it still leaves or is cleaned up (a handler
        // below its onExit or cleanup moved it): that finishes, with the cleanup a removal
        // asked for, then it enters where it is.
        node->_enterAfterExit = true;
        return false;
    }
    if (node->_entering || node->_transitionEvents > 0) {
        // Put back into a running tree while it still enters, or while a transition event
        // of its runs (a handler below it moved it): the event under way finishes, then the
        // leave the removal asked for, then it enters again. Entering it here would take
        // that removal's leave.
        node->_enterAgain = true;
        return false;
    }
    NodeHold held(node);
    node->onEnter();
    settleHeldLeave(node);
    return true;
}

void Node::settleHeldLeave(Node* node) {
    for (;;) {
        const uint8_t then = node->_leaveAfterEnter;
        node->_leaveAfterEnter = kStay;
        if (then != kStay) leave(node, then == kLeaveAndCleanUp);
        if (!node->_enterAgain) return;
        node->_enterAgain = false;
        Node* parent = node->_parent;
        if (parent == nullptr || node->_running || !(parent->_running || parent->_entering)) return;
        NodeHold parentHeld(parent);
        node->onEnter();
        if (node->_running && node->_parent == parent && parent->_running && parent->_isTransitionFinished &&
            !node->_isTransitionFinished) {
            node->onEnterTransitionDidFinish();
        }
    }
}

void Node::enterWherePutBack() {
    if (!_enterAfterExit || _exiting || _cleaningUp) return;
    _enterAfterExit = false;
    Node* parent = _parent;
    if (parent == nullptr || _running) return;
    if (parent->_running) {
        parent->enterAddedChild(this);
    } else if (parent->_entering) {
        enterNode(this);
    }
}

// A child being taken out (_detaching) gets its calls from that removal, and one already
// taken out by a removal still under way (listed, without this parent) gets none: the
// walks pass both. A child still entering, below a handler of its own, gets its leave once
// it has entered: the exit and cleanup walks mark it, and the others pass it.
#define TS_NODE_IS_LEAVING(child) ((child)->_detaching || (child)->_parent != this)

void Node::enterList(Vector<Node*>& list) {
    // A child already running was entered by a handler meanwhile. An exit that reaches this
    // node meanwhile (during its onEnter, or after it for a second list) ends the walk.
    walkList(
        list, WalkBy::state,
        [this](Node* child) { return !(_entering || _running) || child->_running || TS_NODE_IS_LEAVING(child); },
        [](Node* child) { enterNode(child); });
}

void Node::finishTransitionList(Vector<Node*>& list) {
    walkList(
        list, WalkBy::state,
        [this](Node* child) { return !child->_running || child->_isTransitionFinished || TS_NODE_IS_LEAVING(child); },
        [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::startExitTransitionList(Vector<Node*>& list) {
    walkList(
        list, WalkBy::state,
        [this](Node* child) { return !child->_running || child->_exitStarted || TS_NODE_IS_LEAVING(child); },
        [](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::exitList(Vector<Node*>& list) {
    walkList(
        list, WalkBy::state,
        [this](Node* child) {
            if (child->_entering) child->_leaveAfterEnter = std::max<uint8_t>(child->_leaveAfterEnter, kLeave);
            return !child->_running || TS_NODE_IS_LEAVING(child);
        },
        [this](Node* child) {
            // One that entered after this node's exitTransitionStart has its own first.
            if (!child->_exitStarted) child->onExitTransitionDidStart();
            if (child->_running && !TS_NODE_IS_LEAVING(child)) child->onExit();
        });
}

void Node::cleanupList(Vector<Node*>& list) {
    // Nothing in a child tells that it was cleaned up: this walk remembers whom it called.
    walkList(
        list, WalkBy::once,
        [this](Node* child) {
            if (child->_entering) {
                if (child->_leaveAfterEnter != kStay) child->_leaveAfterEnter = kLeaveAndCleanUp;
                return true;
            }
            return TS_NODE_IS_LEAVING(child);
        },
        [](Node* child) { child->cleanup(); });
}

#undef TS_NODE_IS_LEAVING

void Node::onEnter() {
    if (sendNodeEventHandled(this, _scriptType, kNodeOnEnter)) return;
    NodeHold self(this);
    _entering = true;
    _exitStarted = false;
    _cleanedUp = false;
    if (_onEnterCallback) _onEnterCallback();
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->onEnter();
    _isTransitionFinished = false;
    enterList(_children);
    if (Vector<Node*>* extra = extraChildList()) {
        // A handler in one list may add to the other, already walked: again until none did.
        do {
            _childAddedWhileEntering = false;
            enterList(*extra);
            if (_childAddedWhileEntering) enterList(_children);
        } while (_childAddedWhileEntering && _entering);
    }
    if (!_entering) return;  // exited meanwhile
    _entering = false;
    resume();
    _running = true;
    sendNodeEventToLua(this, _scriptType, kNodeOnEnter);
}

namespace {
// Counts a transition event under way on a node: a removal from its handlers waits for its
// end, and is carried out there once the last one ended.
class TransitionEventScope {
public:
    explicit TransitionEventScope(uint8_t& count) : _count(count) { ++_count; }
    ~TransitionEventScope() { --_count; }
    TransitionEventScope(const TransitionEventScope&) = delete;
    TransitionEventScope& operator=(const TransitionEventScope&) = delete;

private:
    uint8_t& _count;
};
}  // namespace

void Node::onEnterTransitionDidFinish() {
    if (sendNodeEventHandled(this, _scriptType, kNodeOnEnterTransitionDidFinish)) return;
    NodeHold self(this);
    {
        TransitionEventScope scope(_transitionEvents);
        if (_onEnterTransitionDidFinishCallback) _onEnterTransitionDidFinishCallback();
        _isTransitionFinished = true;
        finishTransitionList(_children);
        if (Vector<Node*>* extra = extraChildList()) finishTransitionList(*extra);
        sendNodeEventToLua(this, _scriptType, kNodeOnEnterTransitionDidFinish);
    }
    if (_transitionEvents == 0 && !_entering && _leaveAfterEnter != kStay) settleHeldLeave(this);
}

void Node::onExitTransitionDidStart() {
    _exitStarted = true;
    if (sendNodeEventHandled(this, _scriptType, kNodeOnExitTransitionDidStart)) return;
    NodeHold self(this);
    {
        TransitionEventScope scope(_transitionEvents);
        if (_onExitTransitionDidStartCallback) _onExitTransitionDidStartCallback();
        startExitTransitionList(_children);
        if (Vector<Node*>* extra = extraChildList()) startExitTransitionList(*extra);
        sendNodeEventToLua(this, _scriptType, kNodeOnExitTransitionDidStart);
    }
    if (_transitionEvents == 0 && !_entering && _leaveAfterEnter != kStay) settleHeldLeave(this);
}

void Node::onExit() {
    if (sendNodeEventHandled(this, _scriptType, kNodeOnExit)) return;
    NodeHold self(this);
    _entering = false;
    // The handlers below (its callbacks, its children's exits, its own script's) may take it
    // out: the exit under way finishes, and the cleanup the removal asked for follows it.
    _exiting = true;
    if (_onExitCallback) _onExitCallback();
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->onExit();
    pause();
    _running = false;
    exitList(_children);
    if (Vector<Node*>* extra = extraChildList()) exitList(*extra);
    sendNodeEventToLua(this, _scriptType, kNodeOnExit);
    _exiting = false;
    if (_cleanupAfterExit) {
        _cleanupAfterExit = false;
        cleanup();
    }
    enterWherePutBack();
}

void Node::cleanup() {
    // Asked for again by a handler below it (its own, a child's): the cleanup under way is it.
    if (_cleaningUp) return;
    NodeHold self(this);
    _cleaningUp = true;
    _cleanedUp = true;
    sendNodeEventToLua(this, _scriptType, kNodeOnCleanup);
    if (!sendNodeEventHandled(this, _scriptType, kNodeOnCleanup)) {
        stopAllActions();
        unscheduleAllCallbacks();
        cleanupList(_children);
        if (Vector<Node*>* extra = extraChildList()) cleanupList(*extra);
    }
    _cleaningUp = false;
    enterWherePutBack();
}

// --- visit ----------------------------------------------------------------------------------

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    if (_usingNormalizedPosition && _parent != nullptr &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& size = _parent->getContentSize();
        _position.x = _normalizedPosition.x * size.width;
        _position.y = _normalizedPosition.y * size.height;
        setTransformDirty();
        _normalizedPositionDirty = false;
    }

    uint32_t flags = parentFlags;
    flags |= (_transformUpdated ? FLAGS_TRANSFORM_DIRTY : 0);
    flags |= (_contentSizeDirty ? FLAGS_CONTENT_SIZE_DIRTY : 0);
    if (flags & FLAGS_DIRTY_MASK) {
        _modelViewTransform = parentTransform * getNodeToParentTransform();
    }
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    if (!_children.empty()) {
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child && child->_localZOrder < 0) {
                child->visit(renderer, _modelViewTransform, flags);
            } else {
                break;
            }
        }
        if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
        for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Node::visit() {
    holdDrawnTreesUntilFrameEnd({this});
    visit(_director->getRenderer(), _director->getMatrix(MatrixStackType::MODELVIEW),
          FLAGS_TRANSFORM_DIRTY);
}

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

void Node::draw() {
    holdDrawnTreesUntilFrameEnd({this});
    draw(_director->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

void Node::holdDrawnTreesUntilFrameEnd(const std::vector<Node*>& roots) {
    std::vector<Node*> pending(roots.rbegin(), roots.rend());
    std::unordered_set<Node*> held;  // kept nodes may lead back into a tree already held
    std::vector<Ref*> resources;
    while (!pending.empty()) {
        Node* node = pending.back();
        pending.pop_back();
        if (node == nullptr || node->getReferenceCount() == 0 || !held.insert(node).second) continue;
        holdUntilFrameEnd(node);
        holdUntilFrameEnd(node->_glProgramState);
        resources.clear();
        node->appendDrawResources(resources);
        for (Ref* resource : resources) holdUntilFrameEnd(resource);
        pending.insert(pending.end(), node->_children.begin(), node->_children.end());
        node->appendKeptNodes(pending);
    }
}

void Node::updateTransform() {
    for (ssize_t i = 0; i < _children.size(); ++i) _children.at(i)->updateTransform();
}

// --- scheduling -------------------------------------------------------------------------------

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    if (_scheduler) _scheduler->unscheduleAllForTarget(this);
    TS_SAFE_RETAIN(scheduler);
    TS_SAFE_RELEASE(_scheduler);
    _scheduler = scheduler;
}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) {
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    unscheduleUpdate();
    _updateScriptHandler = handler;
    _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    _scheduler->unscheduleUpdate(this);
    if (_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
            engine->removeScriptHandler(_updateScriptHandler);
        }
        _updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f); }

void Node::schedule(SEL_SCHEDULE selector, float interval) {
    schedule(selector, interval, Scheduler::REPEAT_FOREVER, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector == nullptr) return;
    _scheduler->unschedule(selector, this);
}

void Node::unscheduleAllCallbacks() { _scheduler->unscheduleAllForTarget(this); }

bool Node::isScheduled(const std::string& key) const {
    return _scheduler->isScheduled(key, const_cast<Node*>(this));
}

void Node::update(float dt) {
    // The handler asking for this update again would call itself, without bound.
    const StepGuard step(this, _inUpdate, "Node: update");
    if (!step.entered()) return;
    if (_updateScriptHandler != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
            ScheduleEventData data(_updateScriptHandler, dt);
            ScriptEvent event(kScheduleEvent, &data);
            engine->sendEvent(&event);
            // The script may remove this node from its parent, which can hold the last
            // reference: nothing of it is touched once the script let it go.
            if (step.isLastHold()) return;
        }
    }
    if (_componentContainer && !_componentContainer->isEmpty()) _componentContainer->visit(dt);
}

// --- pausing, actions, events -------------------------------------------------------------------

void Node::resume() {
    _scheduler->resumeTarget(this);
    _actionManager->resumeTarget(this);
    _eventDispatcher->resumeEventListenersForTarget(this, false);
}

void Node::pause() {
    _scheduler->pauseTarget(this);
    _actionManager->pauseTarget(this);
    _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this, false);
    TS_SAFE_RETAIN(dispatcher);
    TS_SAFE_RELEASE(_eventDispatcher);
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    TS_SAFE_RETAIN(actionManager);
    TS_SAFE_RELEASE(_actionManager);
    _actionManager = actionManager;
}

Action* Node::runAction(Action* action) {
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() { _actionManager->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { _actionManager->removeAction(action); }

void Node::stopActionByTag(int tag) { _actionManager->removeActionByTag(tag, this); }

void Node::stopAllActionsByTag(int tag) { _actionManager->removeAllActionsByTag(tag, this); }

void Node::stopActionsByFlags(unsigned int flags) {
    if (flags != 0) _actionManager->removeActionsByFlags(flags, this);
}

Action* Node::getActionByTag(int tag) { return _actionManager->getActionByTag(tag, this); }

ssize_t Node::getNumberOfRunningActions() const {
    return _actionManager->getNumberOfRunningActionsInTarget(this);
}

// --- components -----------------------------------------------------------------------------------

bool Node::addComponent(Component* component) {
    if (_componentContainer == nullptr) _componentContainer = new ComponentContainer(this);
    // The container's components are updated from this node's update.
    _scheduler->scheduleUpdate(this, 0, !_running);
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->remove(name) : false;
}

bool Node::removeComponent(Component* component) {
    return _componentContainer ? _componentContainer->remove(component) : false;
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeAll();
}

Component* Node::getComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->get(name) : nullptr;
}

// Casts the screen point through the camera, brings the ray into the node's space and
// tests where it meets the node's z = 0 plane against the rectangle.
bool isScreenPointInRect(const Vec2& point, const Camera* camera, const Mat4& worldToLocal, const Rect& rect,
                         Vec3* hitPoint) {
    if (camera == nullptr || rect.size.width <= 0 || rect.size.height <= 0) return false;
    Vec3 nearPoint = camera->unprojectGL(Vec3(point.x, point.y, -1.0f));
    Vec3 farPoint = camera->unprojectGL(Vec3(point.x, point.y, 1.0f));
    worldToLocal.transformPoint(&nearPoint);
    worldToLocal.transformPoint(&farPoint);
    const Vec3 direction = farPoint - nearPoint;

    const Vec3 a(rect.origin.x, rect.origin.y, 0);
    const Vec3 b(rect.origin.x + rect.size.width, rect.origin.y, 0);
    const Vec3 c(rect.origin.x, rect.origin.y + rect.size.height, 0);
    Vec3 normal;
    Vec3::cross(b - a, c - a, &normal);
    const float d = normal.dot(direction);
    if (d == 0.0f) return false;  // the ray runs parallel to the rectangle
    const float t = (normal.dot(a) - normal.dot(nearPoint)) / d;
    const Vec3 hit = nearPoint + direction * t;
    if (hitPoint != nullptr) *hitPoint = hit;
    return rect.containsPoint(Vec2(hit.x, hit.y));
}

}  // namespace tessera
