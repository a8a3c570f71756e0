/*
 * Checks the conversions between a pose of position, skews and scales and its matrix or affine
 * form, and the arithmetic on poses. Poses are built by the fixture's helper, sent through a
 * conversion and compared with the closed formula or with the starting values. Results are written
 * into an object the caller passes in, so the tests also watch that fields outside the transform,
 * such as the z order and the alpha, stay as they were.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/armature/TSDatas.h"
#include "tessera/editor-support/armature/TSTransformUtils.h"

namespace {

class TransformUtilsTest : public ::testing::Test {
protected:
    tessera::AutoreleasePool _pool{"transform utils"};

    static studio::BaseData* pose(float x, float y, float skewX, float skewY, float scaleX, float scaleY)
    {
        auto* data = studio::BaseData::create();
        data->x = x;
        data->y = y;
        data->skewX = skewX;
        data->skewY = skewY;
        data->scaleX = scaleX;
        data->scaleY = scaleY;
        return data;
    }
};

TEST_F(TransformUtilsTest, MatrixOfAPoseAndBackKeepsSkewsAndScales)
{
    // Each row is x, y, skewX, skewY, scaleX, scaleY, in the order pose() takes them.
    const float poses[][6] = {
        {0, 0, 0.5f, -0.5f, 2, 3}, // a pure rotation
        {4, -7, 0.3f, 0.1f, 1.5f, 0.5f},
        {1, 2, 0, 0, 1, 1},
        {0, 0, 1.2f, 1.2f, 1, 2},
    };
    for (const auto& p : poses) {
        tessera::Mat4 matrix;
        studio::TransformUtils::baseDataToMatrix(pose(p[0], p[1], p[2], p[3], p[4], p[5]), matrix);
        // The x axis turns by skewY and the y axis by skewX. For the first pose m[0] is 2 *
        // cos(-0.5) = 1.755 and m[4] is 3 * sin(0.5) = 1.438.
        EXPECT_NEAR(matrix.m[0], p[4] * std::cos(p[3]), 1e-6);
        EXPECT_NEAR(matrix.m[1], p[4] * std::sin(p[3]), 1e-6);
        EXPECT_NEAR(matrix.m[4], p[5] * std::sin(p[2]), 1e-6);
        EXPECT_NEAR(matrix.m[5], p[5] * std::cos(p[2]), 1e-6);
        EXPECT_EQ(matrix.m[12], p[0]);
        EXPECT_EQ(matrix.m[13], p[1]);
        EXPECT_EQ(matrix.m[15], 1.f);

        auto* back = studio::BaseData::create();
        // Set before the conversion, to show that only the transform fields are overwritten.
        back->zOrder = 4;
        studio::TransformUtils::matrixToBaseData(matrix, back);
        EXPECT_NEAR(back->skewX, p[2], 1e-5);
        EXPECT_NEAR(back->skewY, p[3], 1e-5);
        EXPECT_NEAR(back->scaleX, p[4], 1e-5);
        EXPECT_NEAR(back->scaleY, p[5], 1e-5);
        EXPECT_EQ(back->x, p[0]);
        EXPECT_EQ(back->zOrder, 4);

        tessera::AffineTransform affine;
        studio::TransformUtils::baseDataToAffine(pose(p[0], p[1], p[2], p[3], p[4], p[5]), affine);
        EXPECT_EQ(affine.a, matrix.m[0]);
        EXPECT_EQ(affine.c, matrix.m[4]);
        EXPECT_EQ(affine.ty, p[1]);
    }
}

TEST_F(TransformUtilsTest, LocalFromParentUndoesTheParent)
{
    auto* parent = pose(10, 20, 0.5f, -0.5f, 2, 2);
    auto* local = pose(3, 4, 0.2f, -0.2f, 1, 1);
    tessera::AffineTransform parentAffine;
    tessera::AffineTransform localAffine;
    studio::TransformUtils::baseDataToAffine(parent, parentAffine);
    studio::TransformUtils::baseDataToAffine(local, localAffine);
    auto* world = studio::BaseData::create();
    // The local transform is applied first, then the parent's, which puts the origin of the local
    // pose at about (19.10, 24.14) in the world.
    studio::TransformUtils::affineToBaseData(tessera::AffineTransformConcat(localAffine, parentAffine), world);

    // Works in place: world goes in as the combined pose and comes out relative to the parent.
    studio::TransformUtils::localFromParent(world, parent);
    EXPECT_NEAR(world->x, 3, 1e-4);
    EXPECT_NEAR(world->y, 4, 1e-4);
    EXPECT_NEAR(world->skewX, 0.2f, 1e-5);
    EXPECT_NEAR(world->skewY, -0.2f, 1e-5);
    EXPECT_NEAR(world->scaleX, 1, 1e-5);
}

TEST_F(TransformUtilsTest, AddAndSubtractTouchOnlyTheTransform)
{
    auto* target = pose(1, 2, 0.1f, 0.2f, 1, 1);
    target->zOrder = 3;
    auto* source = pose(10, 20, 1, 2, 0.5f, 0.25f);
    source->a = 0;
    studio::TransformUtils::addBaseData(target, source);
    EXPECT_EQ(target->x, 11.f);
    EXPECT_FLOAT_EQ(target->skewY, 2.2f);
    // Scales are added like the other values, not multiplied: 1 + 0.25.
    EXPECT_EQ(target->scaleY, 1.25f);
    // The source's alpha of 0 has no effect on the target, which keeps the value it was created
    // with.
    EXPECT_EQ(target->a, 255);
    studio::TransformUtils::subtractBaseData(target, source);
    EXPECT_EQ(target->x, 1.f);
    EXPECT_EQ(target->scaleY, 1.f);
    EXPECT_EQ(target->zOrder, 3);
}

} // namespace
