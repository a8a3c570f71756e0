#pragma once
#include <string>

#include "tessera/3d/TSSprite3D.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/scene2d/TSComponent.h"

namespace tessera {

class Physics3DObject;
class Physics3DWorld;
struct RigidBodyDescriptor;

// Ties one physics object to the node owning the component: node world pose (without
// scale) = physics pose x offset.
class Physics3DComponent : public Component {
public:
    enum PhysicsSyncFlag { NONE = 0, NODE_TO_PHYSICS = 1, PHYSICS_TO_NODE = 2, NODE_AND_NODE = 3 };

    static Physics3DComponent* create(Physics3DObject* physicsObj,
                                      const Vec3& translateInPhysics = Vec3(0.0f, 0.0f, 0.0f),
                                      const Quaternion& rotInPhsyics = Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    static const std::string& getPhysics3DComponentName();

    bool init() override;
    void setEnabled(bool b) override;
    void onEnter() override;
    void onExit() override;

    void setPhysics3DObject(Physics3DObject* physicsObj);
    Physics3DObject* getPhysics3DObject() const { return _physics3DObj; }
    void setPhysicsOffset(const Vec3& translateInPhysics, const Quaternion& rotInPhsyics);
    const Mat4& getPhysicsOffset() const { return _transformInPhysics; }
    void setSyncFlag(int syncFlag) { _syncFlag = syncFlag; }
    int getSyncFlag() const { return _syncFlag; }
    void addToPhysicsWorld(Physics3DWorld* world);
    void syncNodeToPhysics();
    void syncPhysicsToNode();

    // Called by the world around each step.
    void preSimulate();
    void postSimulate();

    ~Physics3DComponent() override;

protected:
    Physics3DComponent();

    Mat4 _transformInPhysics;
    Mat4 _invTransformInPhysics;
    Physics3DObject* _physics3DObj;
    int _syncFlag;
};

// A 3D model with a rigid body built from a descriptor, synchronised through its component.
class PhysicsSprite3D : public Sprite3D {
public:
    static PhysicsSprite3D* create(const std::string& modelPath, RigidBodyDescriptor* rigidDes,
                                   const Vec3& translateInPhysics = Vec3(0.0f, 0.0f, 0.0f),
                                   const Quaternion& rotInPhsyics = Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    Physics3DObject* getPhysicsObj() const;
    void setSyncFlag(int syncFlag);
    void syncNodeToPhysics();
    void syncPhysicsToNode();

protected:
    PhysicsSprite3D();
    ~PhysicsSprite3D() override;

    Physics3DComponent* _physicsComponent;  // held by the node's component list
};

} // namespace tessera
