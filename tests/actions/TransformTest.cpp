/*
 * Checks the transform actions (move, jump, bezier, rotate, skew, scale) by starting an action on
 * a node and calling update with a progress value from 0 to 1, so no frames or clock are involved.
 * Expected values come from the node's state when startWithTarget ran, and that call must
 * therefore precede update. The fixture supplies the node and an autorelease pool, and the tests
 * never release what they create. The last two tests go through ActionInterval pointers to check
 * cloning, missing reverses and runs without a target.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"

#include "actions/ActionProbe.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

// Records which rotation setters an action calls.
class RotationLog : public Node {
public:
    // Autoreleased like the other objects here, so the caller must not release it and may use it
    // only until the pool is cleared.
    static RotationLog* create() {
        auto* ret = new RotationLog();
        ret->init();
        ret->autorelease();
        return ret;
    }
    void setRotation(float r) override {
        // The name is logged before the base setter runs, so a skew setter reached from inside
        // Node::setRotation would appear after it in the log.
        calls.push_back("rotation");
        Node::setRotation(r);
    }
    void setRotationSkewX(float r) override {
        calls.push_back("skewX");
        Node::setRotationSkewX(r);
    }
    void setRotationSkewY(float r) override {
        calls.push_back("skewY");
        Node::setRotationSkewY(r);
    }
    // Setter names in call order. It keeps growing until a test clears it.
    std::vector<std::string> calls;
};

// GoogleTest builds a new fixture for each test, so every test begins with an untouched node, and
// expected values may assume it starts at the origin.
class TransformTest : public ::testing::Test {
protected:
    void SetUp() override { node = Node::create(); }
    void TearDown() override { pool.clear(); }
    // Starts `action` on the node and applies progress t directly.
    void at(ActionInterval* action, float t) {
        // Starting again on each call makes the node's present state the new starting point. A
        // test that needs two progress values within one run calls update itself for the second.
        action->startWithTarget(node);
        action->update(t);
    }

    // Constructed with the fixture, so it already exists when SetUp creates the node.
    AutoreleasePool pool;
    Node* node = nullptr;
};

TEST_F(TransformTest, MoveToFromAVec2DrivesZToZero) {
    // The start has z = 10 while the Vec2 destination counts as z = 0, so halfway z is 5 and at
    // the end 0.
    node->setPosition3D(Vec3(0, 0, 10));
    auto* move = MoveTo::create(1, Vec2(20, 40));
    move->startWithTarget(node);
    move->update(0.5f);
    EXPECT_EQ(node->getPosition3D(), Vec3(10, 20, 5));
    move->update(1);
    EXPECT_EQ(node->getPosition3D(), Vec3(20, 40, 0));
    EXPECT_EQ(move->reverse(), nullptr);
}

TEST_F(TransformTest, MoveByReverseAndClone) {
    // The duration of 2 does not scale the progress: update(1) is the end of the move, not its
    // first half.
    auto* move = MoveBy::create(2, Vec3(1, 2, 3));
    at(move->reverse(), 1);
    EXPECT_EQ(node->getPosition3D(), Vec3(-1, -2, -3));
    // The copy comes from the forward move, so it adds (1, 2, 3) to the (-1, -2, -3) left by the
    // reverse and ends at the origin.
    MoveBy* copy = move->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    at(copy, 1);
    EXPECT_EQ(node->getPosition3D(), Vec3(0, 0, 0));
}

TEST_F(TransformTest, OutsideMovementIsCarriedIntoTheMove) {
    auto* move = MoveBy::create(1, Vec2(100, 0));
    // Halfway the node is at (50, 0). The shift by 30 made before the next update has to survive,
    // which gives (100, 30) instead of (100, 0).
    at(move, 0.5f);
    node->setPosition(Vec2(50, 30));  // someone else moves the node by (0, 30)
    move->update(1);
    EXPECT_EQ(node->getPosition(), Vec2(100, 30));
}

TEST_F(TransformTest, JumpHeightsAlongTheLine) {
    // The expected y is the line's height plus the hop's. With 2 jumps at t = 0.25 the line is at
    // 20 * 0.25 = 5 and the first hop is half done, at its full 30, so y is 35.
    struct Case {
        int jumps;
        float t;
        Vec2 expected;
    };
    // Delta (100, 20), height 30.
    const Case cases[] = {
        {2, 0.25f, Vec2(25, 5 + 30)},  // top of the first hop
        {2, 0.5f, Vec2(50, 10)},       // touching the line
        {2, 1, Vec2(100, 20)},
        {0, 0.25f, Vec2(25, 5)},  // no hops: a straight line
        {1, 0.5f, Vec2(50, 10 + 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.jumps << " jumps at " << c.t);
        // JumpBy is relative to where it starts, so the end of the previous case must not carry
        // over.
        node->setPosition(Vec2::ZERO);
        at(JumpBy::create(1, Vec2(100, 20), 30, c.jumps), c.t);
        EXPECT_NEAR(node->getPosition().x, c.expected.x, 1e-4f);
        EXPECT_NEAR(node->getPosition().y, c.expected.y, 1e-4f);
    }
}

TEST_F(TransformTest, JumpToLandsOnItsEndAndNegativeHopsStandStill) {
    node->setPosition(Vec2(10, 10));
    at(JumpTo::create(1, Vec2(-20, 50), 15, 4), 1);
    EXPECT_NEAR(node->getPosition().x, -20, 1e-4f);
    EXPECT_NEAR(node->getPosition().y, 50, 1e-4f);

    // With a negative hop count create still returns an object, although initWithDuration reports
    // false for such a count. The action must then leave the node where JumpTo put it.
    auto* bad = JumpBy::create(1, Vec2(100, 0), 10, -1);
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(JumpBy::create(1, Vec2(), 0, 0)->initWithDuration(1, Vec2(5, 5), 1, -3));
    at(bad, 0.5f);
    EXPECT_EQ(node->getPosition(), Vec2(-20, 50));
}

TEST_F(TransformTest, BezierFollowsTheCurveAndReversesBackToTheStart) {
    // The first member is the end point, followed by the two control points. At t = 0.5 the
    // weights are 0.125 for the end and 0.375 for each control point: x = 12.5 + 0 + 37.5 = 50 and
    // y = 0 + 37.5 + 37.5 = 75.
    BezierConfig curve{Vec2(100, 0), Vec2(0, 100), Vec2(100, 100)};
    at(BezierBy::create(1, curve), 0.5f);
    EXPECT_NEAR(node->getPosition().x, 50, 1e-4f);
    EXPECT_NEAR(node->getPosition().y, 75, 1e-4f);

    node->setPosition(Vec2::ZERO);
    auto* forth = BezierBy::create(1, curve);
    at(forth, 1);
    // The reverse is relative too, so it has to start where the forward run ended, at (100, 0).
    auto* back = forth->reverse();
    at(back, 0.5f);
    // The reverse runs the same path backwards: its midpoint is the curve's midpoint.
    EXPECT_NEAR(node->getPosition().x, 50, 1e-4f);
    EXPECT_NEAR(node->getPosition().y, 75, 1e-4f);
    back->update(1);
    EXPECT_NEAR(node->getPosition().x, 0, 1e-4f);
    EXPECT_NEAR(node->getPosition().y, 0, 1e-4f);

    node->setPosition(Vec2(10, 10));
    // BezierTo takes the curve's points as absolute: from (10, 10) it ends at (100, 0), not at
    // (110, 10).
    at(BezierTo::create(1, curve), 1);
    EXPECT_EQ(node->getPosition(), Vec2(100, 0));
}

TEST_F(TransformTest, RotateToTakesTheShortestTurn) {
    // The end value is the start plus the shortest turn and is not brought back into 0 to 360.
    // From 350 to 10 the difference is -340, which becomes +20, so the rotation ends at 370.
    struct Case {
        float start;
        float destination;
        float end;
    };
    const Case cases[] = {
        {350, 10, 370},    // +20
        {-190, 0, -360},   // -190 stays -190: the difference is 190 - 360 = -170
        {720, 90, 90},     // reduced to 0 first
        {10, 350, -10},    // -20
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " to " << c.destination);
        node->setRotation(c.start);
        at(RotateTo::create(1, c.destination), 1);
        EXPECT_FLOAT_EQ(node->getRotation(), c.end);
    }
}

TEST_F(TransformTest, RotationUsesOneSetterOnlyWhenBothAxesAgree) {
    RotationLog* logged = RotationLog::create();
    auto run = [&](ActionInterval* action) {
        action->startWithTarget(logged);
        // Cleared after the start, so only the setters called by update are compared. The lambda
        // returns a copy of the list, which the next run's clear cannot change.
        logged->calls.clear();
        action->update(0.5f);
        return logged->calls;
    };
    EXPECT_EQ(run(RotateTo::create(1, 90)), (std::vector<std::string>{"rotation"}));
    // The node still has 45 on both axes from the run before. Halfway to 10 and 20 the axes are at
    // 27.5 and 32.5, so one common setter cannot express them.
    EXPECT_EQ(run(RotateTo::create(1, 10, 20)), (std::vector<std::string>{"skewX", "skewY"}));
    EXPECT_EQ(run(RotateBy::create(1, 30, 45)), (std::vector<std::string>{"skewX", "skewY"}));
}

TEST_F(TransformTest, RotateByReverseAndThreeDimensions) {
    at(RotateBy::create(1, 30, 45)->reverse(), 1);
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), -30);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), -45);

    Node* other = Node::create();
    other->setRotation(400);
    auto* turn = RotateBy::create(1, 20);
    turn->startWithTarget(other);
    turn->update(1);
    EXPECT_FLOAT_EQ(other->getRotation(), 420);  // no reduction modulo 360

    Node* spatial = Node::create();
    auto* turn3d = RotateBy::create(1, Vec3(10, 20, 30));
    turn3d->startWithTarget(spatial);
    turn3d->update(1);
    Vec3 r = spatial->getRotation3D();
    EXPECT_NEAR(r.x, 10, 1e-3f);
    EXPECT_NEAR(r.y, 20, 1e-3f);
    EXPECT_NEAR(r.z, 30, 1e-3f);
    EXPECT_NE(turn3d->clone(), nullptr);
}

TEST_F(TransformTest, SkewReducesXModulo180AndYModulo360) {
    node->setSkewX(200);
    node->setSkewY(200);
    auto* skew = SkewTo::create(1, 0, 0);
    // Progress 0 already writes the reduced start: x becomes 200 - 180 = 20, while y stays at 200
    // because it is below 360.
    at(skew, 0);
    EXPECT_FLOAT_EQ(node->getSkewX(), 20);
    EXPECT_FLOAT_EQ(node->getSkewY(), 200);
    // For y the way from 200 to 0 is -200, more than half a turn, so it goes up by 160 instead and
    // ends at 360.
    skew->update(1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 0);
    EXPECT_FLOAT_EQ(node->getSkewY(), 360);  // 200 + 160

    node->setSkewX(5);
    node->setSkewY(5);
    auto* by = SkewBy::create(1, 10, -20);
    at(by, 1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 15);
    EXPECT_FLOAT_EQ(node->getSkewY(), -15);
    at(by->reverse(), 1);
    EXPECT_FLOAT_EQ(node->getSkewX(), 5);
    EXPECT_FLOAT_EQ(node->getSkewY(), 5);
}

TEST_F(TransformTest, ScaleToAndScaleBy) {
    node->setScaleZ(4);
    // Given only x and y, ScaleTo drives z to 1, whatever it was before.
    at(ScaleTo::create(1, 2, 3), 1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 1);

    node->setScale(3);
    node->setScaleZ(3);
    // The factor multiplies the starting scale, 3 * 2 = 6, and the reverse multiplies by one half,
    // back to 3.
    auto* twice = ScaleBy::create(1, 2);
    at(twice, 1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 6);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 6);
    at(twice->reverse(), 1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3);
    EXPECT_EQ(ScaleTo::create(1, 2)->reverse(), nullptr);
}

TEST_F(TransformTest, AbsoluteActionsHaveNoReverseAndAllClone) {
    BezierConfig curve{Vec2(1, 1), Vec2(), Vec2()};
    std::vector<ActionInterval*> absolutes = {
        MoveTo::create(1, Vec2(1, 1)), JumpTo::create(1, Vec2(1, 1), 1, 1), BezierTo::create(1, curve),
        RotateTo::create(1, 5), SkewTo::create(1, 1, 1), ScaleTo::create(1, 2)};
    for (ActionInterval* action : absolutes) {
        EXPECT_EQ(action->reverse(), nullptr);
        ActionInterval* copy = action->clone();
        // Must stop the test on null, since typeid of a dereferenced null pointer throws. The
        // comparison below looks at the dynamic types, so a clone that fell back to a base class
        // would fail.
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*action));
    }
}

TEST_F(TransformTest, StartedWithoutATargetTheyTouchNothingAndRunOnTheNextNode) {
    BezierConfig curve{Vec2(10, 0), Vec2(3, 5), Vec2(7, 5)};
    const std::vector<ActionInterval*> actions = {
        MoveBy::create(1, Vec2(10, 5)),  MoveTo::create(1, Vec2(10, 5)),   JumpBy::create(1, Vec2(10, 0), 4, 2),
        JumpTo::create(1, Vec2(10, 0), 4, 2), BezierBy::create(1, curve),   BezierTo::create(1, curve),
        RotateBy::create(1, 90),          RotateTo::create(1, 90),         RotateBy::create(1, Vec3(10, 20, 30)),
        SkewBy::create(1, 10, 20),        SkewTo::create(1, 10, 20),       ScaleBy::create(1, 2),
        ScaleTo::create(1, 2, 3)};
    for (ActionInterval* action : actions) {
        SCOPED_TRACE(typeid(*action).name());
        // A run on a node of its own, for the values the action gives.
        Node* reference = Node::create();
        reference->setPosition(1, 2);
        // Cloned before the original has run at all, so the reference values cannot be affected by
        // the run without a target.
        ActionInterval* copy = action->clone();
        copy->startWithTarget(reference);
        copy->update(0.75f);

        // A whole run on null, including stop, must neither crash nor leave state behind that
        // alters the next start.
        action->startWithTarget(nullptr);
        action->update(0.5f);
        action->update(1);
        action->stop();

        Node* target = Node::create();
        target->setPosition(1, 2);
        action->startWithTarget(target);
        action->update(0.75f);
        // Exact equality is intended: both runs do the same arithmetic from the same start,
        // position (1, 2), to the same progress.
        EXPECT_EQ(target->getPosition3D(), reference->getPosition3D());
        EXPECT_EQ(target->getRotation3D(), reference->getRotation3D());
        EXPECT_EQ(target->getSkewX(), reference->getSkewX());
        EXPECT_EQ(target->getSkewY(), reference->getSkewY());
        EXPECT_EQ(target->getScaleX(), reference->getScaleX());
        EXPECT_EQ(target->getScaleY(), reference->getScaleY());
    }
}

}  // namespace
