#include "tessera/physics3d/TSPhysics3DConstraint.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <new>

#include "tessera/physics3d/TSPhysics3DObject.h"

namespace tessera {

namespace {

// Remainder by 2 pi, then one turn back in when still outside [-pi, pi].
float physics3DConstraintNormalizeAngle(float angle) {
    const float twoPi = static_cast<float>(2.0 * M_PI);
    angle = std::fmod(angle, twoPi);
    if (angle < -static_cast<float>(M_PI)) return angle + twoPi;
    if (angle > static_cast<float>(M_PI)) return angle - twoPi;
    return angle;
}

} // namespace

Physics3DConstraint::Physics3DConstraint()
    : _constraint(nullptr), _bodyA(nullptr), _bodyB(nullptr), _type(ConstraintType::UNKNOWN), _userData(nullptr) {}

Physics3DConstraint::~Physics3DConstraint() {
    if (_bodyA != nullptr) _bodyA->release();
    if (_bodyB != nullptr) _bodyB->release();
    delete _constraint;
}

void Physics3DConstraint::setBodies(Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB) {
    if (bodyA != nullptr) bodyA->retain();
    if (bodyB != nullptr) bodyB->retain();
    if (_bodyA != nullptr) _bodyA->release();
    if (_bodyB != nullptr) _bodyB->release();
    _bodyA = bodyA;
    _bodyB = bodyB;
}

float Physics3DConstraint::getBreakingImpulse() const { return _constraint->getBreakingImpulseThreshold(); }
void Physics3DConstraint::setBreakingImpulse(float impulse) { _constraint->setBreakingImpulseThreshold(impulse); }
bool Physics3DConstraint::isEnabled() const { return _constraint->isEnabled(); }
void Physics3DConstraint::setEnabled(bool enabled) { _constraint->setEnabled(enabled); }
int Physics3DConstraint::getOverrideNumSolverIterations() const { return _constraint->getOverrideNumSolverIterations(); }
void Physics3DConstraint::setOverrideNumSolverIterations(int overrideNumIterations) {
    _constraint->setOverrideNumSolverIterations(overrideNumIterations);
}

// ---- point to point

#define TS_P2P static_cast<btPoint2PointConstraint*>(_constraint)

Physics3DPointToPointConstraint::Physics3DPointToPointConstraint() { _type = ConstraintType::POINT_TO_POINT; }

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         const Vec3& pivotPointInA) {
    if (rbA == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DPointToPointConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->init(rbA, pivotPointInA);
    constraint->autorelease();
    return constraint;
}

Physics3DPointToPointConstraint* Physics3DPointToPointConstraint::create(Physics3DRigidBody* rbA,
                                                                         Physics3DRigidBody* rbB,
                                                                         const Vec3& pivotPointInA,
                                                                         const Vec3& pivotPointInB) {
    if (rbA == nullptr || rbB == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DPointToPointConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->init(rbA, rbB, pivotPointInA, pivotPointInB);
    constraint->autorelease();
    return constraint;
}

bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA) {
    if (rbA == nullptr) return false;
    delete _constraint;
    _constraint = new btPoint2PointConstraint(*rbA->getRigidBody(), convertVec3TobtVector3(pivotPointInA));
    setBodies(rbA, nullptr);
    return true;
}

bool Physics3DPointToPointConstraint::init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotPointInA,
                                           const Vec3& pivotPointInB) {
    if (rbA == nullptr || rbB == nullptr) return false;
    delete _constraint;
    _constraint = new btPoint2PointConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(),
                                              convertVec3TobtVector3(pivotPointInA),
                                              convertVec3TobtVector3(pivotPointInB));
    setBodies(rbA, rbB);
    return true;
}

void Physics3DPointToPointConstraint::setPivotPointInA(const Vec3& pivotA) {
    TS_P2P->setPivotA(convertVec3TobtVector3(pivotA));
}
void Physics3DPointToPointConstraint::setPivotPointInB(const Vec3& pivotB) {
    TS_P2P->setPivotB(convertVec3TobtVector3(pivotB));
}
Vec3 Physics3DPointToPointConstraint::getPivotPointInA() const { return convertbtVector3ToVec3(TS_P2P->getPivotInA()); }
Vec3 Physics3DPointToPointConstraint::getPivotPointInB() const { return convertbtVector3ToVec3(TS_P2P->getPivotInB()); }

#undef TS_P2P

// ---- hinge

#define TS_HINGE static_cast<btHingeConstraint*>(_constraint)

Physics3DHingeConstraint::Physics3DHingeConstraint() { _type = ConstraintType::HINGE; }

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                                           bool useReferenceFrameA) {
    if (rbA == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DHingeConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint =
        new btHingeConstraint(*rbA->getRigidBody(), convertMat4TobtTransform(rbAFrame), useReferenceFrameA);
    constraint->setBodies(rbA, nullptr);
    constraint->autorelease();
    return constraint;
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, const Vec3& pivotInA,
                                                           const Vec3& axisInA, bool useReferenceFrameA) {
    if (rbA == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DHingeConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint = new btHingeConstraint(*rbA->getRigidBody(), convertVec3TobtVector3(pivotInA),
                                                    convertVec3TobtVector3(axisInA), useReferenceFrameA);
    constraint->setBodies(rbA, nullptr);
    constraint->autorelease();
    return constraint;
}

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Vec3& pivotInA, const Vec3& pivotInB, const Vec3& axisInA,
                                                           const Vec3& axisInB, bool useReferenceFrameA) {
    if (rbA == nullptr || rbB == nullptr) return nullptr;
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

Physics3DHingeConstraint* Physics3DHingeConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                           const Mat4& rbAFrame, const Mat4& rbBFrame,
                                                           bool useReferenceFrameA) {
    if (rbA == nullptr || rbB == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DHingeConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint =
        new btHingeConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), convertMat4TobtTransform(rbAFrame),
                              convertMat4TobtTransform(rbBFrame), useReferenceFrameA);
    constraint->setBodies(rbA, rbB);
    constraint->autorelease();
    return constraint;
}

Mat4 Physics3DHingeConstraint::getFrameOffsetA() const { return convertbtTransformToMat4(TS_HINGE->getFrameOffsetA()); }
Mat4 Physics3DHingeConstraint::getFrameOffsetB() const { return convertbtTransformToMat4(TS_HINGE->getFrameOffsetB()); }
void Physics3DHingeConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    TS_HINGE->setFrames(convertMat4TobtTransform(frameA), convertMat4TobtTransform(frameB));
}
void Physics3DHingeConstraint::setAngularOnly(bool angularOnly) { TS_HINGE->setAngularOnly(angularOnly); }
void Physics3DHingeConstraint::enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse) {
    TS_HINGE->enableAngularMotor(enableMotor, targetVelocity, maxMotorImpulse);
}
void Physics3DHingeConstraint::enableMotor(bool enableMotor) { TS_HINGE->enableMotor(enableMotor); }
void Physics3DHingeConstraint::setMaxMotorImpulse(float maxMotorImpulse) { TS_HINGE->setMaxMotorImpulse(maxMotorImpulse); }
void Physics3DHingeConstraint::setLimit(float low, float high, float softness, float biasFactor,
                                        float relaxationFactor) {
    TS_HINGE->setLimit(low, high, softness, biasFactor, relaxationFactor);
}
void Physics3DHingeConstraint::setAxis(const Vec3& axisInA) {
    btVector3 axis = convertVec3TobtVector3(axisInA);
    TS_HINGE->setAxis(axis);
}
float Physics3DHingeConstraint::getLowerLimit() const { return TS_HINGE->getLowerLimit(); }
float Physics3DHingeConstraint::getUpperLimit() const { return TS_HINGE->getUpperLimit(); }
float Physics3DHingeConstraint::getHingeAngle() const { return TS_HINGE->getHingeAngle(); }
float Physics3DHingeConstraint::getHingeAngle(const Mat4& transA, const Mat4& transB) {
    return TS_HINGE->getHingeAngle(convertMat4TobtTransform(transA), convertMat4TobtTransform(transB));
}
Mat4 Physics3DHingeConstraint::getAFrame() const { return convertbtTransformToMat4(TS_HINGE->getAFrame()); }
Mat4 Physics3DHingeConstraint::getBFrame() const { return convertbtTransformToMat4(TS_HINGE->getBFrame()); }
bool Physics3DHingeConstraint::getAngularOnly() const { return TS_HINGE->getAngularOnly(); }
bool Physics3DHingeConstraint::getEnableAngularMotor() const { return TS_HINGE->getEnableAngularMotor(); }
float Physics3DHingeConstraint::getMotorTargetVelosity() const { return TS_HINGE->getMotorTargetVelocity(); }
float Physics3DHingeConstraint::getMaxMotorImpulse() const { return TS_HINGE->getMaxMotorImpulse(); }
bool Physics3DHingeConstraint::getUseFrameOffset() const { return TS_HINGE->getUseFrameOffset(); }
void Physics3DHingeConstraint::setUseFrameOffset(bool frameOffsetOnOff) { TS_HINGE->setUseFrameOffset(frameOffsetOnOff); }

#undef TS_HINGE

// ---- slider

#define TS_SLIDER static_cast<btSliderConstraint*>(_constraint)

Physics3DSliderConstraint::Physics3DSliderConstraint() { _type = ConstraintType::SLIDER; }

Physics3DSliderConstraint* Physics3DSliderConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                             const Mat4& frameInA, const Mat4& frameInB,
                                                             bool useLinearReferenceFrameA) {
    if (rbA == nullptr || rbB == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DSliderConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->setBodies(rbA, rbB);
    constraint->_constraint =
        new btSliderConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), convertMat4TobtTransform(frameInA),
                               convertMat4TobtTransform(frameInB), useLinearReferenceFrameA);
    constraint->autorelease();
    return constraint;
}

Mat4 Physics3DSliderConstraint::getFrameOffsetA() const { return convertbtTransformToMat4(TS_SLIDER->getFrameOffsetA()); }
Mat4 Physics3DSliderConstraint::getFrameOffsetB() const { return convertbtTransformToMat4(TS_SLIDER->getFrameOffsetB()); }
float Physics3DSliderConstraint::getLowerLinLimit() const { return TS_SLIDER->getLowerLinLimit(); }
void Physics3DSliderConstraint::setLowerLinLimit(float lowerLimit) { TS_SLIDER->setLowerLinLimit(lowerLimit); }
float Physics3DSliderConstraint::getUpperLinLimit() const { return TS_SLIDER->getUpperLinLimit(); }
void Physics3DSliderConstraint::setUpperLinLimit(float upperLimit) { TS_SLIDER->setUpperLinLimit(upperLimit); }
float Physics3DSliderConstraint::getLowerAngLimit() const { return TS_SLIDER->getLowerAngLimit(); }
void Physics3DSliderConstraint::setLowerAngLimit(float lowerLimit) {
    TS_SLIDER->setLowerAngLimit(physics3DConstraintNormalizeAngle(lowerLimit));
}
float Physics3DSliderConstraint::getUpperAngLimit() const { return TS_SLIDER->getUpperAngLimit(); }
void Physics3DSliderConstraint::setUpperAngLimit(float upperLimit) {
    TS_SLIDER->setUpperAngLimit(physics3DConstraintNormalizeAngle(upperLimit));
}
bool Physics3DSliderConstraint::getUseLinearReferenceFrameA() const { return TS_SLIDER->getUseLinearReferenceFrameA(); }

#define TS_SLIDER_FORWARD(Name)                                                        \
    float Physics3DSliderConstraint::get##Name() const { return TS_SLIDER->get##Name(); } \
    void Physics3DSliderConstraint::set##Name(float value) { TS_SLIDER->set##Name(value); }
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

void Physics3DSliderConstraint::setPoweredLinMotor(bool onOff) { TS_SLIDER->setPoweredLinMotor(onOff); }
bool Physics3DSliderConstraint::getPoweredLinMotor() const { return TS_SLIDER->getPoweredLinMotor(); }
void Physics3DSliderConstraint::setPoweredAngMotor(bool onOff) { TS_SLIDER->setPoweredAngMotor(onOff); }
bool Physics3DSliderConstraint::getPoweredAngMotor() const { return TS_SLIDER->getPoweredAngMotor(); }
float Physics3DSliderConstraint::getLinearPos() const { return TS_SLIDER->getLinearPos(); }
float Physics3DSliderConstraint::getAngularPos() const { return TS_SLIDER->getAngularPos(); }
bool Physics3DSliderConstraint::getUseFrameOffset() const { return TS_SLIDER->getUseFrameOffset(); }
void Physics3DSliderConstraint::setUseFrameOffset(bool frameOffsetOnOff) { TS_SLIDER->setUseFrameOffset(frameOffsetOnOff); }
void Physics3DSliderConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    TS_SLIDER->setFrames(convertMat4TobtTransform(frameA), convertMat4TobtTransform(frameB));
}

#undef TS_SLIDER

// ---- cone twist

#define TS_CONE static_cast<btConeTwistConstraint*>(_constraint)

Physics3DConeTwistConstraint::Physics3DConeTwistConstraint() { _type = ConstraintType::CONE_TWIST; }

Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, const Mat4& frameA) {
    if (rbA == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DConeTwistConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint = new btConeTwistConstraint(*rbA->getRigidBody(), convertMat4TobtTransform(frameA));
    constraint->setBodies(rbA, nullptr);
    constraint->autorelease();
    return constraint;
}

Physics3DConeTwistConstraint* Physics3DConeTwistConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                                   const Mat4& frameA, const Mat4& frameB) {
    if (rbA == nullptr || rbB == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3DConeTwistConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint = new btConeTwistConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(),
                                                        convertMat4TobtTransform(frameA),
                                                        convertMat4TobtTransform(frameB));
    constraint->setBodies(rbA, rbB);
    constraint->autorelease();
    return constraint;
}

void Physics3DConeTwistConstraint::setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness,
                                            float biasFactor, float relaxationFactor) {
    TS_CONE->setLimit(swingSpan1, swingSpan2, twistSpan, softness, biasFactor, relaxationFactor);
}
Mat4 Physics3DConeTwistConstraint::getAFrame() const { return convertbtTransformToMat4(TS_CONE->getAFrame()); }
Mat4 Physics3DConeTwistConstraint::getBFrame() const { return convertbtTransformToMat4(TS_CONE->getBFrame()); }
float Physics3DConeTwistConstraint::getSwingSpan1() const { return TS_CONE->getSwingSpan1(); }
float Physics3DConeTwistConstraint::getSwingSpan2() const { return TS_CONE->getSwingSpan2(); }
float Physics3DConeTwistConstraint::getTwistSpan() const { return TS_CONE->getTwistSpan(); }
float Physics3DConeTwistConstraint::getTwistAngle() const { return TS_CONE->getTwistAngle(); }
void Physics3DConeTwistConstraint::setDamping(float damping) { TS_CONE->setDamping(damping); }
void Physics3DConeTwistConstraint::enableMotor(bool b) { TS_CONE->enableMotor(b); }
void Physics3DConeTwistConstraint::setMaxMotorImpulse(float maxMotorImpulse) { TS_CONE->setMaxMotorImpulse(maxMotorImpulse); }
void Physics3DConeTwistConstraint::setMaxMotorImpulseNormalized(float maxMotorImpulse) {
    TS_CONE->setMaxMotorImpulseNormalized(maxMotorImpulse);
}
bool Physics3DConeTwistConstraint::isMaxMotorImpulseNormalized() const { return TS_CONE->isMaxMotorImpulseNormalized(); }
float Physics3DConeTwistConstraint::getFixThresh() const { return TS_CONE->getFixThresh(); }
void Physics3DConeTwistConstraint::setFixThresh(float fixThresh) { TS_CONE->setFixThresh(fixThresh); }
Vec3 Physics3DConeTwistConstraint::GetPointForAngle(float fAngleInRadians, float fLength) const {
    return convertbtVector3ToVec3(TS_CONE->GetPointForAngle(fAngleInRadians, fLength));
}
void Physics3DConeTwistConstraint::setFrames(const Mat4& frameA, const Mat4& frameB) {
    TS_CONE->setFrames(convertMat4TobtTransform(frameA), convertMat4TobtTransform(frameB));
}
Mat4 Physics3DConeTwistConstraint::getFrameOffsetA() const { return convertbtTransformToMat4(TS_CONE->getFrameOffsetA()); }
Mat4 Physics3DConeTwistConstraint::getFrameOffsetB() const { return convertbtTransformToMat4(TS_CONE->getFrameOffsetB()); }

#undef TS_CONE

// ---- six degrees of freedom

#define TS_SIXDOF static_cast<btGeneric6DofConstraint*>(_constraint)

Physics3D6DofConstraint::Physics3D6DofConstraint() { _type = ConstraintType::SIX_DOF; }

Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                         const Mat4& frameInA, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameA) {
    if (rbA == nullptr || rbB == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3D6DofConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint =
        new btGeneric6DofConstraint(*rbA->getRigidBody(), *rbB->getRigidBody(), convertMat4TobtTransform(frameInA),
                                    convertMat4TobtTransform(frameInB), useLinearReferenceFrameA);
    constraint->setBodies(rbA, rbB);
    constraint->autorelease();
    return constraint;
}

Physics3D6DofConstraint* Physics3D6DofConstraint::create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                                         bool useLinearReferenceFrameB) {
    if (rbB == nullptr) return nullptr;
    auto* constraint = new (std::nothrow) Physics3D6DofConstraint();
    if (constraint == nullptr) return nullptr;
    constraint->_constraint = new btGeneric6DofConstraint(*rbB->getRigidBody(), convertMat4TobtTransform(frameInB),
                                                          useLinearReferenceFrameB);
    constraint->setBodies(nullptr, rbB);
    constraint->autorelease();
    return constraint;
}

void Physics3D6DofConstraint::setLinearLowerLimit(const Vec3& linearLower) {
    TS_SIXDOF->setLinearLowerLimit(convertVec3TobtVector3(linearLower));
}
Vec3 Physics3D6DofConstraint::getLinearLowerLimit() const {
    btVector3 value;
    TS_SIXDOF->getLinearLowerLimit(value);
    return convertbtVector3ToVec3(value);
}
void Physics3D6DofConstraint::setLinearUpperLimit(const Vec3& linearUpper) {
    TS_SIXDOF->setLinearUpperLimit(convertVec3TobtVector3(linearUpper));
}
Vec3 Physics3D6DofConstraint::getLinearUpperLimit() const {
    btVector3 value;
    TS_SIXDOF->getLinearUpperLimit(value);
    return convertbtVector3ToVec3(value);
}
void Physics3D6DofConstraint::setAngularLowerLimit(const Vec3& angularLower) {
    TS_SIXDOF->setAngularLowerLimit(convertVec3TobtVector3(angularLower));
}
Vec3 Physics3D6DofConstraint::getAngularLowerLimit() const {
    btVector3 value;
    TS_SIXDOF->getAngularLowerLimit(value);
    return convertbtVector3ToVec3(value);
}
void Physics3D6DofConstraint::setAngularUpperLimit(const Vec3& angularUpper) {
    TS_SIXDOF->setAngularUpperLimit(convertVec3TobtVector3(angularUpper));
}
Vec3 Physics3D6DofConstraint::getAngularUpperLimit() const {
    btVector3 value;
    TS_SIXDOF->getAngularUpperLimit(value);
    return convertbtVector3ToVec3(value);
}
bool Physics3D6DofConstraint::isLimited(int limitIndex) const {
    // Bullet reads its limit arrays unchecked.
    return limitIndex >= 0 && limitIndex < 6 && TS_SIXDOF->isLimited(limitIndex);
}
bool Physics3D6DofConstraint::getUseFrameOffset() const { return TS_SIXDOF->getUseFrameOffset(); }
void Physics3D6DofConstraint::setUseFrameOffset(bool frameOffsetOnOff) { TS_SIXDOF->setUseFrameOffset(frameOffsetOnOff); }

#undef TS_SIXDOF

} // namespace tessera
