/*
 * Ties a scene node to a Chipmunk body and keeps the two in step. The creators go through
 * createWith, which fills the fields before init builds the library body from them; shapes then
 * feed area, mass and moment through addMass and addMoment. The component callbacks join and leave
 * the scene's physics world, and leaving can run contact handlers that release objects, so the
 * removal paths hold references first. Around a step, applyNodeTransform writes the node's place
 * into the library body and records it, and applyToNode compares the result with that record. The
 * position and rotation offsets are added on the way to the library and subtracted on the way
 * back.
 */
#include "tessera/physics/TSPhysicsBody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "tessera/core/TSRefHold.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsJoint.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {

// Negative because the engine turns clockwise and the library counter-clockwise: 90 degrees
// becomes about -1.5708 radians. Dividing by it converts back.
constexpr double kBodyDegreesToLibraryRadians = -M_PI / 180.0;

// Clamps to 0..1, so damping can neither speed a body up nor reverse it. NaN fails both
// comparisons and gives 0.
float bodyDampingFactor(float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); }

} // namespace

// The setup must run before init, because init hands _mass and _moment to the library body. A
// refusing setup or a failed init deletes the body here; a successful one belongs to the
// autorelease pool, so a caller that keeps it must retain it.
template <typename Setup>
PhysicsBody* PhysicsBody::createWith(Setup setup) {
    PhysicsBody* body = new (std::nothrow) PhysicsBody();
    if (body != nullptr && setup(body) && body->init()) return autoreleased(body);
    delete body;
    return nullptr;
}

// The library body stays null until init. The recorded rotation, angle and scale describe a fresh,
// unrotated, unscaled body, so the first applyNodeTransform from such a node rewrites neither its
// angle nor its shapes.
PhysicsBody::PhysicsBody()
    : _world(nullptr),
      _cpBody(nullptr),
      _dynamic(true),
      _rotationEnabled(true),
      _gravityEnabled(true),
      _massDefault(true),
      _momentDefault(true),
      _mass(MASS_DEFAULT),
      _area(0.0f),
      _density(0.0f),
      _moment(MOMENT_DEFAULT),
      _isDamping(false),
      _linearDamping(0.0f),
      _angularDamping(0.0f),
      _tag(0),
      _massSetByUser(false),
      _momentSetByUser(false),
      _rotationOffset(0.0f),
      _recordedRotation(0.0f),
      _recordedAngle(0.0),
      _recordScaleX(1.0f),
      _recordScaleY(1.0f),
      _recordPosX(0.0f),
      _recordPosY(0.0f),
      _inSpace(false) {
    _name = "PhysicsBody";
}

PhysicsBody::~PhysicsBody() {
    // Joints that never reached a world (or left it without being destroyed) die with either body.
    std::vector<PhysicsJoint*> joints;
    // Swapped into a local list so that nothing a joint's destruction does to this body's list can
    // disturb the loop.
    joints.swap(_joints);
    for (PhysicsJoint* joint : joints) {
        if (joint == nullptr) continue;
        PhysicsBody* other = joint->getBodyA() == this ? joint->getBodyB() : joint->getBodyA();
        // The other body must forget the joint before it is deleted, or its own destructor would
        // delete it a second time.
        if (other != nullptr && other != this) other->detachJoint(joint);
        delete joint;
    }
    // Shapes kept alive elsewhere go back to no body before the library body goes.
    for (PhysicsShape* shape : _shapes) {
        shape->_body = nullptr;
        shape->attachToBody(nullptr);
    }
    _shapes.clear();
    chipmunk::bodyFree(_cpBody);
}

PhysicsBody* PhysicsBody::create() {
    return createWith([](PhysicsBody*) { return true; });
}

// A mass of 0 or less, or NaN, leaves the default in place. A given mass clears the default flag,
// so shapes add to it: create(5) with a shape of mass 2 weighs 7, while create() with the same
// shape weighs 2.
PhysicsBody* PhysicsBody::create(float mass) {
    return createWith([mass](PhysicsBody* body) {
        if (mass > 0) {
            body->_mass = mass;
            body->_massDefault = false;
        }
        return true;
    });
}

// Each value is judged on its own: a positive mass with a moment of 0 keeps the mass and falls
// back to the default moment.
PhysicsBody* PhysicsBody::create(float mass, float moment) {
    return createWith([mass, moment](PhysicsBody* body) {
        if (mass > 0) {
            body->_mass = mass;
            body->_massDefault = false;
        }
        if (moment > 0) {
            body->_moment = moment;
            body->_momentDefault = false;
        }
        return true;
    });
}

// A null shape means its creator failed; the false lets the body's creator return null and leave
// the unused body to the autorelease pool.
bool PhysicsBody::addCreatedShape(PhysicsShape* shape) {
    if (shape == nullptr) return false;
    addShape(shape, true);
    return true;
}

PhysicsBody* PhysicsBody::createCircle(float radius, const ShapeMaterial& material, const Vec2& offset) {
    PhysicsBody* body = create();
    if (body != nullptr && body->addCreatedShape(PhysicsShapeCircle::create(radius, material, offset))) return body;
    return nullptr;
}

PhysicsBody* PhysicsBody::createBox(const Size& size, const ShapeMaterial& material, const Vec2& offset) {
    PhysicsBody* body = create();
    if (body != nullptr && body->addCreatedShape(PhysicsShapeBox::create(size, material, offset))) return body;
    return nullptr;
}

PhysicsBody* PhysicsBody::createPolygon(const Vec2* points, int count, const ShapeMaterial& material,
                                        const Vec2& offset) {
    PhysicsBody* body = create();
    if (body != nullptr && body->addCreatedShape(PhysicsShapePolygon::create(points, count, material, offset))) {
        return body;
    }
    return nullptr;
}

PhysicsBody* PhysicsBody::createEdgeSegment(const Vec2& a, const Vec2& b, const ShapeMaterial& material,
                                            float border) {
    PhysicsBody* body = create();
    if (body == nullptr || !body->addCreatedShape(PhysicsShapeEdgeSegment::create(a, b, material, border))) {
        return nullptr;
    }
    // Made static only after the shape is in, so the shape's mass and moment are already in the
    // totals and are there if the body is later made dynamic.
    body->setDynamic(false);
    return body;
}

PhysicsBody* PhysicsBody::createEdgeBox(const Size& size, const ShapeMaterial& material, float border,
                                        const Vec2& offset) {
    PhysicsBody* body = create();
    if (body == nullptr || !body->addCreatedShape(PhysicsShapeEdgeBox::create(size, material, border, offset))) {
        return nullptr;
    }
    body->setDynamic(false);
    return body;
}

PhysicsBody* PhysicsBody::createEdgePolygon(const Vec2* points, int count, const ShapeMaterial& material,
                                            float border) {
    PhysicsBody* body = create();
    if (body == nullptr ||
        !body->addCreatedShape(PhysicsShapeEdgePolygon::create(points, count, material, border))) {
        return nullptr;
    }
    body->setDynamic(false);
    return body;
}

PhysicsBody* PhysicsBody::createEdgeChain(const Vec2* points, int count, const ShapeMaterial& material,
                                          float border) {
    PhysicsBody* body = create();
    if (body == nullptr || !body->addCreatedShape(PhysicsShapeEdgeChain::create(points, count, material, border))) {
        return nullptr;
    }
    body->setDynamic(false);
    return body;
}

bool PhysicsBody::init() {
    _cpBody = chipmunk::bodyNew(_mass, _moment, this);
    return _cpBody != nullptr;
}

// ---- component life -------------------------------------------------------------------------------

void PhysicsBody::onAdd() {
    // Called by a script on a body no node holds: nothing to attach to.
    if (_owner == nullptr) return;
    _owner->_physicsBody = this;
    const Size& size = _owner->getContentSize();
    // The node's centre in its own space, which applyNodeTransform carries into the world: a 100
    // by 40 node gives (50, 20).
    _ownerCenterOffset = Vec3(size.width * 0.5f, size.height * 0.5f, 0.0f);
    setRotationOffset(_owner->getRotation());
    Scene* scene = _owner->getScene();
    if (scene != nullptr && scene->getPhysicsWorld() != nullptr) scene->getPhysicsWorld()->addBody(this);
}

void PhysicsBody::onEnter() {
    if (_owner == nullptr) return;
    Scene* scene = _owner->getScene();
    if (scene != nullptr && scene->getPhysicsWorld() != nullptr) scene->getPhysicsWorld()->addBody(this);
}

void PhysicsBody::onExit() { removeFromWorld(); }

void PhysicsBody::onRemove() {
    // Leaving the world calls the separate handlers of the body's pairs at once: one may let
    // go of the node, which must still be told it has no body.
    Node* owner = _owner;
    // The owner is read and held before leaving the world, since the last line still touches it
    // after the handlers have run.
    RefHold<Node> holdOwner(owner);
    removeFromWorld();
    // The node may have been given another body by now; only a pointer to this one is cleared.
    if (owner != nullptr && owner->_physicsBody == this) owner->_physicsBody = nullptr;
}

void PhysicsBody::removeFromWorld() {
    // Makes repeated calls harmless: when onExit has already left the world, onRemove finds
    // nothing to do.
    if (_world == nullptr) return;
    // A separate handler may let go of the node, and with it this body.
    RefHold<PhysicsBody> holdSelf(this);
    _world->removeBody(this);
    _world = nullptr;
}

void PhysicsBody::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    // The flag is stored even without a world; with one, the change is queued rather than applied
    // at once.
    _enabled = enabled;
    if (_world == nullptr) return;
    if (enabled) {
        _world->queueBodyAdd(this);
    } else {
        _world->queueBodyRemove(this);
    }
}

// ---- shapes -----------------------------------------------------------------------------------------

PhysicsShape* PhysicsBody::addShape(PhysicsShape* shape, bool addMassAndMoment) {
    if (shape == nullptr) return nullptr;
    // A second add of the same shape must stop here, or its area, mass and moment would be counted
    // twice.
    if (_shapes.contains(shape)) return shape;
    shape->attachToBody(this);
    if (addMassAndMoment) {
        // Area goes first because addMass divides by it for the density: area 200 and mass 20 give
        // 0.1.
        _area += shape->getArea();
        addMass(shape->getMass());
        addMoment(shape->getMoment());
    }
    // Outside the space the shape only joins the list; the world puts it in together with the
    // body.
    if (_world != nullptr && _inSpace) _world->addShapeToSpace(shape);
    _shapes.pushBack(shape);
    return shape;
}

void PhysicsBody::removeShape(PhysicsShape* shape, bool reduceMassAndMoment) {
    if (shape == nullptr || !_shapes.contains(shape)) return;
    // The shape's separate handlers (run as it leaves the space) may let go of the node, and
    // with it this body and its shapes.
    RefHold<PhysicsBody> holdSelf(this);
    // Should match the flag the shape was added with: taking away a mass that was never added
    // would shrink the share of the other shapes.
    if (reduceMassAndMoment) {
        _area -= shape->getArea();
        addMass(-shape->getMass());
        addMoment(-shape->getMoment());
    }
    if (_world != nullptr) _world->removeShapeFromSpace(shape);
    shape->_body = nullptr;
    shape->attachToBody(nullptr);
    // Erased last, because the list may hold the final reference and the shape is used until here.
    _shapes.eraseObject(shape);
}

void PhysicsBody::removeShape(int tag, bool reduceMassAndMoment) {
    // With several shapes under one tag, only the first one added is removed.
    PhysicsShape* shape = getShape(tag);
    if (shape != nullptr) removeShape(shape, reduceMassAndMoment);
}

void PhysicsBody::removeAllShapes(bool reduceMassAndMoment) {
    // The list is emptied at the end: keep the shapes alive while they are detached, and this
    // body while their separate handlers run.
    RefHold<PhysicsBody> holdSelf(this);
    Vector<PhysicsShape*> shapes = _shapes;
    for (PhysicsShape* shape : shapes) {
        if (reduceMassAndMoment) {
            _area -= shape->getArea();
            addMass(-shape->getMass());
            addMoment(-shape->getMoment());
        }
        if (_world != nullptr) _world->removeShapeFromSpace(shape);
        shape->_body = nullptr;
        shape->attachToBody(nullptr);
    }
    _shapes.clear();
}

PhysicsShape* PhysicsBody::getShape(int tag) const {
    for (PhysicsShape* shape : _shapes) {
        if (shape->getTag() == tag) return shape;
    }
    return nullptr;
}

// ---- mass and moment ------------------------------------------------------------------------------

void PhysicsBody::writeLibraryMass() {
    // A static body only stores the new mass; setDynamic hands it to the library when the body
    // becomes dynamic.
    if (_dynamic) chipmunk::bodySetMass(_cpBody, _mass);
}

void PhysicsBody::writeLibraryMoment() {
    // With rotation off the library holds an infinite moment, which must not be overwritten;
    // _moment keeps the real value for setRotationEnable.
    if (_rotationEnabled && _dynamic) chipmunk::bodySetMoment(_cpBody, _moment);
}

// The default mass is a placeholder, not a contribution. From the default 1, adding 5 gives 5, not
// 6; taking the 5 away leaves 0, which is not positive, so the mass returns to 1 and is flagged as
// default again for the next shape to replace.
void PhysicsBody::addMass(float mass) {
    // An infinite part cannot be subtracted to recover the finite rest, so the total stays as it
    // is.
    if (mass == -PHYSICS_INFINITY) return;
    if (mass == PHYSICS_INFINITY) {
        _mass = PHYSICS_INFINITY;
        _massDefault = false;
        _density = PHYSICS_INFINITY;
    } else {
        if (_massDefault) {
            _mass = 0.0f;
            _massDefault = false;
        }
        if (_mass + mass > 0) {
            _mass += mass;
        } else {
            _mass = MASS_DEFAULT;
            _massDefault = true;
        }
        _density = _area > 0 ? _mass / _area : 0.0f;
    }
    writeLibraryMass();
}

// Follows the same placeholder rule as addMass, with 200 as the default. Once the moment is
// infinite, finite amounts are ignored in both directions, and only setMoment can make it finite
// again.
void PhysicsBody::addMoment(float moment) {
    if (moment == -PHYSICS_INFINITY) return;
    if (moment == PHYSICS_INFINITY) {
        _moment = PHYSICS_INFINITY;
        _momentDefault = false;
    } else if (_moment != PHYSICS_INFINITY) {
        if (_momentDefault) {
            _moment = 0.0f;
            _momentDefault = false;
        }
        if (_moment + moment > 0) {
            _moment += moment;
        } else {
            _moment = MOMENT_DEFAULT;
            _momentDefault = true;
        }
    }
    writeLibraryMoment();
}

void PhysicsBody::setMass(float mass) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(mass > 0)) return;
    _mass = mass;
    _massDefault = false;
    // Tells setBodyScale to leave the mass alone. Adding or removing shapes with their mass still
    // changes it.
    _massSetByUser = true;
    if (std::isinf(mass)) {
        _density = PHYSICS_INFINITY;
    } else {
        _density = _area > 0 ? mass / _area : 0.0f;
    }
    writeLibraryMass();
}

void PhysicsBody::setMoment(float moment) {
    // The library stops the process on a non-positive moment: such values change nothing.
    if (!(moment > 0)) return;
    _moment = moment;
    _momentDefault = false;
    _momentSetByUser = true;
    writeLibraryMoment();
}

// Each shape is taken out of the totals at its old size and put back at its new one, so the
// subtraction must come before rescale. If a lone shape goes from mass 10 to 40, the total passes
// 10 - 10 = 0, falls back to the default 1, and the flag then lets 40 replace it. A mass or moment
// set by the user is skipped.
void PhysicsBody::setBodyScale(float scaleX, float scaleY) {
    for (PhysicsShape* shape : _shapes) {
        _area -= shape->getArea();
        if (!_massSetByUser) addMass(-shape->getMass());
        if (!_momentSetByUser) addMoment(-shape->getMoment());
        shape->rescale(scaleX, scaleY);
        _area += shape->getArea();
        if (!_massSetByUser) addMass(shape->getMass());
        if (!_momentSetByUser) addMoment(shape->getMoment());
    }
}

// Needs a world; setDynamic checks for one before calling.
void PhysicsBody::reinsert() {
    // The separate handlers of the removal may let go of this body's node or of the world,
    // or take the body out of it: it goes back only into the world it still has.
    RefHold<PhysicsBody> holdSelf(this);
    _world->removeBodyFromSpace(this);
    // Read after the removal, so a handler that changed the kind meanwhile has its choice kept.
    if (_dynamic) {
        chipmunk::bodySetDynamic(_cpBody, _mass, _rotationEnabled ? _moment : PHYSICS_INFINITY);
    } else {
        chipmunk::bodySetStatic(_cpBody);
    }
    if (_world != nullptr) _world->addBodyToSpace(this);
}

void PhysicsBody::setDynamic(bool dynamic) {
    if (dynamic == _dynamic) return;
    // Stored before reinsert, which reads it to choose the new kind.
    _dynamic = dynamic;
    // A body in a world's space changes kind outside it: its shapes move between the
    // space's indexes and a dynamic library body joins the simulation.
    if (_world != nullptr && _inSpace) {
        reinsert();
    } else if (dynamic) {
        // Mass and moment are passed again because changes made while static were held back from
        // the library.
        chipmunk::bodySetDynamic(_cpBody, _mass, _rotationEnabled ? _moment : PHYSICS_INFINITY);
    } else {
        chipmunk::bodySetStatic(_cpBody);
    }
}

void PhysicsBody::setRotationEnable(bool enable) {
    if (enable == _rotationEnabled) return;
    // Turning rotation off leaves _moment untouched, so turning it on again restores the value,
    // including changes made in between.
    chipmunk::bodySetMoment(_cpBody, enable ? _moment : PHYSICS_INFINITY);
    _rotationEnabled = enable;
}

void PhysicsBody::setGravityEnable(bool enable) {
    _gravityEnabled = enable;
    chipmunk::bodySetGravityEnabled(_cpBody, enable);
}

void PhysicsBody::setLinearDamping(float damping) {
    if (std::isnan(damping)) return;
    _linearDamping = damping;
    // Cached so that update can return at once for bodies without damping.
    _isDamping = _linearDamping != 0 || _angularDamping != 0;
}

void PhysicsBody::setAngularDamping(float damping) {
    if (std::isnan(damping)) return;
    _angularDamping = damping;
    _isDamping = _linearDamping != 0 || _angularDamping != 0;
}

bool PhysicsBody::isResting() const { return chipmunk::bodyIsSleeping(_cpBody); }

void PhysicsBody::setResting(bool rest) {
    const bool resting = isResting();
    if (rest && !resting) {
        chipmunk::bodySleep(_cpBody);
    } else if (!rest && resting) {
        chipmunk::bodyActivate(_cpBody);
    }
}

// ---- motion -----------------------------------------------------------------------------------------

void PhysicsBody::update(float delta) {
    // Sleeping bodies are skipped because Chipmunk wakes a body when its velocity is written.
    if (!_isDamping || !_dynamic || isResting()) return;
    // A linear fall per frame: damping 0.5 over 0.1 s keeps 0.95 of the velocity, while damping 20
    // over 0.1 s gives -1, clamped to 0, and stops the body.
    const float linear = bodyDampingFactor(1.0f - _linearDamping * delta);
    const float angular = bodyDampingFactor(1.0f - _angularDamping * delta);
    chipmunk::bodySetVelocity(_cpBody, chipmunk::bodyGetVelocity(_cpBody) * linear);
    chipmunk::bodySetAngularVelocity(_cpBody, chipmunk::bodyGetAngularVelocity(_cpBody) * angular);
}

void PhysicsBody::applyForce(const Vec2& force, const Vec2& offset) {
    // Forces on a static body or one of infinite mass are dropped silently.
    if (_dynamic && _mass != PHYSICS_INFINITY) chipmunk::bodyApplyForce(_cpBody, force, offset);
}

void PhysicsBody::resetForces() { chipmunk::bodyResetForces(_cpBody); }

void PhysicsBody::applyImpulse(const Vec2& impulse, const Vec2& offset) {
    chipmunk::bodyApplyImpulse(_cpBody, impulse, offset);
}

void PhysicsBody::applyTorque(float torque) { chipmunk::bodySetTorque(_cpBody, torque); }

void PhysicsBody::setVelocity(const Vec2& velocity) {
    if (_dynamic) chipmunk::bodySetVelocity(_cpBody, velocity);
}

Vec2 PhysicsBody::getVelocity() { return chipmunk::bodyGetVelocity(_cpBody); }

void PhysicsBody::setAngularVelocity(float velocity) {
    // Passed on without the degree conversion or sign change that setBodyRotation makes; ignored
    // while static.
    if (_dynamic) chipmunk::bodySetAngularVelocity(_cpBody, velocity);
}

Vec2 PhysicsBody::getVelocityAtLocalPoint(const Vec2& point) {
    return chipmunk::bodyGetVelocityAtLocalPoint(_cpBody, point);
}

Vec2 PhysicsBody::getVelocityAtWorldPoint(const Vec2& point) {
    return chipmunk::bodyGetVelocityAtWorldPoint(_cpBody, point);
}

float PhysicsBody::getAngularVelocity() { return static_cast<float>(chipmunk::bodyGetAngularVelocity(_cpBody)); }

void PhysicsBody::setVelocityLimit(float limit) { chipmunk::bodySetVelocityLimit(_cpBody, limit); }
float PhysicsBody::getVelocityLimit() { return static_cast<float>(chipmunk::bodyGetVelocityLimit(_cpBody)); }

void PhysicsBody::setAngularVelocityLimit(float limit) { chipmunk::bodySetAngularVelocityLimit(_cpBody, limit); }
float PhysicsBody::getAngularVelocityLimit() {
    return static_cast<float>(chipmunk::bodyGetAngularVelocityLimit(_cpBody));
}

// ---- placement --------------------------------------------------------------------------------------

void PhysicsBody::setBodyPosition(float x, float y) {
    chipmunk::bodySetPosition(_cpBody, Vec2(x + _positionOffset.x, y + _positionOffset.y));
}

void PhysicsBody::setBodyRotation(float rotation) {
    // The degrees and the matching library angle are stored as a pair, so getRotation can return
    // this exact value until the library turns the body.
    _recordedRotation = rotation;
    _recordedAngle = static_cast<double>(_rotationOffset + rotation) * kBodyDegreesToLibraryRadians;
    chipmunk::bodySetAngle(_cpBody, _recordedAngle);
}

Vec2 PhysicsBody::getPosition() const { return chipmunk::bodyGetPosition(_cpBody) - _positionOffset; }

float PhysicsBody::getRotation() {
    const double angle = chipmunk::bodyGetAngle(_cpBody);
    // The exact comparison is intended: an untouched angle returns the stored degrees without a
    // round trip through radians, whose rounding would make applyNodeTransform see a change that
    // never happened.
    if (angle != _recordedAngle) {
        _recordedAngle = angle;
        _recordedRotation = static_cast<float>(angle / kBodyDegreesToLibraryRadians) - _rotationOffset;
    }
    return _recordedRotation;
}

void PhysicsBody::setPositionOffset(const Vec2& position) {
    if (std::fabs(_positionOffset.x - position.x) < FLT_EPSILON &&
        std::fabs(_positionOffset.y - position.y) < FLT_EPSILON) {
        return;
    }
    // Read with the old offset and written back with the new one, so getPosition stays the same
    // while the library body moves. With the library at (100, 50), changing the offset from (0, 0)
    // to (5, 0) puts it at (105, 50).
    const Vec2 p = chipmunk::bodyGetPosition(_cpBody) - _positionOffset;
    _positionOffset = position;
    setBodyPosition(p.x, p.y);
}

void PhysicsBody::setRotationOffset(float rotation) {
    // The negated form also refuses NaN.
    if (!(std::fabs(_rotationOffset - rotation) > 0.5f)) return;
    // Must be read before the offset changes, since getRotation may subtract it. The reported
    // rotation is kept and the library body turns instead: at a reading of 10, an offset going
    // from 0 to 30 moves the library from -10 to -40 degrees, in radians.
    const float current = getRotation();
    _rotationOffset = rotation;
    setBodyRotation(current);
}

// Works in the library body's own frame, so the position and rotation offsets are included here,
// unlike in getPosition and getRotation.
Vec2 PhysicsBody::world2Local(const Vec2& point) { return chipmunk::bodyWorldToLocal(_cpBody, point); }
Vec2 PhysicsBody::local2World(const Vec2& point) { return chipmunk::bodyLocalToWorld(_cpBody, point); }

// The body must have an owner when this runs. Scale and rotation are passed on only when they
// differ from the recorded ones, so an unchanged node costs no shape rebuild.
void PhysicsBody::applyNodeTransform(const Mat4& parentToWorld, const Mat4& nodeToWorld, float scaleX, float scaleY,
                                     float rotation) {
    if (scaleX != _recordScaleX || scaleY != _recordScaleY) {
        _recordScaleX = scaleX;
        _recordScaleY = scaleY;
        setBodyScale(scaleX, scaleY);
    }
    if (rotation != _recordedRotation) setBodyRotation(rotation);

    Vec3 w;
    // The fourth component 1 transforms the centre as a point, so translation applies.
    nodeToWorld.transformVector(_ownerCenterOffset.x, _ownerCenterOffset.y, _ownerCenterOffset.z, 1.0f, &w);
    setBodyPosition(w.x, w.y);
    // Recorded without the position offset, the form applyToNode compares against after the step.
    _recordPosX = w.x;
    _recordPosY = w.y;

    // With a centred anchor the node's position is its centre and needs no correction. Otherwise
    // the gap is kept in parent space: a 100 by 40 node anchored at its corner and placed at (10,
    // 10) under an untransformed parent has its centre at (60, 30), so _offset is (50, 20). If the
    // step moves the centre to (63, 30), applyToNode places the node at (13, 10).
    if (_owner->getAnchorPoint() != Vec2::ANCHOR_MIDDLE) {
        Vec3 local;
        parentToWorld.getInversed().transformVector(w.x, w.y, w.z, 1.0f, &local);
        _offset = Vec2(local.x - _owner->getPositionX(), local.y - _owner->getPositionY());
    }
}

void PhysicsBody::applyToNode(const Mat4& parentToWorld, float parentRotation) {
    const Vec2 p = chipmunk::bodyGetPosition(_cpBody) - _positionOffset;
    // Skips the matrix inverse and the node write when the step did not move the body.
    if (p.x != _recordPosX || p.y != _recordPosY) {
        Vec3 local;
        parentToWorld.getInversed().transformVector(p.x, p.y, 0.0f, 1.0f, &local);
        _owner->setPosition(local.x - _offset.x, local.y - _offset.y);
    }
    // The body's rotation is in world terms, so the parent's is taken off to get the node's own.
    _owner->setRotation(getRotation() - parentRotation);
}

void PhysicsBody::detachJoint(PhysicsJoint* joint) {
    auto it = std::find(_joints.begin(), _joints.end(), joint);
    // A joint not in the list is ignored.
    if (it != _joints.end()) _joints.erase(it);
}

// ---- filtering --------------------------------------------------------------------------------------

void PhysicsBody::setCategoryBitmask(int bitmask) {
    // The body keeps no mask itself, so a shape added later has its own value until this is called
    // again.
    for (PhysicsShape* shape : _shapes) shape->setCategoryBitmask(bitmask);
}
// Only the first shape is asked, so shapes given different masks one by one are not reflected
// here.
int PhysicsBody::getCategoryBitmask() const { return _shapes.empty() ? -1 : _shapes.front()->getCategoryBitmask(); }

void PhysicsBody::setContactTestBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) shape->setContactTestBitmask(bitmask);
}
int PhysicsBody::getContactTestBitmask() const {
    return _shapes.empty() ? 0 : _shapes.front()->getContactTestBitmask();
}

void PhysicsBody::setCollisionBitmask(int bitmask) {
    for (PhysicsShape* shape : _shapes) shape->setCollisionBitmask(bitmask);
}
int PhysicsBody::getCollisionBitmask() const { return _shapes.empty() ? -1 : _shapes.front()->getCollisionBitmask(); }

void PhysicsBody::setGroup(int group) {
    // Without shapes the value is stored nowhere, and getGroup still reports 0.
    for (PhysicsShape* shape : _shapes) shape->setGroup(group);
}
int PhysicsBody::getGroup() const { return _shapes.empty() ? 0 : _shapes.front()->getGroup(); }

} // namespace tessera
