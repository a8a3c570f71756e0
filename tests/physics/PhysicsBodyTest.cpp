/*
 * Checks a physics body from up to three sides: its own getters, the Chipmunk body behind it, and
 * the node it moves. Tests of mass, filters and offsets can use a body on its own; those that need
 * simulation attach it to a node with place and then step the fixture's _world. A step of 0
 * carries node changes over to the body without time passing, and steps of kFrame let gravity,
 * forces and velocity act. Expected positions and speeds therefore depend on the number of steps
 * taken before each check.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestScene.h"
#include "support/LogCapture.h"
#include "tessera/physics/TSChipmunkAdapter.h"

using namespace tessera;
using tessera::testing::PhysicsScene;

namespace {

using PhysicsBodyTest = PhysicsScene;

TEST_F(PhysicsBodyTest, FirstShapeReplacesTheDefaultMass) {
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_FLOAT_EQ(body->getMass(), 1);
    EXPECT_FLOAT_EQ(body->getMoment(), 200);
    // Radius 1 has an area of pi, so a density of 5 / pi gives a mass of 5. It must replace the
    // default mass of 1; adding to it would give 6.
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(1, ShapeMaterial(5 / float(M_PI), 0, 0));
    body->addShape(circle);
    EXPECT_NEAR(body->getMass(), 5, 1e-4);
    EXPECT_NEAR(body->getMoment(), circle->getMoment(), 1e-4);
    EXPECT_NEAR(chipmunk::bodyGetMass(body->getCPBody()), 5, 1e-4);
    EXPECT_EQ(circle->getBody(), body);

    // With its last shape gone the body returns to the defaults of 1 and 200, and the shape no
    // longer points to it.
    body->removeShape(circle);
    EXPECT_FLOAT_EQ(body->getMass(), 1);
    EXPECT_FLOAT_EQ(body->getMoment(), 200);
    EXPECT_EQ(circle->getBody(), nullptr);
    EXPECT_TRUE(body->getShapes().empty());
}

TEST_F(PhysicsBodyTest, EdgesAreStaticWithInfiniteMass) {
    PhysicsBody* edge = PhysicsBody::createEdgeBox(Size(100, 50));
    ASSERT_NE(edge, nullptr);
    EXPECT_FALSE(edge->isDynamic());
    EXPECT_EQ(edge->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(edge->getMoment(), PHYSICS_INFINITY);
    // Unlike the body above, an edge body does not fall back to the defaults when its shapes are
    // gone: it stays infinitely heavy.
    edge->removeAllShapes();
    EXPECT_EQ(edge->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(edge->getMoment(), PHYSICS_INFINITY);
}

TEST_F(PhysicsBodyTest, ValuesTheLibraryCannotTakeAreIgnored) {
    PhysicsBody* body = PhysicsBody::create(4, 50);
    // NaN is in the list because every ordered comparison with it is false, so a guard written as
    // value <= 0 would let it through.
    for (float bad : {0.0f, -3.0f, std::nanf("")}) {
        body->setMass(bad);
        body->setMoment(bad);
    }
    EXPECT_FLOAT_EQ(body->getMass(), 4);
    EXPECT_FLOAT_EQ(body->getMoment(), 50);
    // Infinity, by contrast, is a legal mass, and the density follows it.
    body->setMass(PHYSICS_INFINITY);
    EXPECT_EQ(body->getDensity(), PHYSICS_INFINITY);
}

TEST_F(PhysicsBodyTest, RotationOffsetTurnsTheLibraryBodyOnly) {
    PhysicsBody* body = PhysicsBody::create();
    // From an offset of 0, a change of 0.4 degrees is not taken, while 0.6 is. Only the second
    // call may therefore show in the getter and in the library's angle.
    body->setRotationOffset(0.4f);
    EXPECT_FLOAT_EQ(body->getRotationOffset(), 0);
    const float before = body->getRotation();
    body->setRotationOffset(0.6f);
    EXPECT_FLOAT_EQ(body->getRotationOffset(), 0.6f);
    // The offset stays out of the rotation the engine reports; it appears only in the library's
    // angle, in radians and with the sign turned: 0.6 degrees is about -0.01047.
    EXPECT_FLOAT_EQ(body->getRotation(), before);
    // Clockwise in the engine is a negative library angle.
    EXPECT_NEAR(chipmunk::bodyGetAngle(body->getCPBody()), -0.6 * M_PI / 180, 1e-6);
}

TEST_F(PhysicsBodyTest, NodeCentreAndAnchorPlaceTheBody) {
    _world->setGravity(Vec2::ZERO);
    PhysicsBody* body = PhysicsBody::createBox(Size(100, 50));
    Node* node = place(body, Vec2(10, 10), Size(100, 50));
    // With the anchor at the lower left corner, the node's position (10, 10) is that corner. The
    // body sits at the centre of the node, so half the size is added: 10 + 50 = 60 and 10 + 25 =
    // 35.
    node->setAnchorPoint(Vec2::ZERO);
    _world->update(0);
    EXPECT_NEAR(body->getPosition().x, 60, 1e-4);
    EXPECT_NEAR(body->getPosition().y, 35, 1e-4);

    body->setVelocity(Vec2(300, 0));
    // A speed of 300 over one frame moves the body by 5, and the node goes from 10 to 15. The
    // centre offset has to be taken off again on the way back, or the node would land at 65.
    _world->update(kFrame);
    EXPECT_NEAR(node->getPositionX(), 15, 1e-3);
    EXPECT_NEAR(node->getPositionY(), 10, 1e-4);
}

TEST_F(PhysicsBodyTest, DisablingTakesTheBodyOutOfTheSpace) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    place(body, Vec2(100, 100));
    _world->update(0);
    EXPECT_EQ(_world->getShapes(Vec2(100, 100)).size(), 1u);
    body->setEnabled(false);
    // Disabling takes effect at once, without a step. After enabling, the test steps the world
    // before it queries again.
    EXPECT_TRUE(_world->getShapes(Vec2(100, 100)).empty());
    EXPECT_EQ(chipmunk::bodyGetSpace(body->getCPBody()), nullptr);
    body->setEnabled(true);
    _world->update(0);
    EXPECT_EQ(_world->getShapes(Vec2(100, 100)).size(), 1u);
}

TEST_F(PhysicsBodyTest, RemovingTheComponentLeavesTheWorld) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = place(body, Vec2(50, 50));
    EXPECT_EQ(node->getPhysicsBody(), body);
    EXPECT_EQ(body->getWorld(), _world);
    EXPECT_EQ(body->getNode(), node);
    node->removeComponent(body);
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
    EXPECT_TRUE(_world->getAllBodies().empty());
}

TEST_F(PhysicsBodyTest, RestIsRefusedWhereTheLibraryCannotSleep) {
    tessera::testing::LogCapture log;
    PhysicsBody* loose = PhysicsBody::createCircle(5);
    loose->setResting(true);
    EXPECT_FALSE(loose->isResting());
    // Each refusal logs its own reason, so one capture can serve both: the first body has no
    // world, the second is in one where sleeping is off.
    EXPECT_TRUE(log.contains("in no world"));

    PhysicsBody* placed = PhysicsBody::createCircle(5);
    place(placed, Vec2(50, 50));
    _world->update(0);
    placed->setResting(true);
    EXPECT_FALSE(placed->isResting());
    EXPECT_TRUE(log.contains("sleeping is not enabled"));
}

// The library has no limits and resets forces every step: both are kept here.
TEST_F(PhysicsBodyTest, LimitsClampAndForcesPersist) {
    _world->setGravity(Vec2(0, -1000));
    PhysicsBody* limited = PhysicsBody::createCircle(5);
    place(limited, Vec2(50, 500));
    // Gravity of 1000 adds about 16.7 in a single frame, so the limit of 10 is reached in the
    // first step and must hold in the later ones.
    limited->setVelocityLimit(10);
    EXPECT_FLOAT_EQ(limited->getVelocityLimit(), 10);

    PhysicsBody* pushed = PhysicsBody::create(2);
    place(pushed, Vec2(300, 500));
    pushed->setGravityEnable(false);
    pushed->applyForce(Vec2(120, 0));
    for (int i = 0; i < 3; ++i) _world->update(kFrame);
    EXPECT_NEAR(limited->getVelocity().length(), 10, 1e-3);
    // A force of 120 on a mass of 2 accelerates by 60, for three frames. A force lost after the
    // first step would leave a third of this speed.
    EXPECT_NEAR(pushed->getVelocity().x, 3 * 60 * kFrame, 1e-3);
    EXPECT_FLOAT_EQ(pushed->getVelocity().y, 0);
    // Clears the force but not the speed already gained, so one more frame leaves the velocity the
    // same.
    pushed->resetForces();
    _world->update(kFrame);
    EXPECT_NEAR(pushed->getVelocity().x, 3 * 60 * kFrame, 1e-3);
}

TEST_F(PhysicsBodyTest, InfiniteMassStopsFallingUntilItIsFiniteAgain) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = place(body, Vec2(50, 500));
    body->setMass(PHYSICS_INFINITY);
    for (int i = 0; i < 5; ++i) _world->update(kFrame);
    EXPECT_FLOAT_EQ(node->getPositionY(), 500);
    body->setMass(2);
    for (int i = 0; i < 5; ++i) _world->update(kFrame);
    EXPECT_LT(node->getPositionY(), 500);
}

TEST_F(PhysicsBodyTest, SwitchingKindInsideAWorld) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = place(body, Vec2(50, 500));
    _world->update(kFrame);
    body->setDynamic(false);
    // The body has already fallen for one frame and carries speed. Once it is static, that speed
    // must not move it any further, yet queries must still find its shape.
    const float y = node->getPositionY();
    for (int i = 0; i < 5; ++i) _world->update(kFrame);
    EXPECT_FLOAT_EQ(node->getPositionY(), y);
    EXPECT_EQ(_world->getShapes(Vec2(50, y)).size(), 1u);

    // Back to dynamic it falls again: its library body rejoins the simulation.
    body->setDynamic(true);
    for (int i = 0; i < 5; ++i) _world->update(kFrame);
    EXPECT_LT(node->getPositionY(), y);
}

TEST_F(PhysicsBodyTest, FiltersFanOutToShapes) {
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_EQ(body->getCategoryBitmask(), -1);
    EXPECT_EQ(body->getContactTestBitmask(), 0);
    PhysicsShape* a = body->addShape(PhysicsShapeCircle::create(1));
    PhysicsShape* b = body->addShape(PhysicsShapeBox::create(Size(1, 1)));
    body->setCategoryBitmask(2);
    body->setCollisionBitmask(4);
    body->setContactTestBitmask(8);
    body->setGroup(-3);
    for (PhysicsShape* shape : {a, b}) {
        EXPECT_EQ(shape->getCategoryBitmask(), 2);
        EXPECT_EQ(shape->getCollisionBitmask(), 4);
        EXPECT_EQ(shape->getContactTestBitmask(), 8);
        EXPECT_EQ(shape->getGroup(), -3);
    }
    // Setting a filter on the body overwrites that of each shape, but a change on one shape does
    // not travel back to the body.
    b->setGroup(5);
    EXPECT_EQ(body->getGroup(), -3);
}

TEST_F(PhysicsBodyTest, BodyScaleFollowsTheNode) {
    PhysicsBody* body = PhysicsBody::createBox(Size(10, 10), ShapeMaterial(1, 0, 0));
    Node* node = place(body, Vec2(50, 50));
    node->setScale(2);
    _world->update(0);
    // Scale 2 makes the box 20 by 20, an area of 400, and with density 1 the mass is also 400.
    EXPECT_FLOAT_EQ(body->getShapes().front()->getArea(), 400);
    EXPECT_FLOAT_EQ(body->getMass(), 400);

    // A mass set by the user stays whatever the scale.
    body->setMass(7);
    // The area still follows, 30 by 30 = 900, but the mass set by hand stays at 7 and is not
    // computed again from the density.
    node->setScale(3);
    _world->update(0);
    EXPECT_FLOAT_EQ(body->getMass(), 7);
    EXPECT_FLOAT_EQ(body->getArea(), 900);
}

} // namespace
