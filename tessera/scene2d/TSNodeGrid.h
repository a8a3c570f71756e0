#pragma once
// A node whose subtree (its children and an optional target drawn before them) is
// drawn through a grid: while the grid is active the subtree lands in the grid's
// texture and the grid's mesh is drawn instead. Without an active grid it is a plain
// grouping node.

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSGeometry.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSGroupCommand.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class GridBase;

class NodeGrid : public Node {
public:
    static NodeGrid* create();
    static NodeGrid* create(const Rect& rect);

    ~NodeGrid() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // Retained; null clears it. The target is drawn first and is never made a child. One
    // that holds this node (an ancestor, say) is refused with a log line.
    void setTarget(Node* target);
    GridBase* getGrid() const { return _nodeGrid; }
    // Retained.
    void setGrid(GridBase* grid);
    // Where grid actions lay their grids; not read by the visit.
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& rect) { _gridRect = rect; }

protected:
    NodeGrid() = default;
    void appendKeptNodes(std::vector<Node*>& kept) const override {
        if (_gridTarget != nullptr) kept.push_back(_gridTarget);
    }

    void onGridBeginDraw();
    void onGridEndDraw();

    Node* _gridTarget = nullptr;  // retained
    GridBase* _nodeGrid = nullptr;  // retained
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
    Rect _gridRect;

private:
    NodeGrid(const NodeGrid&) = delete;
    NodeGrid& operator=(const NodeGrid&) = delete;
};

} // namespace tessera
