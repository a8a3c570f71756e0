#pragma once
// The root of a displayed node tree. It renders the tree once per visible camera in
// the cameras' render order, flushing the renderer after each, and lists the cameras
// and lights inside its tree (they add and remove themselves on enter and exit).

#include <vector>

#include "tessera/scene2d/TSNode.h"

// Physics and navigation live in libraries above the scene graph; a scene steps and draws
// them (through TSSceneWorldHooks.h) only when they are built in.
#ifndef TS_USE_PHYSICS
#define TS_USE_PHYSICS 1
#endif
#ifndef TS_USE_3D_PHYSICS
#define TS_USE_3D_PHYSICS 1
#endif
#ifndef TS_USE_NAVMESH
#define TS_USE_NAVMESH 1
#endif

namespace tessera {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;
class NavMesh;
class Physics3DWorld;
class PhysicsWorld;
class Renderer;

class Scene : public Node {
public:
    static Scene* create();
    // Content size `size` whatever the window.
    static Scene* createWithSize(const Size& size);
    // Null when the physics worlds cannot be made (or none is built in). Defined by the
    // 3D physics library, with initWithPhysics: a program calling it links the worlds.
    static Scene* createWithPhysics();

    ~Scene() override;
    std::string getDescription() const override;
    // Keeps the default camera.
    void removeAllChildren() override;
    bool init() override;

    // --- virtual operations added after Node's -----------------------------------
    // One pass per visible camera in render order; the renderer draws after each.
    virtual void render(Renderer* renderer);
    // True for a transition, which enters and exits the scenes it stands between
    // itself: the director's scene switch leaves those calls to it.
    virtual bool isTransitionScene() const { return false; }
    // -------------------------------------------------------------------------------

    bool initWithSize(const Size& size);
    bool initWithPhysics();

    // The cameras inside the tree in render order (sorted here when a camera joined
    // or changed its order key since the last call). Not retained.
    const std::vector<Camera*>& getCameras();
    // Made with the scene and kept as its child.
    Camera* getDefaultCamera() const { return _defaultCamera; }
    // The lights inside the tree, in the order they entered. Not retained.
    const std::vector<BaseLight*>& getLights() const { return _lights; }
    // Cameras call this when their depth or frame buffer changes.
    void setCameraOrderDirty() { _cameraOrderDirty = true; }

    // Re-initialises the default camera for the director's new projection.
    void onProjectionChanged(EventCustom* event);

    // Steps the physics worlds and the navigation mesh; dt in seconds. Ignored, with a log
    // line, inside a step of this scene (from a contact, collision or move handler).
    void stepPhysicsAndNavigation(float deltaTime);

    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    Physics3DWorld* getPhysics3DWorld() const { return _physics3DWorld; }
    NavMesh* getNavMesh() const { return _navMesh; }
#if TS_USE_3D_PHYSICS
    // Camera whose view the 3D physics debug drawing uses.
    void setPhysics3DDebugCamera(Camera* camera);
#endif
#if TS_USE_NAVMESH
    // Defined by the navigation library.
    void setNavMesh(NavMesh* navMesh);
    // The navigation mesh's debug view is drawn in this camera's pass.
    void setNavMeshDebugCamera(Camera* camera);
#endif

protected:
    Scene();

    // Only cameras and lights change these lists.
    friend class Camera;
    friend class BaseLight;

    std::vector<Camera*> _cameras;  // not retained
    Camera* _defaultCamera;         // also a child, which retains it
    bool _cameraOrderDirty;
    EventListenerCustom* _event;    // retained; "director_projection_changed"
    EventDispatcher* _eventOwner;   // retained; where _event is registered
    std::vector<BaseLight*> _lights;  // not retained
    PhysicsWorld* _physicsWorld;      // owned
    Physics3DWorld* _physics3DWorld;  // retained
    Camera* _physics3dDebugCamera;    // retained
    NavMesh* _navMesh;                // retained
    Camera* _navMeshDebugCamera;      // retained
    bool _steppingWorlds = false;     // inside stepPhysicsAndNavigation
};

} // namespace tessera
