// A scene with a navigation mesh: the mesh comes from this library, so the scene's setter
// lives here, with the hooks through which the scene steps, draws and frees the mesh.

#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSceneWorldHooks.h"

namespace tessera {

namespace {

void updateNavMesh(NavMesh* navMesh, float deltaTime) { navMesh->update(deltaTime); }
void debugDrawNavMesh(NavMesh* navMesh, Renderer* renderer) { navMesh->debugDraw(renderer); }
Ref* navMeshAsRef(NavMesh* navMesh) { return navMesh; }

} // namespace

#if TS_USE_NAVMESH
void Scene::setNavMesh(NavMesh* navMesh) {
    if (_navMesh == navMesh) return;
    // Before the scene holds a mesh: it steps, draws and frees it through these.
    SceneNavMeshHooks hooks;
    hooks.update = &updateNavMesh;
    hooks.debugDraw = &debugDrawNavMesh;
    hooks.asRef = &navMeshAsRef;
    setSceneNavMeshHooks(hooks);
    TS_SAFE_RETAIN(navMesh);
    TS_SAFE_RELEASE(_navMesh);
    _navMesh = navMesh;
}
#endif

} // namespace tessera
