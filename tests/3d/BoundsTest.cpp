// Boxes, rays and the camera frustum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tessera/core/math/TSAABB.h"
#include "tessera/core/math/TSOBB.h"
#include "tessera/core/math/TSRay.h"
#include "tessera/scene2d/TSCamera.h"

namespace tessera {
namespace {

// Checks the geometry used for picking and culling: axis-aligned and oriented boxes, rays, and the
// six planes of a camera's view. Boxes are given by their minimum and maximum corners, and
// touching counts as overlapping. An empty box is stored inverted, with a minimum of 99999 and a
// maximum of -99999, and several checks follow from that. The frustum tests compare the planes
// with clip coordinates computed separately from the camera's matrix.
AABB box(float x0, float y0, float z0, float x1, float y1, float z1) { return AABB(Vec3(x0, y0, z0), Vec3(x1, y1, z1)); }

TEST(AABBTest, EmptyPointAndCorners) {
    AABB empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.getCenter(), Vec3(0, 0, 0));
    uint32_t bits;
    // Compares the exact bit pattern of 99999.0f, with no float tolerance. The maximum is its
    // negative, which is why the centre above comes out as 0.
    std::memcpy(&bits, &empty._min.x, 4);
    EXPECT_EQ(bits, 0x47C34F80u);

    // Equal corners make a valid box of zero size; only an inverted box counts as empty.
    const AABB point = box(1, 2, 3, 1, 2, 3);
    EXPECT_FALSE(point.isEmpty());
    EXPECT_TRUE(point.containPoint(Vec3(1, 2, 3)));
    EXPECT_TRUE(point.intersects(box(1, 0, 0, 5, 5, 5)));

    Vec3 corners[8];
    box(0, 1, 2, 10, 11, 12).getCorners(corners);
    // The order is fixed: four corners of the maximum z face, then four of the minimum z face.
    // Every coordinate has its own value, so a swapped axis shows up.
    const Vec3 expected[8] = {{0, 11, 12}, {0, 1, 12}, {10, 1, 12}, {10, 11, 12},
                              {10, 11, 2}, {10, 1, 2},  {0, 1, 2},   {0, 11, 2}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i], expected[i]) << "corner " << i;
}

TEST(AABBTest, IntersectsContainsAndGrows) {
    struct Case {
        AABB other;
        bool intersects;
    } cases[] = {
        {box(1, 0, 0, 2, 1, 1), true},          // shares the face x = 1
        {box(1.001f, 0, 0, 2, 1, 1), false},    // any gap on one axis
        {box(0.5f, 0.5f, 0.5f, 0.6f, 0.6f, 0.6f), true},  // inside
        {box(-1, -1, -1, 2, 2, 2), true},       // around
        {box(0, 0, 1.5f, 1, 1, 2), false},
    };
    const AABB unit = box(0, 0, 0, 1, 1, 1);
    for (const Case& c : cases) {
        EXPECT_EQ(unit.intersects(c.other), c.intersects);
        // Overlap must not depend on which box is asked.
        EXPECT_EQ(c.other.intersects(unit), c.intersects);
    }
    EXPECT_TRUE(unit.containPoint(Vec3(1, 1, 1)));
    EXPECT_FALSE(unit.containPoint(Vec3(1, 1, 1.0001f)));

    AABB grown = unit;
    // The inverted corners of an empty box lose every minimum and maximum comparison, so merging
    // one changes nothing here.
    grown.merge(AABB());
    EXPECT_EQ(grown._min, unit._min);
    EXPECT_EQ(grown._max, unit._max);
    AABB emptyMerge;
    emptyMerge.merge(AABB());
    EXPECT_TRUE(emptyMerge.isEmpty());

    AABB fromPoints;
    const Vec3 points[2] = {{2, -3, 4}, {200000, 1, 1}};
    // A count of 0 must leave the box empty and not read the array.
    fromPoints.updateMinMax(points, 0);
    EXPECT_TRUE(fromPoints.isEmpty());
    fromPoints.updateMinMax(points, 1);
    EXPECT_EQ(fromPoints._min, Vec3(2, -3, 4));
    EXPECT_EQ(fromPoints._max, Vec3(2, -3, 4));
    AABB far;
    far.updateMinMax(&points[1], 1);
    EXPECT_FLOAT_EQ(far._min.x, 99999.0f);  // the sentinel stays below a coordinate beyond it
}

TEST(AABBTest, TransformEnclosesTheMovedBox) {
    AABB unit = box(-1, -1, -1, 1, 1, 1);
    Mat4 m;
    Mat4::createRotation(Vec3(0, 0, 1), float(M_PI / 4), &m);
    m.m[12] = 10;
    unit.transform(m);
    // The unit half-sides turned by 45 degrees reach sqrt(2) from the centre, which the matrix
    // moves to x = 10. Along z, the rotation axis, the extent stays 1.
    EXPECT_NEAR(unit._max.x, 10 + std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(unit._min.y, -std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(unit._max.z, 1.0f, 1e-5f);

    AABB empty;
    empty.transform(Mat4::IDENTITY);
    // Emptiness does not survive a transform: the corners are enclosed like ordinary points, so
    // the box becomes a huge valid one from -99999 up. Test isEmpty before transforming.
    EXPECT_FALSE(empty.isEmpty());
    EXPECT_FLOAT_EQ(empty._min.x, -99999.0f);
}

TEST(RayTest, AgainstAxisAlignedBoxes) {
    const AABB unit = box(0, 0, 0, 1, 1, 1);
    // In the oblique case the ray leaves (-1, -0.5) along (1, 1) and meets x = 0 at y = 0.5,
    // inside the face, after sqrt(2).
    struct Case {
        Vec3 origin, direction;
        bool hit;
        float distance;
    } cases[] = {
        {{0.5f, 0.5f, -2}, {0, 0, 1}, true, 2.0f},        // through the min z face
        {{0.5f, 0.5f, 5}, {0, 0, -1}, true, 4.0f},        // through the max z face
        {{0.5f, 0.5f, 0}, {0, 0, 1}, true, 0.0f},         // on a face, pointing in
        {{0.5f, 0.5f, 0}, {0, 0, -1}, false, 0.0f},       // on a face, pointing away
        {{3, 0.5f, 0.5f}, {0, 1, 0}, false, 0.0f},        // parallel, beside the box
        {{-1, -0.5f, 0.5f}, {1, 1, 0}, true, std::sqrt(2.0f)},  // oblique, through the min x face
        {{0.5f, 0.5f, -2}, {0, 0, 0}, false, 0.0f},       // zero direction
    };
    for (const Case& c : cases) {
        // Starts at -1 to show that a miss writes the distance too: the table expects 0 for it.
        float distance = -1;
        EXPECT_EQ(Ray(c.origin, c.direction).intersects(unit, &distance), c.hit);
        EXPECT_NEAR(distance, c.distance, 1e-5f);
    }
    // An origin inside the box is a hit that leaves the distance unwritten, so a caller has to
    // initialise the variable.
    float untouched = -7;
    EXPECT_TRUE(Ray(Vec3(0.5f, 0.5f, 0.5f), Vec3(1, 0, 0)).intersects(unit, &untouched));
    EXPECT_EQ(untouched, -7);
    EXPECT_TRUE(Ray(Vec3(0.5f, 0.5f, -2), Vec3(0, 0, 1)).intersects(unit, nullptr));
}

TEST(RayTest, AgainstOrientedBoxesAndTransforms) {
    OBB obb;
    // A box of half-size (2, 1, 1) at (10, 0, 0), turned 90 degrees about z.
    obb.set(Vec3(10, 0, 0), Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(2, 1, 1));
    float distance = 0;
    // From y = -5 to the near end at -2 is 3.
    EXPECT_TRUE(Ray(Vec3(10, -5, 0), Vec3(0, 1, 0)).intersects(obb, &distance));
    EXPECT_NEAR(distance, 3.0f, 1e-4f);  // the long side now spans y from -2 to 2
    // Across the long side the turned box spans x from 9 to 11, so 11.5 misses; unturned it would
    // reach 12 and be hit.
    EXPECT_FALSE(Ray(Vec3(11.5f, -5, 0), Vec3(0, 1, 0)).intersects(obb, &distance));

    // The constructor normalises the direction, (0, 2, 0) to (0, 1, 0).
    Ray ray(Vec3(1, 0, 0), Vec3(0, 2, 0));
    EXPECT_EQ(ray._direction, Vec3(0, 1, 0));
    Mat4 m;
    Mat4::createScale(3, 3, 3, &m);
    m.m[14] = 5;
    // The origin takes scale and translation, (1 x 3, 0, 0 + 5). The direction ignores the
    // translation and is normalised again after the scale.
    ray.transform(m);
    EXPECT_EQ(ray._origin, Vec3(3, 0, 5));
    EXPECT_EQ(ray._direction, Vec3(0, 1, 0));
}

class FrustumTest : public ::testing::Test {
protected:
    // The camera stands at z = 10 and looks down -z, so the near plane lies at z = 9 and the far
    // plane at z = -90. The reference taken here is released in TearDown.
    void SetUp() override {
        _camera = Camera::createPerspective(60, 1.5f, 1, 100);
        _camera->retain();
        _camera->setPosition3D(Vec3(0, 0, 10));
        _camera->lookAt(Vec3(0, 0, 0), Vec3(0, 1, 0));
    }
    void TearDown() override { _camera->release(); }
    Camera* _camera = nullptr;
};

TEST_F(FrustumTest, PlanesMatchTheViewProjectionRowsInOrder) {
    Frustum frustum;
    // Before it is initialised, a frustum culls nothing, however distant the box.
    EXPECT_FALSE(frustum.isAABBOutside(box(1000, 1000, 1000, 1001, 1001, 1001)));
    ASSERT_TRUE(frustum.initFromCamera(_camera));
    // Independently: a point is inside clip plane k when its clip coordinates satisfy
    // -w <= c <= w; each plane's signed distance must agree in sign with that test.
    const Mat4& vp = _camera->getViewProjectionMatrix();
    // One probe inside, then one beyond each plane: z = 9.5 is only 0.5 from the camera and z =
    // -95 is 105 away.
    const Vec3 probes[] = {{0, 0, 0}, {50, 0, 0}, {-50, 0, 0}, {0, 50, 0}, {0, -50, 0}, {0, 0, 9.5f}, {0, 0, -95}};
    for (const Vec3& p : probes) {
        Vec4 clip;
        vp.transformVector(Vec4(p.x, p.y, p.z, 1), &clip);
        // Ordered left, right, bottom, top, near, far; a positive value means outside. Side 1 of a
        // plane is the side its normal points to, so the normals face outwards.
        const float outside[6] = {-clip.w - clip.x, clip.x - clip.w, -clip.w - clip.y,
                                  clip.y - clip.w,  -clip.w - clip.z, clip.z - clip.w};
        for (int k = 0; k < 6; ++k) {
            const Plane& plane = frustum.getPlane(k);
            EXPECT_NEAR(plane.getNormal().length(), 1.0f, 1e-5f);
            EXPECT_EQ(plane.getSide(p) == 1, outside[k] > 0) << "plane " << k << " probe " << p.x << "," << p.y << ","
                                                              << p.z;
        }
    }
}

TEST_F(FrustumTest, BoxesOutsideOnePlaneAreCulled) {
    Frustum frustum;
    frustum.initFromCamera(_camera);
    EXPECT_FALSE(frustum.isAABBOutside(box(-1, -1, -1, 1, 1, 1)));
    EXPECT_TRUE(frustum.isAABBOutside(box(100, -1, -1, 101, 1, 1)));
    EXPECT_TRUE(frustum.isAABBOutside(box(-1, -1, 11, 1, 1, 12)));  // behind the camera
    // A box is culled only when it lies wholly beyond one plane; this one starts inside at x = 5
    // and is kept.
    EXPECT_FALSE(frustum.isAABBOutside(box(5, -1, -1, 200, 1, 1)));  // reaching in
    // Turns off the near and far planes, the last two of the six.
    frustum.setClipZ(false);
    EXPECT_FALSE(frustum.isAABBOutside(box(-1, -1, 11, 1, 1, 12)));  // only the side planes now
    EXPECT_TRUE(frustum.isAABBOutside(box(100, -1, -1, 101, 1, 1)));
}

} // namespace
} // namespace tessera
