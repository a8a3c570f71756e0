/*
 * Checks the wrapper around Bullet rigid bodies: conversion of transforms and vectors, creation
 * from a descriptor, activation states, forwarded properties and the constraint list. Bodies are
 * made from a descriptor or by the fixture's helper, and the tests read values back through the
 * wrapper or straight from the Bullet object beneath it. No test here steps a simulation, so a
 * value read back is the one just set or computed at creation.
 */
#include <btBulletDynamicsCommon.h>

#include "Physics3DTestSupport.h"
#include "tessera/physics3d/TSPhysics3DConstraint.h"

namespace tessera {
namespace testing {
namespace {

class Physics3DBodyTest : public Physics3DFixture {};

TEST_F(Physics3DBodyTest, TransformConversionsIgnoreTheBottomRow) {
    Mat4 rotation;
    Mat4::createRotation(Vec3(0, 0, 1), 0.5f, &rotation);
    // The matrix is stored by columns, so the translation sits in 12 to 14 and the bottom row in
    // 3, 7, 11 and 15. That row is filled with values a rigid transform cannot hold, to show that
    // they are dropped.
    Mat4 mat = rotation;
    mat.m[12] = 1;
    mat.m[13] = 2;
    mat.m[14] = 3;
    mat.m[3] = 9;
    mat.m[7] = 9;
    mat.m[11] = 9;
    mat.m[15] = 2;
    const btTransform bt = convertMat4TobtTransform(mat);
    // The y of the origin is m[13] as it stands; dividing by m[15] = 2 would give 1.
    EXPECT_FLOAT_EQ(bt.getOrigin().y(), 2.0f);
    // Basis row r, column c comes from m[c * 4 + r].
    EXPECT_FLOAT_EQ(bt.getBasis()[1][0], mat.m[1]);
    EXPECT_FLOAT_EQ(bt.getBasis()[0][1], mat.m[4]);
    const Mat4 back = convertbtTransformToMat4(bt);
    // The index list leaves out the bottom row, which comes back as 0, 0, 0, 1 and not as the 9s
    // and the 2 put in.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) EXPECT_FLOAT_EQ(back.m[i], mat.m[i]) << i;
    EXPECT_EQ(back.m[3], 0.0f);
    EXPECT_EQ(back.m[15], 1.0f);
    const btVector3 v = convertVec3TobtVector3(Vec3(1, 2, 3));
    EXPECT_EQ(v.w(), 0.0f);
    EXPECT_EQ(convertbtVector3ToVec3(v), Vec3(1, 2, 3));
}

TEST_F(Physics3DBodyTest, DescriptorRules) {
    // A descriptor without a shape is refused with null.
    RigidBodyDescriptor none;
    EXPECT_EQ(Physics3DRigidBody::create(&none), nullptr);

    RigidBodyDescriptor still;
    still.shape = Physics3DShape::createBox(Vec3(2, 2, 2));
    // The mass is left at its default, which gives an inverse mass of 0, Bullet's mark for a body
    // that forces do not move. The caller's descriptor must come back with its inertia unchanged.
    still.localInertia = Vec3(4, 5, 6);
    Mat4::createTranslation(Vec3(1, 2, 3), &still.originalTransform);
    Physics3DRigidBody* body = Physics3DRigidBody::create(&still);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getObjType(), Physics3DObject::PhysicsObjType::RIGID_BODY);
    EXPECT_EQ(body->getShape(), still.shape);
    EXPECT_EQ(still.localInertia, Vec3(4, 5, 6));
    const Mat4 pose = body->getWorldTransform();
    EXPECT_EQ(pose.m[12], 1.0f);
    EXPECT_EQ(pose.m[13], 2.0f);
    EXPECT_EQ(pose.m[14], 3.0f);
    EXPECT_EQ(pose.m[15], 1.0f);
    EXPECT_EQ(body->getInvMass(), 0.0f);
    EXPECT_FLOAT_EQ(body->getFriction(), 0.5f);

    // Mass 2: the inertia of a 2 x 2 x 2 box, m (h^2 + h^2) / 3 with half extents 1 (plus margin).
    RigidBodyDescriptor moving;
    moving.mass = 2.0f;
    moving.shape = still.shape;
    // A deliberately wrong inertia: the body must compute its own from shape and mass, about 1.33
    // here, where the given value would show up as 100.
    moving.localInertia = Vec3(100, 100, 100);
    Physics3DRigidBody* heavy = Physics3DRigidBody::create(&moving);
    ASSERT_NE(heavy, nullptr);
    EXPECT_FLOAT_EQ(heavy->getInvMass(), 0.5f);
    EXPECT_NEAR(1.0f / heavy->getInvInertiaDiagLocal().x, 2.0f * 2.0f / 3.0f, 0.02f);
}

TEST_F(Physics3DBodyTest, ActivationAndKinematicStates) {
    RigidBodyDescriptor descriptor;
    descriptor.mass = 1.0f;
    descriptor.shape = Physics3DShape::createSphere(1);
    descriptor.disableSleep = true;
    Physics3DRigidBody* awake = Physics3DRigidBody::create(&descriptor);
    // Bullet's setActivationState does not replace DISABLE_DEACTIVATION, so asking this body to
    // rest has no effect.
    awake->setActive(false);
    EXPECT_EQ(awake->getRigidBody()->getActivationState(), DISABLE_DEACTIVATION);

    descriptor.disableSleep = false;
    Physics3DRigidBody* body = Physics3DRigidBody::create(&descriptor);
    body->setActive(false);
    // The body is only marked as wanting to rest; Bullet decides on real sleep while stepping.
    EXPECT_EQ(body->getRigidBody()->getActivationState(), WANTS_DEACTIVATION);
    body->setActive(true);
    EXPECT_EQ(body->getRigidBody()->getActivationState(), ACTIVE_TAG);
    EXPECT_FALSE(body->isKinematic());
    body->setKinematic(true);
    EXPECT_TRUE(body->isKinematic());
    // A kinematic body is moved from outside, so it is kept awake for Bullet to go on picking up
    // its new poses.
    EXPECT_EQ(body->getRigidBody()->getActivationState(), DISABLE_DEACTIVATION);
    // This clears the kinematic flag but not the sleep setting, so a body that was once kinematic
    // does not rest on setActive(false) afterwards.
    body->setKinematic(false);
    EXPECT_FALSE(body->isKinematic());
    // Bullet keeps state 4 once set.
    EXPECT_EQ(body->getRigidBody()->getActivationState(), DISABLE_DEACTIVATION);
}

TEST_F(Physics3DBodyTest, ForwardsReachTheBulletBody) {
    Physics3DRigidBody* body = makeBox(Vec3(1, 1, 1), 1.0f, Vec3());
    body->setLinearVelocity(Vec3(1, 2, 3));
    EXPECT_EQ(body->getLinearVelocity(), Vec3(1, 2, 3));
    // A single number applies to the three axes alike.
    body->setAngularFactor(0.5f);
    EXPECT_EQ(body->getAngularFactor(), Vec3(0.5f, 0.5f, 0.5f));
    // Linear damping comes first, then angular; two different values reveal a swap.
    body->setDamping(0.25f, 0.75f);
    EXPECT_FLOAT_EQ(body->getLinearDamping(), 0.25f);
    EXPECT_FLOAT_EQ(body->getAngularDamping(), 0.75f);
    // Bullet adds forces up until a step uses and clears them, so with no step the total is still
    // the one force applied.
    body->applyCentralForce(Vec3(0, 4, 0));
    EXPECT_EQ(body->getTotalForce(), Vec3(0, 4, 0));
    body->setRestitution(0.3f);
    EXPECT_FLOAT_EQ(body->getRestitution(), 0.3f);
    body->setCcdMotionThreshold(0.1f);
    EXPECT_FLOAT_EQ(body->getCcdMotionThreshold(), 0.1f);
    Mat4 moved;
    Mat4::createTranslation(Vec3(5, 0, 0), &moved);
    // The new pose must be visible at once through both getters, without a step to carry it over.
    body->setCenterOfMassTransform(moved);
    EXPECT_EQ(body->getWorldTransform().m[12], 5.0f);
    EXPECT_EQ(body->getCenterOfMassTransform().m[12], 5.0f);
}

TEST_F(Physics3DBodyTest, ConstraintListKeepsOneEntryPerConstraint) {
    Physics3DRigidBody* body = makeBox(Vec3(1, 1, 1), 1.0f, Vec3());
    auto* joint = Physics3DPointToPointConstraint::create(body, Vec3());
    // The count is taken after creation and compared relatively, since creating the joint may
    // itself leave references on it.
    const unsigned int before = joint->getReferenceCount();
    body->addConstraint(joint);
    // The second add must neither make an entry nor retain again; an extra reference would outlast
    // the single removal below and leak the joint.
    body->addConstraint(joint);
    EXPECT_EQ(body->getConstraintCount(), 1u);
    EXPECT_EQ(joint->getReferenceCount(), before + 1);
    EXPECT_EQ(body->getConstraint(0), joint);
    EXPECT_EQ(body->getConstraint(1), nullptr);
    // With one entry, index 5 is out of range and is ignored. Removing index 0 then gives back the
    // list's reference.
    body->removeConstraint(5u);
    EXPECT_EQ(body->getConstraintCount(), 1u);
    body->removeConstraint(0u);
    EXPECT_EQ(body->getConstraintCount(), 0u);
    EXPECT_EQ(joint->getReferenceCount(), before);
}

} // namespace
} // namespace testing
} // namespace tessera
