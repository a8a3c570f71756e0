#pragma once
// What a scene does with its physics worlds and its navigation mesh, whose libraries sit
// above the scene graph: stepping them every frame, drawing their debug shapes, letting
// them go. The code that gives a scene one of them registers its hooks first
// (Scene::initWithPhysics in the 3D physics library, Scene::setNavMesh in the navigation
// library), so a scene that holds a world always finds them. Main thread only.

namespace tessera {

class NavMesh;
class Physics3DWorld;
class PhysicsWorld;
class Ref;
class Renderer;

struct ScenePhysicsHooks {
    // Steps the 2D world when it steps itself (auto step); dt in seconds.
    void (*step)(PhysicsWorld* world, float deltaTime) = nullptr;
    void (*destroy)(PhysicsWorld* world) = nullptr;
    void (*step3D)(Physics3DWorld* world, float deltaTime) = nullptr;
    bool (*isDebugDrawEnabled3D)(Physics3DWorld* world) = nullptr;
    void (*debugDraw3D)(Physics3DWorld* world, Renderer* renderer) = nullptr;
    Ref* (*asRef3D)(Physics3DWorld* world) = nullptr;
};
void setScenePhysicsHooks(const ScenePhysicsHooks& hooks);

struct SceneNavMeshHooks {
    void (*update)(NavMesh* navMesh, float deltaTime) = nullptr;
    void (*debugDraw)(NavMesh* navMesh, Renderer* renderer) = nullptr;
    Ref* (*asRef)(NavMesh* navMesh) = nullptr;
};
void setSceneNavMeshHooks(const SceneNavMeshHooks& hooks);

} // namespace tessera
