/*
 * Builds and controls the joints between two bodies, in two phases. A static construct checks the
 * bodies and stores the settings; installInSpace later has the kind's createConstraints turn them
 * into library constraints, which the joint owns and frees. Before that, setters change the stored
 * fields and getters read them or derive a value from the bodies; afterwards getters read the
 * first constraint, and setters write both. Enabling and removal go through the world, and a joint
 * removed without destruction keeps its constraints for the next install.
 */
#include "tessera/physics/TSPhysicsJoint.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsBody.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

namespace {

using chipmunk::Param;
using chipmunk::Point;

// Turns engine degrees into library radians, with the sign flipped because the two count in
// opposite directions: 90 becomes about -1.5708.
constexpr double kJointDegreesToLibraryRadians = -M_PI / 180.0;

// Every kind's construct: two bodies are needed. One body twice would list the joint twice in
// it, and only one entry goes when the joint dies.
bool jointBodiesUsable(PhysicsBody* a, PhysicsBody* b) {
    // Has to run before a joint is allocated, since the PhysicsJoint constructor calls both bodies
    // without checking them.
    if (a == nullptr || b == nullptr) {
        log("physics: a joint needs two bodies");
        return false;
    }
    if (a == b) {
        log("physics: a joint needs two different bodies");
        return false;
    }
    return true;
}

// A value read from the first constraint once the joint is installed, else the stored one.
float readParam(cpConstraint* constraint, Param param, float stored) {
    // A null constraint means that the joint has not been built yet, so the stored value is what
    // it will be built with.
    return constraint != nullptr ? static_cast<float>(chipmunk::constraintGet(constraint, param)) : stored;
}

Vec2 readPoint(cpConstraint* constraint, Point point, const Vec2& stored) {
    return constraint != nullptr ? chipmunk::constraintGetPoint(constraint, point) : stored;
}

void writeParam(cpConstraint* constraint, Param param, float value, float* stored) {
    *stored = value;
    // The field is written in either case. Before installation that is all that happens, and
    // createConstraints picks the value up later.
    if (constraint != nullptr) chipmunk::constraintSet(constraint, param, value);
}

void writePoint(cpConstraint* constraint, Point point, const Vec2& value, Vec2* stored) {
    *stored = value;
    if (constraint != nullptr) chipmunk::constraintSetPoint(constraint, point, value);
}

} // namespace

// ---- PhysicsJoint --------------------------------------------------------------------------------------

PhysicsJoint::PhysicsJoint(PhysicsBody* a, PhysicsBody* b)
    : _bodyA(a),
      _bodyB(b),
      _world(nullptr),
      _enable(false),
      _collisionEnable(true),
      _destroyOnRemoval(false),
      _tag(0),
      _maxForce(PHYSICS_INFINITY),
      _constraintsPending(true) {
    // The bodies list the joint from construction on, before it is in a world. The derived part
    // does not exist yet at this point, so attachJoint cannot rely on an override of the joint's
    // kind.
    _bodyA->attachJoint(this);
    _bodyB->attachJoint(this);
}

PhysicsJoint::~PhysicsJoint() {
    // The world is told first because Chipmunk requires a constraint to be out of its space before
    // it is freed.
    if (_world != nullptr) _world->forgetJoint(this);
    _collisionEnable = true;
    // Frees whatever keep collected, including the first constraints of a kind whose
    // createConstraints failed halfway.
    for (cpConstraint* constraint : _cpConstraints) chipmunk::constraintFree(constraint);
    ScriptEngineManager::removePlainObject(this);
}

void PhysicsJoint::setEnable(bool enable) {
    if (enable == _enable) return;
    // The flag changes before the world is called, so the world already sees the new state.
    // Without a world the wish is only recorded. Asking for the current state returns early and so
    // cannot add or remove the joint twice.
    _enable = enable;
    if (_world == nullptr) return;
    if (enable) {
        _world->addJoint(this);
    } else {
        _world->removeJoint(this, false);
    }
}

void PhysicsJoint::setMaxForce(float force) {
    // Written as a negated comparison so that NaN is refused too; force < 0 would let it through.
    // Zero and infinity are accepted.
    if (!(force >= 0)) {
        log("physics: a joint's max force must not be negative");
        return;
    }
    _maxForce = force;
    // Covers all of the joint's constraints. Before installation the list is empty and the stored
    // value is applied by installInSpace.
    for (cpConstraint* constraint : _cpConstraints) chipmunk::constraintSetMaxForce(constraint, force);
}

// Takes the joint out without destroying it, so the caller can add it again; its constraints are
// kept for that.
void PhysicsJoint::removeFormWorld() {
    if (_world != nullptr) _world->removeJoint(this, false);
}

// Takes ownership of a constraint. Null from a factory gives false, which the createConstraints
// methods pass on to make the installation fail.
bool PhysicsJoint::keep(cpConstraint* constraint) {
    if (constraint == nullptr) return false;
    _cpConstraints.push_back(constraint);
    return true;
}

// Each anchor is relative to its own body, so both are brought to world coordinates first. Anchors
// that land on (2, 0) and (5, 4) are 5 apart.
float PhysicsJoint::anchorDistance(const Vec2& anchor1, const Vec2& anchor2) const {
    return _bodyA->local2World(anchor1).distance(_bodyB->local2World(anchor2));
}

// Builds the constraints on the first successful call and reuses them later. Without a world they
// are built but stay out of any space, and a later call adds them. It does not check whether they
// are already in the space, so call it once for each time the joint enters one.
bool PhysicsJoint::installInSpace() {
    cpSpace* space = _world != nullptr ? _world->getSpace() : nullptr;
    if (!_constraintsPending) {
        // Removed without destruction and added again: back into the space and the bodies.
        if (space != nullptr) {
            for (cpConstraint* constraint : _cpConstraints) chipmunk::spaceAddConstraint(space, constraint);
        }
        for (PhysicsBody* body : {_bodyA, _bodyB}) {
            const auto& joints = body->getJoints();
            // A body may still list the joint from before; the search avoids a second entry.
            if (std::find(joints.begin(), joints.end(), this) == joints.end()) body->attachJoint(this);
        }
        return true;
    }
    // A failure leaves the joint pending and puts none of its constraints into the space.
    if (!createConstraints()) return false;
    // The library's default bias with 0.85 held in single precision.
    const double errorBias = std::pow(static_cast<double>(0.85f), 60.0);
    for (cpConstraint* constraint : _cpConstraints) {
        chipmunk::constraintSetMaxForce(constraint, _maxForce);
        // The bias is the share of joint error left after one second. Keeping 0.85 of it at each
        // of 60 steps leaves about 0.000058. Force and bias are set before the constraint enters
        // the space, so its first step already uses them.
        chipmunk::constraintSetErrorBias(constraint, errorBias);
        if (space != nullptr) chipmunk::spaceAddConstraint(space, constraint);
    }
    // Cleared last, so only a complete build makes later calls take the reuse path above.
    _constraintsPending = false;
    return true;
}

// ---- kinds ---------------------------------------------------------------------------------------------

PhysicsJointFixed* PhysicsJointFixed::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor) {
    // Only remembers the anchor; the nodes do not move until the joint is installed.
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointFixed(a, b);
    if (joint != nullptr) joint->_anchor = anchor;
    return joint;
}

bool PhysicsJointFixed::createConstraints() {
    // A body without a node has nothing to move.
    if (_bodyA->getNode() != nullptr) _bodyA->getNode()->setPosition(_anchor);
    // Both nodes go to the anchor before the pivot is created. A pivot made from a single world
    // point derives each body's local anchor from where the bodies are at that moment, so moving
    // them afterwards would strain it.
    if (_bodyB->getNode() != nullptr) _bodyB->getNode()->setPosition(_anchor);
    cpBody* a = _bodyA->getCPBody();
    cpBody* b = _bodyB->getCPBody();
    if (!keep(chipmunk::pivotJointNew(a, b, _anchor))) return false;
    // The pivot holds the bodies together at a point but lets them turn; a gear with phase 0 and
    // ratio 1 keeps their angles equal. Only both together make the joint rigid.
    if (!keep(chipmunk::gearJointNew(a, b, 0.0, 1.0))) return false;
    // Set once both constraints exist, replacing whatever the flag held before.
    _collisionEnable = false;
    return true;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointPin(a, b);
    // In this form the first anchor field holds a world point shared by both bodies, and the
    // second is not used.
    if (joint != nullptr) joint->_anchr1 = pivot;
    return joint;
}

PhysicsJointPin* PhysicsJointPin::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointPin(a, b);
    if (joint != nullptr) {
        // Tells createConstraints to read the two fields as one local anchor per body instead of
        // one world point.
        joint->_useSpecificAnchr = true;
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
    }
    return joint;
}

// Makes a pivot constraint, not the library's pin; PhysicsJointDistance is the kind that uses
// that. With a single world point the local anchors follow from the bodies' positions at
// installation, not at construct.
bool PhysicsJointPin::createConstraints() {
    cpBody* a = _bodyA->getCPBody();
    cpBody* b = _bodyB->getCPBody();
    return keep(_useSpecificAnchr ? chipmunk::pivotJointNew2(a, b, _anchr1, _anchr2)
                                  : chipmunk::pivotJointNew(a, b, _anchr1));
}

// The range is stored as given: min and max are not compared or swapped.
PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2, float min, float max) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointLimit(a, b);
    if (joint != nullptr) {
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
        joint->_min = min;
        joint->_max = max;
    }
    return joint;
}

PhysicsJointLimit* PhysicsJointLimit::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                const Vec2& anchr2) {
    PhysicsJointLimit* joint = construct(a, b, anchr1, anchr2, 0.0f, 0.0f);
    // The present distance becomes the upper limit with zero as the lower: anchors 50 apart now
    // may come closer but not move beyond 50. It is measured here, so moving the bodies before
    // installation does not change it, unlike the distance and spring kinds.
    if (joint != nullptr) joint->_max = joint->anchorDistance(anchr1, anchr2);
    return joint;
}

bool PhysicsJointLimit::createConstraints() {
    return keep(chipmunk::slideJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _anchr1, _anchr2, _min, _max));
}

// Reads and writes go to the first constraint, which is enough because this kind creates just one.
Vec2 PhysicsJointLimit::getAnchr1() const { return readPoint(first(), Point::ANCHOR_A, _anchr1); }
void PhysicsJointLimit::setAnchr1(const Vec2& anchr) { writePoint(first(), Point::ANCHOR_A, anchr, &_anchr1); }
Vec2 PhysicsJointLimit::getAnchr2() const { return readPoint(first(), Point::ANCHOR_B, _anchr2); }
void PhysicsJointLimit::setAnchr2(const Vec2& anchr) { writePoint(first(), Point::ANCHOR_B, anchr, &_anchr2); }
float PhysicsJointLimit::getMin() const { return readParam(first(), Param::MIN, _min); }
void PhysicsJointLimit::setMin(float min) { writeParam(first(), Param::MIN, min, &_min); }
float PhysicsJointLimit::getMax() const { return readParam(first(), Param::MAX, _max); }
void PhysicsJointLimit::setMax(float max) { writeParam(first(), Param::MAX, max, &_max); }

PhysicsJointDistance* PhysicsJointDistance::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                      const Vec2& anchr2) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointDistance(a, b);
    if (joint != nullptr) {
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
    }
    return joint;
}

bool PhysicsJointDistance::createConstraints() {
    cpConstraint* pin = chipmunk::pinJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _anchr1, _anchr2);
    if (!keep(pin)) return false;
    // The library's pin takes the current distance of its anchors as its length, so the stored one
    // is applied only if setDistance was called. Bodies 100 apart with a distance of 80 set start
    // with a pin that pulls them to 80.
    if (_distanceSet) chipmunk::constraintSet(pin, Param::DISTANCE, _distance);
    return true;
}

// Tries the live constraint, then an explicit distance, then the bodies. In the last case the
// answer follows the bodies and can change between calls until the joint is installed.
float PhysicsJointDistance::getDistance() const {
    if (first() != nullptr) return static_cast<float>(chipmunk::constraintGet(first(), Param::DISTANCE));
    return _distanceSet ? _distance : anchorDistance(_anchr1, _anchr2);
}

void PhysicsJointDistance::setDistance(float distance) {
    // The flag is needed because any number, zero included, can be a wanted distance, so no value
    // of the field could mean unset.
    _distanceSet = true;
    writeParam(first(), Param::DISTANCE, distance, &_distance);
}

PhysicsJointSpring* PhysicsJointSpring::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1,
                                                  const Vec2& anchr2, float stiffness, float damping) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointSpring(a, b);
    if (joint != nullptr) {
        joint->_anchr1 = anchr1;
        joint->_anchr2 = anchr2;
        joint->_stiffness = stiffness;
        joint->_damping = damping;
    }
    return joint;
}

bool PhysicsJointSpring::createConstraints() {
    // An unset rest length is measured at installation, so the spring starts relaxed wherever the
    // bodies are by then. Stiffness and damping have no such fallback and are used as stored.
    const float rest = _restLengthSet ? _restLength : anchorDistance(_anchr1, _anchr2);
    return keep(chipmunk::dampedSpringNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _anchr1, _anchr2, rest,
                                          _stiffness, _damping));
}

Vec2 PhysicsJointSpring::getAnchr1() const { return readPoint(first(), Point::ANCHOR_A, _anchr1); }
void PhysicsJointSpring::setAnchr1(const Vec2& anchr) { writePoint(first(), Point::ANCHOR_A, anchr, &_anchr1); }
Vec2 PhysicsJointSpring::getAnchr2() const { return readPoint(first(), Point::ANCHOR_B, _anchr2); }
void PhysicsJointSpring::setAnchr2(const Vec2& anchr) { writePoint(first(), Point::ANCHOR_B, anchr, &_anchr2); }
// Looks in the same order that createConstraints uses, so before installation it returns the
// length the spring would get if built now.
float PhysicsJointSpring::getRestLength() const {
    if (first() != nullptr) return static_cast<float>(chipmunk::constraintGet(first(), Param::REST_LENGTH));
    return _restLengthSet ? _restLength : anchorDistance(_anchr1, _anchr2);
}
void PhysicsJointSpring::setRestLength(float restLength) {
    // From here on the distance between the anchors no longer matters, even if the bodies move
    // before installation.
    _restLengthSet = true;
    writeParam(first(), Param::REST_LENGTH, restLength, &_restLength);
}
float PhysicsJointSpring::getStiffness() const { return readParam(first(), Param::STIFFNESS, _stiffness); }
void PhysicsJointSpring::setStiffness(float stiffness) {
    writeParam(first(), Param::STIFFNESS, stiffness, &_stiffness);
}
float PhysicsJointSpring::getDamping() const { return readParam(first(), Param::DAMPING, _damping); }
void PhysicsJointSpring::setDamping(float damping) { writeParam(first(), Param::DAMPING, damping, &_damping); }

// The groove's two ends are relative to body a, and anchr2 is relative to body b, so swapping the
// bodies gives a different joint.
PhysicsJointGroove* PhysicsJointGroove::construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA,
                                                  const Vec2& grooveB, const Vec2& anchr2) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointGroove(a, b);
    if (joint != nullptr) {
        joint->_grooveA = grooveA;
        joint->_grooveB = grooveB;
        joint->_anchr2 = anchr2;
    }
    return joint;
}

bool PhysicsJointGroove::createConstraints() {
    return keep(chipmunk::grooveJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _grooveA, _grooveB, _anchr2));
}

// The groove ends and the anchor can be moved while the joint is installed; the change reaches the
// constraint at once.
Vec2 PhysicsJointGroove::getGrooveA() const { return readPoint(first(), Point::GROOVE_A, _grooveA); }
void PhysicsJointGroove::setGrooveA(const Vec2& grooveA) { writePoint(first(), Point::GROOVE_A, grooveA, &_grooveA); }
Vec2 PhysicsJointGroove::getGrooveB() const { return readPoint(first(), Point::GROOVE_B, _grooveB); }
void PhysicsJointGroove::setGrooveB(const Vec2& grooveB) { writePoint(first(), Point::GROOVE_B, grooveB, &_grooveB); }
Vec2 PhysicsJointGroove::getAnchr2() const { return readPoint(first(), Point::ANCHOR_B, _anchr2); }
void PhysicsJointGroove::setAnchr2(const Vec2& anchr2) { writePoint(first(), Point::ANCHOR_B, anchr2, &_anchr2); }

PhysicsJointRotarySpring* PhysicsJointRotarySpring::construct(PhysicsBody* a, PhysicsBody* b, float stiffness,
                                                              float damping) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointRotarySpring(a, b);
    if (joint != nullptr) {
        joint->_stiffness = stiffness;
        joint->_damping = damping;
    }
    return joint;
}

float PhysicsJointRotarySpring::currentRestAngle() const {
    // Engine rotations are clockwise degrees; the library's rest angle is counter-clockwise radians.
    const float degrees = _bodyB->getRotation() - _bodyA->getRotation();
    // With body B at 120 degrees and body A at 30 the difference is 90, giving about -1.5708.
    // Without the sign flip the spring would pull towards the mirrored angle.
    return static_cast<float>(degrees * kJointDegreesToLibraryRadians);
}

bool PhysicsJointRotarySpring::createConstraints() {
    // An unset rest angle is taken from the bodies at installation, so the spring starts without
    // twist. Turning a body between construct and installation changes it.
    const float rest = _restAngleSet ? _restAngle : currentRestAngle();
    return keep(chipmunk::dampedRotarySpringNew(_bodyA->getCPBody(), _bodyB->getCPBody(), rest, _stiffness,
                                                _damping));
}

float PhysicsJointRotarySpring::getRestAngle() const {
    if (first() != nullptr) return static_cast<float>(chipmunk::constraintGet(first(), Param::REST_ANGLE));
    return _restAngleSet ? _restAngle : currentRestAngle();
}
// Expects the unit that currentRestAngle returns, counter-clockwise radians; no conversion from
// engine degrees is done here.
void PhysicsJointRotarySpring::setRestAngle(float restAngle) {
    _restAngleSet = true;
    writeParam(first(), Param::REST_ANGLE, restAngle, &_restAngle);
}
float PhysicsJointRotarySpring::getStiffness() const { return readParam(first(), Param::STIFFNESS, _stiffness); }
void PhysicsJointRotarySpring::setStiffness(float stiffness) {
    writeParam(first(), Param::STIFFNESS, stiffness, &_stiffness);
}
float PhysicsJointRotarySpring::getDamping() const { return readParam(first(), Param::DAMPING, _damping); }
void PhysicsJointRotarySpring::setDamping(float damping) { writeParam(first(), Param::DAMPING, damping, &_damping); }

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b, float min, float max) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointRotaryLimit(a, b);
    if (joint != nullptr) {
        joint->_min = min;
        joint->_max = max;
    }
    return joint;
}

PhysicsJointRotaryLimit* PhysicsJointRotaryLimit::construct(PhysicsBody* a, PhysicsBody* b) {
    // With both limits at zero the bodies can have no angle between them, so they have to turn
    // together.
    return construct(a, b, 0.0f, 0.0f);
}

bool PhysicsJointRotaryLimit::createConstraints() {
    return keep(chipmunk::rotaryLimitJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _min, _max));
}

float PhysicsJointRotaryLimit::getMin() const { return readParam(first(), Param::MIN, _min); }
void PhysicsJointRotaryLimit::setMin(float min) { writeParam(first(), Param::MIN, min, &_min); }
float PhysicsJointRotaryLimit::getMax() const { return readParam(first(), Param::MAX, _max); }
void PhysicsJointRotaryLimit::setMax(float max) { writeParam(first(), Param::MAX, max, &_max); }

PhysicsJointRatchet* PhysicsJointRatchet::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointRatchet(a, b);
    if (joint != nullptr) {
        joint->_phase = phase;
        joint->_ratchet = ratchet;
    }
    return joint;
}

bool PhysicsJointRatchet::createConstraints() {
    cpConstraint* ratchet = chipmunk::ratchetJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _phase, _ratchet);
    if (!keep(ratchet)) return false;
    // The factory takes only phase and ratchet, so an angle set earlier has to be written after
    // creation; otherwise the library's starting angle stays.
    if (_angleSet) chipmunk::constraintSet(ratchet, Param::ANGLE, _angle);
    return true;
}

float PhysicsJointRatchet::getAngle() const {
    if (first() != nullptr) return static_cast<float>(chipmunk::constraintGet(first(), Param::ANGLE));
    if (_angleSet) return _angle;
    // Nothing set and nothing built yet: the difference of the library bodies' angles, already in
    // radians, so the degree conversion of the rotary spring is not needed.
    return static_cast<float>(chipmunk::bodyGetAngle(_bodyB->getCPBody()) - chipmunk::bodyGetAngle(_bodyA->getCPBody()));
}
void PhysicsJointRatchet::setAngle(float angle) {
    // Remembered so that createConstraints carries the angle over; once installed, the write below
    // reaches the constraint directly.
    _angleSet = true;
    writeParam(first(), Param::ANGLE, angle, &_angle);
}
float PhysicsJointRatchet::getPhase() const { return readParam(first(), Param::PHASE, _phase); }
void PhysicsJointRatchet::setPhase(float phase) { writeParam(first(), Param::PHASE, phase, &_phase); }
float PhysicsJointRatchet::getRatchet() const { return readParam(first(), Param::RATCHET, _ratchet); }
void PhysicsJointRatchet::setRatchet(float ratchet) { writeParam(first(), Param::RATCHET, ratchet, &_ratchet); }

PhysicsJointGear* PhysicsJointGear::construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointGear(a, b);
    if (joint != nullptr) {
        joint->_phase = phase;
        joint->_ratio = ratio;
    }
    return joint;
}

// Uses the same library constraint as the second half of PhysicsJointFixed, here with a free phase
// and ratio and no pivot, so the bodies' positions are not tied.
bool PhysicsJointGear::createConstraints() {
    return keep(chipmunk::gearJointNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _phase, _ratio));
}

float PhysicsJointGear::getPhase() const { return readParam(first(), Param::PHASE, _phase); }
void PhysicsJointGear::setPhase(float phase) { writeParam(first(), Param::PHASE, phase, &_phase); }
float PhysicsJointGear::getRatio() const { return readParam(first(), Param::RATIO, _ratio); }
void PhysicsJointGear::setRatio(float ratio) { writeParam(first(), Param::RATIO, ratio, &_ratio); }

PhysicsJointMotor* PhysicsJointMotor::construct(PhysicsBody* a, PhysicsBody* b, float rate) {
    if (!jointBodiesUsable(a, b)) return nullptr;
    auto* joint = new (std::nothrow) PhysicsJointMotor(a, b);
    if (joint != nullptr) joint->_rate = rate;
    return joint;
}

// Acts on the relative spin alone and leaves positions free. Its strength is bounded by the
// joint's max force, which starts at PHYSICS_INFINITY, so setMaxForce is the way to get a motor
// that can stall.
bool PhysicsJointMotor::createConstraints() {
    return keep(chipmunk::simpleMotorNew(_bodyA->getCPBody(), _bodyB->getCPBody(), _rate));
}

float PhysicsJointMotor::getRate() const { return readParam(first(), Param::RATE, _rate); }
// Takes effect on a running motor at once, and before installation is kept for createConstraints.
void PhysicsJointMotor::setRate(float rate) { writeParam(first(), Param::RATE, rate, &_rate); }

} // namespace tessera
