/*
 * Clips a subtree with the GL scissor test. visit() queues a command that sets the scissor box,
 * then the subtree, then a command that turns the test off. Both callbacks run in the renderer's
 * pass, so they use the region, scale and enabled flag as they stand then.
 */
#include "tessera/scene2d/TSClippingRectangleNode.h"

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

ClippingRectangleNode::ClippingRectangleNode() : _clippingRegion(Rect::ZERO), _clippingEnabled(true) {}

ClippingRectangleNode::~ClippingRectangleNode() = default;

ClippingRectangleNode* ClippingRectangleNode::create() {
    ClippingRectangleNode* node = new (std::nothrow) ClippingRectangleNode();
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ClippingRectangleNode* ClippingRectangleNode::create(const Rect& clippingRegion) {
    ClippingRectangleNode* node = create();
    if (node != nullptr) node->setClippingRegion(clippingRegion);
    return node;
}

void ClippingRectangleNode::onBeforeVisitScissor() {
    if (!_clippingEnabled) return;
    glEnable(GL_SCISSOR_TEST);

    // The box size takes the product of the scales up the parent chain: a region 100 wide under
    // scales 2 and 1.5 becomes 300 wide. The origin goes through convertToWorldSpace() instead.
    float scaleX = _scaleX;
    float scaleY = _scaleY;
    for (Node* parent = _parent; parent != nullptr; parent = parent->getParent()) {
        scaleX *= parent->getScaleX();
        scaleY *= parent->getScaleY();
    }
    const Vec2 origin = convertToWorldSpace(_clippingRegion.origin);
    if (GLView* view = _director->getOpenGLView()) {
        view->setScissorInPoints(origin.x, origin.y, _clippingRegion.size.width * scaleX,
                                 _clippingRegion.size.height * scaleY);
    }
}

void ClippingRectangleNode::onAfterVisitScissor() {
    if (_clippingEnabled) glDisable(GL_SCISSOR_TEST);
}

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    _beforeVisitCmdScissor.init(_globalZOrder);
    // The callback holds a plain pointer to this node, which must stay alive until the renderer
    // has run the command.
    _beforeVisitCmdScissor.func = [this]() { onBeforeVisitScissor(); };
    renderer->addCommand(&_beforeVisitCmdScissor);

    Node::visit(renderer, parentTransform, parentFlags);

    _afterVisitCmdScissor.init(_globalZOrder);
    _afterVisitCmdScissor.func = [this]() { onAfterVisitScissor(); };
    renderer->addCommand(&_afterVisitCmdScissor);
}

} // namespace tessera
