#pragma once
// The rigid body of a node: a component named "PhysicsBody" that owns one library body,
// holds its shapes and the joints that reference it, keeps the mass, moment, area and
// density that its shapes feed, and mirrors its node: before each step the world hands it
// the node's world transform, after it the body writes its position and rotation back.
// Rotations are degrees, clockwise, as everywhere in the engine.

#include <vector>

#include "tessera/core/TSVector.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/physics/TSPhysicsShape.h"
#include "tessera/scene2d/TSComponent.h"

struct cpBody;

namespace tessera {

class Node;
class PhysicsJoint;
class PhysicsWorld;

class PhysicsBody : public Component {
public:
    // The values a body falls back to when its bookkeeping would reach zero or less.
    static constexpr float MASS_DEFAULT = 1.0f;
    static constexpr float MOMENT_DEFAULT = 200.0f;

    static PhysicsBody* create();
    static PhysicsBody* create(float mass);
    static PhysicsBody* create(float mass, float moment);
    static PhysicsBody* createCircle(float radius, const ShapeMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                     const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createBox(const Size& size, const ShapeMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                  const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createPolygon(const Vec2* points, int count,
                                      const ShapeMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgeSegment(const Vec2& a, const Vec2& b,
                                          const ShapeMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeBox(const Size& size, const ShapeMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                      float border = 1.0f, const Vec2& offset = Vec2::ZERO);
    static PhysicsBody* createEdgePolygon(const Vec2* points, int count,
                                          const ShapeMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                          float border = 1.0f);
    static PhysicsBody* createEdgeChain(const Vec2* points, int count,
                                        const ShapeMaterial& material = PHYSICSBODY_MATERIAL_DEFAULT,
                                        float border = 1.0f);

    ~PhysicsBody() override;
    bool init() override;
    // Takes the body out of its world's space (or back in) at the next flush.
    void setEnabled(bool enabled) override;
    // Damping, once per frame through the owner.
    void update(float delta) override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;

    // Null gives null; a shape already held is returned as it is.
    virtual PhysicsShape* addShape(PhysicsShape* shape, bool addMassAndMoment = true);
    // Force at an offset from the body's position (world orientation); kept until reset.
    virtual void applyForce(const Vec2& force, const Vec2& offset = Vec2::ZERO);
    virtual void resetForces();
    virtual void applyImpulse(const Vec2& impulse, const Vec2& offset = Vec2::ZERO);
    // Sets, does not add.
    virtual void applyTorque(float torque);
    virtual void setVelocity(const Vec2& velocity);
    virtual Vec2 getVelocity();
    // In the library's units: radians per second, counter-clockwise.
    virtual void setAngularVelocity(float velocity);
    virtual Vec2 getVelocityAtLocalPoint(const Vec2& point);
    virtual Vec2 getVelocityAtWorldPoint(const Vec2& point);
    virtual float getAngularVelocity();
    virtual void setVelocityLimit(float limit);
    virtual float getVelocityLimit();
    virtual void setAngularVelocityLimit(float limit);
    virtual float getAngularVelocityLimit();
    // The library body's place: the node-derived position plus the position offset.
    virtual void setBodyPosition(float x, float y);
    virtual void setBodyRotation(float rotation);
    // Rescales every shape, keeping the bookkeeping of what the user did not set.
    virtual void setBodyScale(float scaleX, float scaleY);

    void removeShape(PhysicsShape* shape, bool reduceMassAndMoment = true);
    void removeShape(int tag, bool reduceMassAndMoment = true);
    void removeAllShapes(bool reduceMassAndMoment = true);
    const Vector<PhysicsShape*>& getShapes() const { return _shapes; }
    PhysicsShape* getShape(int tag) const;

    float getMass() const { return _mass; }
    // Values of 0 or less are ignored.
    void setMass(float mass);
    void addMass(float mass);
    float getMoment() const { return _moment; }
    // Values of 0 or less (and NaN) are ignored.
    void setMoment(float moment);
    void addMoment(float moment);
    float getArea() const { return _area; }
    float getDensity() const { return _density; }
    bool isDynamic() const { return _dynamic; }
    void setDynamic(bool dynamic);
    bool isRotationEnabled() const { return _rotationEnabled; }
    void setRotationEnable(bool enable);
    bool isGravityEnabled() const { return _gravityEnabled; }
    void setGravityEnable(bool enable);
    float getLinearDamping() const { return _linearDamping; }
    void setLinearDamping(float damping);
    float getAngularDamping() const { return _angularDamping; }
    void setAngularDamping(float damping);
    bool isResting() const;
    // Putting a body to rest needs a world that lets bodies sleep; refused with a log line
    // otherwise.
    void setResting(bool rest);

    // The library position minus the position offset.
    Vec2 getPosition() const;
    // Degrees, clockwise; the value last set or read back from the library.
    float getRotation();
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& position);
    float getRotationOffset() const { return _rotationOffset; }
    // Changes under half a degree are ignored.
    void setRotationOffset(float rotation);
    Vec2 world2Local(const Vec2& point);
    Vec2 local2World(const Vec2& point);

    // Written into every shape; read from the first (all bits, all bits, 0, 0 without any).
    void setCategoryBitmask(int bitmask);
    int getCategoryBitmask() const;
    void setContactTestBitmask(int bitmask);
    int getContactTestBitmask() const;
    void setCollisionBitmask(int bitmask);
    int getCollisionBitmask() const;
    void setGroup(int group);
    int getGroup() const;

    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    Node* getNode() const { return _owner; }
    PhysicsWorld* getWorld() const { return _world; }
    cpBody* getCPBody() const { return _cpBody; }
    // The joints that reference this body, in order of creation; not owned by scripts.
    const std::vector<PhysicsJoint*>& getJoints() const { return _joints; }
    void removeFromWorld();

    // ---- used by the world and the joints ----
    // Before the step: the node's transform into the body.
    void applyNodeTransform(const Mat4& parentToWorld, const Mat4& nodeToWorld, float scaleX, float scaleY,
                            float rotation);
    // After the step: the body's place into the node.
    void applyToNode(const Mat4& parentToWorld, float parentRotation);
    // Erases the first occurrence; deletes nothing.
    void detachJoint(PhysicsJoint* joint);
    void attachJoint(PhysicsJoint* joint) { _joints.push_back(joint); }
    void setWorld(PhysicsWorld* world) { _world = world; }
    // Whether the world has put the body's shapes (and a dynamic body's library body)
    // into its space.
    bool isInSpace() const { return _inSpace; }
    void setInSpace(bool inSpace) { _inSpace = inSpace; }

protected:
    PhysicsBody();

    // Construct, let `setup` adjust the fields (it may refuse), init, autorelease.
    template <typename Setup>
    static PhysicsBody* createWith(Setup setup);

    // The library mass and moment as the engine's values and switches give them.
    void writeLibraryMass();
    void writeLibraryMoment();
    // Takes the body out of its world's space and puts it back, around a change of kind.
    void reinsert();
    // For creators: the shape added with its mass and moment; false without one.
    bool addCreatedShape(PhysicsShape* shape);

    std::vector<PhysicsJoint*> _joints;  // not owned
    Vector<PhysicsShape*> _shapes;
    PhysicsWorld* _world;  // not retained
    cpBody* _cpBody;       // owned
    bool _dynamic;
    bool _rotationEnabled;
    bool _gravityEnabled;
    bool _massDefault;
    bool _momentDefault;
    float _mass;
    float _area;
    float _density;
    float _moment;
    bool _isDamping;
    float _linearDamping;
    float _angularDamping;
    int _tag;
    bool _massSetByUser;
    bool _momentSetByUser;
    Vec2 _positionOffset;
    float _rotationOffset;
    float _recordedRotation;
    double _recordedAngle;
    Vec3 _ownerCenterOffset;
    Vec2 _offset;  // anchor correction: owner centre minus owner position, parent space
    float _recordScaleX;
    float _recordScaleY;
    float _recordPosX;
    float _recordPosY;
    bool _inSpace;
};

} // namespace tessera
