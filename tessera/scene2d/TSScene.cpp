/*
 * Draws the node tree once for each visible camera and advances the physics and navigation worlds
 * attached to the scene. The worlds are reached only through two tables of hooks, so those tables
 * must be installed before a scene holds a world. Each camera pass loads that camera's projection,
 * visits the tree to queue commands and flushes the renderer before the next pass starts. The
 * scene keeps its default camera as a child and refreshes it through an event listener that lives
 * as long as the scene does.
 */
#include "tessera/scene2d/TSScene.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/renderer/TSFrameBuffer.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSLight.h"
#include "tessera/scene2d/TSSceneWorldHooks.h"

namespace tessera {

namespace {

// Shared by all scenes and replaced as a whole by the two setters below. The destructor, render()
// and the step call entries without testing them, relying on a world existing only once its hooks
// are set.
ScenePhysicsHooks s_physicsHooks;
SceneNavMeshHooks s_navMeshHooks;



// Loads `camera`'s view-projection as the projection for what follows; pops on scope exit.
class ProjectionScope {
public:
    // Pushes before loading, so the load overwrites the new top entry and the pop brings back the
    // projection that was there before.
    ProjectionScope(EngineServices* director, const Mat4& viewProjection) : _director(director) {
        _director->pushMatrix(MatrixStackType::PROJECTION);
        _director->loadMatrix(MatrixStackType::PROJECTION, viewProjection);
    }
    ~ProjectionScope() { _director->popMatrix(MatrixStackType::PROJECTION); }

private:
    EngineServices* _director;
};

} // namespace

void setScenePhysicsHooks(const ScenePhysicsHooks& hooks) { s_physicsHooks = hooks; }

void setSceneNavMeshHooks(const SceneNavMeshHooks& hooks) { s_navMeshHooks = hooks; }

Scene::Scene()
    : _defaultCamera(nullptr),
      _cameraOrderDirty(true),
      _event(nullptr),
      _eventOwner(nullptr),
      _physicsWorld(nullptr),
      _physics3DWorld(nullptr),
      _physics3dDebugCamera(nullptr),
      _navMesh(nullptr),
      _navMeshDebugCamera(nullptr) {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _cameraOrderDirty = true;

    // Joins the camera list only when the scene enters.
    _defaultCamera = Camera::create();
    if (_defaultCamera != nullptr) addChild(_defaultCamera);

    // The dispatcher is retained and remembered so that the destructor unregisters the listener
    // from the same object it was added to, whatever the director holds by then.
    _eventOwner = EngineServices::getInstance()->getEventDispatcher();
    if (_eventOwner != nullptr) {
        _eventOwner->retain();
        _event = _eventOwner->addCustomEventListener(EngineServices::EVENT_PROJECTION_CHANGED,
                                                     [this](EventCustom* event) { onProjectionChanged(event); });
        TS_SAFE_RETAIN(_event);
    }
    Camera::setVisitingCamera(nullptr);
}

// The 3D world and the navigation mesh are shared and lose one reference, while the 2D world is
// owned outright and destroyed. The listener goes before the members end, because its lambda
// captures this scene.
Scene::~Scene() {
#if TS_USE_3D_PHYSICS
    if (_physics3DWorld != nullptr) s_physicsHooks.asRef3D(_physics3DWorld)->release();
    TS_SAFE_RELEASE(_physics3dDebugCamera);
#endif
#if TS_USE_NAVMESH
    if (_navMesh != nullptr) s_navMeshHooks.asRef(_navMesh)->release();
#endif
    if (_eventOwner != nullptr && _event != nullptr) _eventOwner->removeEventListener(_event);
    TS_SAFE_RELEASE(_event);
    TS_SAFE_RELEASE(_eventOwner);
#if TS_USE_PHYSICS
    if (_physicsWorld != nullptr) s_physicsHooks.destroy(_physicsWorld);
#endif
#if TS_USE_NAVMESH
    TS_SAFE_RELEASE(_navMeshDebugCamera);
#endif
    // Cameras still listed (a scene freed while running, or cameras joined by hand)
    // must not point back at a freed scene.
    for (Camera* camera : _cameras) camera->_scene = nullptr;
    _cameras.clear();
    _lights.clear();
}

Scene* Scene::create() {
    Scene* scene = new (std::nothrow) Scene();
    if (scene != nullptr && scene->init()) {
        scene->autorelease();
        return scene;
    }
    // Reached when allocation or init() failed. Deleting null does nothing; otherwise the
    // destructor undoes what the constructor registered.
    delete scene;
    return nullptr;
}

// Skips init(), which would take the window size. The constructor has already made the default
// camera and the listener.
Scene* Scene::createWithSize(const Size& size) {
    Scene* scene = new (std::nothrow) Scene();
    if (scene == nullptr) return nullptr;
    scene->initWithSize(size);
    scene->autorelease();
    return scene;
}

bool Scene::init() {
    setContentSize(EngineServices::getInstance()->getWinSize());
    return true;
}

bool Scene::initWithSize(const Size& size) {
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const {
    // The longest text is 15 characters, an 11-character tag such as -2147483648 and the closing
    // bracket: 27, or 28 with the terminator.
    char text[48];
    std::snprintf(text, sizeof(text), "<Scene | tag = %d>", _tag);
    return text;
}

void Scene::removeAllChildren() {
    if (_defaultCamera == nullptr) {
        Node::removeAllChildren();
        return;
    }
    // Removing the children drops the tree's reference to the camera, so this extra one keeps it
    // alive until it has been added again.
    _defaultCamera->retain();
    Node::removeAllChildren();
    addChild(_defaultCamera);
    _defaultCamera->release();
}

const std::vector<Camera*>& Scene::getCameras() {
    // Sorting waits until the list is read, so several changes cost one sort. Orders 2, 0, 0
    // become 0, 0, 2, with the two zeros in joining order.
    if (_cameraOrderDirty) {
        // Stable: cameras of equal order keep the order in which they joined.
        std::stable_sort(_cameras.begin(), _cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
        _cameraOrderDirty = false;
    }
    return _cameras;
}

void Scene::onProjectionChanged(EventCustom* event) {
    TS_UNUSED_PARAM(event);
    if (_defaultCamera != nullptr) _defaultCamera->initDefault();
}

void Scene::render(Renderer* renderer) {
    EngineServices* director = EngineServices::getInstance();
    const Mat4 transform = getNodeToParentTransform();
    Camera* defaultFlagCamera = nullptr;

    // A copy: a node visited in one pass may add or remove cameras.
    const std::vector<Camera*> cameras = getCameras();
    for (Camera* camera : cameras) {
        if (!camera->isVisible()) continue;
        Camera::setVisitingCamera(camera);
        // The last visible camera with the default flag wins; it is the fallback view for the 3D
        // physics debug drawing below.
        if (camera->getCameraFlag() == static_cast<unsigned short>(CameraFlag::DEFAULT)) defaultFlagCamera = camera;

        ProjectionScope projection(director, camera->getViewProjectionMatrix());
        camera->apply();
        camera->clearBackground();
        visit(renderer, transform, 0);
#if TS_USE_NAVMESH
        if (_navMesh != nullptr && _navMeshDebugCamera == camera) s_navMeshHooks.debugDraw(_navMesh, renderer);
#endif
        // Flushes inside the loop, while this camera's projection and settings still apply. One
        // flush after the loop would mix the commands of different cameras.
        renderer->render();
    }

#if TS_USE_3D_PHYSICS
    if (_physics3DWorld != nullptr && s_physicsHooks.isDebugDrawEnabled3D(_physics3DWorld)) {
        Camera* camera = _physics3dDebugCamera != nullptr ? _physics3dDebugCamera : defaultFlagCamera;
        // Without a camera there is no view to draw the debug shapes in.
        if (camera != nullptr) {
            ProjectionScope projection(director, camera->getViewProjectionMatrix());
            s_physicsHooks.debugDraw3D(_physics3DWorld, renderer);
            renderer->render();
        }
    }
#else
    TS_UNUSED_PARAM(defaultFlagCamera);
#endif

    Camera::setVisitingCamera(nullptr);
    experimental::FrameBuffer::applyDefaultFBO();
}

void Scene::stepPhysicsAndNavigation(float deltaTime) {
    // Contact, collision and move handlers may let go of the scene or step it again.
    const StepGuard step(this, _steppingWorlds, "Scene: stepPhysicsAndNavigation");
    // A nested call from a handler leaves here, before any world is stepped a second time.
    if (!step.entered()) return;
#if TS_USE_PHYSICS
    if (_physicsWorld != nullptr) s_physicsHooks.step(_physicsWorld, deltaTime);
#endif
#if TS_USE_3D_PHYSICS
    if (_physics3DWorld != nullptr) s_physicsHooks.step3D(_physics3DWorld, deltaTime);
#endif
#if TS_USE_NAVMESH
    if (_navMesh != nullptr) s_navMeshHooks.update(_navMesh, deltaTime);
#endif
    TS_UNUSED_PARAM(deltaTime);
}

#if TS_USE_3D_PHYSICS
void Scene::setPhysics3DDebugCamera(Camera* camera) {
    // Retaining first matters when the same camera is set again: releasing first could free it.
    // Null just clears the choice.
    TS_SAFE_RETAIN(camera);
    TS_SAFE_RELEASE(_physics3dDebugCamera);
    _physics3dDebugCamera = camera;
}
#endif

#if TS_USE_NAVMESH
// Same order as the physics setter. The mesh is drawn only if this camera is listed in the scene
// and visible, with no fallback to another camera.
void Scene::setNavMeshDebugCamera(Camera* camera) {
    TS_SAFE_RETAIN(camera);
    TS_SAFE_RELEASE(_navMeshDebugCamera);
    _navMeshDebugCamera = camera;
}
#endif

} // namespace tessera
