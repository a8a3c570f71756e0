/*
 * Wraps a Bullet rigid body in a reference-counted engine object and converts vectors and
 * transforms on the way in and out. create allocates and then calls init, which builds the motion
 * state and the Bullet body over a retained shape; most other methods forward to that body through
 * two null-checking macros. The object also keeps links to its world and its constraints, and the
 * destructors undo these in a fixed order. Constraints go first, then the Bullet body, then the
 * shape, and last the world link.
 */
#include "tessera/physics3d/TSPhysics3DObject.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/physics3d/TSPhysics3DConstraint.h"
#include "tessera/physics3d/TSPhysics3DShape.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"

namespace tessera {

namespace {

// Guards the write macro: the result tells whether the call may go ahead, and a refusal is logged
// under the name of the calling method.
bool physics3DRigidBodyWritable(const btRigidBody* body, const char* operation) {
    if (body == nullptr) {
        log("physics3d: Physics3DRigidBody::%s ignored: made by new() alone, it has no Bullet body", operation);
    }
    return body != nullptr;
}

} // namespace

btVector3 convertVec3TobtVector3(const Vec3& vec3) { return btVector3(vec3.x, vec3.y, vec3.z); }

Vec3 convertbtVector3ToVec3(const btVector3& btVec3) { return Vec3(btVec3.x(), btVec3.y(), btVec3.z()); }

// Mat4 stores columns one after another while btMatrix3x3 takes rows, hence the stride of 4: m[0],
// m[4], m[8] form the first row. The translation sits in m[12] to m[14].
btTransform convertMat4TobtTransform(const Mat4& mat4) {
    const float* m = mat4.m;
    btMatrix3x3 basis(m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]);
    return btTransform(basis, btVector3(m[12], m[13], m[14]));
}

Mat4 convertbtTransformToMat4(const btTransform& btTrans) {
    // Starting from the identity leaves the bottom row at 0, 0, 0, 1, which the loops below don't
    // write.
    Mat4 mat = Mat4::IDENTITY;
    const btMatrix3x3& basis = btTrans.getBasis();
    for (int r = 0; r < 3; ++r) {
        // Row r, column c goes to m[c * 4 + r], so basis[0][1] lands in m[4], the reverse of the
        // read in convertMat4TobtTransform.
        for (int c = 0; c < 3; ++c) mat.m[c * 4 + r] = basis[r][c];
    }
    const btVector3& origin = btTrans.getOrigin();
    mat.m[12] = origin.x();
    mat.m[13] = origin.y();
    mat.m[14] = origin.z();
    return mat;
}

Physics3DObject::Physics3DObject()
    : _type(PhysicsObjType::UNKNOWN), _userData(nullptr), _physicsWorld(nullptr), _mask(-1) {}

// Takes this object off the world's list of holders, which would otherwise keep a dangling
// pointer.
Physics3DObject::~Physics3DObject() { setPhysicsWorld(nullptr); }

// Keeps one entry per object in the world's _worldFieldHolders: setting the same world again
// returns early, and a change leaves the old world before joining the new one. Null just detaches.
void Physics3DObject::setPhysicsWorld(Physics3DWorld* world) {
    if (_physicsWorld == world) return;
    if (_physicsWorld != nullptr) _physicsWorld->forgetWorldField(this);
    _physicsWorld = world;
    if (_physicsWorld != nullptr) _physicsWorld->_worldFieldHolders.push_back(this);
}

void Physics3DObject::setCollisionCallback(const CollisionCallbackFunc& callback) {
    _collisionCallback = callback;
    // Runs for an empty callback too, so that removing one is noticed as well as adding one. The
    // loop covers the worlds that list this object, which _physicsWorld alone doesn't tell.
    for (Physics3DWorld* world : _holdingWorlds) world->markCollisionCheckingStale();
}

Physics3DRigidBody::Physics3DRigidBody() : _btRigidBody(nullptr), _physics3DShape(nullptr) {}

// Bullet holds raw pointers from constraint to body and from body to shape, so each user is taken
// down before what it uses. _physicsWorld is still set here because the base destructor, which
// clears it, runs afterwards.
Physics3DRigidBody::~Physics3DRigidBody() {
    if (_physicsWorld != nullptr) {
        // Removing from the world releases the constraint from this list too: work on a copy.
        std::vector<Physics3DConstraint*> constraints = _constraintList;
        for (Physics3DConstraint* constraint : constraints) _physicsWorld->removePhysics3DConstraint(constraint);
    }
    // Drops the references addConstraint took for constraints still listed, as when the body has
    // no world.
    for (Physics3DConstraint* constraint : _constraintList) constraint->release();
    _constraintList.clear();
    if (_btRigidBody != nullptr) {
        // btRigidBody doesn't own its motion state, so the one made in init is deleted here, while
        // the body can still return it.
        delete _btRigidBody->getMotionState();
        delete _btRigidBody;
    }
    if (_physics3DShape != nullptr) _physics3DShape->release();
}

// Returns an autoreleased body, so a caller that wants to keep it must retain it. If init refuses,
// the object has not been shared yet and is deleted directly.
Physics3DRigidBody* Physics3DRigidBody::create(RigidBodyDescriptor* info) {
    auto* body = new (std::nothrow) Physics3DRigidBody();
    if (body != nullptr && body->init(info)) {
        body->autorelease();
        return body;
    }
    delete body;
    return nullptr;
}

bool Physics3DRigidBody::init(RigidBodyDescriptor* info) {
    // A shape made by new() alone has no Bullet shape to build over.
    if (info == nullptr || info->shape == nullptr || info->shape->getbtShape() == nullptr) return false;
    btVector3 inertia = convertVec3TobtVector3(info->localInertia);
    // A mass of 0 makes a static body, and the descriptor's inertia is passed on as given. For any
    // other mass the shape's own inertia overwrites it: a box with edges of 2 and a mass of 12
    // gets 12 / 12 * (4 + 4) = 8 on each axis.
    if (info->mass != 0.0f) info->shape->getbtShape()->calculateLocalInertia(info->mass, inertia);
    auto* motionState = new btDefaultMotionState(convertMat4TobtTransform(info->originalTransform));
    btRigidBody::btRigidBodyConstructionInfo construction(info->mass, motionState, info->shape->getbtShape(), inertia);
    _btRigidBody = new btRigidBody(construction);
    _type = PhysicsObjType::RIGID_BODY;
    _physics3DShape = info->shape;
    // Bullet keeps only a raw pointer to the collision shape, so this reference holds it alive
    // until the destructor has deleted the body.
    _physics3DShape->retain();
    if (info->disableSleep) _btRigidBody->setActivationState(DISABLE_DEACTIVATION);
    return true;
}

// A body made by new() alone has no Bullet body: reads answer a neutral value (zero, the
// identity), writes change nothing and say so, the script's call having no effect.
#define TS_BODY_READ(neutral, expr) (_btRigidBody != nullptr ? (expr) : (neutral))
// Expands to an if whose body is the call written after it, so with no Bullet body the arguments
// are not even converted. __func__ is resolved where the macro is used and therefore names the
// calling method.
#define TS_BODY_WRITE if (physics3DRigidBodyWritable(_btRigidBody, __func__)) _btRigidBody

// relPos is the offset from the centre of mass along world axes. Off centre, the force also turns
// the body: (0, 10, 0) at (1, 0, 0) adds a torque of (0, 0, 10) when the factors are 1. Forces add
// up until the next step consumes them.
void Physics3DRigidBody::applyForce(const Vec3& force, const Vec3& relPos) {
    TS_BODY_WRITE->applyForce(convertVec3TobtVector3(force), convertVec3TobtVector3(relPos));
}
void Physics3DRigidBody::applyCentralForce(const Vec3& force) {
    TS_BODY_WRITE->applyCentralForce(convertVec3TobtVector3(force));
}
// Changes the velocity at once instead of waiting for a step: an impulse of (4, 0, 0) on a mass of
// 2 adds 2 along x.
void Physics3DRigidBody::applyCentralImpulse(const Vec3& impulse) {
    TS_BODY_WRITE->applyCentralImpulse(convertVec3TobtVector3(impulse));
}
void Physics3DRigidBody::applyTorque(const Vec3& torque) { TS_BODY_WRITE->applyTorque(convertVec3TobtVector3(torque)); }
void Physics3DRigidBody::applyTorqueImpulse(const Vec3& torque) {
    TS_BODY_WRITE->applyTorqueImpulse(convertVec3TobtVector3(torque));
}
void Physics3DRigidBody::applyImpulse(const Vec3& impulse, const Vec3& relPos) {
    TS_BODY_WRITE->applyImpulse(convertVec3TobtVector3(impulse), convertVec3TobtVector3(relPos));
}
// Scales the velocities by (1 - damping) ^ timeStep, so a damping of 0.5 over one second halves
// them. Bullet's own step damps as well, and this comes on top of it.
void Physics3DRigidBody::applyDamping(float timeStep) { TS_BODY_WRITE->applyDamping(timeStep); }
void Physics3DRigidBody::setLinearVelocity(const Vec3& linVel) {
    TS_BODY_WRITE->setLinearVelocity(convertVec3TobtVector3(linVel));
}
Vec3 Physics3DRigidBody::getLinearVelocity() const {
    return TS_BODY_READ(Vec3::ZERO, convertbtVector3ToVec3(_btRigidBody->getLinearVelocity()));
}
// Multiplies the effect of forces and impulses per axis; (1, 0, 1) keeps them from moving the body
// along y.
void Physics3DRigidBody::setLinearFactor(const Vec3& linearFactor) {
    TS_BODY_WRITE->setLinearFactor(convertVec3TobtVector3(linearFactor));
}
Vec3 Physics3DRigidBody::getLinearFactor() const {
    return TS_BODY_READ(Vec3::ZERO, convertbtVector3ToVec3(_btRigidBody->getLinearFactor()));
}
void Physics3DRigidBody::setAngularFactor(const Vec3& angFac) {
    TS_BODY_WRITE->setAngularFactor(convertVec3TobtVector3(angFac));
}
void Physics3DRigidBody::setAngularFactor(float angFac) { TS_BODY_WRITE->setAngularFactor(angFac); }
Vec3 Physics3DRigidBody::getAngularFactor() const {
    return TS_BODY_READ(Vec3::ZERO, convertbtVector3ToVec3(_btRigidBody->getAngularFactor()));
}
void Physics3DRigidBody::setAngularVelocity(const Vec3& angVel) {
    TS_BODY_WRITE->setAngularVelocity(convertVec3TobtVector3(angVel));
}
Vec3 Physics3DRigidBody::getAngularVelocity() const {
    return TS_BODY_READ(Vec3::ZERO, convertbtVector3ToVec3(_btRigidBody->getAngularVelocity()));
}
void Physics3DRigidBody::setCenterOfMassTransform(const Mat4& xform) {
    TS_BODY_WRITE->setCenterOfMassTransform(convertMat4TobtTransform(xform));
}
Mat4 Physics3DRigidBody::getCenterOfMassTransform() const {
    return TS_BODY_READ(Mat4::IDENTITY, convertbtTransformToMat4(_btRigidBody->getCenterOfMassTransform()));
}
// Bullet clamps both values to the range 0 to 1, so 1.5 is stored as 1.
void Physics3DRigidBody::setDamping(float linDamping, float angDamping) {
    TS_BODY_WRITE->setDamping(linDamping, angDamping);
}
float Physics3DRigidBody::getLinearDamping() const { return TS_BODY_READ(0.0f, _btRigidBody->getLinearDamping()); }
float Physics3DRigidBody::getAngularDamping() const { return TS_BODY_READ(0.0f, _btRigidBody->getAngularDamping()); }
// Takes an acceleration, not a force. Adding a dynamic body to a Bullet world normally overwrites
// it with the world's gravity, so a custom value has to be set after that.
void Physics3DRigidBody::setGravity(const Vec3& acceleration) {
    TS_BODY_WRITE->setGravity(convertVec3TobtVector3(acceleration));
}
Vec3 Physics3DRigidBody::getGravity() const {
    return TS_BODY_READ(Vec3::ZERO, convertbtVector3ToVec3(_btRigidBody->getGravity()));
}
void Physics3DRigidBody::setInvInertiaDiagLocal(const Vec3& diagInvInertia) {
    TS_BODY_WRITE->setInvInertiaDiagLocal(convertVec3TobtVector3(diagInvInertia));
}
Vec3 Physics3DRigidBody::getInvInertiaDiagLocal() const {
    return TS_BODY_READ(Vec3::ZERO, convertbtVector3ToVec3(_btRigidBody->getInvInertiaDiagLocal()));
}
// Unlike init, this doesn't derive the inertia from the shape: the caller supplies it. A mass of 0
// turns the body static, and a zero inertia component blocks rotation about that axis.
void Physics3DRigidBody::setMassProps(float mass, const Vec3& inertia) {
    TS_BODY_WRITE->setMassProps(mass, convertVec3TobtVector3(inertia));
}
// The answer 0 has two meanings: a static body, or no Bullet body at all.
float Physics3DRigidBody::getInvMass() const { return TS_BODY_READ(0.0f, _btRigidBody->getInvMass()); }
Vec3 Physics3DRigidBody::getTotalForce() const {
    return TS_BODY_READ(Vec3::ZERO, convertbtVector3ToVec3(_btRigidBody->getTotalForce()));
}
Vec3 Physics3DRigidBody::getTotalTorque() const {
    return TS_BODY_READ(Vec3::ZERO, convertbtVector3ToVec3(_btRigidBody->getTotalTorque()));
}
void Physics3DRigidBody::setRestitution(float rest) { TS_BODY_WRITE->setRestitution(rest); }
float Physics3DRigidBody::getRestitution() const { return TS_BODY_READ(0.0f, _btRigidBody->getRestitution()); }
void Physics3DRigidBody::setFriction(float frict) { TS_BODY_WRITE->setFriction(frict); }
float Physics3DRigidBody::getFriction() const { return TS_BODY_READ(0.0f, _btRigidBody->getFriction()); }
void Physics3DRigidBody::setRollingFriction(float frict) { TS_BODY_WRITE->setRollingFriction(frict); }
float Physics3DRigidBody::getRollingFriction() const { return TS_BODY_READ(0.0f, _btRigidBody->getRollingFriction()); }
void Physics3DRigidBody::setHitFraction(float hitFraction) { TS_BODY_WRITE->setHitFraction(hitFraction); }
float Physics3DRigidBody::getHitFraction() const { return TS_BODY_READ(0.0f, _btRigidBody->getHitFraction()); }
// Continuous collision detection starts once a body moves further than this in one step; 0 turns
// it off.
void Physics3DRigidBody::setCcdMotionThreshold(float ccdMotionThreshold) {
    TS_BODY_WRITE->setCcdMotionThreshold(ccdMotionThreshold);
}
float Physics3DRigidBody::getCcdMotionThreshold() const {
    return TS_BODY_READ(0.0f, _btRigidBody->getCcdMotionThreshold());
}
void Physics3DRigidBody::setCcdSweptSphereRadius(float radius) { TS_BODY_WRITE->setCcdSweptSphereRadius(radius); }
float Physics3DRigidBody::getCcdSweptSphereRadius() const {
    return TS_BODY_READ(0.0f, _btRigidBody->getCcdSweptSphereRadius());
}

// Changes only the kinematic bit and keeps the other collision flags. A kinematic body is moved by
// its owner rather than by forces, so it is kept from falling asleep, which would stop Bullet from
// following it.
void Physics3DRigidBody::setKinematic(bool kinematic) {
    if (_btRigidBody == nullptr) return;
    const int flags = _btRigidBody->getCollisionFlags();
    if (kinematic) {
        _btRigidBody->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        _btRigidBody->setActivationState(DISABLE_DEACTIVATION);
    } else {
        _btRigidBody->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        _btRigidBody->setActivationState(ACTIVE_TAG);
    }
}

bool Physics3DRigidBody::isKinematic() const {
    return _btRigidBody != nullptr && _btRigidBody->isKinematicObject();
}

// WANTS_DEACTIVATION asks for sleep rather than forcing it. Bullet keeps a body made with
// disableSleep in its DISABLE_DEACTIVATION state, so neither value changes that one.
void Physics3DRigidBody::setActive(bool active) {
    if (_btRigidBody == nullptr) return;
    _btRigidBody->setActivationState(active ? ACTIVE_TAG : WANTS_DEACTIVATION);
}

void Physics3DRigidBody::addConstraint(Physics3DConstraint* constraint) {
    if (constraint == nullptr) return;
    // A constraint is listed and retained once however often it is added, so a single
    // removeConstraint balances it.
    if (std::find(_constraintList.begin(), _constraintList.end(), constraint) != _constraintList.end()) return;
    constraint->retain();
    _constraintList.push_back(constraint);
}

void Physics3DRigidBody::removeConstraint(Physics3DConstraint* constraint) {
    auto it = std::find(_constraintList.begin(), _constraintList.end(), constraint);
    if (it == _constraintList.end()) return;
    // Erased before the release, which may destroy the constraint, so that the list never holds a
    // dead pointer.
    _constraintList.erase(it);
    constraint->release();
}

// Later entries move down by one: after index 0 is removed, the old index 1 answers to 0. A loop
// that removes by index should therefore run from the end.
void Physics3DRigidBody::removeConstraint(unsigned int idx) {
    if (idx >= _constraintList.size()) return;
    removeConstraint(_constraintList[idx]);
}

// The pointer is borrowed: the list keeps its own reference, and the caller must retain the
// constraint to hold it past a removal.
Physics3DConstraint* Physics3DRigidBody::getConstraint(unsigned int idx) const {
    return idx < _constraintList.size() ? _constraintList[idx] : nullptr;
}

unsigned int Physics3DRigidBody::getConstraintCount() const { return static_cast<unsigned int>(_constraintList.size()); }

// Reads the simulated transform from the body itself, not the interpolated one that Bullet hands
// to the motion state.
Mat4 Physics3DRigidBody::getWorldTransform() const {
    return TS_BODY_READ(Mat4::IDENTITY, convertbtTransformToMat4(_btRigidBody->getWorldTransform()));
}

#undef TS_BODY_WRITE
#undef TS_BODY_READ

} // namespace tessera
