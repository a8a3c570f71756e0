/*
 * Checks planes and 2D affine transforms against small cases worked by hand. The plane tests pin
 * down how a normal and distance are rescaled and which code getSide returns for each side. The
 * affine tests apply transforms to points and rectangles, chain and invert them, then carry them
 * through 4x4 matrices and back, so that the two representations must agree on both layout and
 * order of application.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/core/math/TSPlane.h"

using tessera::AffineTransform;
using tessera::Mat4;
using tessera::Plane;
using tessera::Rect;
using tessera::Vec2;
using tessera::Vec3;

TEST(MathPlane, DefaultAndSides) {
    Plane p;
    EXPECT_EQ(p.getNormal(), Vec3(0, 0, 1));
    EXPECT_EQ(p.getDist(), 0);
    // The side codes are 1 for the side the normal points to, 2 for the opposite side and 0 for a
    // point on the plane.
    EXPECT_EQ(p.getSide(Vec3(0, 0, 1)), 1);
    EXPECT_EQ(p.getSide(Vec3(0, 0, -1)), 2);
    EXPECT_EQ(p.getSide(Vec3(5, -3, 0)), 0);
}

TEST(MathPlane, InitPlaneScalesNormalAndDistance) {
    Plane p;
    // The input means 2z = 4. Dividing both the normal and the distance by the normal's length 2
    // gives z = 2; scaling only the normal would move the plane.
    p.initPlane(Vec3(0, 0, 2), 4);
    EXPECT_EQ(p.getNormal(), Vec3(0, 0, 1));
    EXPECT_EQ(p.getDist(), 2);
    EXPECT_EQ(p.getSide(Vec3(1, 1, 2)), 0);
    EXPECT_EQ(p.getSide(Vec3(0, 0, 2.5f)), 1);
    EXPECT_EQ(p.getSide(Vec3(0, 0, 1.5f)), 2);

    Plane q(Vec3(3, 4, 0), 10); // the plane x·0.6 + y·0.8 = 2
    EXPECT_FLOAT_EQ(q.getDist(), 2);
    EXPECT_EQ(q.getSide(Vec3(2, 1, 0)), 0);
}

TEST(MathAffine, PointAndRect) {
    const AffineTransform quarter = {0, 1, -1, 0, 10, 0};
    // x' = a·x + c·y + tx = 0 + 0 + 10 and y' = b·x + d·y + ty = 1 + 0 + 0, hence (10, 1).
    Vec2 p = tessera::PointApplyAffineTransform(Vec2(1, 0), quarter);
    EXPECT_EQ(p, Vec2(10, 1));

    const AffineTransform turn = {0, 1, -1, 0, 0, 0};
    // The corners turn to (0, 0), (0, 10), (-20, 0) and (-20, 10). The result is the box around
    // them, so width and height swap to 20 by 10.
    Rect r = tessera::RectApplyAffineTransform(Rect(0, 0, 10, 20), turn);
    EXPECT_TRUE(r.equals(Rect(-20, 0, 20, 10)));

    // The matrix forms agree with the affine forms.
    float gl[16];
    tessera::affineTransformToGLMatrix(quarter, gl);
    const Mat4 m(gl);
    EXPECT_TRUE(tessera::PointApplyTransform(Vec2(1, 0), m).equals(Vec2(10, 1)));
    tessera::affineTransformToGLMatrix(turn, gl);
    EXPECT_TRUE(tessera::RectApplyTransform(Rect(0, 0, 10, 20), Mat4(gl)).equals(Rect(-20, 0, 20, 10)));
}

TEST(MathAffine, PointUsesDoublePrecision) {
    // In float, 1e8 + 1 - 1e8 loses the 1; in double it survives until the final rounding.
    const AffineTransform t = {1, 0, 1, 1, -1e8f, 0};
    // Floats near 1e8 are 8 apart, so 1e8 + 1 rounds back to 1e8 unless the sum is held in double.
    Vec2 p = tessera::PointApplyAffineTransform(Vec2(1e8f, 1), t);
    EXPECT_EQ(p.x, 1.0f);
}

TEST(MathAffine, ConcatAndInvert) {
    const AffineTransform scale = {2, 0, 0, 3, 0, 0};
    const AffineTransform move = {1, 0, 0, 1, 5, 7};
    // scale first, then move: (1, 1) → (2, 3) → (7, 10)
    const AffineTransform both = tessera::AffineTransformConcat(scale, move);
    EXPECT_EQ(tessera::PointApplyAffineTransform(Vec2(1, 1), both), Vec2(7, 10));

    const AffineTransform t = {0.8f, 0.6f, -1.2f, 1.6f, 3, -4};
    // The determinant is 0.8 · 1.6 + 0.6 · 1.2 = 2, so an inverse exists.
    const AffineTransform inv = tessera::AffineTransformInvert(t);
    const AffineTransform id = tessera::AffineTransformConcat(t, inv);
    const float expected[6] = {1, 0, 0, 1, 0, 0};
    const float got[6] = {id.a, id.b, id.c, id.d, id.tx, id.ty};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-6) << i;
    }

    // Concat matches the matrix product with the first transform applied first.
    float g1[16], g2[16];
    tessera::affineTransformToGLMatrix(t, g1);
    tessera::affineTransformToGLMatrix(both, g2);
    // The argument orders are opposite: the matrix form puts the transform applied first on the
    // right, the affine form puts it on the left.
    const Mat4 prod = tessera::TransformConcat(Mat4(g2), Mat4(g1));
    AffineTransform fromMat;
    tessera::glMatrixToAffineTransform(prod.m, &fromMat);
    const AffineTransform direct = tessera::AffineTransformConcat(t, both);
    EXPECT_NEAR(fromMat.a, direct.a, 1e-5);
    EXPECT_NEAR(fromMat.c, direct.c, 1e-5);
    EXPECT_NEAR(fromMat.tx, direct.tx, 1e-5);
    EXPECT_NEAR(fromMat.ty, direct.ty, 1e-5);
}

TEST(MathAffine, GLMatrixRoundTrip) {
    const AffineTransform t = {1.5f, -2, 3.25f, 4, 5.5f, -6};
    float m[16];
    for (float& v : m) {
        v = 99; // every element must be written
    }
    tessera::affineTransformToGLMatrix(t, m);
    // a and b fill the first column, c and d the second, and tx and ty sit at indices 12 and 13;
    // the rest is identity.
    const float expected[16] = {1.5f, -2, 0, 0, 3.25f, 4, 0, 0, 0, 0, 1, 0, 5.5f, -6, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], expected[i]) << i;
    }
    AffineTransform back;
    tessera::glMatrixToAffineTransform(m, &back);
    EXPECT_EQ(back.a, t.a);
    EXPECT_EQ(back.b, t.b);
    EXPECT_EQ(back.c, t.c);
    EXPECT_EQ(back.d, t.d);
    EXPECT_EQ(back.tx, t.tx);
    EXPECT_EQ(back.ty, t.ty);
}
