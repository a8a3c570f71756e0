/*
 * Builds Bullet joints for one or two rigid bodies and passes later reads and writes to them
 * through a pair of macros that check for a missing Bullet object. A create form checks its
 * bodies, allocates the wrapper, attaches a Bullet constraint, retains the bodies and returns the
 * wrapper autoreleased. Point to point does the middle part in init, which can also swap in a new
 * Bullet object later, provided no world holds the current one. Limits, motors and frames live in
 * the Bullet object and are not cached here, so a getter reports what Bullet holds. Vectors and
 * matrices are converted on the way in and out.
 */
#include "tessera/physics3d/TSPhysics3DConstraint.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/physics3d/TSPhysics3DObject.h"

namespace tessera {

namespace {

// Remainder by 2 pi, then one turn back in when still outside [-pi, pi].
float physics3DConstraintNormalizeAngle(float angle) {
    // Narrowed to float first so that std::fmod picks its float overload and the comparisons below
    // run in the same precision as the argument.
    const float twoPi = static_cast<float>(2.0 * M_PI);
    // fmod keeps the sign of its argument, so the remainder lies between -2 pi and 2 pi and one
    // turn is enough to finish. An angle of 7 gives about 0.717 and needs no more; 4 stays 4 and
    // becomes about -2.283 below; -4 becomes about 2.283. Exactly pi or -pi is left alone, and NaN
    // passes through because both comparisons are false.
    angle = std::fmod(angle, twoPi);
    if (angle < -static_cast<float>(M_PI)) return angle + twoPi;
    if (angle > static_cast<float>(M_PI)) return angle - twoPi;
    return angle;
}

// Indexed by the numeric value of ConstraintType, so the order must follow the enum: HINGE is 2
// and picks the third name. UNKNOWN, at 0, maps to the base class name.
const char* const kPhysics3DConstraintClassNames[] = {
    "Physics3DConstraint",          "Physics3DPointToPointConstraint", "Physics3DHingeConstraint",
    "Physics3DSliderConstraint",    "Physics3DConeTwistConstraint",    "Physics3D6DofConstraint",
};
// Compares counts, not order: SIX_DOF is 5, so six names are required. It relies on SIX_DOF
// staying the last enumerator; one added after it would index past the table while this still
// compiled.
static_assert(sizeof(kPhysics3DConstraintClassNames) / sizeof(kPhysics3DConstraintClassNames[0]) ==
                  static_cast<size_t>(Physics3DConstraint::ConstraintType::SIX_DOF) + 1,
              "one class name per constraint type");

// Guard behind TS_WRITE. It answers whether the write may go ahead and logs the refusal itself, so
// a setter needs no branch of its own. The operation text comes from __func__, which gives the
// setter's plain name, and the type supplies the class name in front of it.
bool physics3DConstraintWritable(const btTypedConstraint* constraint, Physics3DConstraint::ConstraintType type,
                                 const char* operation) {
    if (constraint == nullptr) {
        log("physics3d: %s::%s ignored: made by new() alone, it has no Bullet constraint",
            kPhysics3DConstraintClassNames[static_cast<size_t>(type)], operation);
    }
    return constraint != nullptr;
}

// Every body a form names must have its Bullet body: one made by new() alone has none.
bool physics3DConstraintBodyReady(const Physics3DRigidBody* body) {
    // The null test has to come first, since the create and init forms hand over the caller's
    // pointer unchecked.
    return body != nullptr && body->getRigidBody() != nullptr;
}

// init may replace the Bullet constraint only while no world holds it: the Bullet world would
// keep the freed one. A world enters the constraint in its bodies' lists; one added with
// collisions kept may be out of Bullet's references, one whose body list a script emptied
// out of ours, so both are asked.
bool physics3DConstraintHeldBy(const Physics3DRigidBody* body, Physics3DConstraint* constraint) {
    // One-body constraints leave one side null, and an absent body cannot hold anything.
    if (body == nullptr) return false;
    // First question: does our own list on the body name this wrapper? A hit settles it without
    // looking at Bullet.
    for (unsigned int i = 0; i < body->getConstraintCount(); ++i) {
        if (body->getConstraint(i) == constraint) return true;
    }
    btRigidBody* btBody = body->getRigidBody();
    // Without a Bullet object on both sides there is nothing to look for among the references. The
    // body test also protects the loop below, which dereferences btBody.
    if (btBody == nullptr || constraint->getbtContraint() == nullptr) return false;
    // Second question, asked of Bullet: here the match is on the raw constraint pointer, because
    // Bullet knows nothing of the wrapper.
    for (int i = 0; i < btBody->getNumConstraintRefs(); ++i) {
        if (btBody->getConstraintRef(i) == constraint->getbtContraint()) return true;
    }
    return false;
}

bool physics3DConstraintRebuildable(Physics3DConstraint* constraint) {
    // A first init has nothing to replace, so it passes without asking the bodies, which are still
    // null at that point.
    if (constraint->getbtContraint() == nullptr) return true;
    // Both sides are asked, since either body may be the one that still lists the constraint. The
    // bodies are those of the current constraint, not the ones passed to init.
    if (physics3DConstraintHeldBy(constraint->getBodyA(), constraint) ||
        physics3DConstraintHeldBy(constraint->getBodyB(), constraint)) {
        // The class name is fixed in the text because point to point is the one type here whose
        // init reaches this check.
        log("physics3d: Physics3DPointToPointConstraint::init refused: a world holds the constraint");
        return false;
    }
    return true;
}

} // namespace

// A constraint made by new() alone has no Bullet constraint: reads answer a neutral value
// (zero, false, the identity), writes change nothing and say so.
#define TS_READ(neutral, expr) (_constraint != nullptr ? (expr) : (neutral))
// Expands to an if with no braces and ends in a cast pointer, so the caller completes the
// statement with ->call(...). Arguments of that call are evaluated only when the Bullet object
// exists. An else written after such a line would attach to this hidden if. The static_cast is
// unchecked: the type named must be the one the class's create or init allocated.
#define TS_WRITE(Bullet) \
    if (physics3DConstraintWritable(_constraint, _type, __func__)) static_cast<Bullet*>(_constraint)

// Starts in the inert state. The subclass constructor runs afterwards and replaces UNKNOWN with
// its own type; the Bullet object and the bodies come later, from create or init.
Physics3DConstraint::Physics3DConstraint()
    : _constraint(nullptr), _bodyA(nullptr), _bodyB(nullptr), _type(ConstraintType::UNKNOWN), _userData(nullptr) {}

// Gives back the references taken by setBodies, then frees the Bullet constraint this object owns.
// The null tests cover one-body constraints and objects that never got past their constructor.
Physics3DConstraint::~Physics3DConstraint() {
    if (_bodyA != nullptr) _bodyA->release();
    if (_bodyB != nullptr) _bodyB->release();
    // Deleting null does nothing, so an inert object needs no test. Bullet's base destructor is
    // virtual, which makes deletion through btTypedConstraint reach the concrete type.
    delete _constraint;
}

// New bodies are retained before old ones are released. When init is repeated with the same body,
// the count goes from n to n + 1 and back to n; in the other order a body held by nothing else
// would be destroyed before being stored again. Passing null for a side drops whatever body was
// there.
void Physics3DConstraint::setBodies(Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB) {
    if (bodyA != nullptr) bodyA->retain();
    if (bodyB != nullptr) bodyB->retain();
    if (_bodyA != nullptr) _bodyA->release();
    if (_bodyB != nullptr) _bodyB->release();
    _bodyA = bodyA;
    _bodyB = bodyB;
}

float Physics3DConstraint::getBreakingImpulse() const {
    // A constraint whose threshold was never set reports Bullet's very large default, so zero here
    // points to an inert object or to a threshold really set to zero.
    return TS_READ(0.0f, _constraint->getBreakingImpulseThreshold());
}
// Once the impulse applied in a step reaches this threshold, Bullet disables the constraint. It
// stays attached to its world, and isEnabled then answers false.
void Physics3DConstraint::setBreakingImpulse(float impulse) {
    TS_WRITE(btTypedConstraint)->setBreakingImpulseThreshold(impulse);
}
// False has two readings: the constraint was disabled, by a call or by breaking, or there is no
// Bullet object at all.
bool Physics3DConstraint::isEnabled() const { return TS_READ(false, _constraint->isEnabled()); }
// Enabling again also revives a constraint that Bullet switched off on reaching its breaking
// threshold.
void Physics3DConstraint::setEnabled(bool enabled) { TS_WRITE(btTypedConstraint)->setEnabled(enabled); }
int Physics3DConstraint::getOverrideNumSolverIterations() const {
    // Bullet's own default is -1, meaning no override, so the neutral zero differs from what a
    // fresh Bullet constraint answers.
    return TS_READ(0, _constraint->getOverrideNumSolverIterations());
}
void Physics3DConstraint::setOverrideNumSolverIterations(int overrideNumIterations) {
    TS_WRITE(btTypedConstraint)->setOverrideNumSolverIterations(overrideNumIterations);
}

// ---- point to point

#define TS_P2P static_cast<btPoint2PointConstraint*>(_constraint)

// Sets the tag after the base constructor has run. The tag selects the class name in log lines, so
// it must agree with this class.
Physics3DPointToPointConstraint::Physics3DPointToPointConstraint() { _type = ConstraintType::POINT_TO_POINT; }

// One-body form: the body is tied to a fixed point in the world. Bodies are checked before
// allocation, so a refusal leaves nothing to free.
Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         const Vec3& pivotPointInA) {
    if (!physics3DConstraintBodyReady(rbA)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DPointToPointConstraint();
    if (constraint == nullptr) return nullptr;
    // The result can be ignored: the body was checked above, and a new wrapper holds no Bullet
    // constraint, so neither reason for init to refuse can apply.
    constraint->init(rbA, pivotPointInA);
    // The creation reference is handed to autorelease, so a caller that wants to keep the
    // constraint must retain it.
    constraint->autorelease();
    return constraint;
}

// Two-body form. Each pivot is given in the local space of its own body, and Bullet works to bring
// the two points together.
Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         Physics3DRigidBody* rbB,
                                                                         const Vec3& pivotPointInA,
                                                                         const Vec3& pivotPointInB) {
    // Both bodies must be ready, since init dereferences both Bullet pointers. A null second body
    // is refused, not taken to mean the world; the one-body form serves that case.
    if (!physics3DConstraintBodyReady(rbA) || !physics3DConstraintBodyReady(rbB)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DPointToPointConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->init(rbA, rbB, pivotPointInA, pivotPointInB);
    constraint->autorelease();
    return constraint;
}

// May be called again to rebuild the joint while no world holds it. A refusal returns false before
// anything is touched, so the earlier constraint and bodies stay in force. A successful rebuild
// starts from Bullet's defaults: breaking impulse, enabled state and iteration override are lost
// with the old object, while user data and the type tag survive because they live in the wrapper.
bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA) {
    if (!physics3DConstraintBodyReady(rbA) || !physics3DConstraintRebuildable(this)) return false;
    // Any pointer obtained earlier from getbtContraint is dead from here on after a rebuild.
    delete _constraint;
    // With one body Bullet derives the second pivot in world space from where the body is now. An
    // unrotated body centred at (0, 5, 0) with pivot (0, 1, 0) is pinned to the world point (0, 6,
    // 0), so the body should be placed before this runs.
    _constraint = new btPoint2PointConstraint(*rbA->getRigidBody(), convertVec3TobtVector3(pivotPointInA));
    // The null second body also releases a partner left from an earlier two-body init.
    setBodies(rbA, nullptr);
    return true;
}

bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotPointInA,
                                           const Vec3& pivotPointInB) {
    // Readiness is tested before rebuildability, so a bad body is refused silently and the log
    // line appears just for a constraint that is still held.
    if (!physics3DConstraintBodyReady(rbA) || !physics3DConstraintBodyReady(rbB) ||
        !physics3DConstraintRebuildable(this)) {
        return false;
    }
    delete _constraint;
    _constraint = new btPoint2PointConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(),
                                              convertVec3TobtVector3(pivotPointInA),
                                              convertVec3TobtVector3(pivotPointInB));
    // Comes after the Bullet object is built, and the retained references then keep both bodies
    // alive for as long as the constraint points at them.
    setBodies(rbA, rbB);
    return true;
}

// Moves the pivot in place, without a rebuild, so it also works while a world holds the
// constraint.
void Physics3DPointToPointConstraint::setPivotPointInA(const Vec3& pivotA) {
    TS_WRITE(btPoint2PointConstraint)->setPivotA(convertVec3TobtVector3(pivotA));
}
// In a constraint made with one body this point is in world coordinates, and changing it drags the
// body towards the new place.
void Physics3DPointToPointConstraint::setPivotPointInB(const Vec3& pivotB) {
    TS_WRITE(btPoint2PointConstraint)->setPivotB(convertVec3TobtVector3(pivotB));
}
Vec3 Physics3DPointToPointConstraint::getPivotPointInA() const {
    return TS_READ(Vec3::ZERO, convertbtVector3ToVec3(TS_P2P->getPivotInA()));
}
// For a one-body constraint this answers the world point derived at construction, or the last one
// set, although getBodyB is null.
Vec3 Physics3DPointToPointConstraint::getPivotPointInB() const {
    return TS_READ(Vec3::ZERO, convertbtVector3ToVec3(TS_P2P->getPivotInB()));
}

#undef TS_P2P

// ---- hinge

#define TS_HINGE static_cast<btHingeConstraint*>(_constraint)

// Marks the wrapper as a hinge; the create forms below attach a btHingeConstraint to match.
Physics3DHingeConstraint::Physics3DHingeConstraint() { _type = ConstraintType::HINGE; }

// One-body hinge from a full frame in the body's space. Bullet turns about the Z axis of that
// frame, and the world takes the part of the second body.
Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                                           bool useReferenceFrameA) {
    if (!physics3DConstraintBodyReady(rbA)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DHingeConstraint();
    if (constraint == nullptr) return nullptr;
    // Assigned directly, with no rebuild check, because the wrapper is new and its pointer still
    // null.
    constraint->_constraint =
        new btHingeConstraint(*rbA->getRigidBody(), convertMat4TobtTransform(rbAFrame), useReferenceFrameA);
    constraint->setBodies(rbA, nullptr);
    constraint->autorelease();
    return constraint;
}

// One-body hinge from a pivot and an axis, both in the body's space. Bullet completes the
// remaining two frame axes itself, so use the frame form when the zero angle matters.
Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Vec3& pivotInA,
                                                           const Vec3& axisInA, bool useReferenceFrameA) {
    if (!physics3DConstraintBodyReady(rbA)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DHingeConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint = new btHingeConstraint(*rbA->getRigidBody(), convertVec3TobtVector3(pivotInA),
                                                    convertVec3TobtVector3(axisInA), useReferenceFrameA);
    constraint->setBodies(rbA, nullptr);
    constraint->autorelease();
    return constraint;
}

// Pivots and axes come in pairs, one in the space of each body. The reference flag flips the sign
// of the angle Bullet reports: a turn read as 0.5 without it reads as -0.5 with it.
Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Vec3& pivotInA, const Vec3& pivotInB, const Vec3& axisInA,
                                                           const Vec3& axisInB, bool useReferenceFrameA) {
    if (!physics3DConstraintBodyReady(rbA) || !physics3DConstraintBodyReady(rbB)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DHingeConstraint();
    if (constraint == nullptr) return nullptr;
    btVector3 axisA = convertVec3TobtVector3(axisInA);
    btVector3 axisB = convertVec3TobtVector3(axisInB);
    constraint->_constraint =
        new btHingeConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), convertVec3TobtVector3(pivotInA),
                              convertVec3TobtVector3(pivotInB), axisA, axisB, useReferenceFrameA);
    constraint->setBodies(rbA, rbB);
    constraint->autorelease();
    return constraint;
}

// Gives full control of both frames, and with them of the relative pose that counts as angle zero.
Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Mat4& rbAFrame, const Mat4& rbBFrame,
                                                           bool useReferenceFrameA) {
    if (!physics3DConstraintBodyReady(rbA) || !physics3DConstraintBodyReady(rbB)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DHingeConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint =
        new btHingeConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), convertMat4TobtTransform(rbAFrame),
                              convertMat4TobtTransform(rbBFrame), useReferenceFrameA);
    constraint->setBodies(rbA, rbB);
    constraint->autorelease();
    return constraint;
}

Mat4 Physics3DHingeConstraint::getFrameOffsetA() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_HINGE->getFrameOffsetA()));
}
Mat4 Physics3DHingeConstraint::getFrameOffsetB() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_HINGE->getFrameOffsetB()));
}
// Replaces both frames together; to change one, read the other first and pass it back. With a
// single body, frameB is a world-space frame.
void Physics3DHingeConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    TS_WRITE(btHingeConstraint)->setFrames(convertMat4TobtTransform(frameA), convertMat4TobtTransform(frameB));
}
// With this on, Bullet holds the hinge axis but no longer keeps the pivots together, so the bodies
// may drift apart.
void Physics3DHingeConstraint::setAngularOnly(bool angularOnly) {
    TS_WRITE(btHingeConstraint)->setAngularOnly(angularOnly);
}
// Sets switch, speed and strength in one call. It is this class's one route to the target
// velocity.
void Physics3DHingeConstraint::enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse) {
    TS_WRITE(btHingeConstraint)->enableAngularMotor(enableMotor, targetVelocity, maxMotorImpulse);
}
// Flips the switch alone; the motor resumes with the velocity and impulse stored before.
void Physics3DHingeConstraint::enableMotor(bool enableMotor) { TS_WRITE(btHingeConstraint)->enableMotor(enableMotor); }
void Physics3DHingeConstraint::setMaxMotorImpulse(float maxMotorImpulse) {
    TS_WRITE(btHingeConstraint)->setMaxMotorImpulse(maxMotorImpulse);
}
// Angles are in radians. A low value above the high one removes the limit: (-0.5, 0.5) allows half
// a radian either way, while (1, -1) lets the hinge spin freely.
void Physics3DHingeConstraint::setLimit(float low, float high, float softness, float biasFactor,
                                        float relaxationFactor) {
    TS_WRITE(btHingeConstraint)->setLimit(low, high, softness, biasFactor, relaxationFactor);
}
void Physics3DHingeConstraint::setAxis(const Vec3& axisInA) {
    // A named local is required, because Bullet's setAxis takes a non-const reference and a
    // temporary would not bind to it.
    btVector3 axis = convertVec3TobtVector3(axisInA);
    TS_WRITE(btHingeConstraint)->setAxis(axis);
}
float Physics3DHingeConstraint::getLowerLimit() const { return TS_READ(0.0f, TS_HINGE->getLowerLimit()); }
float Physics3DHingeConstraint::getUpperLimit() const { return TS_READ(0.0f, TS_HINGE->getUpperLimit()); }
// Computed from the bodies' present transforms at the time of the call. Bullet's method is not
// const, yet it can be called here since constness of the wrapper does not extend to the object it
// points at.
float Physics3DHingeConstraint::getHingeAngle() const { return TS_READ(0.0f, TS_HINGE->getHingeAngle()); }
// Measures the angle for two supplied world transforms in place of the current ones, so a pose can
// be tested without moving a body.
float Physics3DHingeConstraint::getHingeAngle(const Mat4& transA, const Mat4& transB) {
    return TS_READ(0.0f, TS_HINGE->getHingeAngle(convertMat4TobtTransform(transA), convertMat4TobtTransform(transB)));
}
// Answers the same Bullet frame as getFrameOffsetA; both names exist in Bullet's hinge and both
// are kept.
Mat4 Physics3DHingeConstraint::getAFrame() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_HINGE->getAFrame()));
}
Mat4 Physics3DHingeConstraint::getBFrame() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_HINGE->getBFrame()));
}
bool Physics3DHingeConstraint::getAngularOnly() const { return TS_READ(false, TS_HINGE->getAngularOnly()); }
bool Physics3DHingeConstraint::getEnableAngularMotor() const {
    return TS_READ(false, TS_HINGE->getEnableAngularMotor());
}
float Physics3DHingeConstraint::getMotorTargetVelosity() const {
    return TS_READ(0.0f, TS_HINGE->getMotorTargetVelocity());
}
float Physics3DHingeConstraint::getMaxMotorImpulse() const { return TS_READ(0.0f, TS_HINGE->getMaxMotorImpulse()); }
bool Physics3DHingeConstraint::getUseFrameOffset() const { return TS_READ(false, TS_HINGE->getUseFrameOffset()); }
void Physics3DHingeConstraint::setUseFrameOffset(bool frameOffsetOnOff) {
    TS_WRITE(btHingeConstraint)->setUseFrameOffset(frameOffsetOnOff);
}

#undef TS_HINGE

// ---- slider

#define TS_SLIDER static_cast<btSliderConstraint*>(_constraint)

// A slider has just a two-body create form, so both bodies are set on each one that create
// returns.
Physics3DSliderConstraint::Physics3DSliderConstraint() { _type = ConstraintType::SLIDER; }

// Bullet slides and turns about the X axis of the given frames. The flag chooses whose frame the
// linear motion is measured in, A's when true.
Physics3DSliderConstraint* Physics3DSliderConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                             const Mat4& frameInA, const Mat4& frameInB,
                                                             bool useLinearReferenceFrameA) {
    if (!physics3DConstraintBodyReady(rbA) || !physics3DConstraintBodyReady(rbB)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DSliderConstraint();
    if (constraint == nullptr) return nullptr;
    // The bodies are stored before the Bullet object here, the reverse of the other types. Nothing
    // between the two steps can return early, so the result is the same.
    constraint->setBodies(rbA, rbB);
    constraint->_constraint =
        new btSliderConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), convertMat4TobtTransform(frameInA),
                               convertMat4TobtTransform(frameInB), useLinearReferenceFrameA);
    constraint->autorelease();
    return constraint;
}

Mat4 Physics3DSliderConstraint::getFrameOffsetA() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_SLIDER->getFrameOffsetA()));
}
Mat4 Physics3DSliderConstraint::getFrameOffsetB() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_SLIDER->getFrameOffsetB()));
}
float Physics3DSliderConstraint::getLowerLinLimit() const { return TS_READ(0.0f, TS_SLIDER->getLowerLinLimit()); }
// A lower bound above the upper one leaves the slide unlimited. Bounds are set one at a time, so
// moving a range past its old end passes briefly through that state.
void Physics3DSliderConstraint::setLowerLinLimit(float lowerLimit) {
    TS_WRITE(btSliderConstraint)->setLowerLinLimit(lowerLimit);
}
float Physics3DSliderConstraint::getUpperLinLimit() const { return TS_READ(0.0f, TS_SLIDER->getUpperLinLimit()); }
void Physics3DSliderConstraint::setUpperLinLimit(float upperLimit) {
    TS_WRITE(btSliderConstraint)->setUpperLinLimit(upperLimit);
}
float Physics3DSliderConstraint::getLowerAngLimit() const { return TS_READ(0.0f, TS_SLIDER->getLowerAngLimit()); }
void Physics3DSliderConstraint::setLowerAngLimit(float lowerLimit) {
    // Each bound is wrapped separately. Keep both within [-pi, pi] for a limited range: with a
    // lower bound of 0, an upper bound of 4 is stored as about -2.283, and lower above upper means
    // free rotation to Bullet.
    TS_WRITE(btSliderConstraint)->setLowerAngLimit(physics3DConstraintNormalizeAngle(lowerLimit));
}
float Physics3DSliderConstraint::getUpperAngLimit() const { return TS_READ(0.0f, TS_SLIDER->getUpperAngLimit()); }
// A value such as 7 reads back as about 0.717, so the getter need not return the number passed in.
void Physics3DSliderConstraint::setUpperAngLimit(float upperLimit) {
    TS_WRITE(btSliderConstraint)->setUpperAngLimit(physics3DConstraintNormalizeAngle(upperLimit));
}
bool Physics3DSliderConstraint::getUseLinearReferenceFrameA() const {
    return TS_READ(false, TS_SLIDER->getUseLinearReferenceFrameA());
}

// Generates a getter and a setter for one float property. The name is pasted into both the wrapper
// and the Bullet call, so it must exist under the same spelling in btSliderConstraint. Since
// __func__ is taken inside the generated function, a refused write still logs the full name, for
// example setSoftnessDirLin.
#define TS_SLIDER_FORWARD(Name)                                                                         \
    float Physics3DSliderConstraint::get##Name() const { return TS_READ(0.0f, TS_SLIDER->get##Name()); } \
    void Physics3DSliderConstraint::set##Name(float value) { TS_WRITE(btSliderConstraint)->set##Name(value); }
// This list must match the accessor list in the header. A name found here alone fails to compile,
// and one found there alone fails at link time once used.
TS_SLIDER_FORWARD(SoftnessDirLin)
TS_SLIDER_FORWARD(RestitutionDirLin)
TS_SLIDER_FORWARD(DampingDirLin)
TS_SLIDER_FORWARD(SoftnessDirAng)
TS_SLIDER_FORWARD(RestitutionDirAng)
TS_SLIDER_FORWARD(DampingDirAng)
TS_SLIDER_FORWARD(SoftnessLimLin)
TS_SLIDER_FORWARD(RestitutionLimLin)
TS_SLIDER_FORWARD(DampingLimLin)
TS_SLIDER_FORWARD(SoftnessLimAng)
TS_SLIDER_FORWARD(RestitutionLimAng)
TS_SLIDER_FORWARD(DampingLimAng)
TS_SLIDER_FORWARD(SoftnessOrthoLin)
TS_SLIDER_FORWARD(RestitutionOrthoLin)
TS_SLIDER_FORWARD(DampingOrthoLin)
TS_SLIDER_FORWARD(SoftnessOrthoAng)
TS_SLIDER_FORWARD(RestitutionOrthoAng)
TS_SLIDER_FORWARD(DampingOrthoAng)
TS_SLIDER_FORWARD(TargetLinMotorVelocity)
TS_SLIDER_FORWARD(MaxLinMotorForce)
TS_SLIDER_FORWARD(TargetAngMotorVelocity)
TS_SLIDER_FORWARD(MaxAngMotorForce)
#undef TS_SLIDER_FORWARD

void Physics3DSliderConstraint::setPoweredLinMotor(bool onOff) {
    // Turns the motor on or off and nothing else; its speed and force come from
    // TargetLinMotorVelocity and MaxLinMotorForce.
    TS_WRITE(btSliderConstraint)->setPoweredLinMotor(onOff);
}
bool Physics3DSliderConstraint::getPoweredLinMotor() const { return TS_READ(false, TS_SLIDER->getPoweredLinMotor()); }
void Physics3DSliderConstraint::setPoweredAngMotor(bool onOff) {
    // The angular motor is independent of the linear one, with TargetAngMotorVelocity and
    // MaxAngMotorForce as its settings.
    TS_WRITE(btSliderConstraint)->setPoweredAngMotor(onOff);
}
bool Physics3DSliderConstraint::getPoweredAngMotor() const { return TS_READ(false, TS_SLIDER->getPoweredAngMotor()); }
// Bullet stores this value when it prepares the constraint for solving, so it does not follow a
// body moved by hand until the next step.
float Physics3DSliderConstraint::getLinearPos() const { return TS_READ(0.0f, TS_SLIDER->getLinearPos()); }
// Also a stored value, and refreshed by Bullet only while the angular limits are active, that is
// with lower not above upper.
float Physics3DSliderConstraint::getAngularPos() const { return TS_READ(0.0f, TS_SLIDER->getAngularPos()); }
bool Physics3DSliderConstraint::getUseFrameOffset() const { return TS_READ(false, TS_SLIDER->getUseFrameOffset()); }
void Physics3DSliderConstraint::setUseFrameOffset(bool frameOffsetOnOff) {
    TS_WRITE(btSliderConstraint)->setUseFrameOffset(frameOffsetOnOff);
}
// Both frames change at once, each in the space of its own body.
void Physics3DSliderConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    TS_WRITE(btSliderConstraint)->setFrames(convertMat4TobtTransform(frameA), convertMat4TobtTransform(frameB));
}

#undef TS_SLIDER

// ---- cone twist

#define TS_CONE static_cast<btConeTwistConstraint*>(_constraint)

// Tag for the log; the two create forms below supply the matching btConeTwistConstraint.
Physics3DConeTwistConstraint::Physics3DConeTwistConstraint() { _type = ConstraintType::CONE_TWIST; }

// One-body form: the cone is fixed in the world, and Bullet derives the second frame, which
// getBFrame can read back.
Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, const Mat4& frameA) {
    if (!physics3DConstraintBodyReady(rbA)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DConeTwistConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint = new btConeTwistConstraint(*rbA->getRigidBody(), convertMat4TobtTransform(frameA));
    constraint->setBodies(rbA, nullptr);
    constraint->autorelease();
    return constraint;
}

// Two-body form. The X axis of each frame is the twist axis, and the swing is the tilt of one X
// axis against the other.
Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                                   const Mat4& frameA, const Mat4& frameB) {
    if (!physics3DConstraintBodyReady(rbA) || !physics3DConstraintBodyReady(rbB)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DConeTwistConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint = new btConeTwistConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(),
                                                        convertMat4TobtTransform(frameA),
                                                        convertMat4TobtTransform(frameB));
    constraint->setBodies(rbA, rbB);
    constraint->autorelease();
    return constraint;
}

// Spans are in radians and count from the centre to one side: a twistSpan of 0.5 allows twist from
// -0.5 to 0.5, one radian in all.
void Physics3DConeTwistConstraint::setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness,
                                            float biasFactor, float relaxationFactor) {
    TS_WRITE(btConeTwistConstraint)->setLimit(swingSpan1, swingSpan2, twistSpan, softness, biasFactor, relaxationFactor);
}
Mat4 Physics3DConeTwistConstraint::getAFrame() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_CONE->getAFrame()));
}
Mat4 Physics3DConeTwistConstraint::getBFrame() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_CONE->getBFrame()));
}
float Physics3DConeTwistConstraint::getSwingSpan1() const { return TS_READ(0.0f, TS_CONE->getSwingSpan1()); }
float Physics3DConeTwistConstraint::getSwingSpan2() const { return TS_READ(0.0f, TS_CONE->getSwingSpan2()); }
float Physics3DConeTwistConstraint::getTwistSpan() const { return TS_READ(0.0f, TS_CONE->getTwistSpan()); }
// Comes from Bullet's last evaluation of the joint, not from a fresh calculation on each call.
float Physics3DConeTwistConstraint::getTwistAngle() const { return TS_READ(0.0f, TS_CONE->getTwistAngle()); }
void Physics3DConeTwistConstraint::setDamping(float damping) { TS_WRITE(btConeTwistConstraint)->setDamping(damping); }
void Physics3DConeTwistConstraint::enableMotor(bool b) { TS_WRITE(btConeTwistConstraint)->enableMotor(b); }
// Shares one stored value with the normalised setter; calling this one also clears Bullet's
// normalised flag.
void Physics3DConeTwistConstraint::setMaxMotorImpulse(float maxMotorImpulse) {
    TS_WRITE(btConeTwistConstraint)->setMaxMotorImpulse(maxMotorImpulse);
}
// Stores the number and sets the flag, so whichever of the two setters ran last decides how the
// motor reads the strength.
void Physics3DConeTwistConstraint::setMaxMotorImpulseNormalized(float maxMotorImpulse) {
    TS_WRITE(btConeTwistConstraint)->setMaxMotorImpulseNormalized(maxMotorImpulse);
}
bool Physics3DConeTwistConstraint::isMaxMotorImpulseNormalized() const {
    return TS_READ(false, TS_CONE->isMaxMotorImpulseNormalized());
}
float Physics3DConeTwistConstraint::getFixThresh() const { return TS_READ(0.0f, TS_CONE->getFixThresh()); }
// Swing spans below this threshold are treated by Bullet as locked, so raising it can freeze a
// narrow swing that used to move.
void Physics3DConeTwistConstraint::setFixThresh(float fixThresh) {
    TS_WRITE(btConeTwistConstraint)->setFixThresh(fixThresh);
}
// Pure geometry: a point on the edge of the swing cone at the given angle round the twist axis,
// fLength away. It depends on the swing spans and moves nothing.
Vec3 Physics3DConeTwistConstraint::GetPointForAngle(float fAngleInRadians, float fLength) const {
    return TS_READ(Vec3::ZERO, convertbtVector3ToVec3(TS_CONE->GetPointForAngle(fAngleInRadians, fLength)));
}
void Physics3DConeTwistConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    TS_WRITE(btConeTwistConstraint)->setFrames(convertMat4TobtTransform(frameA), convertMat4TobtTransform(frameB));
}
// The same Bullet frame that getAFrame answers.
Mat4 Physics3DConeTwistConstraint::getFrameOffsetA() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_CONE->getFrameOffsetA()));
}
Mat4 Physics3DConeTwistConstraint::getFrameOffsetB() const {
    return TS_READ(Mat4::IDENTITY, convertbtTransformToMat4(TS_CONE->getFrameOffsetB()));
}

#undef TS_CONE

// ---- six degrees of freedom

#define TS_SIXDOF static_cast<btGeneric6DofConstraint*>(_constraint)

// The last type in the enum, on which the name table's size check rests.
Physics3D6DofConstraint::Physics3D6DofConstraint() { _type = ConstraintType::SIX_DOF; }

// The flag selects whose frame the linear limits are measured in: A's when true, B's when false.
Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                         const Mat4& frameInA, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameA) {
    if (!physics3DConstraintBodyReady(rbA) || !physics3DConstraintBodyReady(rbB)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3D6DofConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint =
        new btGeneric6DofConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), convertMat4TobtTransform(frameInA),
                                    convertMat4TobtTransform(frameInB), useLinearReferenceFrameA);
    constraint->setBodies(rbA, rbB);
    constraint->autorelease();
    return constraint;
}

// Unlike the other one-body forms, this one puts the body on side B and lets the world stand for
// A.
Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameB) {
    if (!physics3DConstraintBodyReady(rbB)) return nullptr;
    auto* constraint = new (std::nothrow) Physics3D6DofConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint = new btGeneric6DofConstraint(*rbB->getRigidBody(), convertMat4TobtTransform(frameInB),
                                                          useLinearReferenceFrameB);
    // The null goes first to match Bullet's roles, so getBodyA answers null and code that looks
    // for the body must ask getBodyB.
    constraint->setBodies(nullptr, rbB);
    constraint->autorelease();
    return constraint;
}

// Each axis is judged alone against the upper limit: equal values lock it, lower below upper gives
// a range, lower above upper frees it. Lower (0, -1, 1) with upper (0, 1, -1) locks X, lets Y
// travel from -1 to 1 and frees Z.
void Physics3D6DofConstraint::setLinearLowerLimit(const Vec3& linearLower) {
    TS_WRITE(btGeneric6DofConstraint)->setLinearLowerLimit(convertVec3TobtVector3(linearLower));
}
Vec3 Physics3D6DofConstraint::getLinearLowerLimit() const {
    // Bullet returns the limit through a reference parameter, so TS_READ does not fit. The zero
    // start doubles as the neutral answer when there is no Bullet object.
    btVector3 value(0, 0, 0);
    if (_constraint != nullptr) TS_SIXDOF->getLinearLowerLimit(value);
    return convertbtVector3ToVec3(value);
}
void Physics3D6DofConstraint::setLinearUpperLimit(const Vec3& linearUpper) {
    TS_WRITE(btGeneric6DofConstraint)->setLinearUpperLimit(convertVec3TobtVector3(linearUpper));
}
Vec3 Physics3D6DofConstraint::getLinearUpperLimit() const {
    btVector3 value(0, 0, 0);
    if (_constraint != nullptr) TS_SIXDOF->getLinearUpperLimit(value);
    return convertbtVector3ToVec3(value);
}
// Radians per axis, which Bullet wraps into [-pi, pi]. A component of 4 therefore reads back as
// about -2.283.
void Physics3D6DofConstraint::setAngularLowerLimit(const Vec3& angularLower) {
    TS_WRITE(btGeneric6DofConstraint)->setAngularLowerLimit(convertVec3TobtVector3(angularLower));
}
Vec3 Physics3D6DofConstraint::getAngularLowerLimit() const {
    btVector3 value(0, 0, 0);
    if (_constraint != nullptr) TS_SIXDOF->getAngularLowerLimit(value);
    return convertbtVector3ToVec3(value);
}
// Follows the same lock, range and free rule as the linear limits, applied to the wrapped values.
void Physics3D6DofConstraint::setAngularUpperLimit(const Vec3& angularUpper) {
    TS_WRITE(btGeneric6DofConstraint)->setAngularUpperLimit(convertVec3TobtVector3(angularUpper));
}
Vec3 Physics3D6DofConstraint::getAngularUpperLimit() const {
    btVector3 value(0, 0, 0);
    if (_constraint != nullptr) TS_SIXDOF->getAngularUpperLimit(value);
    return convertbtVector3ToVec3(value);
}
// Indices 0 to 2 are the linear axes and 3 to 5 the angular ones, so 4 asks about rotation on Y. A
// locked axis counts as limited. Any index outside 0 to 5 answers false, as does an inert object.
bool Physics3D6DofConstraint::isLimited(int limitIndex) const {
    // Bullet reads its limit arrays unchecked.
    return _constraint != nullptr && limitIndex >= 0 && limitIndex < 6 && TS_SIXDOF->isLimited(limitIndex);
}
bool Physics3D6DofConstraint::getUseFrameOffset() const { return TS_READ(false, TS_SIXDOF->getUseFrameOffset()); }
void Physics3D6DofConstraint::setUseFrameOffset(bool frameOffsetOnOff) {
    TS_WRITE(btGeneric6DofConstraint)->setUseFrameOffset(frameOffsetOnOff);
}

#undef TS_SIXDOF
#undef TS_WRITE
#undef TS_READ

} // namespace tessera
