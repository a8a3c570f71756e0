#include "tessera/physics3d/TSPhysics3DWorld.h"

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btGhostObject.h>

#include <algorithm>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/physics3d/TSPhysics3DComponent.h"
#include "tessera/physics3d/TSPhysics3DConstraint.h"
#include "tessera/physics3d/TSPhysics3DDebugDrawer.h"

namespace tessera {

namespace {

// Bullet's collision configuration threads a free list through two pools of 4096 contact
// manifolds and collision algorithms when it is made: nearly all of a world's cost, and of a
// scene with physics (bench_physics_scene). The pools and the algorithms' makers hold nothing
// of one world: a dispatcher takes manifolds and algorithms from the pools for its pairs and
// gives them back when the pairs go (and takes from the heap once the pools run dry). So every
// world shares one configuration, made with the first and kept for the process. Worlds live on
// the main thread.
btDefaultCollisionConfiguration* sharedCollisionConfiguration() {
    static btDefaultCollisionConfiguration* const configuration = new btDefaultCollisionConfiguration();
    return configuration;
}

bool physics3DWorldWritable(const btDiscreteDynamicsWorld* world, const char* operation) {
    if (world == nullptr) {
        log("physics3d: Physics3DWorld::%s ignored: made by new() alone, it has no Bullet world", operation);
    }
    return world != nullptr;
}

} // namespace

Physics3DWorld::Physics3DWorld()
    : _needCollisionChecking(false),
      _collisionCheckingFlag(false),
      _needGhostPairCallbackChecking(false),
      _btPhyiscsWorld(nullptr),
      _collisionConfiguration(nullptr),
      _dispatcher(nullptr),
      _broadphase(nullptr),
      _solver(nullptr),
      _ghostCallback(nullptr),
      _debugDrawer(nullptr) {}

Physics3DWorld::~Physics3DWorld() {
    removeAllPhysics3DConstraints();
    removeAllPhysics3DObjects();
    delete _dispatcher;
    delete _broadphase;
    delete _ghostCallback;
    delete _solver;
    delete _btPhyiscsWorld;
    delete _debugDrawer;
    for (Physics3DComponent* component : _physicsComponents) component->setPhysics3DObject(nullptr);
    _physicsComponents.clear();
    // A body outliving this world must not reach it later.
    std::vector<Physics3DObject*> holders;
    holders.swap(_worldFieldHolders);
    for (Physics3DObject* object : holders) object->_physicsWorld = nullptr;
}

void Physics3DWorld::forgetWorldField(Physics3DObject* object) {
    _worldFieldHolders.erase(std::remove(_worldFieldHolders.begin(), _worldFieldHolders.end(), object),
                             _worldFieldHolders.end());
}

Physics3DWorld* Physics3DWorld::create(Physics3DWorldSettings* info) {
    auto* world = new (std::nothrow) Physics3DWorld();
    if (world != nullptr && world->init(info)) {
        world->autorelease();
        return world;
    }
    delete world;
    return nullptr;
}

bool Physics3DWorld::init(Physics3DWorldSettings* info) {
    _collisionConfiguration = sharedCollisionConfiguration();
    _dispatcher = new btCollisionDispatcher(_collisionConfiguration);
    _broadphase = new btDbvtBroadphase();
    _solver = new btSequentialImpulseConstraintSolver();
    _ghostCallback = new btGhostPairCallback();
    _btPhyiscsWorld = new btDiscreteDynamicsWorld(_dispatcher, _broadphase, _solver, _collisionConfiguration);
    const Physics3DWorldSettings defaults;
    const Physics3DWorldSettings& settings = info != nullptr ? *info : defaults;
    _btPhyiscsWorld->setGravity(convertVec3TobtVector3(settings.gravity));
    if (settings.isDebugDrawEnabled) {
        _debugDrawer = new Physics3DDebugDrawer();
        _btPhyiscsWorld->setDebugDrawer(_debugDrawer);
    }
    return true;
}

void Physics3DWorld::setGravity(const Vec3& gravity) {
    if (_btPhyiscsWorld != nullptr) _btPhyiscsWorld->setGravity(convertVec3TobtVector3(gravity));
}

Vec3 Physics3DWorld::getGravity() const {
    return _btPhyiscsWorld != nullptr ? convertbtVector3ToVec3(_btPhyiscsWorld->getGravity()) : Vec3();
}

void Physics3DWorld::setDebugDrawEnable(bool enableDebugDraw) {
    if (_btPhyiscsWorld == nullptr) return;
    if (enableDebugDraw) {
        if (_debugDrawer == nullptr) _debugDrawer = new Physics3DDebugDrawer();
        _btPhyiscsWorld->setDebugDrawer(_debugDrawer);
    } else {
        _btPhyiscsWorld->setDebugDrawer(nullptr);
    }
}

bool Physics3DWorld::isDebugDrawEnabled() const {
    return _btPhyiscsWorld != nullptr && _btPhyiscsWorld->getDebugDrawer() != nullptr;
}

void Physics3DWorld::addPhysics3DObject(Physics3DObject* physicsObj) {
    if (physicsObj == nullptr || !physics3DWorldWritable(_btPhyiscsWorld, __func__)) return;
    if (std::find(_objects.begin(), _objects.end(), physicsObj) != _objects.end()) return;
    physicsObj->retain();
    _objects.push_back(physicsObj);
    physicsObj->_holdingWorlds.push_back(this);
    if (physicsObj->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
        _btPhyiscsWorld->addRigidBody(static_cast<Physics3DRigidBody*>(physicsObj)->getRigidBody());
    }
    _collisionCheckingFlag = true;
    _needGhostPairCallbackChecking = true;
}

void Physics3DWorld::removePhysics3DObject(Physics3DObject* physicsObj) {
    auto it = std::find(_objects.begin(), _objects.end(), physicsObj);
    if (it == _objects.end()) return;
    if (physicsObj->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
        _btPhyiscsWorld->removeRigidBody(static_cast<Physics3DRigidBody*>(physicsObj)->getRigidBody());
    }
    _objects.erase(it);
    auto& holders = physicsObj->_holdingWorlds;
    holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
    _collisionCheckingFlag = true;
    _needGhostPairCallbackChecking = true;
    physicsObj->release();
}

void Physics3DWorld::removeAllPhysics3DObjects() {
    std::vector<Physics3DObject*> objects;
    objects.swap(_objects);
    for (Physics3DObject* object : objects) {
        if (object->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY) {
            _btPhyiscsWorld->removeRigidBody(static_cast<Physics3DRigidBody*>(object)->getRigidBody());
        }
        auto& holders = object->_holdingWorlds;
        holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
        object->release();
    }
    _collisionCheckingFlag = true;
    _needGhostPairCallbackChecking = true;
}

void Physics3DWorld::addPhysics3DConstraint(Physics3DConstraint* constraint, bool disableCollisionsBetweenLinkedObjs) {
    if (constraint == nullptr || constraint->getbtContraint() == nullptr) return;
    if (!physics3DWorldWritable(_btPhyiscsWorld, __func__)) return;
    if (Physics3DRigidBody* body = constraint->getBodyA()) body->addConstraint(constraint);
    if (Physics3DRigidBody* body = constraint->getBodyB()) body->addConstraint(constraint);
    _btPhyiscsWorld->addConstraint(constraint->getbtContraint(), disableCollisionsBetweenLinkedObjs);
}

void Physics3DWorld::removePhysics3DConstraint(Physics3DConstraint* constraint) {
    // A world made by new() alone never held one.
    if (constraint == nullptr || !physics3DWorldWritable(_btPhyiscsWorld, __func__)) return;
    // The bodies may hold the last references: keep it alive until both have let go.
    constraint->retain();
    // One made by new() alone has no Bullet constraint (and no bodies).
    if (constraint->getbtContraint() != nullptr) _btPhyiscsWorld->removeConstraint(constraint->getbtContraint());
    if (Physics3DRigidBody* body = constraint->getBodyA()) body->removeConstraint(constraint);
    if (Physics3DRigidBody* body = constraint->getBodyB()) body->removeConstraint(constraint);
    constraint->release();
}

void Physics3DWorld::removeAllPhysics3DConstraints() {
    for (Physics3DObject* object : _objects) {
        if (object->getObjType() != Physics3DObject::PhysicsObjType::RIGID_BODY) continue;
        auto* body = static_cast<Physics3DRigidBody*>(object);
        while (body->getConstraintCount() > 0) {
            Physics3DConstraint* constraint = body->getConstraint(0);
            // A body's list may hold one made by new() alone (addConstraint takes any).
            if (constraint->getbtContraint() != nullptr) _btPhyiscsWorld->removeConstraint(constraint->getbtContraint());
            body->removeConstraint(0u);
        }
    }
}

void Physics3DWorld::stepSimulate(float dt) {
    if (_btPhyiscsWorld == nullptr) return;
    // A collision callback may let go of the scene that holds this world, or step it again:
    // each nested step would report its pairs to the same callback, without bound.
    const StepGuard step(this, _stepping, "physics3d: Physics3DWorld::stepSimulate");
    if (!step.entered()) return;
    setGhostPairCallback();
    // A component's step may remove components: walk a copy.
    std::vector<Physics3DComponent*> components = _physicsComponents;
    for (Physics3DComponent* component : components) component->preSimulate();
    _btPhyiscsWorld->stepSimulation(dt, kMaxSubsteps, kFixedSubstep);
    components = _physicsComponents;
    for (Physics3DComponent* component : components) component->postSimulate();
    if (needCollisionChecking()) reportCollisions();
}

void Physics3DWorld::setGhostPairCallback() {
    if (!_needGhostPairCallbackChecking || _btPhyiscsWorld == nullptr) return;
    bool hasCollider = false;
    for (Physics3DObject* object : _objects) {
        if (object->getObjType() == Physics3DObject::PhysicsObjType::COLLIDER) {
            hasCollider = true;
            break;
        }
    }
    _btPhyiscsWorld->getBroadphase()->getOverlappingPairCache()->setInternalGhostPairCallback(
        hasCollider ? _ghostCallback : nullptr);
    _needGhostPairCallbackChecking = false;
}

bool Physics3DWorld::needCollisionChecking() {
    if (_collisionCheckingFlag) {
        _needCollisionChecking = false;
        for (Physics3DObject* object : _objects) {
            if (object->needCollisionCallback()) {
                _needCollisionChecking = true;
                break;
            }
        }
        _collisionCheckingFlag = false;
    }
    return _needCollisionChecking;
}

void Physics3DWorld::collisionChecking() {
    // The same refusal as a step's: a report from a collision callback calls it again.
    const StepGuard step(this, _stepping, "physics3d: Physics3DWorld::collisionChecking");
    if (!step.entered()) return;
    reportCollisions();
}

void Physics3DWorld::reportCollisions() {
    if (_dispatcher == nullptr) return;
    // Every pair is read before any callback runs: a callback that removes an object from
    // the world changes Bullet's list of manifolds.
    std::vector<Physics3DCollisionInfo> collisions;
    const int numManifolds = _dispatcher->getNumManifolds();
    for (int i = 0; i < numManifolds; ++i) {
        btPersistentManifold* manifold = _dispatcher->getManifoldByIndexInternal(i);
        const int numContacts = manifold->getNumContacts();
        if (numContacts <= 0) continue;
        Physics3DObject* objA = getPhysicsObject(manifold->getBody0());
        Physics3DObject* objB = getPhysicsObject(manifold->getBody1());
        if (objA == nullptr || objB == nullptr) continue;
        if (!objA->needCollisionCallback() && !objB->needCollisionCallback()) continue;
        Physics3DCollisionInfo info;
        info.objA = objA;
        info.objB = objB;
        info.collisionPointList.reserve(static_cast<size_t>(numContacts));
        for (int c = 0; c < numContacts; ++c) {
            const btManifoldPoint& point = manifold->getContactPoint(c);
            info.collisionPointList.push_back({convertbtVector3ToVec3(point.m_localPointA),
                                               convertbtVector3ToVec3(point.m_positionWorldOnA),
                                               convertbtVector3ToVec3(point.m_localPointB),
                                               convertbtVector3ToVec3(point.m_positionWorldOnB),
                                               convertbtVector3ToVec3(point.m_normalWorldOnB)});
        }
        // Held until every callback has run, should one remove them from the world.
        objA->retain();
        objB->retain();
        collisions.push_back(std::move(info));
    }
    for (const Physics3DCollisionInfo& info : collisions) {
        for (Physics3DObject* object : {info.objA, info.objB}) {
            // An object a callback took out of this world hears no more of its pairs; the
            // callback is a copy, as it may set another one while it runs.
            if (std::find(_objects.begin(), _objects.end(), object) == _objects.end()) continue;
            const Physics3DObject::CollisionCallbackFunc callback = object->getCollisionCallback();
            if (callback) callback(info);
        }
    }
    for (const Physics3DCollisionInfo& info : collisions) {
        info.objA->release();
        info.objB->release();
    }
}

Physics3DObject* Physics3DWorld::getPhysicsObject(const btCollisionObject* btObj) {
    for (Physics3DObject* object : _objects) {
        if (object->getObjType() == Physics3DObject::PhysicsObjType::RIGID_BODY &&
            static_cast<Physics3DRigidBody*>(object)->getRigidBody() == btObj) {
            return object;
        }
    }
    return nullptr;
}

bool Physics3DWorld::rayCast(const Vec3& startPos, const Vec3& endPos, HitResult* result) {
    if (_btPhyiscsWorld == nullptr) {
        if (result != nullptr) result->hitObj = nullptr;
        return false;
    }
    const btVector3 from = convertVec3TobtVector3(startPos);
    const btVector3 to = convertVec3TobtVector3(endPos);
    btCollisionWorld::ClosestRayResultCallback callback(from, to);
    _btPhyiscsWorld->rayTest(from, to, callback);
    if (callback.hasHit()) {
        if (result != nullptr) {
            result->hitObj = getPhysicsObject(callback.m_collisionObject);
            result->hitPosition = convertbtVector3ToVec3(callback.m_hitPointWorld);
            result->hitNormal = convertbtVector3ToVec3(callback.m_hitNormalWorld);
        }
        return true;
    }
    if (result != nullptr) result->hitObj = nullptr;
    return false;
}

void Physics3DWorld::debugDraw(Renderer* renderer) {
    if (_debugDrawer == nullptr || _btPhyiscsWorld == nullptr) return;
    _debugDrawer->clear();
    _btPhyiscsWorld->debugDrawWorld();
    _debugDrawer->draw(renderer);
}

} // namespace tessera
