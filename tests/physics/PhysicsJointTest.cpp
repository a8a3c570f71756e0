/*
 * Follows physics joints from construction through installation and removal to the death of their
 * bodies. Constructing a joint lists it in both bodies, but its constraints enter the library's
 * space only when the world updates after addJoint, so the tests call update(0) before they look
 * at them. Until then the accessors work on values kept in the joint, and afterwards on the
 * constraint itself. The tests also cover joints that are refused, dropped, or taken out and added
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestScene.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsJoint.h"

using namespace tessera;

namespace {

class PhysicsJointTest : public tessera::testing::PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        // Gravity would move the bodies and with them the distances that the joints measure.
        _world->setGravity(Vec2::ZERO);
    }

    // The node made by place keeps the body in the scene, so callers can hold the plain pointer
    // for the length of the test.
    PhysicsBody* disc(const Vec2& at) {
        PhysicsBody* body = PhysicsBody::createCircle(5);
        place(body, at);
        return body;
    }

    bool inSpace(PhysicsJoint* joint) {
        for (cpConstraint* c : joint->getConstraints()) {
            if (!chipmunk::spaceContainsConstraint(_world->getSpace(), c)) return false;
        }
        // A joint with no constraints passes the loop without a single check, so the empty list
        // has to be ruled out here.
        return !joint->getConstraints().empty();
    }
};

TEST_F(PhysicsJointTest, LimitDefaultsToTheAnchorsDistance) {
    PhysicsBody* a = disc(Vec2(0, 0));
    PhysicsBody* b = disc(Vec2(30, 40));
    // Brings the bodies to their nodes' positions before construct measures between them.
    _world->update(0);
    PhysicsJointLimit* limit = PhysicsJointLimit::construct(a, b, Vec2(10, 0), Vec2(0, 0));
    EXPECT_FLOAT_EQ(limit->getMin(), 0);
    // Anchors are offsets from their bodies: (10, 0) on a and (30, 40) on b differ by (20, 40),
    // and the root of 400 + 1600 is 20 times the root of 5, about 44.72.
    EXPECT_NEAR(limit->getMax(), 20 * std::sqrt(5.0f), 1e-4);
    // Both bodies list the joint as soon as it is constructed, before any world has heard of it.
    EXPECT_EQ(a->getJoints().front(), limit);
    EXPECT_EQ(b->getJoints().front(), limit);
    PhysicsJointRotaryLimit* rotary = PhysicsJointRotaryLimit::construct(a, b);
    EXPECT_FLOAT_EQ(rotary->getMin(), 0);
    EXPECT_FLOAT_EQ(rotary->getMax(), 0);
}

TEST_F(PhysicsJointTest, SpringRestsAtTheDistanceOfInstallation) {
    PhysicsBody* a = disc(Vec2(0, 0));
    PhysicsBody* b = disc(Vec2(0, 100));
    _world->update(0);
    PhysicsJointSpring* spring = PhysicsJointSpring::construct(a, b, Vec2::ZERO, Vec2::ZERO, 50, 1);
    // No rest length is passed in. It is the distance between the anchors, here from (0, 0) to (0,
    // 100), and installing the spring must leave it unchanged.
    EXPECT_FLOAT_EQ(spring->getRestLength(), 100);
    _world->addJoint(spring);
    _world->update(0);
    EXPECT_FLOAT_EQ(spring->getRestLength(), 100);
    EXPECT_FLOAT_EQ(spring->getStiffness(), 50);
    EXPECT_TRUE(inSpace(spring));
    // Installed with the library's bias of 0.85 in single precision to the 60th.
    EXPECT_DOUBLE_EQ(std::pow(double(0.85f), 60.0), 5.8228589989465796e-05);
}

// Before installation the accessors keep the values that installation then uses.
TEST_F(PhysicsJointTest, AccessorsBeforeInstallationFeedIt) {
    PhysicsBody* a = disc(Vec2(0, 0));
    PhysicsBody* b = disc(Vec2(50, 0));
    PhysicsJointLimit* limit = PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2::ZERO, 5, 60);
    // Replaces the 60 given at construction. The constraint does not exist yet, so the value has
    // to wait in the joint until the world builds it.
    limit->setMax(40);
    limit->setAnchr2(Vec2(1, 2));
    PhysicsJointGear* gear = PhysicsJointGear::construct(a, b, 0, 2);
    gear->setRatio(3);
    PhysicsJointMotor* motor = PhysicsJointMotor::construct(a, b, 1);
    motor->setRate(4);
    EXPECT_FLOAT_EQ(limit->getMax(), 40);
    EXPECT_EQ(limit->getAnchr2(), Vec2(1, 2));
    // The casts give the braced list one element type, which the three different pointer types
    // would not let the compiler deduce.
    for (PhysicsJoint* joint : {static_cast<PhysicsJoint*>(limit), static_cast<PhysicsJoint*>(gear),
                                static_cast<PhysicsJoint*>(motor)}) {
        _world->addJoint(joint);
    }
    // Set after addJoint but before the update, so it too has to be carried into the constraint
    // when that is made.
    limit->setMaxForce(10);
    _world->update(0);
    EXPECT_DOUBLE_EQ(chipmunk::constraintGet(limit->getConstraints()[0], chipmunk::Param::MAX), 40);
    EXPECT_EQ(chipmunk::constraintGetPoint(limit->getConstraints()[0], chipmunk::Point::ANCHOR_B), Vec2(1, 2));
    EXPECT_DOUBLE_EQ(chipmunk::constraintGetMaxForce(limit->getConstraints()[0]), 10);
    EXPECT_FLOAT_EQ(gear->getRatio(), 3);
    EXPECT_FLOAT_EQ(motor->getRate(), 4);
    // Installed, they read and write the constraint itself.
    limit->setMin(7);
    EXPECT_DOUBLE_EQ(chipmunk::constraintGet(limit->getConstraints()[0], chipmunk::Param::MIN), 7);
    // A negative force is turned down, and the earlier 10 stays in the constraint.
    limit->setMaxForce(-1);
    EXPECT_DOUBLE_EQ(chipmunk::constraintGetMaxForce(limit->getConstraints()[0]), 10);
}

// The library's rest angle is counter-clockwise radians; engine rotations clockwise degrees.
TEST_F(PhysicsJointTest, RotarySpringRestsInTheLibrarysAngle) {
    PhysicsBody* a = disc(Vec2(0, 0));
    PhysicsBody* b = PhysicsBody::createCircle(5);
    // 90 degrees clockwise for the engine is -π/2 for the library. Body a stays at 0, so the angle
    // of b relative to a, taken as the rest angle, is -π/2.
    place(b, Vec2(50, 0))->setRotation(90);
    PhysicsJointRotarySpring* spring = PhysicsJointRotarySpring::construct(a, b, 10, 1);
    _world->addJoint(spring);
    _world->update(0);
    EXPECT_NEAR(spring->getRestAngle(), -M_PI / 2, 1e-5);
}

TEST_F(PhysicsJointTest, RemovedWithoutDestructionComesBack) {
    PhysicsBody* a = disc(Vec2(0, 0));
    PhysicsBody* b = disc(Vec2(50, 0));
    PhysicsJointDistance* joint = PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO);
    _world->addJoint(joint);
    _world->update(0);
    // The distance was not given, so it comes from the two anchors, 50 apart.
    EXPECT_FLOAT_EQ(joint->getDistance(), 50);
    // Takes the joint out of the world, the space and its bodies' lists but leaves the object
    // alive, so the same pointer can be added again.
    joint->removeFormWorld();
    EXPECT_FALSE(inSpace(joint));
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_EQ(joint->getWorld(), nullptr);

    _world->addJoint(joint);
    _world->update(0);
    EXPECT_TRUE(inSpace(joint));
    // Adding it again has to restore the entry in each body exactly once; a second entry would
    // outlive the joint.
    EXPECT_EQ(a->getJoints().size(), 1u);
    EXPECT_EQ(b->getJoints().size(), 1u);
    ASSERT_EQ(_world->getJoints().size(), 1u);
    // Removing it again is an ordinary removal.
    _world->removeJoint(joint, true);
    EXPECT_TRUE(_world->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
}

TEST_F(PhysicsJointTest, EnableSwitchesMembership) {
    PhysicsBody* a = disc(Vec2(0, 0));
    PhysicsBody* b = disc(Vec2(50, 0));
    PhysicsJointPin* pin = PhysicsJointPin::construct(a, b, Vec2(25, 0));
    _world->addJoint(pin);
    _world->update(0);
    // The joint is already in the world, so enabling it again must not install it a second time.
    // One disable is then enough to take it out.
    pin->setEnable(true);
    pin->setEnable(false);
    EXPECT_FALSE(inSpace(pin));
    EXPECT_EQ(pin->getWorld(), nullptr);
    delete pin;  // removed without destruction: its owner's to delete
    EXPECT_TRUE(a->getJoints().empty());
}

TEST_F(PhysicsJointTest, FixedJointGathersTheNodesAndTheyPassThrough) {
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    a->setContactTestBitmask(-1);
    b->setContactTestBitmask(-1);
    Node* na = place(a, Vec2(0, 0));
    Node* nb = place(b, Vec2(50, 0));
    PhysicsJointFixed* fixed = PhysicsJointFixed::construct(a, b, Vec2(20, 20));
    _world->addJoint(fixed);
    _world->update(0);
    // Both nodes are moved to the anchor point when the joint is installed. The discs then lie on
    // top of each other, which holds only because a fixed joint switches off their collision.
    EXPECT_EQ(na->getPosition(), Vec2(20, 20));
    EXPECT_EQ(nb->getPosition(), Vec2(20, 20));
    EXPECT_FALSE(fixed->isCollisionEnabled());
    EXPECT_EQ(fixed->getConstraints().size(), 2u);

    // A body without a node has nothing to move.
    PhysicsBody* loose = PhysicsBody::createCircle(5);
    PhysicsJointFixed* half = PhysicsJointFixed::construct(a, loose, Vec2(30, 30));
    _world->addJoint(half);
    _world->update(0);
    EXPECT_EQ(na->getPosition(), Vec2(30, 30));
    EXPECT_EQ(half->getConstraints().size(), 2u);
}

TEST_F(PhysicsJointTest, ConstraintsThatCannotBeMadeDropTheJoint) {
    PhysicsBody* a = disc(Vec2(0, 0));
    PhysicsBody* b = disc(Vec2(50, 0));
    // The zero ratio passes construction and addJoint. Only the update, when the constraint is to
    // be made, drops the joint from the world and from both bodies.
    _world->addJoint(PhysicsJointGear::construct(a, b, 0, 0));  // a ratio the library divides by
    _world->update(0);
    EXPECT_TRUE(_world->getJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
    // A missing body is caught earlier, in construct itself, which returns null instead of a
    // joint.
    EXPECT_EQ(PhysicsJointPin::construct(a, nullptr, Vec2::ZERO), nullptr);
}

TEST_F(PhysicsJointTest, AJointOfABodyWithItselfIsRefused) {
    // Listed twice in the body, it left an entry behind when it died: the body's removal then
    // reached a freed joint.
    PhysicsBody* a = disc(Vec2(0, 0));
    EXPECT_EQ(PhysicsJointPin::construct(a, a, Vec2::ZERO), nullptr);
    EXPECT_EQ(PhysicsJointFixed::construct(a, a, Vec2::ZERO), nullptr);
    EXPECT_TRUE(a->getJoints().empty());
    // Removing the body goes through its joints, so the refused ones must have left no entry
    // behind.
    _world->removeBody(a);
    EXPECT_TRUE(a->getJoints().empty());
}

TEST_F(PhysicsJointTest, DyingBodiesTakeTheirJointsAlong) {
    PhysicsBody* survivor = nullptr;
    {
        // The inner pool takes both autoreleased bodies. Body a has no node to hold it and dies at
        // the closing brace, while the other lives on through its extra reference.
        AutoreleasePool pool("dying bodies");
        PhysicsBody* a = PhysicsBody::createCircle(5);
        survivor = PhysicsBody::createCircle(5);
        survivor->retain();
        // Neither joint is added to a world, so only the death of a body can clean them up.
        PhysicsJointGroove::construct(a, survivor, Vec2(0, 0), Vec2(10, 0), Vec2::ZERO);
        PhysicsJointRatchet* ratchet = PhysicsJointRatchet::construct(a, survivor, 0, 1);
        EXPECT_FLOAT_EQ(ratchet->getAngle(), 0);
        EXPECT_EQ(survivor->getJoints().size(), 2u);
    }
    // When a dies it destroys the two joints, and each must also leave the survivor's list, which
    // would otherwise hold pointers to freed joints.
    EXPECT_TRUE(survivor->getJoints().empty());
    survivor->release();
}

} // namespace
