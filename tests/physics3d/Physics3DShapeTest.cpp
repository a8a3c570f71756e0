/*
 * Checks what the Physics3DShape create calls hand to Bullet and what a shape keeps for itself.
 * Sizes are read from the Bullet shape behind the wrapper. Height samples must be copied and
 * compound children retained, so that callers may drop theirs. Meshes are tested at both ends of
 * their size, with a ray cast to prove that a very large one is still whole.
 */
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cstring>
#include <vector>

#include "Physics3DTestSupport.h"
#include "support/LogCapture.h"

namespace tessera {
namespace testing {
namespace {

using ShapeType = Physics3DShape::ShapeType;

class Physics3DShapeTest : public Physics3DFixture {};

TEST_F(Physics3DShapeTest, PrimitiveShapesTakeTheirBulletSizes) {
    Physics3DShape* box = Physics3DShape::createBox(Vec3(2, 4, 6));
    // The type is asserted before the cast, since a static_cast to the wrong Bullet class would go
    // unnoticed.
    ASSERT_EQ(box->getShapeType(), ShapeType::BOX);
    // createBox takes full edge lengths and Bullet keeps half of them, so (2, 4, 6) reads back as
    // (1, 2, 3).
    const btVector3 half = static_cast<btBoxShape*>(box->getbtShape())->getHalfExtentsWithMargin();
    EXPECT_FLOAT_EQ(half.x(), 1.0f);
    EXPECT_FLOAT_EQ(half.y(), 2.0f);
    EXPECT_FLOAT_EQ(half.z(), 3.0f);

    Physics3DShape* cylinder = Physics3DShape::createCylinder(2, 4);
    ASSERT_EQ(cylinder->getShapeType(), ShapeType::CYLINDER);
    auto* btCyl = static_cast<btCylinderShape*>(cylinder->getbtShape());
    // The first argument of createCylinder is a width: 2 comes back as radius 1. The height of 4
    // lies along y, axis 1.
    EXPECT_FLOAT_EQ(btCyl->getRadius(), 1.0f);
    EXPECT_FLOAT_EQ(btCyl->getHalfExtentsWithMargin().y() * 2.0f, 4.0f);
    EXPECT_EQ(btCyl->getUpAxis(), 1);

    Physics3DShape* capsule = Physics3DShape::createCapsule(0.5f, 3.0f);
    ASSERT_EQ(capsule->getShapeType(), ShapeType::CAPSULE);
    auto* btCap = static_cast<btCapsuleShape*>(capsule->getbtShape());
    // Unlike the cylinder, the capsule takes its radius directly. Bullet's height leaves out the
    // round caps, so this one measures 3 + 2 * 0.5 = 4 from end to end.
    EXPECT_FLOAT_EQ(btCap->getRadius(), 0.5f);
    EXPECT_FLOAT_EQ(btCap->getHalfHeight() * 2.0f, 3.0f);

    Physics3DShape* sphere = Physics3DShape::createSphere(1.5f);
    ASSERT_EQ(sphere->getShapeType(), ShapeType::SPHERE);
    EXPECT_FLOAT_EQ(static_cast<btSphereShape*>(sphere->getbtShape())->getRadius(), 1.5f);

    const Vec3 points[] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    Physics3DShape* hull = Physics3DShape::createConvexHull(points, 4);
    ASSERT_EQ(hull->getShapeType(), ShapeType::CONVEX);
    auto* btHull = static_cast<btConvexHullShape*>(hull->getbtShape());
    ASSERT_EQ(btHull->getNumPoints(), 4);
    // Only the last point has a z of 1, so this also shows that the points kept their order.
    EXPECT_FLOAT_EQ(btHull->getUnscaledPoints()[3].z(), 1.0f);
}

TEST_F(Physics3DShapeTest, HeightFieldKeepsItsOwnCopyOfTheSamples) {
    struct Case {
        bool floats;
        size_t bytes;
    };
    // A 3 by 4 grid has 12 samples: 12 bytes at one byte each, or 48 bytes as four-byte floats.
    for (const Case& c : {Case{false, 12}, Case{true, 48}}) {
        std::vector<unsigned char> samples(c.bytes);
        // Counting from 1 leaves no zero byte, so a field that still read the caller's buffer
        // would fail the comparison after the memset.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>(i + 1);
        Physics3DShape* field = Physics3DShape::createHeightfield(3, 4, samples.data(), 1.0f, 0.0f, 255.0f, c.floats,
                                                                  false, true);
        ASSERT_EQ(field->getShapeType(), ShapeType::HEIGHT_FIELD);
        ASSERT_EQ(field->getHeightSampleBytes(), c.bytes);
        EXPECT_NE(field->getHeightSamples(), samples.data());
        const std::vector<unsigned char> before = samples;
        std::memset(samples.data(), 0, samples.size());
        EXPECT_EQ(0, std::memcmp(field->getHeightSamples(), before.data(), c.bytes));
    }
}

TEST_F(Physics3DShapeTest, CompoundRetainsItsChildrenInOrder) {
    Physics3DShape* a = Physics3DShape::createBox(Vec3(1, 1, 1));
    Physics3DShape* b = Physics3DShape::createSphere(1);
    a->retain();
    b->retain();
    Mat4 offset;
    Mat4::createTranslation(Vec3(0, 2, 0), &offset);
    Physics3DShape* compound = Physics3DShape::createCompoundShape({{a, Mat4::IDENTITY}, {b, offset}});
    ASSERT_EQ(compound->getShapeType(), ShapeType::COMPOUND);
    ASSERT_EQ(compound->getChildren().size(), 2u);
    EXPECT_EQ(compound->getChildren()[0], a);
    EXPECT_EQ(a->getReferenceCount(), 2u + 1u);  // ours, the pool's, the compound's
    auto* btCompound = static_cast<btCompoundShape*>(compound->getbtShape());
    ASSERT_EQ(btCompound->getNumChildShapes(), 2);
    EXPECT_FLOAT_EQ(btCompound->getChildTransform(1).getOrigin().y(), 2.0f);
    EXPECT_NE(btCompound->getDynamicAabbTree(), nullptr);
    // Without this reference the compound would go with the pool when it is drained below.
    compound->retain();
    a->release();
    b->release();
    // The test's references went just before and the pool's go here, so the count of 1 left on
    // each child is the compound's.
    _pool->clear();
    // The caller's references are gone; the compound still holds its children.
    EXPECT_EQ(compound->getChildren()[0]->getReferenceCount(), 1u);
    EXPECT_EQ(compound->getChildren()[1]->getReferenceCount(), 1u);
    compound->release();
}

TEST_F(Physics3DShapeTest, MeshBeyondSixteenBitIndicesKeepsItsLastTriangle) {
    // 22,000 separate triangles: 66,000 vertices. The last one stands far off at x = 100.
    const int triangles = 22000;
    std::vector<Vec3> vertices;
    vertices.reserve(triangles * 3);
    // The filler triangles repeat over 50 places and reach no further than x = 4.95, far from the
    // ray at x = 100.
    for (int i = 0; i < triangles - 1; ++i) {
        const float x = static_cast<float>(i % 50) * 0.1f;
        vertices.push_back(Vec3(x, 0, 0));
        vertices.push_back(Vec3(x + 0.05f, 0, 0));
        vertices.push_back(Vec3(x, 0, 0.05f));
    }
    // These are vertices 65,997 to 65,999, beyond the 65,535 that a 16-bit index can hold. Wrapped
    // indices would point at filler triangles and the ray would find nothing.
    vertices.push_back(Vec3(99, 0, -1));
    vertices.push_back(Vec3(101, 0, -1));
    vertices.push_back(Vec3(100, 0, 1));
    Physics3DShape* mesh = Physics3DShape::createMesh(vertices.data(), triangles);
    ASSERT_EQ(mesh->getShapeType(), ShapeType::MESH);
    Physics3DRigidBody* ground = makeBody(mesh, 0.0f, Vec3(0, 0, 0));
    _world->addPhysics3DObject(ground);
    Physics3DWorld::HitResult hit;
    // Straight down through (100, 0, 0), which lies inside the last triangle and in its plane y =
    // 0.
    ASSERT_TRUE(_world->rayCast(Vec3(100, 5, 0), Vec3(100, -5, 0), &hit));
    EXPECT_EQ(hit.hitObj, ground);
    EXPECT_NEAR(hit.hitPosition.y, 0.0f, 1e-4f);
}

// Bullet builds no tree over a mesh without triangles: such a mesh is refused, whatever the
// count says, and the world goes on.
TEST_F(Physics3DShapeTest, MeshWithoutTrianglesIsRefused) {
    const Vec3 triangle[3] = {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
    const struct {
        const Vec3* vertices;
        int count;
    } cases[] = {{triangle, 0}, {triangle, -1}, {nullptr, 0}, {nullptr, 1}};
    for (const auto& c : cases) {
        // A new capture for each case keeps the message of one from passing the check of the next.
        LogCapture log;
        EXPECT_EQ(Physics3DShape::createMesh(c.vertices, c.count), nullptr) << c.count;
        EXPECT_TRUE(log.contains("physics3d: Physics3DShape::initMesh refused")) << c.count;
    }
    // The count is in triangles, not vertices: three vertices make the smallest mesh that is
    // accepted.
    Physics3DShape* one = Physics3DShape::createMesh(triangle, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->getShapeType(), ShapeType::MESH);
}

} // namespace
} // namespace testing
} // namespace tessera
