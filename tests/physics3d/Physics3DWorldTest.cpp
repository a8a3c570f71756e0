/*
 * Runs the physics world through stepping, membership, contact reports, ray casts, debug drawing
 * and constraints. Tests add bodies to the fixture's world, step it where motion or contact
 * matters, and compare the wrapper's view with that of the Bullet world beneath. Reference counts
 * are taken before and after, because the world retains what joins it and has to let go on
 * removal.
 */
#include <btBulletDynamicsCommon.h>

#include <string>
#include <vector>

#include "Physics3DTestSupport.h"
#include "tessera/physics3d/TSPhysics3DConstraint.h"
#include "tessera/physics3d/TSPhysics3DDebugDrawer.h"

namespace tessera {
namespace testing {
namespace {

class Physics3DWorldTest : public Physics3DFixture {};

TEST_F(Physics3DWorldTest, BodyFallsAndRestsOnTheSlab) {
    // The slab is 1 thick and centred at y = -0.5, so its top lies at 0 and a unit box at rest on
    // it has its centre at 0.5.
    Physics3DRigidBody* slab = makeBox(Vec3(20, 1, 20), 0.0f, Vec3(0, -0.5f, 0));
    Physics3DRigidBody* box = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(0, 5, 0));
    _world->addPhysics3DObject(slab);
    _world->addPhysics3DObject(box);
    // Four simulated seconds. The fall of 4.5 takes just under one, and the rest lets the box
    // settle.
    for (int i = 0; i < 240; ++i) _world->stepSimulate(1.0f / 60.0f);
    const Mat4 pose = box->getWorldTransform();
    EXPECT_NEAR(pose.m[13], 0.5f, 0.05f);
    EXPECT_NEAR(slab->getWorldTransform().m[13], -0.5f, 1e-6f);
}

TEST_F(Physics3DWorldTest, StepHandsBulletAtMostThreeFixedSubsteps) {
    EXPECT_EQ(Physics3DWorld::kFixedSubstep, 0.016666668f);
    Physics3DRigidBody* ball = makeBody(Physics3DShape::createSphere(0.5f), 1.0f, Vec3(0, 100, 0));
    _world->addPhysics3DObject(ball);
    // A whole second is clamped to three substeps of 1/60 s.
    _world->stepSimulate(1.0f);
    // Three substeps make 0.05 s, so gravity gives -9.8 * 0.05 = -0.49. Without the clamp the
    // speed would be near -9.8.
    EXPECT_NEAR(ball->getLinearVelocity().y, -9.8f * 3.0f / 60.0f, 1e-4f);
}

TEST_F(Physics3DWorldTest, AddingTwiceKeepsOneEntryAndOneRetain) {
    Physics3DRigidBody* box = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(0, 0, 0));
    // The count before joining is the reference for both halves: a second add must not retain
    // again, and a second remove must not release again.
    const unsigned int before = box->getReferenceCount();
    _world->addPhysics3DObject(box);
    _world->addPhysics3DObject(box);
    EXPECT_EQ(_world->getPhysicsObjects().size(), 1u);
    EXPECT_EQ(box->getReferenceCount(), before + 1);
    EXPECT_EQ(_world->getbtDynamicsWorld()->getNumCollisionObjects(), 1);
    _world->removePhysics3DObject(box);
    _world->removePhysics3DObject(box);
    EXPECT_EQ(box->getReferenceCount(), before);
    EXPECT_EQ(_world->getbtDynamicsWorld()->getNumCollisionObjects(), 0);
}

TEST_F(Physics3DWorldTest, ContactsReachBothCallbacksWithOneSharedRecord) {
    Physics3DRigidBody* slab = makeBox(Vec3(20, 1, 20), 0.0f, Vec3(0, -0.5f, 0));
    // The box starts 0.1 above its resting height. Falling that far takes about 0.14 s, or nine
    // steps, which fits into the ten allowed below.
    Physics3DRigidBody* box = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(0, 0.6f, 0));
    _world->addPhysics3DObject(slab);
    _world->addPhysics3DObject(box);
    std::vector<std::string> calls;
    // The addresses are kept only to be compared; the record itself is read inside the callback.
    const Physics3DCollisionInfo* shared[2] = {nullptr, nullptr};
    size_t points = 0;
    slab->setCollisionCallback([&](const Physics3DCollisionInfo& info) {
        calls.push_back(info.objA == slab ? "slab:A" : "slab:B");
        shared[0] = &info;
    });
    // Set after the bodies joined the world: still reported.
    box->setCollisionCallback([&](const Physics3DCollisionInfo& info) {
        calls.push_back(info.objA == box ? "box:A" : "box:B");
        shared[1] = &info;
        points = info.collisionPointList.size();
    });
    // Stops after the first step that reports anything, so two calls mean one for each body of the
    // single pair.
    for (int i = 0; i < 10 && calls.empty(); ++i) _world->stepSimulate(1.0f / 60.0f);
    ASSERT_EQ(calls.size(), 2u);
    // Object A's callback runs first, whichever body A is.
    EXPECT_EQ(calls[0].substr(calls[0].size() - 1), "A");
    EXPECT_EQ(calls[1].substr(calls[1].size() - 1), "B");
    EXPECT_EQ(shared[0], shared[1]);
    EXPECT_GE(points, 1u);
}

TEST_F(Physics3DWorldTest, CollisionCallbackSetBeforeJoiningIsReported) {
    Physics3DRigidBody* slab = makeBox(Vec3(20, 1, 20), 0.0f, Vec3(0, -0.5f, 0));
    Physics3DRigidBody* box = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(0, 0.6f, 0));
    int reports = 0;
    box->setCollisionCallback([&](const Physics3DCollisionInfo&) { ++reports; });
    _world->addPhysics3DObject(slab);
    _world->addPhysics3DObject(box);
    for (int i = 0; i < 10; ++i) _world->stepSimulate(1.0f / 60.0f);
    EXPECT_GT(reports, 0);
    // Clearing the last callback stops the scan.
    box->setCollisionCallback(nullptr);
    // The slab never had a callback, so the box's was the only one, and without it the world has
    // no reason to look for contacts.
    EXPECT_FALSE(_world->needCollisionChecking());
}

TEST_F(Physics3DWorldTest, RayCastFindsTheClosestBodyOrReportsAMiss) {
    Physics3DRigidBody* near = makeBox(Vec3(2, 2, 2), 0.0f, Vec3(0, 0, 0));
    Physics3DRigidBody* far = makeBox(Vec3(2, 2, 2), 0.0f, Vec3(0, 0, -10));
    // The far box joins first, so an answer that went by order of entry would name the wrong body.
    _world->addPhysics3DObject(far);
    _world->addPhysics3DObject(near);
    Physics3DWorld::HitResult hit;
    ASSERT_TRUE(_world->rayCast(Vec3(0, 0, 10), Vec3(0, 0, -20), &hit));
    EXPECT_EQ(hit.hitObj, near);
    // The near box spans z from -1 to 1. The ray comes from z = 10 and meets the face at 1, whose
    // normal points back towards it.
    EXPECT_NEAR(hit.hitPosition.z, 1.0f, 1e-4f);
    EXPECT_NEAR(hit.hitNormal.z, 1.0f, 1e-4f);

    // A marker for the miss below: hitObj is cleared then, but the position keeps its old value,
    // so a caller must look at the result before using it.
    hit.hitPosition = Vec3(7, 7, 7);
    EXPECT_FALSE(_world->rayCast(Vec3(10, 10, 10), Vec3(20, 10, 10), &hit));
    EXPECT_EQ(hit.hitObj, nullptr);
    EXPECT_EQ(hit.hitPosition.x, 7.0f);
}

TEST_F(Physics3DWorldTest, DebugDrawerIsCreatedOnceAndReattached) {
    EXPECT_FALSE(_world->isDebugDrawEnabled());
    EXPECT_EQ(_world->getDebugDrawer(), nullptr);
    _world->setDebugDrawEnable(true);
    Physics3DDebugDrawer* drawer = _world->getDebugDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_TRUE(_world->isDebugDrawEnabled());
    EXPECT_EQ(drawer->getDebugMode(), 6145);
    _world->setDebugDrawEnable(false);
    EXPECT_FALSE(_world->isDebugDrawEnabled());
    _world->setDebugDrawEnable(true);
    // Switching off kept the drawer, so switching on again gives the same pointer, and Bullet must
    // hold it too.
    EXPECT_EQ(_world->getDebugDrawer(), drawer);
    EXPECT_EQ(_world->getbtDynamicsWorld()->getDebugDrawer(), drawer);
}

TEST_F(Physics3DWorldTest, BodyOutlivingItsWorldForgetsIt) {
    Physics3DRigidBody* a = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(0, 0, 0));
    Physics3DRigidBody* b = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(2, 0, 0));
    // These references carry both bodies past the pool's drain and the world's end, so that they
    // can still be asked about it.
    a->retain();
    b->retain();
    a->setPhysicsWorld(_world);
    _world->addPhysics3DObject(a);
    _world->addPhysics3DObject(b);
    auto* joint = Physics3DPointToPointConstraint::create(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0));
    _world->addPhysics3DConstraint(joint);
    _pool->clear();
    // With the pool drained, this is the world's last reference. _world is cleared next so that
    // TearDown does not release it a second time.
    _world->release();
    _world = nullptr;
    EXPECT_EQ(a->getPhysicsWorld(), nullptr);
    EXPECT_EQ(a->getConstraintCount(), 0u);
    a->release();  // reaches no freed world
    b->release();
}

TEST_F(Physics3DWorldTest, RemovingAConstraintLetsGoOfBothBodies) {
    Physics3DRigidBody* a = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(0, 0, 0));
    Physics3DRigidBody* b = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(2, 0, 0));
    _world->addPhysics3DObject(a);
    _world->addPhysics3DObject(b);
    auto* joint = Physics3DPointToPointConstraint::create(a, b, Vec3(1, 0, 0), Vec3(-1, 0, 0));
    const unsigned int before = joint->getReferenceCount();
    _world->addPhysics3DConstraint(joint);
    // Joining costs two references in all, and removal has to give back both as well as empty the
    // lists of a and b.
    EXPECT_EQ(joint->getReferenceCount(), before + 2);
    ASSERT_EQ(_world->getbtDynamicsWorld()->getNumConstraints(), 1);
    _world->removePhysics3DConstraint(joint);
    EXPECT_EQ(joint->getReferenceCount(), before);
    EXPECT_EQ(a->getConstraintCount(), 0u);
    EXPECT_EQ(b->getConstraintCount(), 0u);
    EXPECT_EQ(_world->getbtDynamicsWorld()->getNumConstraints(), 0);
}

TEST_F(Physics3DWorldTest, RemovingAllConstraintsEmptiesEveryBodyList) {
    Physics3DRigidBody* a = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(0, 0, 0));
    Physics3DRigidBody* b = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(2, 0, 0));
    _world->addPhysics3DObject(a);
    _world->addPhysics3DObject(b);
    // The hinge names only a, while the joint names both, which makes two constraints on a and one
    // on b.
    auto* hinge = Physics3DHingeConstraint::create(a, Vec3(0, 1, 0), Vec3(0, 0, 1));
    auto* joint = Physics3DPointToPointConstraint::create(a, b, Vec3(), Vec3());
    _world->addPhysics3DConstraint(hinge);
    _world->addPhysics3DConstraint(joint);
    EXPECT_EQ(a->getConstraintCount(), 2u);
    EXPECT_EQ(b->getConstraintCount(), 1u);
    // The bulk removal must reach the bodies' own lists too, not just Bullet's; otherwise they
    // would go on counting constraints that have left the world.
    _world->removeAllPhysics3DConstraints();
    EXPECT_EQ(a->getConstraintCount(), 0u);
    EXPECT_EQ(b->getConstraintCount(), 0u);
    EXPECT_EQ(_world->getbtDynamicsWorld()->getNumConstraints(), 0);
}

} // namespace
} // namespace testing
} // namespace tessera
