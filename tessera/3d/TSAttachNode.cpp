/*
 * Places a node relative to a bone by combining the bone's current world matrix with the node's
 * own transform on each request. visit forces the dirty flags, so bone movement reaches the node
 * without any call on it.
 */
#include "tessera/3d/TSAttachNode.h"

#include <new>

namespace tessera {

AttachNode::AttachNode() : _attachBone(nullptr) {}

AttachNode::~AttachNode() = default;

AttachNode* AttachNode::create(Bone3D* attachBone) {
    auto* node = new (std::nothrow) AttachNode();
    if (node == nullptr) return nullptr;
    node->_attachBone = attachBone;
    return autoreleased(node);
}

const Mat4& AttachNode::getNodeToParentTransform() const {
    const Mat4& local = Node::getNodeToParentTransform();
    // With the bone on the left, the node's own offset applies in the bone's space. A member holds
    // the product because a reference is returned; the next call overwrites it.
    _transformToParent = _attachBone != nullptr ? _attachBone->getWorldMat() * local : local;
    return _transformToParent;
}

Mat4 AttachNode::getWorldToNodeTransform() const {
    // Kept as the composition the bone gives; the parent's side is its own inverse.
    const Mat4 boneToLocal = getNodeToParentTransform();
    if (_parent != nullptr) return _parent->getWorldToNodeTransform() * boneToLocal;
    return boneToLocal;
}

Mat4 AttachNode::getNodeToWorldTransform() const { return Node::getNodeToWorldTransform(); }

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Node::visit(renderer, parentTransform, parentFlags | FLAGS_DIRTY_MASK);
}

} // namespace tessera
