/*
 * Exercises a physics world through its public calls: grouping of steps, bodies and joints joining
 * and leaving, spatial queries and debug drawing. The usual path is to create a body, put it on a
 * node of the scene, and call update so that the waiting body enters the library's space; queries
 * and steps see it from then on. An update of zero seconds is used where a test wants this flush
 * without motion. Several tests build a second scene to check that one world leaves another's
 * bodies and joints alone. Bodies, nodes and scenes are autoreleased, so the pools decide when
 * they end.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PhysicsTestScene.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsJoint.h"
#include "tessera/scene2d/TSDrawNode.h"

using namespace tessera;
using tessera::testing::PhysicsScene;

namespace {

using PhysicsWorldTest = PhysicsScene;

// Steps from rest under gravity g, each moving by the speed before it adds g h: after n
// steps of h the speed is g n h and the distance g h^2 n (n - 1) / 2.
TEST_F(PhysicsWorldTest, StepGroupingFollowsRateSubstepsAndSpeed) {
    // One row gives the world's settings and the steps they should produce. The expected count n
    // and length h go into the formula above, so speed and distance together tell apart groupings
    // that cover the same total time.
    struct Case {
        const char* what;
        int rate;
        int substeps;
        float speed;
        int frames;
        int expectedSteps;
        float expectedStep;
    };
    const float frame = 0.02f;
    // Three steps of 0.02 give speed 100 * 3 * 0.02 = 6 and distance 100 * 0.0004 * 3 = 0.12. One
    // gathered step of 0.06 gives the same speed but distance 0, as the body moves before it gains
    // speed. At speed 2 the frame counts as 0.04 and is split into two steps of 0.02.
    const Case cases[] = {
        {"a step per frame", 1, 1, 1, 3, 3, frame},
        {"rate 3 gathers three frames", 3, 1, 1, 3, 1, 3 * frame},
        {"rate 3 has not stepped yet", 3, 1, 1, 2, 0, 0},
        {"four substeps of a quarter", 1, 4, 1, 1, 4, frame / 4},
        {"speed scales the time", 1, 2, 2, 1, 2, frame},
    };
    for (const Case& c : cases) {
        // A new scene for each row keeps frames gathered by one case from counting towards the
        // next.
        Scene* scene = Scene::createWithPhysics();
        PhysicsWorld* world = scene->getPhysicsWorld();
        world->setGravity(Vec2(0, -100));
        world->setSubsteps(c.substeps);
        world->setUpdateRate(c.rate);
        world->setSpeed(c.speed);
        PhysicsBody* body = PhysicsBody::createCircle(1);
        Node* node = Node::create();
        node->setPosition(0, 1000);
        scene->addChild(node);
        node->addComponent(body);
        // The first update has to install the body as well as step it, or three frames would show
        // two steps of fall.
        for (int i = 0; i < c.frames; ++i) world->update(frame);
        const int n = c.expectedSteps;
        const float h = c.expectedStep;
        EXPECT_NEAR(body->getVelocity().y, -100 * n * h, 1e-3) << c.what;
        EXPECT_NEAR(node->getPositionY(), 1000 - 100 * h * h * n * (n - 1) / 2, 1e-3) << c.what;
    }
}

TEST_F(PhysicsWorldTest, SettingsOutOfRangeKeepTheOldValues) {
    _world->setUpdateRate(2);
    _world->setSpeed(1.5f);
    // Valid values are set first, so a rejected call can be told from one that falls back to a
    // default. Substeps were not set before and must still be 1.
    _world->setSubsteps(0);
    _world->setUpdateRate(0);
    _world->setSpeed(-1);
    EXPECT_EQ(_world->getSubsteps(), 1);
    EXPECT_EQ(_world->getUpdateRate(), 2);
    EXPECT_FLOAT_EQ(_world->getSpeed(), 1.5f);
    // Asking for 3 substeps puts the update rate back from 2 to 1, so a caller who wants another
    // rate must set it afterwards.
    _world->setSubsteps(3);
    EXPECT_EQ(_world->getUpdateRate(), 1);
}

TEST_F(PhysicsWorldTest, AZeroFrameCopiesNodesButDoesNotStep) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    Node* node = place(body, Vec2(40, 400));
    // Even with no time to simulate, the node's position is copied to the body. The velocity stays
    // zero because gravity has not been applied.
    _world->update(0);
    EXPECT_EQ(body->getPosition(), Vec2(40, 400));
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
    // A node moved by hand wins over the body's older position; copying the other way first would
    // put the node back at (40, 400).
    node->setPosition(70, 300);
    _world->update(0);
    EXPECT_EQ(body->getPosition(), Vec2(70, 300));
    EXPECT_EQ(node->getPosition(), Vec2(70, 300));
}

TEST_F(PhysicsWorldTest, ManualStepsOnlyWithoutAutoStep) {
    _world->setGravity(Vec2(0, -10));
    _world->setSpeed(3);
    _world->setUpdateRate(5);
    PhysicsBody* body = PhysicsBody::createCircle(1);
    place(body, Vec2(0, 100));
    // With automatic stepping on, a manual step is ignored. The zero update after it still brings
    // the body into the space, ready for the real step below.
    _world->step(0.1f);
    _world->update(0);
    EXPECT_EQ(body->getVelocity(), Vec2::ZERO);
    _world->setAutoStep(false);
    _world->step(0.1f);
    // The speed is 10 * 0.1 = 1, so a manual step uses its time as given: the speed factor 3 would
    // make it 3, and a rate of 5 would hold the step back.
    EXPECT_NEAR(body->getVelocity().y, -1, 1e-5);
    // The scene's own frame step must leave the world alone while automatic stepping is off, so
    // the velocity does not reach -2.
    _scene->stepPhysicsAndNavigation(0.1f);
    EXPECT_NEAR(body->getVelocity().y, -1, 1e-5);
}

TEST_F(PhysicsWorldTest, BodiesJoinAtTheNextFlush) {
    PhysicsBody* body = PhysicsBody::createCircle(5);
    place(body, Vec2(20, 20));
    // The body is known to the world but not yet in the library's space, so a query before the
    // first update misses it.
    EXPECT_TRUE(_world->getShapes(Vec2(20, 20)).empty());
    // Placing the node has already added the body, and adding it again must not make a second
    // entry.
    _world->addBody(body);
    EXPECT_EQ(_world->getAllBodies().size(), 1u);

    // Added and removed before an update: never in the space.
    PhysicsBody* brief = PhysicsBody::createCircle(5);
    place(brief, Vec2(80, 20));
    _world->removeBody(brief);
    _world->update(0);
    EXPECT_EQ(_world->getShapes(Vec2(20, 20)).size(), 1u);
    EXPECT_TRUE(_world->getShapes(Vec2(80, 20)).empty());
    EXPECT_EQ(brief->getWorld(), nullptr);
    EXPECT_EQ(chipmunk::bodyGetSpace(brief->getCPBody()), nullptr);

    // A body of another world leaves it first.
    Scene* other = Scene::createWithPhysics();
    // The move takes effect in the first world's list at once, without an update of either world.
    other->getPhysicsWorld()->addBody(body);
    EXPECT_EQ(body->getWorld(), other->getPhysicsWorld());
    EXPECT_TRUE(_world->getAllBodies().empty());
}

TEST_F(PhysicsWorldTest, RemovingABodyDestroysItsJointsOfThisWorldOnly) {
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    PhysicsBody* c = PhysicsBody::createCircle(5);
    place(a, Vec2(0, 0));
    place(b, Vec2(50, 0));
    place(c, Vec2(100, 0));
    PhysicsJoint* installed = PhysicsJointPin::construct(a, b, Vec2(25, 0));
    // This joint is attached to both bodies but given to no world, which is what sets it apart
    // from the first when body a is removed.
    PhysicsJoint* loose = PhysicsJointPin::construct(a, c, Vec2(75, 0));
    _world->addJoint(installed);
    _world->update(0);
    ASSERT_EQ(_world->getJoints().size(), 1u);

    // The installed joint goes with the body and leaves b's list as well, so its pointer must not
    // be used from here on.
    _world->removeBody(a);
    EXPECT_TRUE(_world->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
    // The joint no world had stays with both bodies, so either one's end deletes it.
    ASSERT_EQ(a->getJoints().size(), 1u);
    EXPECT_EQ(a->getJoints().front(), loose);
    ASSERT_EQ(c->getJoints().size(), 1u);

    // A joint of another world is not this world's to destroy.
    Scene* other = Scene::createWithPhysics();
    PhysicsJoint* foreign = PhysicsJointPin::construct(b, c, Vec2(75, 0));
    other->getPhysicsWorld()->addJoint(foreign);
    // The flag asks for destruction, yet the call must do nothing, because the joint belongs to
    // the other world.
    _world->removeJoint(foreign, true);
    EXPECT_EQ(foreign->getWorld(), other->getPhysicsWorld());
    // It dies with its bodies here, and the other world, still waiting to install it, lets go.
    other->retain();
    // Removing the nodes drops their hold on the bodies, and clearing the pool drops the
    // autoreleased references, so both steps are needed to end the bodies. The other scene sits in
    // the same pool, hence the retain before this.
    _scene->removeAllChildren();
    PoolManager::getInstance()->getCurrentPool()->clear();
    other->getPhysicsWorld()->update(kFrame);
    EXPECT_TRUE(other->getPhysicsWorld()->getJoints().empty());
    other->release();
}

TEST_F(PhysicsWorldTest, QueriesStopWhenTheHandlerSaysSo) {
    // The circles span 80 to 120, 180 to 220 and 280 to 320 on the line y = 100, so a ray from 0
    // to 400 crosses the three.
    for (float x : {100.0f, 200.0f, 300.0f}) place(PhysicsBody::createCircle(20), Vec2(x, 100));
    _world->update(0);
    int rays = 0;
    _world->rayCast([&](PhysicsWorld&, const PhysicsRayCastInfo& info, void*) {
        ++rays;
        EXPECT_NEAR(info.contact.y, 100, 1e-3);
        // The fraction is the part of the ray covered at the contact: a hit at x = 80 on a ray
        // from 0 to 400 has fraction 0.2. Which circle is reported first is left open.
        EXPECT_NEAR(info.contact.x, info.start.x + (info.end.x - info.start.x) * info.fraction, 1e-3);
        return false;
    }, Vec2(0, 100), Vec2(400, 100), nullptr);
    EXPECT_EQ(rays, 1);

    int all = 0;
    // The counter is positive from the first hit, so this handler keeps asking for more; the
    // handlers below compare with < 0 and so stop after one.
    _world->rayCast([&](PhysicsWorld&, const PhysicsRayCastInfo&, void*) { return ++all > 0; }, Vec2(0, 100),
                    Vec2(400, 100), nullptr);
    EXPECT_EQ(all, 3);

    int boxes = 0;
    _world->queryRect([&](PhysicsWorld&, PhysicsShape&, void*) { return ++boxes < 0; }, Rect(0, 0, 400, 200),
                      nullptr);
    EXPECT_EQ(boxes, 1);
    int points = 0;
    _world->queryPoint([&](PhysicsWorld&, PhysicsShape& shape, void* data) {
        EXPECT_EQ(data, this);
        EXPECT_TRUE(shape.containsPoint(Vec2(205, 100)));
        return ++points < 0;
    }, Vec2(205, 100), this);
    EXPECT_EQ(points, 1);
    // x = 205 lies inside the middle circle, while 150 falls in the gap between 120 and 180, where
    // the lookup gives null.
    EXPECT_NE(_world->getShape(Vec2(205, 100)), nullptr);
    EXPECT_EQ(_world->getShape(Vec2(150, 100)), nullptr);
}

// Each query keeps its own flag: a query run inside another's handler leaves the outer
// one going.
TEST_F(PhysicsWorldTest, AQueryInsideAHandlerDoesNotStopTheOuterOne) {
    for (float x : {100.0f, 200.0f, 300.0f}) place(PhysicsBody::createCircle(20), Vec2(x, 100));
    _world->update(0);
    int outer = 0;
    _world->rayCast([&](PhysicsWorld& world, const PhysicsRayCastInfo&, void*) {
        ++outer;
        // The inner query ends at its first shape by returning false. If both queries shared one
        // flag, the ray cast would stop there too and count 1 instead of 3.
        world.queryPoint([](PhysicsWorld&, PhysicsShape&, void*) { return false; }, Vec2(100, 100), nullptr);
        return true;
    }, Vec2(0, 100), Vec2(400, 100), nullptr);
    EXPECT_EQ(outer, 3);
}

TEST_F(PhysicsWorldTest, RemovalsInsideAQueryWaitForItsEnd) {
    PhysicsBody* body = PhysicsBody::createCircle(20);
    place(body, Vec2(100, 100));
    _world->update(0);
    int seen = 0;
    _world->queryPoint([&](PhysicsWorld& world, PhysicsShape& shape, void*) {
        ++seen;
        // Chipmunk locks its space during a query and does not allow shapes to be taken out of it
        // then. The body therefore leaves the world's own list, which is empty right after the
        // query, while its removal from the space has to wait.
        world.removeBody(shape.getBody());
        return true;
    }, Vec2(100, 100), nullptr);
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(_world->getAllBodies().empty());
    _world->update(0);
    EXPECT_TRUE(_world->getShapes(Vec2(100, 100)).empty());
}

TEST_F(PhysicsWorldTest, DebugDrawNodeLivesWithTheMask) {
    runOneFrame(_scene);
    _world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_ALL);
    // The drawer is made by an update once the mask is set, so there is none to ask for before
    // this call.
    _world->update(kFrame);
    ASSERT_NE(_world->getDebugDraw(), nullptr);
    // The pointer is kept for comparing addresses. Once the mask is cleared the node may be gone,
    // so the loop at the end must not dereference it.
    DrawNode* node = _world->getDebugDraw()->getDrawNode();
    EXPECT_EQ(node->getParent(), _scene);
    _world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    EXPECT_EQ(_world->getDebugDraw(), nullptr);
    for (Node* child : _scene->getChildren()) EXPECT_NE(dynamic_cast<DrawNode*>(child), node);
}

// Channels are red, green, blue, alpha. The red limit is low because a translucent fill over black
// comes out well below 255.
bool reddish(const std::array<uint8_t, 4>& px) { return px[0] > 60 && px[1] < 30 && px[2] < 30; }

// Shapes in translucent red with red outlines; joints' anchors as green dots.
TEST_F(PhysicsWorldTest, DebugDrawShowsShapesAndJoints) {
    // Without gravity the bodies stay where they are placed through both frames, so the pixel
    // positions below hold.
    _world->setGravity(Vec2::ZERO);
    PhysicsBody* disc = PhysicsBody::createCircle(10);
    place(disc, Vec2(16, 24));
    PhysicsBody* floor = PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(64, 0), PHYSICSBODY_MATERIAL_DEFAULT, 0);
    place(floor, Vec2(0, 5));
    PhysicsBody* box = PhysicsBody::createBox(Size(12, 12));
    place(box, Vec2(46, 30));
    // Zero anchors are the bodies' centres, (16, 24) and (46, 30), so the line's midpoint is (31,
    // 27), the pixel read for blue.
    _world->addJoint(PhysicsJointDistance::construct(disc, box, Vec2::ZERO, Vec2::ZERO));
    _world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_ALL);
    runOneFrame(_scene);  // the first frame makes the drawer
    Director::getInstance()->mainLoop();

    // Four pixels above the disc's centre, this is inside the radius of 10 but off the green dot.
    // The rim is read at x = 16 + 10 = 26, and the box's left edge at 46 - 6 = 40.
    const auto fill = pixel(16, 28);
    EXPECT_TRUE(reddish(fill)) << int(fill[0]) << "," << int(fill[1]) << "," << int(fill[2]);
    EXPECT_LT(fill[0], 200) << "the fill is translucent";
    const auto rim = pixel(26, 24);
    EXPECT_GT(rim[0], 200) << "the outline is opaque";
    // A segment of radius 0 is drawn with radius 1.
    EXPECT_GT(pixel(32, 5)[0], 150);
    EXPECT_TRUE(reddish(pixel(40, 34)));
    // The distance joint: a blue line between green dots at the bodies' centres.
    EXPECT_GT(pixel(31, 27)[2], 150);
    EXPECT_GT(pixel(46, 30)[1], 150);
    EXPECT_EQ(pixel(5, 45)[0], 0) << "nothing far from the shapes";
}

TEST_F(PhysicsWorldTest, TheWorldCleansUpWhatItHolds) {
    // The bodies belong to the fixture's outer pool, so they outlive the world made in the inner
    // one and can be inspected afterwards.
    PhysicsBody* a = PhysicsBody::createCircle(5);
    PhysicsBody* b = PhysicsBody::createCircle(5);
    PhysicsJoint* pending = nullptr;
    {
        AutoreleasePool pool("a world that goes");
        PhysicsWorld* world = Scene::createWithPhysics()->getPhysicsWorld();
        world->addBody(a);
        world->addBody(b);
        world->addJoint(PhysicsJointPin::construct(a, b, Vec2::ZERO));
        world->update(0);
        // Added after the last update, the gear is still waiting to be installed when the inner
        // pool ends the scene and its world, unlike the pin.
        pending = PhysicsJointGear::construct(a, b, 0, 1);
        world->addJoint(pending);
    }
    // A body that outlives its world must have its back pointer cleared and be out of the
    // library's space, or later calls would reach freed memory.
    EXPECT_EQ(a->getWorld(), nullptr);
    EXPECT_EQ(chipmunk::bodyGetSpace(a->getCPBody()), nullptr);
    // The installed pin was destroyed; the pending gear lives on in the bodies' lists.
    ASSERT_EQ(a->getJoints().size(), 1u);
    EXPECT_EQ(a->getJoints().front(), pending);
    EXPECT_EQ(pending->getWorld(), nullptr);
}

} // namespace
