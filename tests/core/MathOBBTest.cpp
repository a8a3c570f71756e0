#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/TestConstants.h"
#include "tessera/core/math/TSAABB.h"
#include "tessera/core/math/TSOBB.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSRay.h"

using tessera::AABB;
using tessera::Mat4;
using tessera::OBB;
using tessera::Quaternion;
using tessera::Vec3;

namespace {
using tessera::testing::kPi;

::testing::AssertionResult vecNear(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

bool allZero(const OBB& box) {
    return box._center == Vec3::ZERO && box._xAxis == Vec3::ZERO && box._yAxis == Vec3::ZERO &&
           box._zAxis == Vec3::ZERO && box._extents == Vec3::ZERO;
}

OBB unitBoxAt(const Vec3& center) {
    OBB box;
    box.set(center, Vec3::UNIT_X, Vec3::UNIT_Y, Vec3::UNIT_Z, Vec3(1, 1, 1));
    return box;
}
} // namespace

TEST(MathOBB, FromAABB) {
    OBB box(AABB(Vec3(-1, -2, -3), Vec3(1, 2, 3)));
    EXPECT_EQ(box._center, Vec3(0, 0, 0));
    EXPECT_EQ(box._xAxis, Vec3::UNIT_X);
    EXPECT_EQ(box._yAxis, Vec3::UNIT_Y);
    EXPECT_EQ(box._zAxis, Vec3::UNIT_Z);
    EXPECT_EQ(box._extents, Vec3(1, 2, 3));
    Vec3 corners[8];
    box.getCorners(corners);
    EXPECT_EQ(corners[0], Vec3(-1, 2, 3));
    EXPECT_EQ(corners[6], Vec3(-1, -2, -3));
    EXPECT_EQ(corners[3], Vec3(1, 2, 3));
    EXPECT_EQ(corners[5], Vec3(1, -2, -3));

    OBB shifted(AABB(Vec3(1, 1, 1), Vec3(3, 5, 7)));
    EXPECT_EQ(shifted._center, Vec3(2, 3, 4));
    EXPECT_EQ(shifted._extents, Vec3(1, 2, 3));
}

TEST(MathOBB, NoPointsGiveTheZeroBoxWithoutReading) {
    EXPECT_TRUE(allZero(OBB()));
    EXPECT_TRUE(allZero(OBB(nullptr, 5)));
    // An empty vector's data() may be null or point at nothing; neither may be read.
    // Under the address sanitizer, a one-past-the-end pointer catches any read.
    std::vector<Vec3> none;
    Vec3 one[1] = {Vec3(4, 5, 6)};
    EXPECT_TRUE(allZero(OBB(one + 1, 0)));
    EXPECT_TRUE(allZero(OBB(one + 1, -3)));
    EXPECT_TRUE(allZero(OBB(none.data(), 0)));
}

TEST(MathOBB, FitSinglePoint) {
    const Vec3 p(3, -4, 5);
    OBB box(&p, 1);
    EXPECT_TRUE(vecNear(box._center, p));
    EXPECT_EQ(box._xAxis, Vec3::UNIT_X);
    EXPECT_EQ(box._yAxis, Vec3::UNIT_Y);
    EXPECT_EQ(box._zAxis, Vec3::UNIT_Z);
    EXPECT_EQ(box._extents, Vec3::ZERO);
}

TEST(MathOBB, FitRotatedBoxCorners) {
    const Vec3 half(3, 2, 1);
    const Vec3 centre(10, -5, 2);
    Mat4 m;
    Mat4::createTranslation(centre, &m);
    m.rotate(Quaternion(Vec3(0, 0, 1), kPi / 6));

    OBB source;
    source.set(Vec3::ZERO, Vec3::UNIT_X, Vec3::UNIT_Y, Vec3::UNIT_Z, half);
    Vec3 pts[8];
    source.getCorners(pts);
    for (Vec3& p : pts) {
        m.transformPoint(&p);
    }
    const Vec3 edges[3] = {Vec3(std::cos(kPi / 6), std::sin(kPi / 6), 0),
                           Vec3(-std::sin(kPi / 6), std::cos(kPi / 6), 0), Vec3::UNIT_Z};
    const float halves[3] = {half.x, half.y, half.z};

    OBB box(pts, 8);
    EXPECT_TRUE(vecNear(box._center, centre, 1e-4f));
    // Each fitted axis lies along one edge of the rotated box (any order, any sign),
    // and its extent is that edge's half-size.
    const Vec3 axes[3] = {box._xAxis, box._yAxis, box._zAxis};
    const float extents[3] = {box._extents.x, box._extents.y, box._extents.z};
    bool used[3] = {false, false, false};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(axes[i].length(), 1, 1e-5);
        int match = -1;
        for (int e = 0; e < 3; ++e) {
            if (!used[e] && std::fabs(std::fabs(axes[i].dot(edges[e])) - 1) < 1e-4f) {
                match = e;
            }
        }
        ASSERT_GE(match, 0) << "axis " << i << " is along no edge";
        used[match] = true;
        EXPECT_NEAR(extents[i], halves[match], 1e-4) << "axis " << i;
    }
    // The fitted box holds every point.
    for (const Vec3& p : pts) {
        Vec3 inward = box._center + (p - box._center) * 0.999f;
        EXPECT_TRUE(box.containPoint(inward));
    }
}

TEST(MathOBB, ContainPointFacesInside) {
    OBB box;
    const Vec3 x = Vec3(1, 1, 0).getNormalized();
    const Vec3 y = Vec3(-1, 1, 0).getNormalized();
    box.set(Vec3(1, 2, 3), x, y, Vec3::UNIT_Z, Vec3(2, 1, 0.5f));

    EXPECT_TRUE(box.containPoint(Vec3(1, 2, 3)));
    const Vec3 onFace = Vec3(1, 2, 3.5f); // the +Z face
    EXPECT_TRUE(box.containPoint(onFace));
    EXPECT_FALSE(box.containPoint(onFace + Vec3(0, 0, 1e-3f)));
    const Vec3 onX = Vec3(1, 2, 3) + x * 2;
    EXPECT_TRUE(box.containPoint(onX - x * 1e-5f));
    EXPECT_FALSE(box.containPoint(onX + x * 1e-3f));
    // Inside the axis-aligned bounds but outside the rotated box.
    EXPECT_FALSE(box.containPoint(Vec3(1 + 1.3f, 2 - 1.3f, 3)));
}

TEST(MathOBB, IntersectsTouchingAndSeparated) {
    const OBB a = unitBoxAt(Vec3::ZERO);
    EXPECT_TRUE(a.intersects(unitBoxAt(Vec3(2, 0, 0))));      // faces touch
    EXPECT_FALSE(a.intersects(unitBoxAt(Vec3(2.001f, 0, 0))));
    EXPECT_TRUE(a.intersects(unitBoxAt(Vec3(1, 1, 1))));
    EXPECT_FALSE(a.intersects(unitBoxAt(Vec3(0, 0, -2.5f))));

    // Rotated 45° about Z at (1.8, 1.8, 0): the X, Y and Z ranges overlap, but the
    // rotated box's own face normal separates them.
    OBB turned = unitBoxAt(Vec3::ZERO);
    Mat4 r;
    Mat4::createRotationZ(kPi / 4, &r);
    turned.transform(r);
    turned.set(Vec3(1.8f, 1.8f, 0), turned._xAxis, turned._yAxis, turned._zAxis, turned._extents);
    EXPECT_FALSE(a.intersects(turned));
    EXPECT_FALSE(turned.intersects(a));
    turned.set(Vec3(1.5f, 1.5f, 0), turned._xAxis, turned._yAxis, turned._zAxis, turned._extents);
    EXPECT_TRUE(a.intersects(turned));
}

TEST(MathOBB, IntersectsNeedsAnEdgeAxis) {
    // A: a unit cube turned 45° about Z, a vertical edge at x = √2. B: a unit cube turned
    // 45° about Y, an edge along Y pointing back at A. No face normal separates them;
    // only the cross product of those two edges (the X axis) does.
    const float h = std::sqrt(0.5f);
    OBB a;
    a.set(Vec3::ZERO, Vec3(h, h, 0), Vec3(-h, h, 0), Vec3::UNIT_Z, Vec3(1, 1, 1));
    const float touching = 2 * std::sqrt(2.0f);
    struct Case {
        float distance;
        bool hit;
    } cases[] = {{touching + 0.01f, false}, {touching - 0.01f, true}, {touching + 1, false}};
    for (const auto& c : cases) {
        OBB b;
        b.set(Vec3(c.distance, 0, 0), Vec3(h, 0, -h), Vec3::UNIT_Y, Vec3(h, 0, h), Vec3(1, 1, 1));
        EXPECT_EQ(a.intersects(b), c.hit) << c.distance;
        EXPECT_EQ(b.intersects(a), c.hit) << c.distance;
    }
}

TEST(MathOBB, SetAndTransform) {
    OBB box;
    box.set(Vec3(1, 2, 3), Vec3::UNIT_Y, -Vec3::UNIT_X, Vec3::UNIT_Z, Vec3(4, 5, 6));
    Vec3 corners[8];
    box.getCorners(corners);
    // corner 3 = c + X + Y + Z with X = (0, 4, 0), Y = (−5, 0, 0), Z = (0, 0, 6)
    EXPECT_EQ(corners[3], Vec3(-4, 6, 9));
    EXPECT_EQ(corners[6], Vec3(6, -2, -3));

    OBB unit = unitBoxAt(Vec3(1, 0, 0));
    Mat4 s;
    Mat4::createScale(2, 2, 2, &s);
    unit.transform(s);
    EXPECT_EQ(unit._extents, Vec3(2, 2, 2));
    EXPECT_EQ(unit._center, Vec3(2, 0, 0));
    EXPECT_FLOAT_EQ(unit._xAxis.length(), 1);
    EXPECT_FLOAT_EQ(unit._yAxis.length(), 1);
    unit.getCorners(corners);
    EXPECT_EQ(corners[3], Vec3(4, 2, 2)); // the extent vectors follow

    // Rotation and translation move the centre and turn the axes.
    OBB moved = unitBoxAt(Vec3::ZERO);
    Mat4 m;
    Mat4::createTranslation(0, 0, 5, &m);
    m.rotate(Quaternion(Vec3::UNIT_Z, kPi / 2));
    moved.transform(m);
    EXPECT_TRUE(vecNear(moved._center, Vec3(0, 0, 5)));
    EXPECT_TRUE(vecNear(moved._xAxis, Vec3::UNIT_Y));
    EXPECT_TRUE(vecNear(moved._yAxis, -Vec3::UNIT_X));
    EXPECT_TRUE(moved.containPoint(Vec3(0.9f, 0.9f, 5.9f)));

    moved.reset();
    EXPECT_TRUE(allZero(moved));
}

TEST(MathBounds, AABBAndRayBasics) {
    AABB empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty._min, Vec3(99999, 99999, 99999));
    EXPECT_EQ(empty._max, Vec3(-99999, -99999, -99999));
    AABB point(Vec3(1, 1, 1), Vec3(1, 1, 1));
    EXPECT_FALSE(point.isEmpty());
    point.set(Vec3(0, 2, 0), Vec3(1, 1, 1));
    EXPECT_TRUE(point.isEmpty());
    point.reset();
    EXPECT_EQ(point._min.x, 99999);

    tessera::Ray ray;
    EXPECT_EQ(ray._origin, Vec3::ZERO);
    EXPECT_EQ(ray._direction, Vec3::UNIT_Z);
    tessera::Ray aimed(Vec3(1, 2, 3), Vec3(0, 3, 4));
    EXPECT_EQ(aimed._origin, Vec3(1, 2, 3));
    EXPECT_TRUE(vecNear(aimed._direction, Vec3(0, 0.6f, 0.8f)));
}
