/*
 * Wraps Bullet's typed constraints as reference-counted objects. The base class owns the Bullet
 * pointer, retains up to two bodies and carries a type tag, while five subclasses add the calls of
 * one Bullet class each. Static create forms make a ready object; after that, its settings can be
 * changed whether or not a world holds it. The tag, the Bullet object allocated and the casts in
 * the subclass must agree, since nothing checks them at run time.
 */
#pragma once
#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec3.h"

// Declared outside the namespace because Bullet's classes are global; inside tessera it would name
// a different class. The forward declaration also keeps Bullet's headers away from code that
// includes this one.
class btTypedConstraint;

namespace tessera {

// Pointers are all this header needs; the source file includes the full definition to retain
// bodies and reach their Bullet objects.
class Physics3DRigidBody;

// One Bullet constraint joining a body to the world or two bodies to each other. Inert until
// a world adds it. Every create form refuses a null body it names, or one made by new() alone
// (answers null). One made by new() alone reads as neutral values and ignores writes.
class Physics3DConstraint : public Ref {
public:
    // The values index the table of class names in the source file. Put a new type before SIX_DOF
    // and add its name at the same position, so that the size check there keeps working.
    enum class ConstraintType { UNKNOWN = 0, POINT_TO_POINT, HINGE, SLIDER, CONE_TWIST, SIX_DOF };

    float getBreakingImpulse() const;
    // Reaching this impulse in a step makes Bullet disable the constraint; setEnabled(true) brings
    // it back.
    void setBreakingImpulse(float impulse);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    // Borrowed pointer, with no reference added for the caller. Null for a six degrees of freedom
    // constraint made with one body, which sits on side B.
    Physics3DRigidBody* getBodyA() const { return _bodyA; }
    // Null when a point to point, hinge or cone twist constraint was made with one body, the other
    // end being the world.
    Physics3DRigidBody* getBodyB() const { return _bodyB; }
    ConstraintType getConstraintType() const { return _type; }
    // Stored as given and handed back by getUserData. The class does not read, retain or free it,
    // so its lifetime is the caller's concern.
    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }
    int getOverrideNumSolverIterations() const;
    void setOverrideNumSolverIterations(int overrideNumIterations);
    // The wrapper keeps ownership, so the caller must not delete the result. Null for an inert
    // object, and replaced when a point to point init succeeds again.
    btTypedConstraint* getbtContraint() { return _constraint; }

protected:
    // Protected, like the destructor: outside code obtains objects from create and ends their life
    // through release, not delete.
    Physics3DConstraint();
    ~Physics3DConstraint() override;
    // Stores and retains the bodies (either may be null).
    void setBodies(Physics3DRigidBody* bodyA, Physics3DRigidBody* bodyB);

    // Owned and deleted by the destructor. It is typed as the base, and each subclass casts it
    // back to its own Bullet class.
    btTypedConstraint* _constraint;
    // Both bodies are retained while stored, so the Bullet constraint does not outlive the bodies
    // it refers to during normal use.
    Physics3DRigidBody* _bodyA;
    Physics3DRigidBody* _bodyB;
    // Written by constructors alone; a rebuild through init leaves it unchanged.
    ConstraintType _type;
    void* _userData;
};

// Holds one point of a body on a point of another body or of the world, leaving rotation free.
class Physics3DPointToPointConstraint : public Physics3DConstraint {
public:
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    static Physics3DPointToPointConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB,
                                                   const Vec3& pivotPointInA, const Vec3& pivotPointInB);
    // Returns false and changes nothing when the body has no Bullet object or a world still holds
    // this constraint. Take it out of the world before calling again.
    bool init(Physics3DRigidBody* rbA, const Vec3& pivotPointInA);
    bool init(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotPointInA, const Vec3& pivotPointInB);
    void setPivotPointInA(const Vec3& pivotA);
    // World coordinates in the one-body case, local to body B otherwise.
    void setPivotPointInB(const Vec3& pivotB);
    Vec3 getPivotPointInA() const;
    Vec3 getPivotPointInB() const;

protected:
    Physics3DPointToPointConstraint();
};

// Leaves one rotation free, about an axis shared by both sides, with an optional limit and motor.
class Physics3DHingeConstraint : public Physics3DConstraint {
public:
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, const Mat4& rbAFrame,
                                            bool useReferenceFrameA = false);
    // The axis is in the space of rbA, as is the pivot.
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, const Vec3& pivotInA, const Vec3& axisInA,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Vec3& pivotInA,
                                            const Vec3& pivotInB, const Vec3& axisInA, const Vec3& axisInB,
                                            bool useReferenceFrameA = false);
    static Physics3DHingeConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& rbAFrame,
                                            const Mat4& rbBFrame, bool useReferenceFrameA = false);

    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    void setFrames(const Mat4& frameA, const Mat4& frameB);
    void setAngularOnly(bool angularOnly);
    // The impulse caps how hard the motor may push in a step, so a heavy load can keep it below
    // the target velocity.
    void enableAngularMotor(bool enableMotor, float targetVelocity, float maxMotorImpulse);
    void enableMotor(bool enableMotor);
    void setMaxMotorImpulse(float maxMotorImpulse);
    // Pass low above high to remove the limit.
    void setLimit(float low, float high, float softness = 0.9f, float biasFactor = 0.3f, float relaxationFactor = 1.0f);
    void setAxis(const Vec3& axisInA);
    float getLowerLimit() const;
    float getUpperLimit() const;
    float getHingeAngle() const;
    // Takes world transforms of the two bodies and leaves the bodies where they are.
    float getHingeAngle(const Mat4& transA, const Mat4& transB);
    Mat4 getAFrame() const;
    Mat4 getBFrame() const;
    bool getAngularOnly() const;
    bool getEnableAngularMotor() const;
    float getMotorTargetVelosity() const;
    float getMaxMotorImpulse() const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);

protected:
    Physics3DHingeConstraint();
};

// Lets two bodies slide along one axis and turn about it, with separate limits and motors for the
// two motions.
class Physics3DSliderConstraint : public Physics3DConstraint {
public:
    static Physics3DSliderConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameInA,
                                             const Mat4& frameInB, bool useLinearReferenceFrameA);

    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;
    float getLowerLinLimit() const;
    void setLowerLinLimit(float lowerLimit);
    float getUpperLinLimit() const;
    void setUpperLinLimit(float upperLimit);
    float getLowerAngLimit() const;
    // Brought into [-pi, pi] first.
    void setLowerAngLimit(float lowerLimit);
    float getUpperAngLimit() const;
    // Wrapped like the lower bound, and on its own, so pass values already inside [-pi, pi] to
    // keep lower and upper in order.
    void setUpperAngLimit(float upperLimit);
    bool getUseLinearReferenceFrameA() const;

// Declares one getter and setter pair per name; the source file defines them from a matching list.
// The macro is undefined after the list so it does not leak into including files.
#define TS_SLIDER_ACCESSORS(Name) \
    float get##Name() const;      \
    void set##Name(float value);
    TS_SLIDER_ACCESSORS(SoftnessDirLin)
    TS_SLIDER_ACCESSORS(RestitutionDirLin)
    TS_SLIDER_ACCESSORS(DampingDirLin)
    TS_SLIDER_ACCESSORS(SoftnessDirAng)
    TS_SLIDER_ACCESSORS(RestitutionDirAng)
    TS_SLIDER_ACCESSORS(DampingDirAng)
    TS_SLIDER_ACCESSORS(SoftnessLimLin)
    TS_SLIDER_ACCESSORS(RestitutionLimLin)
    TS_SLIDER_ACCESSORS(DampingLimLin)
    TS_SLIDER_ACCESSORS(SoftnessLimAng)
    TS_SLIDER_ACCESSORS(RestitutionLimAng)
    TS_SLIDER_ACCESSORS(DampingLimAng)
    TS_SLIDER_ACCESSORS(SoftnessOrthoLin)
    TS_SLIDER_ACCESSORS(RestitutionOrthoLin)
    TS_SLIDER_ACCESSORS(DampingOrthoLin)
    TS_SLIDER_ACCESSORS(SoftnessOrthoAng)
    TS_SLIDER_ACCESSORS(RestitutionOrthoAng)
    TS_SLIDER_ACCESSORS(DampingOrthoAng)
    TS_SLIDER_ACCESSORS(TargetLinMotorVelocity)
    TS_SLIDER_ACCESSORS(MaxLinMotorForce)
    TS_SLIDER_ACCESSORS(TargetAngMotorVelocity)
    TS_SLIDER_ACCESSORS(MaxAngMotorForce)
#undef TS_SLIDER_ACCESSORS
    void setPoweredLinMotor(bool onOff);
    bool getPoweredLinMotor() const;
    void setPoweredAngMotor(bool onOff);
    bool getPoweredAngMotor() const;
    // Signed distance along the slide axis as of Bullet's last preparation of the joint.
    float getLinearPos() const;
    float getAngularPos() const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);
    void setFrames(const Mat4& frameA, const Mat4& frameB);

protected:
    Physics3DSliderConstraint();
};

// Limits how far one body may tilt and twist against the other, as a shoulder does.
class Physics3DConeTwistConstraint : public Physics3DConstraint {
public:
    static Physics3DConeTwistConstraint* create(Physics3DRigidBody* rbA, const Mat4& frameA);
    static Physics3DConeTwistConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameA,
                                                const Mat4& frameB);

    // The three spans are half-ranges, measured from the centre to one side.
    void setLimit(float swingSpan1, float swingSpan2, float twistSpan, float softness = 1.0f, float biasFactor = 0.3f,
                  float relaxationFactor = 1.0f);
    Mat4 getAFrame() const;
    Mat4 getBFrame() const;
    float getSwingSpan1() const;
    float getSwingSpan2() const;
    float getTwistSpan() const;
    float getTwistAngle() const;
    void setDamping(float damping);
    void enableMotor(bool b);
    void setMaxMotorImpulse(float maxMotorImpulse);
    // Overwrites the value set by setMaxMotorImpulse, and the reverse, so call just one of them.
    void setMaxMotorImpulseNormalized(float maxMotorImpulse);
    // Whether the motor impulse was last set as normalised.
    bool isMaxMotorImpulseNormalized() const;
    float getFixThresh() const;
    void setFixThresh(float fixThresh);
    Vec3 GetPointForAngle(float fAngleInRadians, float fLength) const;
    // Virtual here, while the hinge and slider versions are not, so a derived class can take over
    // the frame change.
    virtual void setFrames(const Mat4& frameA, const Mat4& frameB);
    Mat4 getFrameOffsetA() const;
    Mat4 getFrameOffsetB() const;

protected:
    Physics3DConeTwistConstraint();
};

// Gives each of three translations and three rotations its own limit, which can lock it, bound it
// or free it.
class Physics3D6DofConstraint : public Physics3DConstraint {
public:
    static Physics3D6DofConstraint* create(Physics3DRigidBody* rbA, Physics3DRigidBody* rbB, const Mat4& frameInA,
                                           const Mat4& frameInB, bool useLinearReferenceFrameA);
    // The single body takes side B, so getBodyA is null afterwards.
    static Physics3D6DofConstraint* create(Physics3DRigidBody* rbB, const Mat4& frameInB,
                                           bool useLinearReferenceFrameB);

    void setLinearLowerLimit(const Vec3& linearLower);
    Vec3 getLinearLowerLimit() const;
    void setLinearUpperLimit(const Vec3& linearUpper);
    Vec3 getLinearUpperLimit() const;
    void setAngularLowerLimit(const Vec3& angularLower);
    Vec3 getAngularLowerLimit() const;
    void setAngularUpperLimit(const Vec3& angularUpper);
    Vec3 getAngularUpperLimit() const;
    // Accepts 0 to 5, linear axes before angular; other values answer false without reaching
    // Bullet.
    bool isLimited(int limitIndex) const;
    bool getUseFrameOffset() const;
    void setUseFrameOffset(bool frameOffsetOnOff);

protected:
    Physics3D6DofConstraint();
};

} // namespace tessera
