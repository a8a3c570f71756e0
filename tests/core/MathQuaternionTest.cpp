/*
 * Checks Quaternion arithmetic and interpolation against GLM, hand-worked values and the matching
 * Mat4 rotations. Most results pass through quatNear, which compares component by component; exact
 * equality is kept for cases that must not round at all, such as identity products and slerp
 * endpoints. Since q and -q are the same rotation but differ in every non-zero component, tests
 * where the sign may flip align it before comparing. GLM's constructor takes w first and
 * Quaternion takes it last, so the argument orders differ on purpose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "support/TestConstants.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"

using tessera::Mat4;
using tessera::Quaternion;
using tessera::Vec3;

namespace {
using tessera::testing::kPi;

::testing::AssertionResult quatNear(const Quaternion& q, float x, float y, float z, float w, float tol = 1e-6f) {
    // A NaN component makes its comparison false and so falls through to the failure. The sign is
    // not adjusted here: q against -q fails unless the caller aligns them.
    if (std::fabs(q.x - x) <= tol && std::fabs(q.y - y) <= tol && std::fabs(q.z - z) <= tol &&
        std::fabs(q.w - w) <= tol) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ") vs ("
                                         << x << ", " << y << ", " << z << ", " << w << ")";
}

::testing::AssertionResult quatNear(const Quaternion& q, const glm::quat& g, float tol = 1e-6f) {
    return quatNear(q, g.x, g.y, g.z, g.w, tol);
}
} // namespace

TEST(MathQuaternion, ConstructionAndIdentity) {
    EXPECT_EQ(Quaternion(), Quaternion(0, 0, 0, 1));
    EXPECT_EQ(Quaternion::identity(), Quaternion(0, 0, 0, 1));
    // Equal addresses show that identity() returns a reference to one shared object, not a fresh
    // value.
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity());
    const float arr[4] = {1, 2, 3, 4};
    EXPECT_EQ(Quaternion(arr), Quaternion(1, 2, 3, 4));
    EXPECT_TRUE(Quaternion(0, 0, 0, 0).isZero());
    EXPECT_FALSE(Quaternion().isZero());

    Quaternion q;
    q.set(1, 2, 3, 4);
    EXPECT_EQ(q, Quaternion(1, 2, 3, 4));
    q.set(Quaternion::identity());
    EXPECT_EQ(q, Quaternion::identity());
    // The half angle is 90°, so w = 0 and the vector part is the unit axis. Without normalising,
    // the length-2 axis would give z = 2.
    q.set(Vec3(0, 0, 2), kPi);
    EXPECT_TRUE(quatNear(q, 0, 0, 1, 0));
    EXPECT_TRUE(quatNear(Quaternion(Vec3(0, 0, 2), kPi), 0, 0, 1, 0));
}

TEST(MathQuaternion, FromAxisAngleMatchesReference) {
    Quaternion q;
    Quaternion::createFromAxisAngle(Vec3(0, 0, 2), kPi, &q); // the axis is normalised first
    EXPECT_TRUE(quatNear(q, 0, 0, 1, 0));

    Quaternion::createFromAxisAngle(Vec3(1, -2, 0.5f), 1.1f, &q);
    // glm::angleAxis expects a unit axis, so the reference is normalised by hand.
    EXPECT_TRUE(quatNear(q, glm::angleAxis(1.1f, glm::normalize(glm::vec3(1, -2, 0.5f)))));
}

TEST(MathQuaternion, FromRotationMatrixRoundTrips) {
    Quaternion q(Vec3(0.3f, 1, -0.2f), 2.2f);
    Mat4 m;
    Mat4::createRotation(q, &m);
    Quaternion back;
    Quaternion::createFromRotationMatrix(m, &back);
    // The matrix cannot tell q from -q, so the sign is taken from w. That works because w is
    // cos(1.1), about 0.45, well away from zero.
    const float sign = back.w * q.w < 0 ? -1.0f : 1.0f;
    EXPECT_TRUE(quatNear(back, q.x * sign, q.y * sign, q.z * sign, q.w * sign, 1e-5f));
}

TEST(MathQuaternion, Inverse) {
    Quaternion q(0, 0, 0, 2);
    // The inverse is the conjugate divided by the squared length, so w becomes 2 / 4 = 0.5.
    // Dividing by the plain length would give 1.
    ASSERT_TRUE(q.inverse());
    EXPECT_EQ(q, Quaternion(0, 0, 0, 0.5f));

    Quaternion unit(0.6f, 0, 0, 0.8f);
    // The exact comparison below needs a squared length of exactly 1 in float, so that is
    // confirmed first.
    ASSERT_EQ(unit.x * unit.x + unit.w * unit.w, 1.0f);
    ASSERT_TRUE(unit.inverse());
    EXPECT_EQ(unit, Quaternion(-0.6f, 0, 0, 0.8f)); // the conjugate, exactly

    glm::quat g(0.5f, 1.0f, -2.0f, 0.25f); // (w, x, y, z)
    Quaternion r(1.0f, -2.0f, 0.25f, 0.5f);
    ASSERT_TRUE(r.inverse());
    EXPECT_TRUE(quatNear(r, glm::inverse(g)));

    Quaternion tiny(0.0001f, 0, 0, 0.0001f);
    // The squared length is only 2e-8, which counts as too small to divide by: the call returns
    // false and leaves the value alone.
    EXPECT_FALSE(tiny.inverse());
    EXPECT_EQ(tiny, Quaternion(0.0001f, 0, 0, 0.0001f));
}

TEST(MathQuaternion, Normalize) {
    Quaternion q(0, 3, 0, 4);
    q.normalize();
    EXPECT_TRUE(quatNear(q, 0, 0.6f, 0, 0.8f));
    Quaternion zero(0, 0, 0, 0);
    zero.normalize();
    EXPECT_TRUE(zero.isZero());
    // Not zero, yet still too short to normalise, so it must stay as it is and not be stretched to
    // length 1.
    Quaternion tiny(1e-7f, 0, 0, 0);
    tiny.normalize();
    EXPECT_EQ(tiny.x, 1e-7f);
}

TEST(MathQuaternion, MultiplyIsHamiltonProduct) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> dist(-1, 1);
    for (int i = 0; i < 10; ++i) {
        Quaternion a(dist(rng), dist(rng), dist(rng), dist(rng));
        Quaternion b(dist(rng), dist(rng), dist(rng), dist(rng));
        const glm::quat ga(a.w, a.x, a.y, a.z);
        const glm::quat gb(b.w, b.x, b.y, b.z);
        EXPECT_TRUE(quatNear(a * b, ga * gb, 1e-6f));

        Quaternion dst = a;
        Quaternion::multiply(dst, b, &dst); // dst is q1
        EXPECT_TRUE(quatNear(dst, ga * gb, 1e-6f));
        dst = b;
        Quaternion::multiply(a, dst, &dst); // dst is q2
        EXPECT_TRUE(quatNear(dst, ga * gb, 1e-6f));
        Quaternion member = a;
        // The member form puts its argument on the right, member = member × b; the order matters
        // because quaternion products do not commute.
        member.multiply(b);
        EXPECT_EQ(member, a * b);
    }

    Quaternion q(0.1f, 0.2f, 0.3f, 0.9f);
    Quaternion id;
    id.multiply(q);
    EXPECT_EQ(id, q); // exactly

    Quaternion x(Vec3(1, 0, 0), 1.0f), y(Vec3(0, 1, 0), 1.0f);
    EXPECT_NE(x * y, y * x);

    // The product's matrix is the product of the matrices.
    Mat4 mx, my, mxy;
    Mat4::createRotation(x, &mx);
    Mat4::createRotation(y, &my);
    Mat4::createRotation(x * y, &mxy);
    const Mat4 prod = mx * my;
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(mxy.m[i], prod.m[i], 1e-6) << i;
    }
}

TEST(MathQuaternion, Lerp) {
    Quaternion a(1, 2, 3, 4), b(5, 6, 7, 8), out;
    Quaternion::lerp(a, b, 0, &out);
    EXPECT_EQ(out, a);
    Quaternion::lerp(a, b, 1, &out);
    EXPECT_EQ(out, b);
    // Each component moves a quarter of the way across a gap of 4, from (1, 2, 3, 4) to (2, 3, 4,
    // 5). The result is not brought back to unit length.
    Quaternion::lerp(a, b, 0.25f, &out);
    EXPECT_TRUE(quatNear(out, 2, 3, 4, 5));
}

TEST(MathQuaternion, SlerpFigures) {
    Quaternion out;
    const Quaternion halfTurnZ(0, 0, 1, 0);
    Quaternion::slerp(Quaternion::identity(), halfTurnZ, 0.5f, &out);
    EXPECT_TRUE(quatNear(out, 0, 0, 0.70710678f, 0.70710678f, 1e-5f));

    const Quaternion quarterTurnZ(Vec3(0, 0, 1), kPi / 2);
    // A quarter of 90° is 22.5°, whose half angle is 11.25°: the sine is 0.19509 and the cosine
    // 0.98079.
    Quaternion::slerp(Quaternion::identity(), quarterTurnZ, 0.25f, &out);
    EXPECT_TRUE(quatNear(out, 0, 0, 0.19509032f, 0.98078528f, 2e-6f));

    // Against the exact spherical interpolation over a spread of angles and t.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> dist(-1, 1);
    for (int i = 0; i < 50; ++i) {
        // Adding 2 to one component keeps it at 1 or more, so the random axis can never be too
        // short to normalise.
        Quaternion a(Vec3(dist(rng), dist(rng), dist(rng) + 2), dist(rng) * 2);
        Quaternion b(Vec3(dist(rng) + 2, dist(rng), dist(rng)), dist(rng) * 2);
        const float t = (dist(rng) + 1) * 0.5f;
        Quaternion::slerp(a, b, t, &out);
        glm::quat ga(a.w, a.x, a.y, a.z), gb(b.w, b.x, b.y, b.z);
        if (glm::dot(ga, gb) < 0) {
            // A negative dot product means the ends are more than a quarter circle apart in
            // quaternion space. Negating one keeps its rotation and selects the short arc.
            gb = -gb;
        }
        EXPECT_TRUE(quatNear(out, glm::slerp(ga, gb, t), 1e-4f)) << "t " << t;
    }
}

TEST(MathQuaternion, SlerpEndpointsAndShortArc) {
    const Quaternion a(Vec3(1, 1, 0), 0.5f);
    const Quaternion b(Vec3(0, 1, 1), 1.5f);
    Quaternion out;
    Quaternion::slerp(a, b, 0, &out);
    EXPECT_EQ(out, a);
    Quaternion::slerp(a, b, 1, &out);
    EXPECT_EQ(out, b);
    Quaternion::slerp(a, a, 0.3f, &out);
    EXPECT_EQ(out, a);

    // q and -q are the same rotation: every t in between gives -q.
    const Quaternion neg(-a.x, -a.y, -a.z, -a.w);
    // A plain blend of a and -a would shrink and cancel to zero at t = 0.5, so these values show
    // that the sign is handled before blending.
    for (float t : {0.1f, 0.5f, 0.9f}) {
        Quaternion::slerp(a, neg, t, &out);
        EXPECT_TRUE(quatNear(out, neg.x, neg.y, neg.z, neg.w, 1e-5f)) << t;
    }

    // The component form writes through the four pointers.
    float x, y, z, w;
    Quaternion::slerp(0, 0, 0, 1, 0, 0, 1, 0, 0.5f, &x, &y, &z, &w);
    EXPECT_TRUE(quatNear(Quaternion(x, y, z, w), 0, 0, 0.70710678f, 0.70710678f, 1e-5f));
}

TEST(MathQuaternion, SlerpCorrectsSmallLengthErrors) {
    const Quaternion a(0, 0, 0, 1.01f);
    const Quaternion b(0, 0.7071f * 1.01f, 0, 0.7071f * 1.01f);
    Quaternion out;
    // Both inputs have length 1.01. Blending them with ordinary slerp weights would keep that 1%
    // error, so a length within 0.001 of 1 shows that the result is corrected.
    Quaternion::slerp(a, b, 0.5f, &out);
    const float len = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w);
    EXPECT_NEAR(len, 1.0f, 1e-3f);
}
