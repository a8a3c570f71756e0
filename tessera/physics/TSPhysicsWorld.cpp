#include "tessera/physics/TSPhysicsWorld.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <utility>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsContact.h"
#include "tessera/physics/TSPhysicsJoint.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

const int PhysicsWorld::DEBUGDRAW_NONE = 0x00;
const int PhysicsWorld::DEBUGDRAW_SHAPE = 0x01;
const int PhysicsWorld::DEBUGDRAW_JOINT = 0x02;
const int PhysicsWorld::DEBUGDRAW_CONTACT = 0x04;
const int PhysicsWorld::DEBUGDRAW_ALL = DEBUGDRAW_SHAPE | DEBUGDRAW_JOINT | DEBUGDRAW_CONTACT;

namespace {
template <typename List, typename T>
bool eraseFirst(List& list, T item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

template <typename List, typename T>
bool holds(const List& list, T item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// ---- creation ------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene)
    : _gravity(0.0f, -98.0f),
      _speed(1.0f),
      _updateRate(1),
      _updateRateCount(0),
      _updateTime(0.0f),
      _substeps(1),
      _cpSpace(nullptr),
      _scene(&scene),
      _autoStep(true),
      _debugDraw(nullptr),
      _debugDrawMask(DEBUGDRAW_NONE),
      _eventDispatcher(scene.getEventDispatcher()) {}

PhysicsWorld* PhysicsWorld::createWithScene(Scene& scene) {
    auto* world = new (std::nothrow) PhysicsWorld(scene);
    if (world != nullptr && world->init()) return world;
    delete world;
    return nullptr;
}

bool PhysicsWorld::init() {
    _cpSpace = chipmunk::spaceNew();
    if (_cpSpace == nullptr) return false;
    chipmunk::spaceSetGravity(_cpSpace, _gravity);
    chipmunk::CollisionCallbacks callbacks;
    callbacks.begin = &PhysicsWorld::collisionBegin;
    callbacks.preSolve = &PhysicsWorld::collisionPreSolve;
    callbacks.postSolve = &PhysicsWorld::collisionPostSolve;
    callbacks.separate = &PhysicsWorld::collisionSeparate;
    chipmunk::spaceSetCollisionCallbacks(_cpSpace, callbacks, this);
    return true;
}

PhysicsWorld::~PhysicsWorld() {
    if (_cpSpace != nullptr) {
        removeAllJoints(true);
        removeAllBodies();
        // Bodies whose removal waited for an unlocked space leave it now.
        Vector<PhysicsBody*> removals = _delayRemoveBodies;
        _delayRemoveBodies.clear();
        for (PhysicsBody* body : removals) removeBodyFromSpace(body);
        deleteEndedContacts();
        chipmunk::spaceFree(_cpSpace);
    }
    // Joints still waiting live on in their bodies' lists; they forget this world.
    for (PhysicsJoint* joint : _delayAddJoints) joint->setWorld(nullptr);
    for (PhysicsJoint* joint : _delayRemoveJoints) joint->setWorld(nullptr);
    delete _debugDraw;
    ScriptEngineManager::removePlainObject(this);
}

// ---- settings ------------------------------------------------------------------------------------------

void PhysicsWorld::setGravity(const Vec2& gravity) {
    _gravity = gravity;
    chipmunk::spaceSetGravity(_cpSpace, gravity);
}

void PhysicsWorld::setSpeed(float speed) {
    if (speed >= 0.0f) _speed = speed;
}

void PhysicsWorld::setUpdateRate(int rate) {
    if (rate > 0) _updateRate = rate;
}

void PhysicsWorld::setSubsteps(int steps) {
    if (steps <= 0) return;
    _substeps = steps;
    if (steps > 1) _updateRate = 1;
}

void PhysicsWorld::step(float delta) {
    if (_autoStep) return;
    update(delta, true);
}

void PhysicsWorld::deleteEndedContacts() {
    // Not inside the library: a contact lets go of its shapes, which may free them.
    if (_endedContacts.empty() || isLocked()) return;
    std::vector<PhysicsContact*> ended;
    ended.swap(_endedContacts);
    for (PhysicsContact* contact : ended) delete contact;
}

void PhysicsWorld::setDebugDrawMask(int mask) {
    if (mask == DEBUGDRAW_NONE) {
        delete _debugDraw;
        _debugDraw = nullptr;
    }
    _debugDrawMask = mask;
}

bool PhysicsWorld::isLocked() const { return chipmunk::spaceIsLocked(_cpSpace); }

// ---- bodies --------------------------------------------------------------------------------------------

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (body == nullptr || body->getWorld() == this) return;
    if (body->getWorld() != nullptr) body->removeFromWorld();
    queueBodyAdd(body);
    _bodies.pushBack(body);
    body->setWorld(this);
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (body == nullptr || body->getWorld() != this) return;
    // Outside a step the body's shapes leave the space at once, and the library calls their
    // pairs' separate handlers there: one may let go of the scene, which owns this world.
    RefHold holdScene(_scene);
    // The body's joints of this world go with it (destroyed); a joint this world never had
    // stays in the body's list, so that whichever body dies first still deletes it.
    std::vector<PhysicsJoint*> joints = body->getJoints();
    for (PhysicsJoint* joint : joints) {
        if (joint != nullptr && joint->getWorld() == this) removeJoint(joint, true);
    }
    // Keep the body alive while it leaves every list.
    body->retain();
    queueBodyRemove(body);
    _bodies.eraseObject(body);
    body->setWorld(nullptr);
    body->release();
}

void PhysicsWorld::removeBody(int tag) {
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) {
            removeBody(body);
            return;
        }
    }
}

void PhysicsWorld::removeAllBodies() {
    // The bodies leave the list before the separate handlers their removal calls: a handler
    // may remove or add bodies, or let go of the scene, which owns this world.
    RefHold holdScene(_scene);
    const Vector<PhysicsBody*> bodies = std::move(_bodies);
    for (PhysicsBody* body : bodies) {
        queueBodyRemove(body);
        body->setWorld(nullptr);
    }
}

PhysicsBody* PhysicsWorld::getBody(int tag) const {
    for (PhysicsBody* body : _bodies) {
        if (body->getTag() == tag) return body;
    }
    return nullptr;
}

void PhysicsWorld::queueBodyAdd(PhysicsBody* body) {
    if (_delayRemoveBodies.contains(body)) {
        _delayRemoveBodies.eraseObject(body);
        return;
    }
    if (!_delayAddBodies.contains(body)) _delayAddBodies.pushBack(body);
}

void PhysicsWorld::queueBodyRemove(PhysicsBody* body) {
    if (_delayAddBodies.contains(body)) {
        _delayAddBodies.eraseObject(body);
        return;
    }
    if (!isLocked()) {
        removeBodyFromSpace(body);
    } else if (!_delayRemoveBodies.contains(body)) {
        _delayRemoveBodies.pushBack(body);
    }
}

void PhysicsWorld::flushPendingBodies() {
    if (isLocked()) return;
    // Copies: contact callbacks raised by these changes may queue further bodies.
    Vector<PhysicsBody*> additions = _delayAddBodies;
    _delayAddBodies.clear();
    for (PhysicsBody* body : additions) addBodyToSpace(body);
    Vector<PhysicsBody*> removals = _delayRemoveBodies;
    _delayRemoveBodies.clear();
    for (PhysicsBody* body : removals) removeBodyFromSpace(body);
}

void PhysicsWorld::addBodyToSpace(PhysicsBody* body) {
    if (!body->isEnabled()) return;
    // Static library bodies stay out of the space; their shapes enter its static index.
    if (body->isDynamic()) chipmunk::spaceAddBody(_cpSpace, body->getCPBody());
    for (PhysicsShape* shape : body->getShapes()) addShapeToSpace(shape);
    body->setInSpace(true);
}

void PhysicsWorld::removeBodyFromSpace(PhysicsBody* body) {
    // The shapes' separate handlers may let go of the scene, which owns this world. (The body
    // is held by the list it is leaving.)
    RefHold holdScene(_scene);
    for (PhysicsShape* shape : body->getShapes()) removeShapeFromSpace(shape);
    chipmunk::spaceRemoveBody(_cpSpace, body->getCPBody());
    body->setInSpace(false);
}

void PhysicsWorld::addShapeToSpace(PhysicsShape* shape) {
    if (shape == nullptr) return;
    for (cpShape* libraryShape : shape->getLibraryShapes()) chipmunk::spaceAddShape(_cpSpace, libraryShape);
}

void PhysicsWorld::removeShapeFromSpace(PhysicsShape* shape) {
    if (shape == nullptr) return;
    // Outside a step the library calls the separate handlers of each library shape's pairs as
    // it leaves: one may let go of the scene, and with it this world and its space. (The
    // shape is held by its body or by the pair's contact.)
    RefHold holdScene(_scene);
    for (cpShape* libraryShape : shape->getLibraryShapes()) chipmunk::spaceRemoveShape(_cpSpace, libraryShape);
}

// ---- joints --------------------------------------------------------------------------------------------

void PhysicsWorld::addJoint(PhysicsJoint* joint) {
    if (joint == nullptr) return;
    joint->setWorld(this);
    if (eraseFirst(_delayRemoveJoints, joint)) return;
    if (!holds(_delayAddJoints, joint)) _delayAddJoints.push_back(joint);
}

void PhysicsWorld::removeJoint(PhysicsJoint* joint, bool destroy) {
    if (joint == nullptr) return;
    if (destroy && joint->getWorld() != this) return;
    joint->setDestroyOnRemoval(destroy);
    const bool wasPending = eraseFirst(_delayAddJoints, joint);
    if (!isLocked()) {
        removeJointFromSpace(joint);
    } else if (!wasPending && !holds(_delayRemoveJoints, joint)) {
        _delayRemoveJoints.push_back(joint);
    }
}

void PhysicsWorld::forgetJoint(PhysicsJoint* joint) {
    eraseFirst(_joints, joint);
    eraseFirst(_delayAddJoints, joint);
    eraseFirst(_delayRemoveJoints, joint);
}

void PhysicsWorld::removeAllJoints(bool destroy) {
    std::vector<PhysicsJoint*> joints = _joints;
    for (PhysicsJoint* joint : joints) removeJoint(joint, destroy);
}

void PhysicsWorld::removeJointFromSpace(PhysicsJoint* joint) {
    for (cpConstraint* constraint : joint->getConstraints()) chipmunk::spaceRemoveConstraint(_cpSpace, constraint);
    // Every list lets go of it, the delayed removals too: a joint removed with its body inside
    // a query or step waits there, and may be destroyed here first (the world's destructor).
    forgetJoint(joint);
    joint->setWorld(nullptr);
    if (joint->getBodyA() != nullptr) joint->getBodyA()->detachJoint(joint);
    if (joint->getBodyB() != nullptr) joint->getBodyB()->detachJoint(joint);
    if (joint->isDestroyOnRemoval()) delete joint;
}

void PhysicsWorld::flushPendingJoints() {
    if (isLocked()) return;
    std::vector<PhysicsJoint*> additions;
    additions.swap(_delayAddJoints);
    for (PhysicsJoint* joint : additions) {
        joint->setWorld(this);
        if (joint->installInSpace()) {
            if (!holds(_joints, joint)) _joints.push_back(joint);
        } else {
            // A joint whose constraints cannot be made is dropped.
            if (joint->getBodyA() != nullptr) joint->getBodyA()->detachJoint(joint);
            if (joint->getBodyB() != nullptr) joint->getBodyB()->detachJoint(joint);
            delete joint;
        }
    }
    std::vector<PhysicsJoint*> removals;
    removals.swap(_delayRemoveJoints);
    for (PhysicsJoint* joint : removals) removeJointFromSpace(joint);
}

// ---- the frame -----------------------------------------------------------------------------------------

void PhysicsWorld::update(float delta, bool manualStep) {
    // The scene owns this world: a handler may let go of it, and it dies after the step.
    const StepGuard step(_scene, _stepping, "physics: PhysicsWorld::update");
    if (!step.entered()) return;
    // A query's handler: the library is inside the query's walk of its index.
    if (isLocked()) {
        log("physics: a step asked for inside a query of the same world is ignored");
        return;
    }
    updateFrame(delta, manualStep);
    deleteEndedContacts();
}

void PhysicsWorld::updateFrame(float delta, bool manualStep) {
    if (!_delayAddBodies.empty() || !_delayRemoveBodies.empty()) flushPendingBodies();

    // The scene's own transform enters twice: here and as the scene node's own in the pass.
    const Mat4 sceneTransform = _scene->getNodeToParentTransform();
    updateBodies(_scene, sceneTransform, 1.0f, 1.0f, 0.0f);

    if (!_delayAddJoints.empty() || !_delayRemoveJoints.empty()) flushPendingJoints();

    if (!(delta >= FLT_EPSILON)) return;
    if (!std::isfinite(delta)) {
        log("physics: a frame of %f seconds is not stepped", delta);
        return;
    }

    if (manualStep) {
        chipmunk::spaceStep(_cpSpace, delta);
    } else {
        _updateTime += delta;
        if (++_updateRateCount >= _updateRate) {
            if (_substeps >= 1) {
                const float dt = _updateTime * _speed / _substeps;
                for (int i = 0; i < _substeps; ++i) chipmunk::spaceStep(_cpSpace, dt);
            }
            _updateRateCount = 0;
            _updateTime = 0.0f;
        }
    }

    if (_debugDrawMask != DEBUGDRAW_NONE) debugDraw();

    updateNodes(_scene, sceneTransform, 0.0f);
}

void PhysicsWorld::updateBodies(Node* node, const Mat4& parentToWorld, float scaleX, float scaleY, float rotation) {
    const float nodeScaleX = scaleX * node->getScaleX();
    const float nodeScaleY = scaleY * node->getScaleY();
    const float nodeRotation = rotation + node->getRotation();
    const Mat4 nodeToWorld = parentToWorld * node->getNodeToParentTransform();
    if (PhysicsBody* body = node->getPhysicsBody()) {
        body->applyNodeTransform(parentToWorld, nodeToWorld, nodeScaleX, nodeScaleY, nodeRotation);
    }
    const auto& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        updateBodies(children.at(i), nodeToWorld, nodeScaleX, nodeScaleY, nodeRotation);
    }
}

void PhysicsWorld::updateNodes(Node* node, const Mat4& parentToWorld, float parentRotation) {
    // What the children get is read before the body moves the node.
    const Mat4 nodeToWorld = parentToWorld * node->getNodeToParentTransform();
    const float rotation = node->getRotation();
    if (PhysicsBody* body = node->getPhysicsBody()) body->applyToNode(parentToWorld, parentRotation);
    const auto& children = node->getChildren();
    for (ssize_t i = 0; i < children.size(); ++i) {
        updateNodes(children.at(i), nodeToWorld, parentRotation + rotation);
    }
}

// ---- queries -------------------------------------------------------------------------------------------

// Each query keeps its own flag: a query started from another's handler does not stop the
// outer one or let it go on.
// The handlers may let go of the shape they are given or of the scene, which owns this world:
// both are held until the handler returns and the query ends.
void PhysicsWorld::rayCast(RayCastHandler handler, const Vec2& start, const Vec2& end, void* data) {
    if (!handler) return;
    RefHold holdScene(_scene);
    if (!_delayAddBodies.empty() || !_delayRemoveBodies.empty()) flushPendingBodies();
    bool goesOn = true;
    chipmunk::spaceSegmentQuery(_cpSpace, start, end, [&](cpShape* libraryShape, const Vec2& normal, double t) {
        if (!goesOn) return;
        PhysicsShape* shape = PhysicsShape::fromLibraryShape(libraryShape);
        if (shape == nullptr) return;
        RefHold holdShape(shape);
        const float fraction = static_cast<float>(t);
        PhysicsRayCastInfo info{shape, start, end, start + (end - start) * fraction, normal, fraction, nullptr};
        goesOn = handler(*this, info, data);
    });
    deleteEndedContacts();
}

void PhysicsWorld::queryRect(ShapeQueryHandler handler, const Rect& rect, void* data) {
    if (!handler) return;
    RefHold holdScene(_scene);
    if (!_delayAddBodies.empty() || !_delayRemoveBodies.empty()) flushPendingBodies();
    bool goesOn = true;
    const Vec2 lower(rect.origin.x, rect.origin.y);
    const Vec2 upper(rect.origin.x + rect.size.width, rect.origin.y + rect.size.height);
    chipmunk::spaceBoxQuery(_cpSpace, lower, upper, [&](cpShape* libraryShape) {
        if (!goesOn) return;
        PhysicsShape* shape = PhysicsShape::fromLibraryShape(libraryShape);
        if (shape == nullptr) return;
        RefHold holdShape(shape);
        goesOn = handler(*this, *shape, data);
    });
    deleteEndedContacts();
}

void PhysicsWorld::queryPoint(ShapeQueryHandler handler, const Vec2& point, void* data) {
    if (!handler) return;
    RefHold holdScene(_scene);
    if (!_delayAddBodies.empty() || !_delayRemoveBodies.empty()) flushPendingBodies();
    bool goesOn = true;
    chipmunk::spacePointQuery(_cpSpace, point, [&](cpShape* libraryShape) {
        if (!goesOn) return;
        PhysicsShape* shape = PhysicsShape::fromLibraryShape(libraryShape);
        if (shape == nullptr) return;
        RefHold holdShape(shape);
        goesOn = handler(*this, *shape, data);
    });
    deleteEndedContacts();
}

Vector<PhysicsShape*> PhysicsWorld::getShapes(const Vec2& point) const {
    Vector<PhysicsShape*> shapes;
    chipmunk::spacePointQuery(_cpSpace, point, [&](cpShape* libraryShape) {
        PhysicsShape* shape = PhysicsShape::fromLibraryShape(libraryShape);
        if (shape != nullptr && !shapes.contains(shape)) shapes.pushBack(shape);
    });
    return shapes;
}

PhysicsShape* PhysicsWorld::getShape(const Vec2& point) const {
    cpShape* libraryShape = chipmunk::spacePointQueryNearest(_cpSpace, point);
    return libraryShape != nullptr ? PhysicsShape::fromLibraryShape(libraryShape) : nullptr;
}

// ---- contacts ------------------------------------------------------------------------------------------

bool PhysicsWorld::collisionBegin(cpArbiter* arbiter, void* data) {
    auto* world = static_cast<PhysicsWorld*>(data);
    cpShape* a = nullptr;
    cpShape* b = nullptr;
    chipmunk::arbiterGetShapes(arbiter, &a, &b);
    PhysicsContact* contact =
        PhysicsContact::createForShapes(PhysicsShape::fromLibraryShape(a), PhysicsShape::fromLibraryShape(b));
    if (contact == nullptr) return true;
    chipmunk::arbiterSetUserData(arbiter, contact);
    contact->setArbiter(arbiter);
    return world->handleContactBegin(*contact);
}

bool PhysicsWorld::collisionPreSolve(cpArbiter* arbiter, void* data) {
    auto* contact = static_cast<PhysicsContact*>(chipmunk::arbiterGetUserData(arbiter));
    if (contact == nullptr) return true;
    contact->setArbiter(arbiter);
    return static_cast<PhysicsWorld*>(data)->handleContactPreSolve(*contact);
}

void PhysicsWorld::collisionPostSolve(cpArbiter* arbiter, void* data) {
    auto* contact = static_cast<PhysicsContact*>(chipmunk::arbiterGetUserData(arbiter));
    if (contact == nullptr) return;
    contact->setArbiter(arbiter);
    static_cast<PhysicsWorld*>(data)->handleContactPostSolve(*contact);
}

void PhysicsWorld::collisionSeparate(cpArbiter* arbiter, void* data) {
    auto* contact = static_cast<PhysicsContact*>(chipmunk::arbiterGetUserData(arbiter));
    if (contact == nullptr) return;
    contact->setArbiter(arbiter);
    auto* world = static_cast<PhysicsWorld*>(data);
    world->handleContactSeparate(*contact);
    chipmunk::arbiterSetUserData(arbiter, nullptr);
    contact->setArbiter(nullptr);
    // Deleted once the library is done: the contact holds its shapes, and letting go of one
    // here would free it inside the library's removal of that shape.
    world->_endedContacts.push_back(contact);
}

void PhysicsWorld::dispatchContact(PhysicsContact& contact, int eventCode) {
    contact.setEventCode(static_cast<PhysicsContact::EventCode>(eventCode));
    contact.setWorld(this);
    if (_eventDispatcher != nullptr) _eventDispatcher->dispatchEvent(&contact);
}

bool PhysicsWorld::handleContactBegin(PhysicsContact& contact) {
    PhysicsShape* shapeA = contact.getShapeA();
    PhysicsShape* shapeB = contact.getShapeB();
    PhysicsBody* bodyA = shapeA->getBody();
    PhysicsBody* bodyB = shapeB->getBody();

    // Two bodies tied by an installed joint without collision never meet.
    if (bodyA != nullptr) {
        std::vector<PhysicsJoint*> joints = bodyA->getJoints();
        for (PhysicsJoint* joint : joints) {
            if (joint == nullptr || joint->isCollisionEnabled() || !holds(_joints, joint)) continue;
            PhysicsBody* other = joint->getBodyA() == bodyA ? joint->getBodyB() : joint->getBodyA();
            if (other == bodyB) {
                contact.setNotificationEnable(false);
                return false;
            }
        }
    }

    if ((shapeA->getCategoryBitmask() & shapeB->getContactTestBitmask()) == 0 ||
        (shapeA->getContactTestBitmask() & shapeB->getCategoryBitmask()) == 0) {
        contact.setNotificationEnable(false);
    }

    bool collide;
    if (shapeA->getGroup() != 0 && shapeA->getGroup() == shapeB->getGroup()) {
        collide = shapeA->getGroup() > 0;
    } else {
        collide = (shapeA->getCategoryBitmask() & shapeB->getCollisionBitmask()) != 0 &&
                  (shapeB->getCategoryBitmask() & shapeA->getCollisionBitmask()) != 0;
    }

    if (contact.isNotificationEnabled()) dispatchContact(contact, static_cast<int>(PhysicsContact::EventCode::BEGIN));
    const bool verdict = contact.takeResult();
    return collide && verdict && takesPart(contact);
}

bool PhysicsWorld::handleContactPreSolve(PhysicsContact& contact) {
    if (!contact.isNotificationEnabled()) return true;
    dispatchContact(contact, static_cast<int>(PhysicsContact::EventCode::PRESOLVE));
    const bool verdict = contact.takeResult();
    return verdict && takesPart(contact);
}

// Whether both shapes are still on enabled bodies of this world: a handler that took one
// out leaves the pair apart for the rest of the step.
bool PhysicsWorld::takesPart(const PhysicsContact& contact) const {
    for (PhysicsShape* shape : {contact.getShapeA(), contact.getShapeB()}) {
        PhysicsBody* body = shape->getBody();
        if (body == nullptr || body->getWorld() != this || !body->isEnabled()) return false;
        if (!body->getShapes().contains(shape)) return false;
    }
    return true;
}

void PhysicsWorld::handleContactPostSolve(PhysicsContact& contact) {
    if (contact.isNotificationEnabled()) {
        dispatchContact(contact, static_cast<int>(PhysicsContact::EventCode::POSTSOLVE));
    }
}

void PhysicsWorld::handleContactSeparate(PhysicsContact& contact) {
    if (contact.isNotificationEnabled()) {
        dispatchContact(contact, static_cast<int>(PhysicsContact::EventCode::SEPARATE));
    }
}

// ---- debug drawing -------------------------------------------------------------------------------------

void PhysicsWorld::debugDraw() {
    if (_debugDraw == nullptr) {
        _debugDraw = new (std::nothrow) PhysicsDebugDraw(*this);
        if (_debugDraw == nullptr) return;
    }
    if (_bodies.empty() || !_debugDraw->beginFrame()) return;
    if (_debugDrawMask & DEBUGDRAW_SHAPE) {
        for (PhysicsBody* body : _bodies) {
            if (!body->isEnabled()) continue;
            for (PhysicsShape* shape : body->getShapes()) _debugDraw->drawShape(*shape);
        }
    }
    if (_debugDrawMask & DEBUGDRAW_JOINT) {
        for (PhysicsJoint* joint : _joints) _debugDraw->drawJoint(*joint);
    }
    _debugDraw->endFrame();
}

} // namespace tessera
