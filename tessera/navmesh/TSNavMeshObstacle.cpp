/*
 * Keeps a cylinder in a Detour tile cache in step with the node that owns the component. Entering
 * the scene registers the obstacle with the scene's navigation mesh, and attachToTileCache then
 * obtains the obstacle reference that the later calls depend on. Around each step, preStep can
 * push the node's position into the cache and postStep can pull the cylinder back onto the node,
 * as the sync flag's bits allow. Leaving the tree or the node takes the obstacle out of its mesh.
 */
#include "tessera/navmesh/TSNavMeshObstacle.h"

#include <DetourTileCache.h>

#include <new>

#include "tessera/core/math/TSMat4.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {

// Marks an obstacle that holds no reference; onEnter, onExit and detachFromTileCache all branch on
// it.
constexpr uint32_t kNavMeshObstacleNoRef = 0xFFFFFFFFu;

Vec3 navMeshObstacleWorldPosition(const Node* owner) {
    if (owner == nullptr) return Vec3();
    const Mat4 world = owner->getNodeToWorldTransform();
    // Elements 12 to 14 are the translation of the column-major matrix, so the node's rotation and
    // scale do not reach the cylinder.
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

} // namespace

NavMeshObstacle::NavMeshObstacle()
    : _radius(0.0f), _height(0.0f), _syncFlag(NODE_AND_NODE), _obstacleID(kNavMeshObstacleNoRef), _tileCache(nullptr) {}

NavMeshObstacle::~NavMeshObstacle() = default;

const std::string& NavMeshObstacle::getNavMeshObstacleComponentName() {
    static const std::string name = "___NavMeshObstacleComponent___";
    return name;
}

NavMeshObstacle* NavMeshObstacle::create(float radius, float height) {
    auto* obstacle = new (std::nothrow) NavMeshObstacle();
    if (obstacle == nullptr) return nullptr;
    obstacle->initWith(radius, height);
    obstacle->autorelease();
    return obstacle;
}

bool NavMeshObstacle::initWith(float radius, float height) {
    _radius = radius;
    _height = height;
    setName(getNavMeshObstacleComponentName());
    return true;
}

void NavMeshObstacle::onEnter() {
    // A reference already held means the obstacle is in a tile cache, so it is not registered a
    // second time.
    if (_obstacleID != kNavMeshObstacleNoRef) return;
    Component::onEnter();
    Scene* scene = _owner != nullptr ? _owner->getScene() : nullptr;
    if (scene != nullptr && scene->getNavMesh() != nullptr) scene->getNavMesh()->addNavMeshObstacle(this);
}

void NavMeshObstacle::onExit() {
    if (_obstacleID == kNavMeshObstacleNoRef) return;
    Component::onExit();
    leaveNavMesh();
}

void NavMeshObstacle::onRemove() {
    Component::onRemove();
    leaveNavMesh();
}

// The mesh it is in, whether its scene's or one a script added it to.
void NavMeshObstacle::leaveNavMesh() {
    if (_navMesh != nullptr) _navMesh->removeNavMeshObstacle(this);
}

void NavMeshObstacle::attachToTileCache(dtTileCache* tileCache) {
    _tileCache = tileCache;
    if (_tileCache == nullptr) return;
    const Vec3 position = navMeshObstacleWorldPosition(_owner);
    dtObstacleRef ref = 0;
    // The reference is stored only on success; after a failure the obstacle keeps the value it
    // had. Passing &position.x relies on x, y and z lying next to each other in Vec3.
    if (dtStatusSucceed(_tileCache->addObstacle(&position.x, _radius, _height, &ref))) _obstacleID = ref;
}

// Forgets both the cache and the reference, so a second call finds the sentinel and removes
// nothing.
void NavMeshObstacle::detachFromTileCache(dtTileCache* tileCache) {
    if (tileCache != nullptr && _obstacleID != kNavMeshObstacleNoRef) tileCache->removeObstacle(_obstacleID);
    _tileCache = nullptr;
    _obstacleID = kNavMeshObstacleNoRef;
}

void NavMeshObstacle::preStep(float /*delta*/) {
    // The flag is a bit mask: NODE_AND_NODE is 3, which passes this test (3 & 1) and the one in
    // postStep (3 & 2).
    if ((_syncFlag & NODE_TO_OBSTACLE) != 0) syncToObstacle();
}

void NavMeshObstacle::postStep(float /*delta*/) {
    if ((_syncFlag & OBSTACLE_TO_NODE) != 0) syncToNode();
}

void NavMeshObstacle::syncToObstacle() {
    if (_tileCache == nullptr) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleID);
    if (obstacle == nullptr) return;
    const Vec3 position = navMeshObstacleWorldPosition(_owner);
    const float* pos = obstacle->cylinder.pos;
    // Exact float comparison works because Detour stores the values it was given unchanged. An
    // obstacle that has not moved or changed size therefore causes no removal and no tile rebuild.
    if (position.x != pos[0] || position.y != pos[1] || position.z != pos[2] ||
        obstacle->cylinder.radius != _radius || obstacle->cylinder.height != _height) {
        _tileCache->removeObstacle(_obstacleID);
        dtObstacleRef ref = 0;
        // Detour cannot move an obstacle, so a change is a removal and a new add, which yields a
        // new reference. Anyone who kept the result of getObstacleRef must read it again.
        _obstacleID = dtStatusSucceed(_tileCache->addObstacle(&position.x, _radius, _height, &ref)) ? ref
                                                                                                       : kNavMeshObstacleNoRef;
    }
}

void NavMeshObstacle::syncToNode() {
    if (_tileCache == nullptr || _owner == nullptr) return;
    const dtTileCacheObstacle* obstacle = _tileCache->getObstacleByRef(_obstacleID);
    if (obstacle == nullptr) return;
    Vec3 position(obstacle->cylinder.pos[0], obstacle->cylinder.pos[1], obstacle->cylinder.pos[2]);
    // The cylinder is in world space but setPosition3D takes parent space. With a parent shifted
    // by 10 along x, an obstacle at x = 12 puts the node at x = 2.
    if (_owner->getParent() != nullptr) _owner->getParent()->getWorldToNodeTransform().transformPoint(&position);
    _owner->setPosition3D(position);
    // Copying the size back keeps the next syncToObstacle from seeing a difference and adding the
    // obstacle again.
    _radius = obstacle->cylinder.radius;
    _height = obstacle->cylinder.height;
}

} // namespace tessera
