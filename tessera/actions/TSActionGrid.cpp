/*
 * Puts a deformable grid on a grid node for the time an effect runs and gives the effects access
 * to its vertices or tiles. At its start a GridAction finds the grid node, builds a candidate grid
 * through the virtual getGrid, and either adopts the node's active grid or installs the candidate.
 * The accessors of the vertex and tile actions then go through liveGrid, so an effect whose grid
 * was replaced reads zeros and writes nothing. StopGrid and ReuseGrid act on the node's grid at
 * once and influence what the next start finds there.
 */
#include "tessera/actions/TSActionGrid.h"

#include <cstdlib>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/scene2d/TSGrid.h"
#include "tessera/scene2d/TSNodeGrid.h"

namespace tessera {

namespace {

// Grids of one kind share one layout: shared vertices (Grid3D) or separate tiles
// (TiledGrid3D).
bool gridsOfOneKind(GridBase* a, GridBase* b) {
    // Both tests must agree, as the accessors below cast the live grid without a check. Two grids
    // that are neither kind also count as equal.
    return (dynamic_cast<Grid3D*>(a) != nullptr) == (dynamic_cast<Grid3D*>(b) != nullptr) &&
           (dynamic_cast<TiledGrid3D*>(a) != nullptr) == (dynamic_cast<TiledGrid3D*>(b) != nullptr);
}

// The target seen as a grid node; null, with a log line, for any other node.
NodeGrid* gridNodeOf(Node* target, const char* who) {
    // A null target gives null without a log line.
    auto* node = dynamic_cast<NodeGrid*>(target);
    if (node == nullptr && target != nullptr) log("%s: the target is not a grid node; the action does nothing", who);
    return node;
}

} // namespace

// GridAction

GridAction::GridAction() : _gridNodeTarget(nullptr), _grid(nullptr) {}

// Only the grid is released; the node pointer was never retained.
GridAction::~GridAction() { TS_SAFE_RELEASE(_grid); }

bool GridAction::initWithDuration(float duration, const Size& gridSize) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _gridSize = gridSize;
    return true;
}

GridBase* GridAction::getGrid() { return nullptr; }

// The old grid is dropped before anything can return early, so an action started again on an
// unsuitable node has no grid left over from its previous run.
void GridAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    TS_SAFE_RELEASE_NULL(_grid);
    _gridNodeTarget = gridNodeOf(target, "GridAction");
    if (_gridNodeTarget == nullptr) return;

    // Reads _gridNodeTarget, so it has to follow that assignment. The candidate is made even when
    // the node's grid ends up reused, because its type tells which kind this action needs.
    GridBase* newGrid = getGrid();
    GridBase* targetGrid = _gridNodeTarget->getGrid();

    // A grid waiting for reuse is built on only when it is the grid this action would
    // make: active, of the same size and of the same kind. Anything else gets the new
    // grid, so no update addresses a grid with another layout.
    if (targetGrid != nullptr && targetGrid->getReuseGrid() > 0 && targetGrid->isActive() &&
        targetGrid->getGridSize().width == _gridSize.width && targetGrid->getGridSize().height == _gridSize.height &&
        newGrid != nullptr && gridsOfOneKind(targetGrid, newGrid)) {
        targetGrid->reuse();
        _grid = targetGrid;
    } else {
        if (newGrid == nullptr) {
            log("GridAction: no grid of %g x %g cells could be made; the action does nothing", _gridSize.width,
                _gridSize.height);
            // _grid stays null here, which turns the later reads and writes into no-ops.
            return;
        }
        if (targetGrid != nullptr && targetGrid->isActive()) targetGrid->setActive(false);
        _gridNodeTarget->setGrid(newGrid);
        newGrid->setActive(true);
        _grid = newGrid;
    }
    // The retain also protects the comparison in liveGrid: a freed grid's address could be given
    // to a new grid, which would then pass for this one.
    _grid->retain();
}

GridBase* GridAction::liveGrid() const {
    if (_grid == nullptr || _gridNodeTarget == nullptr || _gridNodeTarget->getGrid() != _grid) return nullptr;
    return _grid;
}

int gridRandomOffset(int range) {
    // A range of 0 would be a remainder by 0.
    if (range == 0) return 0;
    // For range 5, the remainder by 10 is 0 to 9 and the result -5 to 4, so the upper bound itself
    // is not reached.
    return std::rand() % (range * 2) - range;
}

ActionInterval* GridAction::reverse() const {
    // ReverseTime plays a clone of this action.
    return ReverseTime::create(const_cast<GridAction*>(this));
}

// Grid3DAction

GridBase* Grid3DAction::getGrid() {
    if (_gridNodeTarget == nullptr) return nullptr;
    return Grid3D::create(_gridSize, _gridNodeTarget->getGridRect());
}

Vec3 Grid3DAction::getOriginalVertex(const Vec2& position) const {
    // The cast holds because a live grid was either made by getGrid below Grid3DAction or matched
    // in kind at the start.
    auto* grid = static_cast<Grid3D*>(liveGrid());
    return grid != nullptr ? grid->getOriginalVertex(position) : Vec3::ZERO;
}

void Grid3DAction::setVertex(const Vec2& position, const Vec3& vertex) {
    auto* grid = static_cast<Grid3D*>(liveGrid());
    if (grid != nullptr) grid->setVertex(position, vertex);
}

Rect Grid3DAction::getGridRect() const {
    GridBase* grid = liveGrid();
    return grid != nullptr ? grid->getGridRect() : Rect::ZERO;
}

// TiledGrid3DAction

GridBase* TiledGrid3DAction::getGrid() {
    if (_gridNodeTarget == nullptr) return nullptr;
    return TiledGrid3D::create(_gridSize, _gridNodeTarget->getGridRect());
}

Quad3 TiledGrid3DAction::getOriginalTile(const Vec2& position) const {
    auto* grid = static_cast<TiledGrid3D*>(liveGrid());
    return grid != nullptr ? grid->getOriginalTile(position) : Quad3();
}

void TiledGrid3DAction::setTile(const Vec2& position, const Quad3& coords) {
    auto* grid = static_cast<TiledGrid3D*>(liveGrid());
    if (grid != nullptr) grid->setTile(position, coords);
}

// StopGrid

StopGrid* StopGrid::create() { return autoreleased(new StopGrid()); }

void StopGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = gridNodeOf(target, "StopGrid");
    if (_gridNodeTarget == nullptr) return;
    GridBase* grid = _gridNodeTarget->getGrid();
    // The grid stays on the node but inactive, so the next grid action fails the reuse test and
    // installs a fresh one, even if reuses were still pending.
    if (grid != nullptr && grid->isActive()) grid->setActive(false);
}

StopGrid* StopGrid::clone() const { return StopGrid::create(); }

StopGrid* StopGrid::reverse() const { return StopGrid::create(); }

// ReuseGrid

ReuseGrid* ReuseGrid::create(int times) {
    auto* ret = new ReuseGrid();
    ret->initWithTimes(times);
    return autoreleased(ret);
}

bool ReuseGrid::initWithTimes(int times) {
    _times = times;
    return true;
}

void ReuseGrid::startWithTarget(Node* target) {
    ActionInstant::startWithTarget(target);
    _gridNodeTarget = gridNodeOf(target, "ReuseGrid");
    if (_gridNodeTarget == nullptr) return;
    GridBase* grid = _gridNodeTarget->getGrid();
    // Adds to the count instead of replacing it: with 1 reuse pending, a ReuseGrid of 2 leaves 3.
    // Without an active grid the request is dropped.
    if (grid != nullptr && grid->isActive()) grid->setReuseGrid(grid->getReuseGrid() + _times);
}

ReuseGrid* ReuseGrid::clone() const { return ReuseGrid::create(_times); }

// Asks for the same number of reuses again; it does not take any back.
ReuseGrid* ReuseGrid::reverse() const { return ReuseGrid::create(_times); }

} // namespace tessera
