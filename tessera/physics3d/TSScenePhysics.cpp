// A scene with physics: its 2D and 3D worlds come from the physics libraries, so the
// scene's members that make them live here, with the hooks through which the scene
// steps, draws and frees them.

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSceneWorldHooks.h"

namespace tessera {

namespace {

void stepPhysics(PhysicsWorld* world, float deltaTime) {
    if (world->isAutoStep()) world->update(deltaTime, false);
}
void destroyPhysics(PhysicsWorld* world) { delete world; }
void stepPhysics3D(Physics3DWorld* world, float deltaTime) { world->stepSimulate(deltaTime); }
bool isDebugDrawEnabled3D(Physics3DWorld* world) { return world->isDebugDrawEnabled(); }
void debugDraw3D(Physics3DWorld* world, Renderer* renderer) { world->debugDraw(renderer); }
Ref* physics3DAsRef(Physics3DWorld* world) { return world; }

void registerScenePhysicsHooks() {
    ScenePhysicsHooks hooks;
    hooks.step = &stepPhysics;
    hooks.destroy = &destroyPhysics;
    hooks.step3D = &stepPhysics3D;
    hooks.isDebugDrawEnabled3D = &isDebugDrawEnabled3D;
    hooks.debugDraw3D = &debugDraw3D;
    hooks.asRef3D = &physics3DAsRef;
    setScenePhysicsHooks(hooks);
}

} // namespace

Scene* Scene::createWithPhysics() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene != nullptr && scene->initWithPhysics()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool Scene::initWithPhysics() {
#if TS_USE_PHYSICS || TS_USE_3D_PHYSICS
    // Set up again (a script may call init on one it has): new worlds would leak the old ones,
    // which its bodies and a step under way still use.
    if (_physicsWorld != nullptr || _physics3DWorld != nullptr) {
        log("scene2d: initWithPhysics on a scene that has its physics worlds: they stay");
        return false;
    }
    // Before any world exists: the scene frees them through these.
    registerScenePhysicsHooks();
#if TS_USE_PHYSICS
    _physicsWorld = PhysicsWorld::createWithScene(*this);
#endif
    EngineServices* director = EngineServices::find();
    if (director == nullptr) return false;
    setContentSize(director->getWinSize());
#if TS_USE_3D_PHYSICS
    Physics3DWorldSettings description;
    description.isDebugDrawEnabled = false;
    description.gravity = Vec3(0.0f, -9.8f, 0.0f);
    _physics3DWorld = Physics3DWorld::create(&description);
    if (_physics3DWorld == nullptr) return false;
    _physics3DWorld->retain();
#endif
    return true;
#else
    log("scene2d: a scene with physics needs a physics world, which this build leaves out");
    return false;
#endif
}

} // namespace tessera
