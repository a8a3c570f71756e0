/*
 * Checks the geometry, mass and group rules of the physics shapes without a world or a step. A
 * test creates a shape through its static factory, changes it by a setter or a rescale, and
 * compares what the getters report with figures worked out by hand. Polygon corners travel through
 * two helpers that copy them out and compare them in order, so winding is tested along with
 * position. Factories may return null, so a pointer that could be null is asserted before use
 * where the test is about creation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/physics/TSChipmunkAdapter.h"
#include "tessera/physics/TSPhysicsShape.h"

using namespace tessera;

namespace {

// Shapes are autoreleased: each test drains its own pool.
class PhysicsShapeTest : public ::testing::Test {
protected:
    // A fixture member is built before the test body and destroyed after it, so raw shape pointers
    // stay valid for the whole body without a retain and must not be kept beyond it.
    AutoreleasePool _pool{"physics shape test"};
};

// getPoints takes a bare pointer and no length, so the buffer is sized from getPointsCount first;
// a shorter one would be written past its end.
std::vector<Vec2> polygonPoints(PhysicsShapePolygon* shape) {
    std::vector<Vec2> points(static_cast<size_t>(shape->getPointsCount()));
    shape->getPoints(points.data());
    return points;
}

// The size assertion returns from this helper alone, which keeps the loop inside both vectors; the
// calling test still carries on after such a failure.
void expectPoints(const std::vector<Vec2>& actual, const std::vector<Vec2>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-4) << "point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-4) << "point " << i;
    }
}

TEST_F(PhysicsShapeTest, BoxKeepsItsClockwiseCornersAndCentre) {
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(10, 20));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getType(), PhysicsShape::Type::BOX);
    // Half of 10 by 20 is 5 by 10. The order starts at the lower left and goes up first, which is
    // clockwise with y pointing up.
    expectPoints(polygonPoints(box), {{-5, -10}, {-5, 10}, {5, 10}, {5, -10}});
    EXPECT_FLOAT_EQ(box->getArea(), 200);
    EXPECT_FLOAT_EQ(box->getMass(), 0);
    EXPECT_FLOAT_EQ(box->getSize().width, 10);
    EXPECT_FLOAT_EQ(box->getSize().height, 20);
    EXPECT_EQ(box->getOffset(), Vec2::ZERO);
    EXPECT_EQ(box->getCenter(), Vec2::ZERO);

    // Moved by an offset a box reports it as its offset; a polygon only as its centre.
    PhysicsShapeBox* moved = PhysicsShapeBox::create(Size(10, 20), PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2(3, 4));
    // The corners move with the offset too, so the x of the offset and the y of the centre must
    // both show the shift of (3, 4).
    EXPECT_NEAR(moved->getOffset().x, 3, 1e-5);
    EXPECT_NEAR(moved->getCenter().y, 4, 1e-5);
    const Vec2 corners[4] = {{-5, -10}, {-5, 10}, {5, 10}, {5, -10}};
    PhysicsShapePolygon* polygon =
        PhysicsShapePolygon::create(corners, 4, PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2(3, 4));
    EXPECT_EQ(polygon->getOffset(), Vec2::ZERO);
    EXPECT_NEAR(polygon->getCenter().x, 3, 1e-5);
    EXPECT_NEAR(polygon->getCenter().y, 4, 1e-5);
}

TEST_F(PhysicsShapeTest, MassAndMomentFollowDensity) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(2, ShapeMaterial(3, 0, 0));
    // The area is pi r^2 = 4 pi for radius 2, and density 3 turns it into a mass of 12 pi. The
    // moment has to agree with the static formula fed with that same mass.
    EXPECT_NEAR(circle->getArea(), 4 * M_PI, 1e-4);
    EXPECT_NEAR(circle->getMass(), 12 * M_PI, 1e-3);
    EXPECT_NEAR(circle->getMoment(), PhysicsShapeCircle::calculateMoment(circle->getMass(), 2), 1e-2);

    // Infinite density must come through as exactly the infinity constant in both mass and moment,
    // hence the exact comparisons instead of a tolerance.
    PhysicsShapeCircle* heavy = PhysicsShapeCircle::create(2, ShapeMaterial(PHYSICS_INFINITY, 0, 0));
    EXPECT_EQ(heavy->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(heavy->getMoment(), PHYSICS_INFINITY);

    // Negative values change nothing; an edge keeps its infinite mass at any density.
    circle->setDensity(-1);
    circle->setMass(-1);
    circle->setMoment(-1);
    EXPECT_FLOAT_EQ(circle->getDensity(), 3);
    EXPECT_NEAR(circle->getMass(), 12 * M_PI, 1e-3);
    PhysicsShapeEdgeSegment* edge = PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(10, 0));
    edge->setDensity(5);
    EXPECT_EQ(edge->getMass(), PHYSICS_INFINITY);
}

TEST_F(PhysicsShapeTest, MirroringAPolygonReversesItsOrder) {
    const Vec2 triangle[3] = {{0, 0}, {0, 10}, {20, 0}};
    PhysicsShapePolygon* shape = PhysicsShapePolygon::create(triangle, 3);
    ASSERT_NE(shape, nullptr);
    // Scaling x by -1 sends (20, 0) to (-20, 0), which makes the clockwise triangle
    // counter-clockwise. The corners are then listed backwards to stay clockwise, so the last one
    // comes first.
    shape->rescale(-1, 1);
    expectPoints(polygonPoints(shape), {{-20, 0}, {0, 10}, {0, 0}});
    EXPECT_FLOAT_EQ(shape->getArea(), 100);

    // Scales are absolute, measured from the created shape: 20 * -2 = -40 and 10 * 3 = 30, area 40
    // * 30 / 2 = 600. Multiplied onto the earlier -1, x would come out as +40. The shape is
    // already mirrored, so the order must not be reversed a second time.
    shape->rescale(-2, 3);
    expectPoints(polygonPoints(shape), {{-40, 0}, {0, 30}, {0, 0}});
    EXPECT_FLOAT_EQ(shape->getArea(), 600);
}

// A node scaled to 0 and back keeps a usable shape.
TEST_F(PhysicsShapeTest, ZeroScaleKeepsTheLastGeometry) {
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(4, 2));
    // A zero factor would flatten the corners to x = 0, and no later factor could bring the width
    // back. The call must leave the geometry such that scale 2 still gives half extents 4 and 2,
    // and scale 1 the first area of 4 * 2 = 8.
    box->rescale(0, 1);
    box->rescale(2, 2);
    expectPoints(polygonPoints(box), {{-4, -2}, {-4, 2}, {4, 2}, {4, -2}});
    box->rescale(1, 1);
    EXPECT_FLOAT_EQ(box->getArea(), 8);
}

TEST_F(PhysicsShapeTest, CircleIgnoresUnevenScales) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(5, ShapeMaterial(1, 0, 0), Vec2(1, 2));
    // A circle cannot become an ellipse, so factors 2 and 3 leave the radius at 5.
    circle->rescale(2, 3);
    EXPECT_FLOAT_EQ(circle->getRadius(), 5);
    // Equal factors count by their size, not their sign: radius 5 becomes 10 and offset (1, 2)
    // becomes (2, 4), not (-2, -4). The mass follows the new area, 100 pi at density 1.
    circle->rescale(-2, -2);
    EXPECT_FLOAT_EQ(circle->getRadius(), 10);
    EXPECT_FLOAT_EQ(circle->getOffset().x, 2);
    EXPECT_FLOAT_EQ(circle->getOffset().y, 4);
    EXPECT_NEAR(circle->getMass(), 100 * M_PI, 1e-2);
}

TEST_F(PhysicsShapeTest, EdgeFiguresReportTheirPoints) {
    const Vec2 points[3] = {{0, 0}, {10, 0}, {10, 10}};
    PhysicsShapeEdgePolygon* outline = PhysicsShapeEdgePolygon::create(points, 3);
    ASSERT_NE(outline, nullptr);
    // Three points give three segments here because the outline closes from the last point to the
    // first; the open chain below has two.
    EXPECT_EQ(outline->getLibraryShapes().size(), 3u);
    std::vector<Vec2> starts(3);
    outline->getPoints(starts.data());
    expectPoints(starts, {{0, 0}, {10, 0}, {10, 10}});

    PhysicsShapeEdgeChain* chain = PhysicsShapeEdgeChain::create(points, 3);
    EXPECT_EQ(chain->getLibraryShapes().size(), 2u);
    // A chain counts points, not segments: the starts of its two segments plus the end of the
    // last. A buffer sized from the segment count would be one short.
    ASSERT_EQ(chain->getPointsCount(), 3);
    std::vector<Vec2> chainPoints(3);
    chain->getPoints(chainPoints.data());
    expectPoints(chainPoints, {{0, 0}, {10, 0}, {10, 10}});

    PhysicsShapeEdgeBox* box = PhysicsShapeEdgeBox::create(Size(4, 2), PHYSICSSHAPE_MATERIAL_DEFAULT, 1, Vec2(10, 0));
    EXPECT_EQ(box->getPointsCount(), 4);
    EXPECT_NEAR(box->getOffset().x, 10, 1e-5);
    EXPECT_EQ(box->getMoment(), PHYSICS_INFINITY);
}

TEST_F(PhysicsShapeTest, EdgeFiguresWithoutSegmentsAreEmpty) {
    const Vec2 one[1] = {{5, 5}};
    PhysicsShapeEdgeChain* chain = PhysicsShapeEdgeChain::create(one, 1);
    ASSERT_NE(chain, nullptr);
    // One point makes no segment, so the count is 0 and not 1, and the centre is the origin and
    // not (5, 5). With nothing to write, getPoints must also leave its null buffer alone.
    EXPECT_EQ(chain->getPointsCount(), 0);
    EXPECT_EQ(chain->getCenter(), Vec2::ZERO);
    chain->getPoints(nullptr);

    PhysicsShapeEdgePolygon* none = PhysicsShapeEdgePolygon::create(nullptr, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getPointsCount(), 0);
    EXPECT_EQ(none->getCenter(), Vec2::ZERO);
}

TEST_F(PhysicsShapeTest, OnlyNegativeGroupsReachTheLibrary) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(1);
    cpShape* library = circle->getLibraryShapes().front();
    // The shape remembers group 2 for its own getter while the library keeps 0. After -1 and then
    // 2 the library still holds -1, so the two values may differ.
    circle->setGroup(2);
    EXPECT_EQ(chipmunk::shapeGetLibraryGroup(library), 0);
    circle->setGroup(-1);
    circle->setGroup(2);
    EXPECT_EQ(circle->getGroup(), 2);
    EXPECT_EQ(chipmunk::shapeGetLibraryGroup(library), -1);
}

TEST_F(PhysicsShapeTest, RecentringAndCentres) {
    Vec2 square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    // The square's centre is (1, 1), so moving it to (10, 10) adds 9 to each coordinate, in place.
    PhysicsShape::recenterPoints(square, 4, Vec2(10, 10));
    expectPoints(std::vector<Vec2>(square, square + 4), {{9, 9}, {11, 9}, {11, 11}, {9, 11}});
    const Vec2 triangle[3] = {{0, 0}, {3, 0}, {0, 3}};
    // The centroid's x is (0 + 3 + 0) / 3 = 1. A count of 0 has to be caught before the null
    // pointer is read or a division by zero is made.
    EXPECT_NEAR(PhysicsShape::getPolyonCenter(triangle, 3).x, 1, 1e-5);
    EXPECT_EQ(PhysicsShape::getPolyonCenter(nullptr, 0), Vec2::ZERO);
    // Clockwise area counts positive whichever way the library winds.
    const Vec2 clockwise[3] = {{0, 0}, {0, 3}, {3, 0}};
    EXPECT_FLOAT_EQ(PhysicsShapePolygon::calculateArea(clockwise, 3), 4.5f);
    EXPECT_EQ(PhysicsShapePolygon::calculateMoment(PHYSICS_INFINITY, clockwise, 3), PHYSICS_INFINITY);
}

TEST_F(PhysicsShapeTest, PointOutOfRangeIsTheOrigin) {
    // The capture must exist before the calls whose warning it is to see.
    tessera::testing::LogCapture log;
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(2, 2));
    EXPECT_EQ(box->getPoint(4), Vec2::ZERO);
    EXPECT_EQ(box->getPoint(-1), Vec2::ZERO);
    EXPECT_TRUE(log.contains("out of range"));
    // A box has indices 0 to 3; index 2 is the upper right corner (1, 1), which shows that valid
    // indices still work after the rejected ones.
    EXPECT_FLOAT_EQ(box->getPoint(2).x, 1);
}

// Points from scripts never reach the library unchecked.
TEST_F(PhysicsShapeTest, PolygonPointsAreCheckedBeforeTheLibrarySeesThem) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::vector<Vec2> points;
        std::vector<Vec2> expected;  // empty: no shape
    };
    // In the concave case (1, 1) lies inside the triangle of the other three, since 1 + 1 < 4, so
    // the hull drops it and keeps three corners in clockwise order.
    const Case cases[] = {
        {"clockwise convex, used as given", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{0, 0}, {0, 4}, {4, 4}, {4, 0}}},
        {"counter-clockwise, turned around", {{0, 0}, {4, 0}, {4, 4}}, {{4, 4}, {4, 0}, {0, 0}}},
        {"concave, its hull", {{0, 0}, {0, 4}, {1, 1}, {4, 0}}, {{4, 0}, {0, 0}, {0, 4}}},
        {"two points", {{0, 0}, {1, 1}}, {}},
        {"all on a line", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {}},
        {"one point repeated", {{1, 1}, {1, 1}, {1, 1}}, {}},
        {"not a number", {{0, 0}, {0, nan}, {4, 0}}, {}},
        {"infinite", {{0, 0}, {0, INFINITY}, {4, 0}}, {}},
        // Finite but past reach, and not convex: the hull must not be asked of the library.
        {"concave, far out", {{0, 0}, {0, 3e38f}, {1, 1}, {3e38f, 0}, {-3e38f, -3e38f}}, {}},
        // Subnormal coordinates: the hull is ours, and the outline is too small to collide.
        {"tiny, counter-clockwise", {{0x1.fcp-136f, 0x1.028p-135f}, {0, 0}, {0x1.fcp-136f, 0}}, {}},
    };
    for (const Case& c : cases) {
        tessera::testing::LogCapture log;
        PhysicsShapePolygon* shape =
            PhysicsShapePolygon::create(c.points.data(), static_cast<int>(c.points.size()), ShapeMaterial(1, 0, 0));
        // A refusal has two parts, a null shape and a log message. The capture is new for each
        // case, so a message from an earlier one cannot satisfy the check.
        if (c.expected.empty()) {
            EXPECT_EQ(shape, nullptr) << c.what;
            EXPECT_FALSE(log.all().empty()) << c.what;
            continue;
        }
        ASSERT_NE(shape, nullptr) << c.what;
        std::vector<Vec2> got = polygonPoints(shape);
        // The hull may start at any corner: compare from the expected first one.
        size_t start = 0;
        while (start < got.size() && got[start] != c.expected[0]) ++start;
        ASSERT_LT(start, got.size()) << c.what;
        // Rotating changes the first corner but not the cyclic order, so a wrong winding still
        // fails. A hull of (0, 0), (0, 4), (4, 0) has its expected first corner at index 2 and
        // becomes (4, 0), (0, 0), (0, 4).
        std::rotate(got.begin(), got.begin() + static_cast<long>(start), got.end());
        expectPoints(got, c.expected);
        EXPECT_GT(shape->getArea(), 0) << c.what;
    }
}

TEST_F(PhysicsShapeTest, LibraryShapesLeadBackToTheirShape) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(5);
    // The lookup has to give back the very same object, so pointers are compared and not
    // properties.
    for (cpShape* library : circle->getLibraryShapes()) EXPECT_EQ(PhysicsShape::fromLibraryShape(library), circle);
}

} // namespace
