#pragma once
// Joints tie two bodies together with one or two library constraints. A joint registers
// with both bodies when it is constructed and gets its constraints when a world installs it
// at its next frame update. Joints are not reference counted: the world deletes those it
// removes with destruction, and a body deletes, when it dies, the joints still attached to
// it. Anchors are in the local coordinates of their body unless said otherwise.
//
// Until a joint is installed its accessors read and write the values it was constructed
// with (or, for values the library takes from the bodies, what the bodies give now); the
// installation uses what they hold then.

#include <vector>

#include "tessera/core/math/TSVec2.h"

struct cpConstraint;

namespace tessera {

class PhysicsBody;
class PhysicsWorld;

class PhysicsJoint {
public:
    // Frees the constraints; scripts that still hold the joint get an error from then on.
    virtual ~PhysicsJoint();

    PhysicsBody* getBodyA() const { return _bodyA; }
    PhysicsBody* getBodyB() const { return _bodyB; }
    PhysicsWorld* getWorld() const { return _world; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enable; }
    // With a world: true adds the joint to it, false removes it without destruction.
    void setEnable(bool enable);
    bool isCollisionEnabled() const { return _collisionEnable; }
    void setCollisionEnable(bool enable) { _collisionEnable = enable; }
    float getMaxForce() const { return _maxForce; }
    // Negative and NaN forces are ignored.
    void setMaxForce(float force);
    // Out of the world without destruction: the caller owns the joint from then on.
    void removeFormWorld();

    // ---- used by the world ----
    void setWorld(PhysicsWorld* world) { _world = world; }
    bool isDestroyOnRemoval() const { return _destroyOnRemoval; }
    void setDestroyOnRemoval(bool destroy) { _destroyOnRemoval = destroy; }
    const std::vector<cpConstraint*>& getConstraints() const { return _cpConstraints; }
    // Builds the constraints and puts them into the world's space; a joint that was removed
    // without destruction goes back into the space and into both bodies' joint lists.
    bool installInSpace();
    bool isInstalled() const { return !_constraintsPending; }

protected:
    // Registers the joint with both bodies.
    PhysicsJoint(PhysicsBody* a, PhysicsBody* b);

    virtual bool createConstraints() { return false; }
    // Appends a made constraint; false for null.
    bool keep(cpConstraint* constraint);
    // The first constraint once built, else null.
    cpConstraint* first() const { return _constraintsPending || _cpConstraints.empty() ? nullptr : _cpConstraints[0]; }
    // The world distance now between anchor1 on body A and anchor2 on body B.
    float anchorDistance(const Vec2& anchor1, const Vec2& anchor2) const;

    std::vector<cpConstraint*> _cpConstraints;  // owned
    PhysicsBody* _bodyA;  // not retained
    PhysicsBody* _bodyB;  // not retained
    PhysicsWorld* _world;
    bool _enable;
    bool _collisionEnable;
    bool _destroyOnRemoval;
    int _tag;
    float _maxForce;
    bool _constraintsPending;
};

// Both bodies' nodes move to the anchor (a world point); the bodies then turn and move as
// one and pass through each other.
class PhysicsJointFixed : public PhysicsJoint {
public:
    static PhysicsJointFixed* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchor);

protected:
    PhysicsJointFixed(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    Vec2 _anchor;
};

class PhysicsJointPin : public PhysicsJoint {
public:
    // One pivot, a world point.
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& pivot);
    static PhysicsJointPin* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

protected:
    PhysicsJointPin(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    bool _useSpecificAnchr = false;
    Vec2 _anchr1;
    Vec2 _anchr2;
};

// Keeps the anchors between min and max apart.
class PhysicsJointLimit : public PhysicsJoint {
public:
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                        float min, float max);
    // min 0, max the anchors' distance now.
    static PhysicsJointLimit* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    PhysicsJointLimit(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    Vec2 _anchr1;
    Vec2 _anchr2;
    float _min = 0.0f;
    float _max = 0.0f;
};

// Keeps the anchors at the distance they have when the joint is installed.
class PhysicsJointDistance : public PhysicsJoint {
public:
    static PhysicsJointDistance* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2);

    float getDistance() const;
    void setDistance(float distance);

protected:
    PhysicsJointDistance(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    Vec2 _anchr1;
    Vec2 _anchr2;
    bool _distanceSet = false;
    float _distance = 0.0f;
};

// Rests at the anchors' distance when installed.
class PhysicsJointSpring : public PhysicsJoint {
public:
    static PhysicsJointSpring* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& anchr1, const Vec2& anchr2,
                                         float stiffness, float damping);

    Vec2 getAnchr1() const;
    void setAnchr1(const Vec2& anchr);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr);
    float getRestLength() const;
    void setRestLength(float restLength);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    PhysicsJointSpring(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    Vec2 _anchr1;
    Vec2 _anchr2;
    float _stiffness = 0.0f;
    float _damping = 0.0f;
    bool _restLengthSet = false;
    float _restLength = 0.0f;
};

// Anchor 2 on body B slides along the groove from groove A to groove B on body A.
class PhysicsJointGroove : public PhysicsJoint {
public:
    static PhysicsJointGroove* construct(PhysicsBody* a, PhysicsBody* b, const Vec2& grooveA, const Vec2& grooveB,
                                         const Vec2& anchr2);

    Vec2 getGrooveA() const;
    void setGrooveA(const Vec2& grooveA);
    Vec2 getGrooveB() const;
    void setGrooveB(const Vec2& grooveB);
    Vec2 getAnchr2() const;
    void setAnchr2(const Vec2& anchr2);

protected:
    PhysicsJointGroove(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    Vec2 _grooveA;
    Vec2 _grooveB;
    Vec2 _anchr2;
};

// Rests at the bodies' relative rotation when installed. The rest angle is in the
// library's units (radians, counter-clockwise).
class PhysicsJointRotarySpring : public PhysicsJoint {
public:
    static PhysicsJointRotarySpring* construct(PhysicsBody* a, PhysicsBody* b, float stiffness, float damping);

    float getRestAngle() const;
    void setRestAngle(float restAngle);
    float getStiffness() const;
    void setStiffness(float stiffness);
    float getDamping() const;
    void setDamping(float damping);

protected:
    PhysicsJointRotarySpring(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;
    // From the bodies' rotations now.
    float currentRestAngle() const;

    float _stiffness = 0.0f;
    float _damping = 0.0f;
    bool _restAngleSet = false;
    float _restAngle = 0.0f;
};

// Keeps the relative angle (library radians) between min and max.
class PhysicsJointRotaryLimit : public PhysicsJoint {
public:
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b, float min, float max);
    static PhysicsJointRotaryLimit* construct(PhysicsBody* a, PhysicsBody* b);

    float getMin() const;
    void setMin(float min);
    float getMax() const;
    void setMax(float max);

protected:
    PhysicsJointRotaryLimit(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    float _min = 0.0f;
    float _max = 0.0f;
};

class PhysicsJointRatchet : public PhysicsJoint {
public:
    static PhysicsJointRatchet* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratchet);

    // Until set, the bodies' relative library angle.
    float getAngle() const;
    void setAngle(float angle);
    float getPhase() const;
    void setPhase(float phase);
    float getRatchet() const;
    void setRatchet(float ratchet);

protected:
    PhysicsJointRatchet(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    float _phase = 0.0f;
    float _ratchet = 0.0f;
    bool _angleSet = false;
    float _angle = 0.0f;
};

class PhysicsJointGear : public PhysicsJoint {
public:
    static PhysicsJointGear* construct(PhysicsBody* a, PhysicsBody* b, float phase, float ratio);

    float getPhase() const;
    void setPhase(float phase);
    float getRatio() const;
    void setRatio(float ratio);

protected:
    PhysicsJointGear(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    float _phase = 0.0f;
    float _ratio = 1.0f;
};

// Turns body B against body A at a rate (library radians per second).
class PhysicsJointMotor : public PhysicsJoint {
public:
    static PhysicsJointMotor* construct(PhysicsBody* a, PhysicsBody* b, float rate);

    float getRate() const;
    void setRate(float rate);

protected:
    PhysicsJointMotor(PhysicsBody* a, PhysicsBody* b) : PhysicsJoint(a, b) {}
    bool createConstraints() override;

    float _rate = 0.0f;
};

} // namespace tessera
