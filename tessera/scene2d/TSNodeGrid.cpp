/*
 * Builds one node's draw for a frame in two stages. The visit only queues: it opens a render
 * group, then adds a begin command, the target's and children's commands and an end command, in
 * that order. The grid's own work happens later, when the renderer runs the begin and end
 * callbacks. The target and the grid are held by reference count, and having a target also counts
 * this node among the keepers that the tree's cycle check looks for.
 */
#include "tessera/scene2d/TSNodeGrid.h"

#include <new>

#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSGrid.h"

namespace tessera {

NodeGrid* NodeGrid::create() {
    NodeGrid* node = new (std::nothrow) NodeGrid();
    if (node == nullptr || !node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

NodeGrid* NodeGrid::create(const Rect& rect) {
    NodeGrid* node = create();
    if (node != nullptr) node->setGridRect(rect);
    return node;
}

NodeGrid::~NodeGrid() {
    // Balances the +1 that setTarget made when a target was first set.
    if (_gridTarget != nullptr) countKeepers(-1);
    TS_SAFE_RELEASE(_nodeGrid);
    TS_SAFE_RELEASE(_gridTarget);
}

void NodeGrid::setTarget(Node* target) {
    if (target == _gridTarget) return;
    // A target that holds this node would be drawn inside itself without end.
    if (target != nullptr && !mayKeepNode(target, "NodeGrid::setTarget")) return;
    // The count follows having a target, not which one: null to A adds 1, A to B changes nothing,
    // B to null takes 1 off.
    if ((target != nullptr) != (_gridTarget != nullptr)) countKeepers(target != nullptr ? 1 : -1);
    TS_SAFE_RETAIN(target);
    TS_SAFE_RELEASE(_gridTarget);
    _gridTarget = target;
}

void NodeGrid::setGrid(GridBase* grid) {
    // Retaining first keeps the grid alive when the same one is set again and this node holds its
    // last reference.
    TS_SAFE_RETAIN(grid);
    TS_SAFE_RELEASE(_nodeGrid);
    _nodeGrid = grid;
}

void NodeGrid::onGridBeginDraw() {
    if (_nodeGrid != nullptr && _nodeGrid->isActive()) _nodeGrid->beforeDraw();
}

void NodeGrid::onGridEndDraw() {
    if (_nodeGrid != nullptr && _nodeGrid->isActive()) _nodeGrid->afterDraw(this);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;

    const bool dirty = (parentFlags & FLAGS_TRANSFORM_DIRTY) != 0 || _transformUpdated;
    if (dirty) _modelViewTransform = parentTransform * getNodeToParentTransform();
    _transformUpdated = false;
    const uint32_t flags = dirty ? FLAGS_TRANSFORM_DIRTY : 0;

    _groupCommand.init(_globalZOrder);
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);

    const bool gridActive = _nodeGrid != nullptr && _nodeGrid->isActive();
    EngineServices::Projection beforeProjection = EngineServices::Projection::_3D;
    if (gridActive) {
        beforeProjection = _director->getProjection();
        _nodeGrid->set2DProjection();
    }

    _gridBeginCommand.init(_globalZOrder);
    // The callback captures a bare this, so the node must still exist when the renderer runs the
    // command.
    _gridBeginCommand.func = [this]() { onGridBeginDraw(); };
    renderer->addCommand(&_gridBeginCommand);

    if (_gridTarget != nullptr) _gridTarget->visit(renderer, _modelViewTransform, flags);

    const bool visibleByCamera = isVisitableByVisitingCamera();
    sortAllChildren();
    ssize_t i = 0;
    // With sorted local orders -1, 0, 2 this stops at i = 1; the node draws itself, then the
    // second loop goes on with 0 and 2.
    for (; i < _children.size(); ++i) {
        Node* child = _children.at(i);
        if (child->getLocalZOrder() >= 0) break;
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera) draw(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);

    // Tests the flag taken before the children's visits, so the restore matches the save even if
    // one of them changed the grid.
    if (gridActive) _director->setProjection(beforeProjection);

    _gridEndCommand.init(_globalZOrder);
    _gridEndCommand.func = [this]() { onGridEndDraw(); };
    renderer->addCommand(&_gridEndCommand);

    renderer->popGroup();
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

} // namespace tessera
