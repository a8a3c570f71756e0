// Cardinal splines: the point function, the control-point list's ownership and clamped
// reads, and the four spline actions (ends, outside movement, reverses, clones).

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/LogCapture.h"
#include "tessera/actions/TSActionCatmullRom.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

// Reaches the list's point objects, to see which allocations two arrays share.
struct PointArrayProbe : PointArray {
    // The member pointer is formed through the derived class, which may name what it inherits, but
    // its type belongs to PointArray, so it applies to any array without a cast. The result refers
    // to the array's own storage and must not be kept across a call that replaces the list.
    static const std::vector<Vec2*>& pointsOf(const PointArray* array) {
        return *(array->*(&PointArrayProbe::_controlPoints));
    }
};

// The number given to create is not a count of points: create(8) further down still reads as an
// empty list. The points are therefore appended one at a time, in the order passed.
PointArray* pointsOf(std::initializer_list<Vec2> points) {
    PointArray* array = PointArray::create(0);
    for (const Vec2& p : points) array->addControlPoint(p);
    return array;
}

// Reads coordinates by value, so a result taken before an edit stays as it was. Equality of two
// results says nothing about sharing, which is why shareNoPoint exists beside it.
std::vector<Vec2> valuesOf(const PointArray* array) {
    std::vector<Vec2> values;
    for (ssize_t i = 0; i < array->count(); ++i) values.push_back(array->getControlPointAtIndex(i));
    return values;
}

::testing::AssertionResult shareNoPoint(const PointArray* a, const PointArray* b) {
    // Compares addresses, not coordinates: two lists with equal values pass as long as each point
    // is its own object, and a single common pointer fails.
    std::set<const Vec2*> seen(PointArrayProbe::pointsOf(a).begin(), PointArrayProbe::pointsOf(a).end());
    for (const Vec2* p : PointArrayProbe::pointsOf(b)) {
        if (seen.count(p)) return ::testing::AssertionFailure() << "a point object is shared";
    }
    return ::testing::AssertionSuccess();
}

// The pool member is constructed before SetUp creates the node, and clearing it in TearDown is the
// only cleanup. The tests delete nothing that create returns, so no pointer may be used after its
// test.
class SplineTest : public ::testing::Test {
protected:
    void SetUp() override { node = Node::create(); }
    void TearDown() override { pool.clear(); }

    // Starts the action on the node and applies the progress values in turn.
    Vec2 run(ActionInterval* action, std::initializer_list<float> times) {
        // Starting again does not move the node back, so a test that depends on the start position
        // sets it before each call. Only the position after the last progress value is returned;
        // the earlier values serve to exercise the updates in between.
        action->startWithTarget(node);
        for (float t : times) action->update(t);
        return node->getPosition();
    }

    AutoreleasePool pool;
    Node* node = nullptr;
};

TEST(CardinalSplineAt, FollowsTheBasisAndReachesTheSegmentEnds) {
    const Vec2 p0(0, 0), p1(10, 0), p2(20, 10), p3(40, 10);
    struct Case {
        float tension, t;
    } cases[] = {{0.5f, 0.25f}, {0.5f, 0.5f}, {0.0f, 0.75f}, {1.0f, 0.3f}};
    for (const Case& c : cases) {
        // The four weights add up to 1 for any tension. With tension 0.5 and t = 0.5, s is 0.25
        // and the weights are -0.03125, 0.53125, 0.53125 and -0.03125, which puts x at 14.6875 and
        // y at 5.
        const float s = (1 - c.tension) / 2, t = c.t, t2 = t * t, t3 = t2 * t;
        const float b1 = s * (2 * t2 - t3 - t);
        const float b2 = s * (t2 - t3) + (2 * t3 - 3 * t2 + 1);
        const float b3 = s * (t3 - 2 * t2 + t) + (3 * t2 - 2 * t3);
        const float b4 = s * (t3 - t2);
        const Vec2 got = cardinalSplineAt(p0, p1, p2, p3, c.tension, t);
        EXPECT_NEAR(got.x, p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, 1e-4) << c.tension << " " << t;
        EXPECT_NEAR(got.y, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4, 1e-4) << c.tension << " " << t;
    }
    // At t = 0 all weights but the second vanish, and at t = 1 all but the third, so the curve
    // passes through the inner points themselves and no tolerance is needed.
    EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, 0.5f, 0), p1);
    EXPECT_EQ(cardinalSplineAt(p0, p1, p2, p3, 0.5f, 1), p2);
    // Tension 1: the neighbours drop out and the segment is straight.
    const Vec2 mid = cardinalSplineAt(Vec2(-500, 900), p1, p2, Vec2(700, -300), 1.0f, 0.5f);
    // With tension 1, s is 0, so the distant outer points have weight 0 and the inner ones 0.5
    // each: (10 + 20) / 2 and (0 + 10) / 2.
    EXPECT_FLOAT_EQ(mid.x, 15);
    EXPECT_FLOAT_EQ(mid.y, 5);
}

TEST_F(SplineTest, PointArrayCopiesEveryPointAndClampsReads) {
    const Vec2 a(1, 2), b(3, 4), c(5, 6);
    PointArray* array = pointsOf({a, b});
    array->insertControlPoint(c, 2);  // index == count appends
    EXPECT_EQ(valuesOf(array), (std::vector<Vec2>{a, b, c}));
    // Reads clamp where edits refuse: -3 gives the first point, and 3 + 4 = 7 gives the last one,
    // at index 2.
    EXPECT_EQ(array->getControlPointAtIndex(-3), a);
    EXPECT_EQ(array->getControlPointAtIndex(array->count() + 4), c);

    // Both copies are taken before the edits below, so the later check on the clone can show that
    // changing the source does not reach it.
    PointArray* reversed = array->reverse();
    PointArray* cloned = array->clone();
    EXPECT_EQ(valuesOf(reversed), (std::vector<Vec2>{c, b, a}));
    EXPECT_EQ(valuesOf(cloned), valuesOf(array));
    EXPECT_TRUE(shareNoPoint(array, reversed));
    EXPECT_TRUE(shareNoPoint(array, cloned));

    // The order matters, because removal shifts the indices. Replacing index 1 gives a, (9, 9), c;
    // removing index 0 then leaves (9, 9), c.
    array->replaceControlPoint(Vec2(9, 9), 1);
    array->removeControlPointAtIndex(0);
    EXPECT_EQ(valuesOf(array), (std::vector<Vec2>{Vec2(9, 9), c}));
    EXPECT_EQ(valuesOf(cloned), (std::vector<Vec2>{a, b, c})) << "copies are not aliases";

    // Both the vector and its point are handed over to the array. The test must not delete them or
    // put the address of a local in the list.
    auto* list = new std::vector<Vec2*>{new Vec2(7, 7)};
    array->setControlPoints(list);
    EXPECT_EQ(valuesOf(array), (std::vector<Vec2>{Vec2(7, 7)}));
    EXPECT_EQ(PointArray::create(8)->getControlPointAtIndex(0), Vec2::ZERO) << "an empty list reads zero";
}

TEST_F(SplineTest, EditsOutsideTheListAreIgnoredWithALogLine) {
    // With two points, index 2 is already outside for replace and remove, but it is the append
    // position for insert, so insert is tried with 3. The -1 cases check that a negative index is
    // not taken for a huge valid one.
    PointArray* array = pointsOf({Vec2(1, 1), Vec2(2, 2)});
    struct Edit {
        const char* what;
        void (*apply)(PointArray*);
    } edits[] = {
        {"replace", [](PointArray* p) { p->replaceControlPoint(Vec2(5, 5), 2); }},
        {"replace", [](PointArray* p) { p->replaceControlPoint(Vec2(5, 5), -1); }},
        {"insert", [](PointArray* p) { p->insertControlPoint(Vec2(5, 5), 3); }},
        {"insert", [](PointArray* p) { p->insertControlPoint(Vec2(5, 5), -1); }},
        {"remove", [](PointArray* p) { p->removeControlPointAtIndex(2); }},
        {"remove", [](PointArray* p) { p->removeControlPointAtIndex(-1); }},
    };
    for (const Edit& edit : edits) {
        // A new capture for each edit keeps a message logged by an earlier edit from satisfying
        // the check for this one.
        tessera::testing::LogCapture log;
        edit.apply(array);
        EXPECT_TRUE(log.contains("no point") || log.contains("no place")) << edit.what;
        EXPECT_EQ(valuesOf(array), (std::vector<Vec2>{Vec2(1, 1), Vec2(2, 2)})) << edit.what;
    }
}

TEST_F(SplineTest, CardinalSplineToEndsExactlyOnTheLastPoint) {
    PointArray* points = pointsOf({Vec2(0, 0), Vec2(13.7f, 40.1f), Vec2(77.3f, -9.9f), Vec2(101.1f, 55.5f)});
    EXPECT_EQ(run(CardinalSplineTo::create(2, points, 0.2f), {0, 0.4f, 0.99f, 1}), Vec2(101.1f, 55.5f));
    // Each segment takes a third: at a third the node is on the second point.
    EXPECT_EQ(run(CardinalSplineTo::create(2, points, 0.2f), {1.0f / 3}), Vec2(13.7f, 40.1f));
}

TEST_F(SplineTest, TwoPointsRunOneSegmentFromTheFirst) {
    PointArray* points = pointsOf({Vec2(10, 20), Vec2(50, 20)});
    EXPECT_EQ(run(CardinalSplineTo::create(1, points, 0.5f), {0}), Vec2(10, 20));
    // P0, P0, P1, P1 with the ends' tangents zero: symmetric about the middle.
    EXPECT_FLOAT_EQ(run(CardinalSplineTo::create(1, points, 0.5f), {0.5f}).x, 30);
}

TEST_F(SplineTest, TensionOneComesToRestOnEveryControlPoint) {
    PointArray* points = pointsOf({Vec2(0, 0), Vec2(100, 0), Vec2(100, 100)});
    // Three points make two segments, so 0.25 is the middle of the first, where tension 1 weighs
    // both ends by a half. The slope of that blend is zero at the segment ends, hence the rest at
    // each point.
    EXPECT_EQ(run(CardinalSplineTo::create(1, points, 1.0f), {0.25f}), Vec2(50, 0));
    EXPECT_EQ(run(CardinalSplineTo::create(1, points, 1.0f), {0.5f}), Vec2(100, 0));
}

TEST_F(SplineTest, CatmullRomUsesTensionHalf) {
    PointArray* points = pointsOf({Vec2(0, 0), Vec2(30, 60), Vec2(90, 10), Vec2(120, 80)});
    // The named list keeps its backing array alive for the whole test, so it can be passed to run
    // repeatedly. With three segments, 0.45 falls 0.35 into the second one, away from the control
    // points, where tension has an effect.
    const std::initializer_list<float> times = {0.1f, 0.45f};
    const Vec2 cardinal = run(CardinalSplineTo::create(1, points, 0.5f), times);
    node->setPosition(0, 0);
    EXPECT_EQ(run(CatmullRomTo::create(1, points), times), cardinal);
    node->setPosition(0, 0);
    // A different tension has to give a different position here; otherwise the equality above
    // would hold for any tension and prove nothing.
    const Vec2 other = run(CardinalSplineTo::create(1, points, 0.1f), times);
    EXPECT_NE(other, cardinal);
}

TEST_F(SplineTest, OutsideMovementIsCarriedOnlyWhenItHappens) {
    PointArray* points = pointsOf({Vec2(0, 0), Vec2(100, 0), Vec2(100, 100)});
    // Where an undisturbed run puts a node at t.
    auto splineAt = [&](float t) {
        Node* probe = Node::create();
        auto* clean = CardinalSplineTo::create(1, points, 0.5f);
        clean->startWithTarget(probe);
        clean->update(t);
        return probe->getPosition();
    };
    auto expectAt = [&](const Vec2& expected, const char* what) {
        EXPECT_NEAR(node->getPosition().x, expected.x, 1e-3) << what;
        EXPECT_NEAR(node->getPosition().y, expected.y, 1e-3) << what;
    };

    auto* spline = CardinalSplineTo::create(1, points, 0.5f);
    run(spline, {0.1f});
    expectAt(splineAt(0.1f), "undisturbed");
    // The spline notices that the node is not where it last put it and adds the difference, (5,
    // 0), to a stored sum. The sum is applied only in an update that finds a new difference, so
    // the second of the next two updates lands on the bare path.
    node->setPosition(node->getPosition() + Vec2(5, 0));  // someone else moves it
    spline->update(0.2f);
    expectAt(splineAt(0.2f) + Vec2(5, 0), "shifted by the outside move");
    spline->update(0.3f);
    expectAt(splineAt(0.3f), "nothing moved it: the unshifted point");
    // The stored sum becomes (5, 0) + (0, 2) = (5, 2), and the next update applies all of it, not
    // just the latest move.
    node->setPosition(node->getPosition() + Vec2(0, 2));
    spline->update(0.4f);
    expectAt(splineAt(0.4f) + Vec2(5, 2), "the stored move comes back, grown");

    spline->startWithTarget(node);  // a restart forgets it
    spline->update(0.5f);
    expectAt(splineAt(0.5f), "restarted");
}

TEST_F(SplineTest, ByFormsRunFromTheStartAndReverseBackAlongThePath) {
    PointArray* points = pointsOf({Vec2(0, 0), Vec2(100, 0), Vec2(100, 100)});
    for (bool catmull : {false, true}) {
        CardinalSplineBy* forward = catmull ? static_cast<CardinalSplineBy*>(CatmullRomBy::create(1, points))
                                            : CardinalSplineBy::create(1, points, 0.5f);
        // The points of a By action are offsets from the start position, so the end is (10, 10) +
        // (100, 100). The reset gives both passes of the loop the same start.
        node->setPosition(10, 10);
        EXPECT_EQ(run(forward, {0, 0.5f, 1}), Vec2(110, 110)) << catmull;

        CardinalSplineBy* back = forward->reverse();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(typeid(*back) == typeid(CatmullRomBy), catmull);
        // Each reversed offset is an old point minus the last one: (100, 0) - (100, 100) gives (0,
        // -100), and (0, 0) - (100, 100) gives (-100, -100). The list thus starts at zero again.
        EXPECT_EQ(valuesOf(back->getPoints()), (std::vector<Vec2>{Vec2(0, 0), Vec2(0, -100), Vec2(-100, -100)}));
        EXPECT_EQ(run(back, {0.5f}), Vec2(110, 10)) << "passes the middle point";
        back->update(1);
        EXPECT_EQ(node->getPosition(), Vec2(10, 10)) << "back where the forward action started";
        // Both actions were created from this list, so it must survive the reversal unchanged.
        EXPECT_EQ(valuesOf(points), (std::vector<Vec2>{Vec2(0, 0), Vec2(100, 0), Vec2(100, 100)}));
    }
}

TEST_F(SplineTest, ToReversesRunThroughThePointsBackwards) {
    PointArray* points = pointsOf({Vec2(0, 0), Vec2(40, 0), Vec2(40, 40)});
    CardinalSplineTo* back = CatmullRomTo::create(2, points)->reverse();
    // The call goes through the base type, so typeid on the object itself is what shows that the
    // reverse is still a Catmull-Rom action. Its points are absolute and only change order, unlike
    // the offsets of the By form.
    EXPECT_EQ(typeid(*back), typeid(CatmullRomTo));
    EXPECT_EQ(valuesOf(back->getPoints()), (std::vector<Vec2>{Vec2(40, 40), Vec2(40, 0), Vec2(0, 0)}));
    EXPECT_FLOAT_EQ(back->getDuration(), 2);
    EXPECT_EQ(run(back, {1}), Vec2(0, 0));
}

TEST_F(SplineTest, ClonesNeverSharePoints) {
    PointArray* points = pointsOf({Vec2(0, 0), Vec2(5, 5)});
    CardinalSplineTo* originals[] = {CardinalSplineTo::create(3, points, 0.3f), CardinalSplineBy::create(3, points, 0.3f),
                                     CatmullRomTo::create(3, points), CatmullRomBy::create(3, points)};
    for (CardinalSplineTo* original : originals) {
        CardinalSplineTo* copy = original->clone();
        ASSERT_NE(copy, nullptr);
        // The copy is made through a base pointer, so each class has to override clone; an
        // inherited one would return the parent's type.
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_FLOAT_EQ(copy->getDuration(), 3);
        EXPECT_NE(copy->getPoints(), points);
        EXPECT_EQ(valuesOf(copy->getPoints()), valuesOf(points));
        EXPECT_TRUE(shareNoPoint(copy->getPoints(), points));
    }
}

TEST_F(SplineTest, OnePointKeepsTheNodeOnItAndNoneFailsCreation) {
    node->setPosition(3, 3);
    EXPECT_EQ(run(CardinalSplineTo::create(1, pointsOf({Vec2(7, 8)}), 0.5f), {0, 0.3f, 0.7f}), Vec2(7, 8));
    node->setPosition(3, 3);
    // The single point acts as an offset here, so the node ends on (3, 3) + (7, 8), while the To
    // form above ignores the start.
    EXPECT_EQ(run(CatmullRomBy::create(1, pointsOf({Vec2(7, 8)})), {0.5f, 1}), Vec2(10, 11));

    // The capture begins after the successful creations, so its contents come from the two
    // refusals: a list without points and a null list.
    tessera::testing::LogCapture log;
    EXPECT_EQ(CardinalSplineTo::create(1, PointArray::create(0), 0.5f), nullptr);
    EXPECT_EQ(CatmullRomTo::create(1, nullptr), nullptr);
    EXPECT_TRUE(log.contains("at least one control point"));
}

} // namespace
