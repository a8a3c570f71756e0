/*
 * A node that limits the drawing of its subtree to a rectangle by queueing a scissor command
 * before and after it in visit().
 */
#pragma once
// Scissor clipping of a subtree to an axis-aligned rectangle in the node's own space.

#include "tessera/core/TSGeometry.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class ClippingRectangleNode : public Node {
public:
    static ClippingRectangleNode* create();
    static ClippingRectangleNode* create(const Rect& clippingRegion);

    ~ClippingRectangleNode() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    const Rect& getClippingRegion() const { return _clippingRegion; }
    void setClippingRegion(const Rect& clippingRegion) { _clippingRegion = clippingRegion; }
    bool isClippingEnabled() const { return _clippingEnabled; }
    void setClippingEnabled(bool enabled) { _clippingEnabled = enabled; }

protected:
    ClippingRectangleNode();

    void onBeforeVisitScissor();
    void onAfterVisitScissor();

    // Read when the queued commands run, so a change made after visit() but before the renderer's
    // pass still affects that frame.
    Rect _clippingRegion;
    bool _clippingEnabled;

    // Members, not locals of visit(), because the renderer is given their addresses and uses them
    // after visit() has returned.
    CustomCommand _beforeVisitCmdScissor;
    CustomCommand _afterVisitCmdScissor;
};

} // namespace tessera
