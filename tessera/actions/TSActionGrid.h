#pragma once
// Grid actions deform what a grid node draws. At its start a grid action puts a fresh
// grid of its own size on the node (or builds on the one there when the node asked for
// reuse), and every update writes new current positions computed from the originals.
// The grid stays on the node, active, after the action ends: StopGrid switches it off,
// ReuseGrid lets the next grid actions start from the current deformation.
//
// The target must be a NodeGrid; on any other node a grid action does nothing but time
// out (one log line at its start).

#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

class GridBase;
class NodeGrid;

// A random shake offset in [-range, range - 1] drawn from the C library's rand; 0, with
// no draw, for range 0.
int gridRandomOffset(int range);

class GridAction : public ActionInterval {
public:
    ~GridAction() override;

    // Duration (0 becomes FLT_EPSILON) and grid size in columns and rows.
    bool initWithDuration(float duration, const Size& gridSize);

    // --- virtual operation added after Action's ---
    // A new autoreleased grid of the action's size over the grid node's grid rectangle;
    // null here and when no target is a grid node.
    virtual GridBase* getGrid();

    void startWithTarget(Node* target) override;
    // Each effect writes its grid here.
    void update(float time) override = 0;
    GridAction* clone() const override { return nullptr; }
    // The same effect played from t = 1 down to 0.
    ActionInterval* reverse() const override;

protected:
    GridAction();

    // The grid this action installed or reused at its start, as long as it is still the
    // grid node's grid; null otherwise (no grid node, or another action replaced it).
    GridBase* liveGrid() const;
    Size _gridSize;
    NodeGrid* _gridNodeTarget;  // the target as a grid node; not retained
    GridBase* _grid;            // retained from the start: what liveGrid compares with
};

// Vertex effects, on a Grid3D of (columns + 1) × (rows + 1) shared vertices.
class Grid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    // The undeformed position of vertex (column, row); zero without a live grid.
    Vec3 getOriginalVertex(const Vec2& position) const;
    // Writes the current position of vertex (column, row); nothing without a live grid.
    void setVertex(const Vec2& position, const Vec3& vertex);
    Rect getGridRect() const;

protected:
    Grid3DAction() {}
};

// Tile effects, on a TiledGrid3D of columns × rows independent quads.
class TiledGrid3DAction : public GridAction {
public:
    GridBase* getGrid() override;
    // Corners in the order bottom-left, bottom-right, top-left, top-right; zero without a
    // live grid.
    Quad3 getOriginalTile(const Vec2& position) const;
    // Nothing without a live grid.
    void setTile(const Vec2& position, const Quad3& coords);

protected:
    TiledGrid3DAction() {}
};

// Switches the grid node's active grid off.
class StopGrid : public ActionInstant {
public:
    static StopGrid* create();

    void startWithTarget(Node* target) override;
    StopGrid* clone() const override;
    StopGrid* reverse() const override;

protected:
    StopGrid() : _gridNodeTarget(nullptr) {}

    NodeGrid* _gridNodeTarget;  // not retained
};

// Lets the next `times` grid actions of the same size build on the active grid.
class ReuseGrid : public ActionInstant {
public:
    static ReuseGrid* create(int times);
    bool initWithTimes(int times);

    void startWithTarget(Node* target) override;
    ReuseGrid* clone() const override;
    ReuseGrid* reverse() const override;

protected:
    ReuseGrid() : _gridNodeTarget(nullptr), _times(0) {}

    NodeGrid* _gridNodeTarget;  // not retained
    int _times;
};

} // namespace tessera
