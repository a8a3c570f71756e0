#pragma once
#include <functional>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec3.h"

class btRigidBody;
class btTransform;
class btVector3;
class btMotionState;

namespace tessera {

class Physics3DShape;
class Physics3DWorld;
class Physics3DConstraint;
class Physics3DRigidBody;

// Conversions between the engine's math types and Bullet's. The transform conversions
// ignore m[3], m[7], m[11] and m[15]; a scale in the upper 3 x 3 crosses unchanged.
btVector3 convertVec3TobtVector3(const Vec3& vec3);
Vec3 convertbtVector3ToVec3(const btVector3& btVec3);
btTransform convertMat4TobtTransform(const Mat4& mat4);
Mat4 convertbtTransformToMat4(const btTransform& btTrans);

struct CollisionPoint3D {
    Vec3 localPositionOnA;
    Vec3 worldPositionOnA;
    Vec3 localPositionOnB;
    Vec3 worldPositionOnB;
    Vec3 worldNormalOnB;
};

class Physics3DObject;

struct Physics3DCollisionInfo {
    Physics3DObject* objA = nullptr;
    Physics3DObject* objB = nullptr;
    std::vector<CollisionPoint3D> collisionPointList;
};

struct RigidBodyDescriptor {
    float mass = 0.0f;
    Vec3 localInertia = Vec3(0.0f, 0.0f, 0.0f);
    Physics3DShape* shape = nullptr;
    Mat4 originalTransform = Mat4::IDENTITY;
    bool disableSleep = false;
};

// Base of everything a 3D physics world simulates.
class Physics3DObject : public Ref {
public:
    enum class PhysicsObjType { UNKNOWN = 0, RIGID_BODY = 1, COLLIDER = 2 };
    using CollisionCallbackFunc = std::function<void(const Physics3DCollisionInfo&)>;

    virtual PhysicsObjType getObjType() const { return _type; }
    virtual Mat4 getWorldTransform() const = 0;

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }
    // The world is told, so that it can clear this field when it dies first.
    void setPhysicsWorld(Physics3DWorld* world);
    Physics3DWorld* getPhysicsWorld() const { return _physicsWorld; }
    // A world holding this object recomputes whether it must scan for contacts.
    void setCollisionCallback(const CollisionCallbackFunc& callback);
    const CollisionCallbackFunc& getCollisionCallback() const { return _collisionCallback; }
    bool needCollisionCallback() const { return static_cast<bool>(_collisionCallback); }
    void setMask(int mask) { _mask = mask; }
    int getMask() const { return _mask; }

protected:
    Physics3DObject();
    ~Physics3DObject() override;

    PhysicsObjType _type;
    void* _userData;
    Physics3DWorld* _physicsWorld;  // not retained; cleared by the world when it dies
    CollisionCallbackFunc _collisionCallback;
    int _mask;

private:
    friend class Physics3DWorld;
    // The worlds whose object lists hold this object (not retained; each removes itself).
    std::vector<Physics3DWorld*> _holdingWorlds;
};

// A body made by new() alone has no Bullet body: its reads answer zero (the identity for a
// transform) and its writes change nothing, with a log line.
class Physics3DRigidBody : public Physics3DObject {
public:
    static Physics3DRigidBody* create(RigidBodyDescriptor* info);
    bool init(RigidBodyDescriptor* info);

    btRigidBody* getRigidBody() const { return _btRigidBody; }
    Physics3DShape* getShape() const { return _physics3DShape; }

    void applyForce(const Vec3& force, const Vec3& relPos);
    void applyCentralForce(const Vec3& force);
    void applyCentralImpulse(const Vec3& impulse);
    void applyTorque(const Vec3& torque);
    void applyTorqueImpulse(const Vec3& torque);
    void applyImpulse(const Vec3& impulse, const Vec3& relPos);
    void applyDamping(float timeStep);
    void setLinearVelocity(const Vec3& linVel);
    Vec3 getLinearVelocity() const;
    void setLinearFactor(const Vec3& linearFactor);
    Vec3 getLinearFactor() const;
    void setAngularFactor(const Vec3& angFac);
    void setAngularFactor(float angFac);
    Vec3 getAngularFactor() const;
    void setAngularVelocity(const Vec3& angVel);
    Vec3 getAngularVelocity() const;
    void setCenterOfMassTransform(const Mat4& xform);
    Mat4 getCenterOfMassTransform() const;
    void setDamping(float linDamping, float angDamping);
    float getLinearDamping() const;
    float getAngularDamping() const;
    void setGravity(const Vec3& acceleration);
    Vec3 getGravity() const;
    void setInvInertiaDiagLocal(const Vec3& diagInvInertia);
    Vec3 getInvInertiaDiagLocal() const;
    void setMassProps(float mass, const Vec3& inertia);
    float getInvMass() const;
    Vec3 getTotalForce() const;
    Vec3 getTotalTorque() const;
    void setRestitution(float rest);
    float getRestitution() const;
    void setFriction(float frict);
    float getFriction() const;
    void setRollingFriction(float frict);
    float getRollingFriction() const;
    void setHitFraction(float hitFraction);
    float getHitFraction() const;
    void setCcdMotionThreshold(float ccdMotionThreshold);
    float getCcdMotionThreshold() const;
    void setCcdSweptSphereRadius(float radius);
    float getCcdSweptSphereRadius() const;

    void setKinematic(bool kinematic);
    bool isKinematic() const;
    void setActive(bool active);

    void addConstraint(Physics3DConstraint* constraint);
    void removeConstraint(Physics3DConstraint* constraint);
    void removeConstraint(unsigned int idx);
    Physics3DConstraint* getConstraint(unsigned int idx) const;
    unsigned int getConstraintCount() const;

    Mat4 getWorldTransform() const override;

protected:
    Physics3DRigidBody();
    ~Physics3DRigidBody() override;

    btRigidBody* _btRigidBody;
    Physics3DShape* _physics3DShape;
    std::vector<Physics3DConstraint*> _constraintList;
};

} // namespace tessera
