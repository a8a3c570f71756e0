/*
 * Gives a node a second, separately kept list of children and carries the node's own operations
 * over to it. Adding a child sets its order, tag and parent, then lets it enter; removal goes
 * through Node's list helpers. Reordering just marks the list dirty, and visit sorts both lists
 * before it draws them interleaved around the node. Colour, opacity and camera mask are passed on
 * to the second list by the overrides here, while enter, exit and cleanup reach it through Node's
 * own events.
 */
#include "tessera/scene2d/TSProtectedNode.h"

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScriptSupport.h"

namespace tessera {

namespace {

// Only an engine of script type 2 may take a node event over; none is asked once the
// engine is gone.
bool scriptHandledNodeEvent(Node* node, int action) {
    if (node->getScriptType() != kScriptTypeOwnsObjects) return false;
    if (ScriptEngineManager::currentEngine() == nullptr) return false;
    // True means the script side took the event, and the calling method then returns without
    // running Node's version.
    return ScriptEngineManager::sendNodeEventIfNotFromScript(node, action);
}

} // namespace

ProtectedNode* ProtectedNode::create() {
    auto* node = new (std::nothrow) ProtectedNode();
    if (node == nullptr) return nullptr;
    if (!node->init()) {
        // Not yet autoreleased at this point, so it is deleted directly.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

ProtectedNode::ProtectedNode() : _reorderProtectedChildDirty(false) {}

// The vector releases the children; they get no exit or cleanup calls here, so their
// parent pointer must not outlive this node.
ProtectedNode::~ProtectedNode() {
    for (Node* child : _protectedChildren) child->setParent(nullptr);
}

void ProtectedNode::addProtectedChild(Node* child) {
    // Tested here because the next line already reads the child's z-order and tag.
    if (child == nullptr) return;
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (child == nullptr) return;
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!mayTakeChild(child, "scene2d: addProtectedChild")) return;
    if (_protectedChildren.empty()) _protectedChildren.reserve(4);

    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    child->setLocalZOrder(localZOrder);  // no parent yet, so no reorder of the ordinary list
    child->setTag(tag);
    child->setParent(this);
    // The counter is shared and always rising, so a later child gets a higher number than the ones
    // before it.
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    retain();  // the child's enter handlers may let this node go
    enterAddedChild(child);
    if (_cascadeColorEnabled) updateCascadeColor();
    if (_cascadeOpacityEnabled) updateCascadeOpacity();
    // Let go last, because the cascade updates above still use this node after the enter handlers
    // have run.
    release();
}

// With duplicate tags the first in list order wins, and sorting can change that order. The pointer
// is returned without an extra retain.
Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child != nullptr && child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty() || child == nullptr) return;
    detachFromList(_protectedChildren, child, cleanup);
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    Node* child = getProtectedChildByTag(tag);
    if (child != nullptr) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() { removeAllProtectedChildrenWithCleanup(true); }

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    removeAllFromList(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (child == nullptr) return;
    // The sort waits for the next visit, so many reorders in one frame cost one sort. The child
    // gets a fresh arrival number, as if it had just been added.
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::reorderChild(Node* child, int localZOrder) {
    // Sent to the protected version so that the list marked dirty is the one that holds the child.
    if (child != nullptr && _protectedChildren.contains(child)) {
        reorderProtectedChild(child, localZOrder);
        return;
    }
    Node::reorderChild(child, localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) return;
    sortList(_protectedChildren);
    _reorderProtectedChildDirty = false;
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    // The loops below stop at the first child whose z-order is not negative, so both lists must be
    // in order before they start.
    sortAllChildren();
    sortAllProtectedChildren();

    // Negative ordinary, negative protected, the node, the other protected, the other
    // ordinary children.
    ssize_t i = 0;
    // The list counts before the z-order. Ordinary children at -1 and 2 with protected ones at -3
    // and 0 draw as ordinary -1, protected -3, the node, protected 0, ordinary 2. The indexes i
    // and j carry over, so the later loops resume where these stopped.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child == nullptr || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    ssize_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren.at(j);
        if (child == nullptr || child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }

    // The camera test covers the node's own drawing alone; the children are visited either way.
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);

    for (; j < _protectedChildren.size(); ++j) {
        _protectedChildren.at(j)->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    _director->popMatrix(MatrixStackType::MODELVIEW);
}

// Node's events walk the protected children too (extraChildList), inside the node's own
// event: here only an engine of script type 2 may take the event over first.
void ProtectedNode::onEnter() {
    if (scriptHandledNodeEvent(this, kNodeOnEnter)) return;
    Node::onEnter();
}

void ProtectedNode::onEnterTransitionDidFinish() {
    if (scriptHandledNodeEvent(this, kNodeOnEnterTransitionDidFinish)) return;
    Node::onEnterTransitionDidFinish();
}

void ProtectedNode::onExit() {
    if (scriptHandledNodeEvent(this, kNodeOnExit)) return;
    Node::onExit();
}

void ProtectedNode::onExitTransitionDidStart() {
    if (scriptHandledNodeEvent(this, kNodeOnExitTransitionDidStart)) return;
    Node::onExitTransitionDidStart();
}

void ProtectedNode::cleanup() {
    if (scriptHandledNodeEvent(this, kNodeOnCleanup)) return;
    Node::cleanup();
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The product is scaled back to 0 to 255 and the fraction dropped: a real opacity of 128 under
    // a parent at 128 gives 64. A parent at 255 leaves the real value unchanged.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) child->updateDisplayedOpacity(_displayedOpacity);
    }
    // Outside the cascade test, so the protected children fade with the node even when the
    // ordinary ones do not.
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(_displayedOpacity);
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) child->updateDisplayedColor(_displayedColor);
    }
    for (Node* child : _protectedChildren) child->updateDisplayedColor(_displayedColor);
}

void ProtectedNode::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    // 255 is the neutral parent value, so each child falls back to its own real opacity. White
    // does the same for colour below.
    for (Node* child : _children) child->updateDisplayedOpacity(255);
    for (Node* child : _protectedChildren) child->updateDisplayedOpacity(255);
}

void ProtectedNode::disableCascadeColor() {
    const Color3B white(255, 255, 255);
    for (Node* child : _children) child->updateDisplayedColor(white);
    for (Node* child : _protectedChildren) child->updateDisplayedColor(white);
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    // Node's version does not take the second list along, so it is walked here, with true so that
    // the mask goes down each child's subtree as well.
    if (applyChildren) {
        for (Node* child : _protectedChildren) child->setCameraMask(mask, true);
    }
}

} // namespace tessera
