#pragma once
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/physics3d/TSPhysics3DObject.h"

class btDiscreteDynamicsWorld;
class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btDbvtBroadphase;
class btSequentialImpulseConstraintSolver;
class btGhostPairCallback;
class btCollisionObject;

namespace tessera {

class Physics3DComponent;
class Physics3DConstraint;
class Physics3DDebugDrawer;
class Renderer;

struct Physics3DWorldSettings {
    bool isDebugDrawEnabled = false;
    Vec3 gravity = Vec3(0.0f, -9.8f, 0.0f);
};

struct RayHitResult {
    Vec3 hitPosition;
    Vec3 hitNormal;
    Physics3DObject* hitObj = nullptr;
};

// One Bullet discrete dynamics world: its objects, the components that tie them to nodes,
// the per-frame step, contact reports, ray casts and the debug picture. One made by new()
// alone has no Bullet world: it takes no object nor constraint (with a log line), and its
// ray casts miss.
class Physics3DWorld : public Ref {
public:
    using HitResult = RayHitResult;

    static Physics3DWorld* create(Physics3DWorldSettings* info);
    bool init(Physics3DWorldSettings* info);

    void setGravity(const Vec3& gravity);
    Vec3 getGravity() const;
    void setDebugDrawEnable(bool enableDebugDraw);
    bool isDebugDrawEnabled() const;

    void addPhysics3DObject(Physics3DObject* physicsObj);
    void removePhysics3DObject(Physics3DObject* physicsObj);
    void removeAllPhysics3DObjects();
    const std::vector<Physics3DObject*>& getPhysicsObjects() const { return _objects; }

    void addPhysics3DConstraint(Physics3DConstraint* constraint, bool disableCollisionsBetweenLinkedObjs = true);
    void removePhysics3DConstraint(Physics3DConstraint* constraint);
    void removeAllPhysics3DConstraints();

    // dt in seconds, handed to Bullet unchanged (at most 3 substeps of 1/60 s). Ignored, with
    // a log line, inside a step or collision report of this world (from a collision callback).
    void stepSimulate(float dt);
    void debugDraw(Renderer* renderer);
    bool rayCast(const Vec3& startPos, const Vec3& endPos, HitResult* result);

    void setGhostPairCallback();
    bool needCollisionChecking();
    // Calls the collision callbacks of the pairs in contact; ignored inside a step or report.
    void collisionChecking();
    // An object changed whether it wants contact reports.
    void markCollisionCheckingStale() { _collisionCheckingFlag = true; }

    btDiscreteDynamicsWorld* getbtDynamicsWorld() const { return _btPhyiscsWorld; }
    Physics3DDebugDrawer* getDebugDrawer() const { return _debugDrawer; }
    std::vector<Physics3DComponent*>& getPhysicsComponents() { return _physicsComponents; }

    static constexpr float kFixedSubstep = 1.0f / 60.0f;
    static constexpr int kMaxSubsteps = 3;

protected:
    Physics3DWorld();
    ~Physics3DWorld() override;

    Physics3DObject* getPhysicsObject(const btCollisionObject* btObj);
    void reportCollisions();
    friend class Physics3DObject;
    void forgetWorldField(Physics3DObject* object);
    // Objects whose world field names this world, held or not.
    std::vector<Physics3DObject*> _worldFieldHolders;

    std::vector<Physics3DObject*> _objects;
    std::vector<Physics3DComponent*> _physicsComponents;
    bool _needCollisionChecking;
    bool _collisionCheckingFlag;
    bool _needGhostPairCallbackChecking;
    bool _stepping = false;  // inside stepSimulate or collisionChecking
    btDiscreteDynamicsWorld* _btPhyiscsWorld;
    btDefaultCollisionConfiguration* _collisionConfiguration;  // every world's: not owned
    btCollisionDispatcher* _dispatcher;
    btDbvtBroadphase* _broadphase;
    btSequentialImpulseConstraintSolver* _solver;
    btGhostPairCallback* _ghostCallback;
    Physics3DDebugDrawer* _debugDrawer;
};

} // namespace tessera
