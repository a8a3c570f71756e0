/*
 * Keeps a list of point objects beside the normal child list, pairing a child with its ratio and
 * offset. addChild fills the list and places the child at once; visit places the listed children
 * again when the summed position differs from the last one used. The removal methods drop list
 * entries before the base class lets go of the children, because the list does not retain them.
 */
#include "tessera/scene2d/TSParallaxNode.h"

#include <cfloat>
#include <cmath>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/core/deprecated/TSCArray.h"

namespace tessera {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
    auto* object = new (std::nothrow) PointObject();
    if (object == nullptr) return nullptr;
    object->initWithPoint(ratio, offset);
    object->autorelease();
    return object;
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset) {
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

ParallaxNode* ParallaxNode::create() {
    auto* node = new (std::nothrow) ParallaxNode();
    if (node != nullptr) node->autorelease();
    return node;
}

ParallaxNode::ParallaxNode() : _lastPosition(-100, -100), _parallaxArray(tsArrayNew(5)) {}

ParallaxNode::~ParallaxNode() {
    tsArrayFree(_parallaxArray);
}

namespace {

// Subtracting p cancels the movement the child inherits from its ancestors, leaving ratio times p.
// With offset 10, ratio 0.5 and p.x 100, the local x is 10 + (50 - 100) = -40, which shows at 60.
// Ratio 1 gives the plain offset; ratio 0 holds the child still.
Vec2 parallaxChildPosition(const PointObject* point, const Vec2& p) {
    return Vec2(point->getOffset().x + (p.x * point->getRatio().x - p.x),
                point->getOffset().y + (p.y * point->getRatio().y - p.y));
}

} // namespace

void ParallaxNode::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {
    log("ParallaxNode: use addChild(child, z, ratio, offset)");
}

void ParallaxNode::addChild(Node* /*child*/, int /*zOrder*/, const std::string& /*name*/) {
    log("ParallaxNode: use addChild(child, z, ratio, offset)");
}

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset) {
    // Each visit moves the listed children: one addChild refuses (it has a parent) stays off
    // the list, unmoved, rather than be moved after that parent freed it.
    if (!mayTakeChild(child, "ParallaxNode::addChild")) return;
    PointObject* object = PointObject::create(ratio, offset);
    if (object == nullptr) return;
    object->setChild(child);
    tsArrayAppendObjectWithResize(_parallaxArray, object);
    // Placed here because visit skips placement while the node has not moved.
    child->setPosition(parallaxChildPosition(object, absolutePosition()));
    Node::addChild(child, z, child->getName());
}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    for (ssize_t i = 0; i < _parallaxArray->count; ++i) {
        auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
        if (point->getChild() == child) {
            // Must precede the base call, which may free the child and leave visit a dangling
            // pointer.
            tsArrayRemoveObjectAtIndex(_parallaxArray, i, true);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    tsArrayRemoveAllObjects(_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

// Adds up positions only, so ancestors' scale and rotation do not count.
Vec2 ParallaxNode::absolutePosition() {
    Vec2 ret = _position;
    for (Node* node = this; node->getParent() != nullptr; node = node->getParent()) {
        ret = ret + node->getParent()->getPosition();
    }
    return ret;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const Vec2 pos = absolutePosition();
    if (!pos.equals(_lastPosition)) {
        for (ssize_t i = 0; i < _parallaxArray->count; ++i) {
            auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
            if (point->getChild() != nullptr) point->getChild()->setPosition(parallaxChildPosition(point, pos));
        }
        _lastPosition = pos;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace tessera
