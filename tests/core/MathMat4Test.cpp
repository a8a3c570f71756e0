/*
 * Checks Mat4 against GLM as an independent reference and against figures worked by hand. A
 * typical case builds a Mat4, repeats the same steps in GLM and compares the sixteen elements
 * through matNear; where exact results matter, memcmp or EXPECT_EQ takes its place. Both libraries
 * store columns one after another, so elements compare index by index without a transpose. Random
 * cases seed their own generator, so no test depends on another having run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "support/TestConstants.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSMathUtil.h"
#include "tessera/core/math/TSQuaternion.h"

using tessera::Mat4;
using tessera::MathUtil;
using tessera::Quaternion;
using tessera::Vec3;
using tessera::Vec4;

namespace {
using tessera::testing::kPi;

glm::mat4 toGlm(const Mat4& m) {
    return glm::make_mat4(m.m);
}

// Element-wise within an absolute tolerance scaled to the magnitude.
::testing::AssertionResult matNear(const Mat4& ours, const glm::mat4& theirs, float tol = 1e-5f) {
    const float* t = glm::value_ptr(theirs);
    for (int i = 0; i < 16; ++i) {
        // The tolerance is absolute up to magnitude 1 and relative above it: with tol 1e-5, a
        // reference of 200 allows a difference of 0.002.
        const float scale = std::max(1.0f, std::fabs(t[i]));
        // Written as a negated <= so that a NaN in either matrix, for which the comparison is
        // false, counts as a failure.
        if (!(std::fabs(ours.m[i] - t[i]) <= tol * scale)) {
            return ::testing::AssertionFailure() << "element " << i << ": " << ours.m[i] << " vs " << t[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// Takes the generator by reference so that successive calls give different matrices. Nothing here
// guarantees an invertible result; the inverse test relies on its fixed seed giving usable ones.
Mat4 randomMatrix(std::mt19937& rng) {
    std::uniform_real_distribution<float> dist(-3.0f, 3.0f);
    Mat4 m;
    for (float& v : m.m) {
        v = dist(rng);
    }
    return m;
}
} // namespace

TEST(MathMat4, LayoutIsColumnMajor) {
    Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // The constructor's arguments read row by row while storage runs column by column: 5 is row 2,
    // column 1, so it lands at index 1.
    EXPECT_EQ(m.m[1], 5);
    EXPECT_EQ(m.m[4], 2);
    EXPECT_EQ(m.m[12], 4); // row 1, column 4

    const float raw[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Mat4 r(raw);
    EXPECT_EQ(std::memcmp(r.m, raw, sizeof(raw)), 0);

    Mat4 t;
    Mat4::createTranslation(7, 8, 9, &t);
    EXPECT_EQ(t.m[12], 7);
    EXPECT_EQ(t.m[13], 8);
    EXPECT_EQ(t.m[14], 9);
    EXPECT_EQ(std::memcmp(Mat4().m, Mat4::IDENTITY.m, sizeof(raw)), 0);
}

TEST(MathMat4, MultiplyMatchesReferenceAndAppliesRightFirst) {
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        Mat4 a = randomMatrix(rng);
        Mat4 b = randomMatrix(rng);
        EXPECT_TRUE(matNear(a * b, toGlm(a) * toGlm(b)));

        Mat4 dst = a; // destination aliasing the first input
        // Here dst is both input and output. Storing elements into it during the product would
        // feed changed values into later ones, so the inputs must be read first.
        Mat4::multiply(dst, b, &dst);
        EXPECT_TRUE(matNear(dst, toGlm(a) * toGlm(b)));
        dst = b; // and the second
        Mat4::multiply(a, dst, &dst);
        EXPECT_TRUE(matNear(dst, toGlm(a) * toGlm(b)));
    }

    // T × S scales first: the point (1, 0, 0) goes to (2, 0, 0), then to (12, 0, 0).
    Mat4 t, s;
    Mat4::createTranslation(10, 0, 0, &t);
    Mat4::createScale(2, 2, 2, &s);
    Vec3 p;
    (t * s).transformPoint(Vec3(1, 0, 0), &p);
    EXPECT_EQ(p, Vec3(12, 0, 0));
}

TEST(MathMat4, KernelRoundsAsFusedMultiplyAdd) {
    // Whichever instruction set runs the product, each element is the fma chain k = 0..3.
    std::mt19937 rng(11);
    for (int n = 0; n < 50; ++n) {
        Mat4 a = randomMatrix(rng);
        Mat4 b = randomMatrix(rng);
        float out[16];
        MathUtil::multiplyMatrix(a.m, b.m, out);
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r) {
                float acc = a.m[r] * b.m[c * 4];
                for (int k = 1; k < 4; ++k) {
                    acc = std::fma(a.m[k * 4 + r], b.m[c * 4 + k], acc);
                }
                // Exact equality, since a separate multiply and add, or another order of k, can
                // change the last bit. The k = 0 term is a plain product that starts the chain.
                ASSERT_EQ(out[c * 4 + r], acc) << "row " << r << " column " << c;
            }
        }
    }
}

TEST(MathMat4, BuildersMatchReference) {
    Mat4 m;
    // Mat4 takes the field of view in degrees, GLM in radians. Element 5 is 1 / tan(30°) =
    // 1.7320508, and element 0 is that divided by the aspect ratio 1.5, giving 1.1547005. The -1
    // in element 11 puts -z into w for the perspective divide.
    Mat4::createPerspective(60, 1.5f, 10, 1000, &m);
    EXPECT_TRUE(matNear(m, glm::perspective(glm::radians(60.0f), 1.5f, 10.0f, 1000.0f)));
    EXPECT_FLOAT_EQ(m.m[5], 1.7320508f);
    EXPECT_FLOAT_EQ(m.m[0], 1.1547005f);
    EXPECT_EQ(m.m[11], -1);
    EXPECT_EQ(m.m[15], 0);

    Mat4::createOrthographicOffCenter(0, 480, 0, 320, -1024, 1024, &m);
    EXPECT_TRUE(matNear(m, glm::ortho(0.0f, 480.0f, 0.0f, 320.0f, -1024.0f, 1024.0f)));
    Vec4 corner(480, 320, 0, 1);
    m.transformVector(&corner);
    EXPECT_FLOAT_EQ(corner.x, 1);
    EXPECT_FLOAT_EQ(corner.y, 1);
    EXPECT_FLOAT_EQ(corner.z, 0);

    // The up vector has length 2 here and length 1 in the reference, so the result must depend
    // only on its direction.
    Mat4::createLookAt(Vec3(3, 4, 5), Vec3(0, 1, 0), Vec3(0, 2, 0), &m);
    EXPECT_TRUE(matNear(m, glm::lookAt(glm::vec3(3, 4, 5), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0))));
    Mat4 nine;
    Mat4::createLookAt(3, 4, 5, 0, 1, 0, 0, 2, 0, &nine);
    EXPECT_EQ(std::memcmp(m.m, nine.m, sizeof(m.m)), 0);

    Mat4::createRotation(Vec3(1, 2, 3), 0.7f, &m);
    EXPECT_TRUE(matNear(m, glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(1, 2, 3))));

    const glm::quat gq = glm::normalize(glm::quat(0.9f, 0.1f, -0.3f, 0.2f)); // (w, x, y, z)
    Mat4::createRotation(Quaternion(gq.x, gq.y, gq.z, gq.w), &m);
    EXPECT_TRUE(matNear(m, glm::mat4_cast(gq)));

    Mat4::createRotationZ(0.3f, &m);
    EXPECT_TRUE(matNear(m, glm::rotate(glm::mat4(1.0f), 0.3f, glm::vec3(0, 0, 1))));

    Mat4::createScale(2, 3, 4, &m);
    EXPECT_TRUE(matNear(m, glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 4))));
}

TEST(MathMat4, PerspectiveDegenerateAngleLeavesDestination) {
    // The half angles are 0°, 90° and 180°, where the tangent is zero or unbounded and no usable
    // projection exists. Starting from 1 to 16 makes even a partial write show.
    for (float fov : {0.0f, 180.0f, 360.0f}) {
        Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
        const Mat4 before = m;
        Mat4::createPerspective(fov, 1.0f, 1, 100, &m);
        EXPECT_EQ(std::memcmp(m.m, before.m, sizeof(m.m)), 0) << fov;
    }
}

TEST(MathMat4, RotationAxisNotNormalisedWhenTooShort) {
    // A near-zero axis is used as it is, so the result stays close to the identity.
    Mat4 m;
    // With the axis left at length 1e-8, element 0 is cos(90°) = 0 and element 1 is sin(90°) times
    // 1e-8. A normalised axis would put 1 in element 1 instead.
    Mat4::createRotation(Vec3(0, 0, 1e-8f), kPi / 2, &m);
    EXPECT_NEAR(m.m[0], 0, 1e-6);
    EXPECT_NEAR(m.m[1], 1e-8f, 1e-9);
}

TEST(MathMat4, PostMultipliedEditsMatchReference) {
    Mat4 m;
    Mat4::createRotation(Vec3(0, 1, 0), 0.5f, &m);
    glm::mat4 g = toGlm(m);

    // Each edit multiplies on the right, m = m × E, so the edit added last acts first on a point.
    // The GLM calls follow the same rule; reordering the edits on one side alone would break the
    // match.
    m.translate(1, 2, 3);
    g = glm::translate(g, glm::vec3(1, 2, 3));
    m.scale(2, 0.5f, 3);
    g = glm::scale(g, glm::vec3(2, 0.5f, 3));
    Quaternion q(Vec3(1, 0, 0), 0.4f);
    m.rotate(q);
    g = g * glm::mat4_cast(glm::angleAxis(0.4f, glm::vec3(1, 0, 0)));
    m.translate(Vec3(-1, 0, 1));
    g = glm::translate(g, glm::vec3(-1, 0, 1));
    m.scale(Vec3(1, 1, 2));
    g = glm::scale(g, glm::vec3(1, 1, 2));
    EXPECT_TRUE(matNear(m, g));

    m.transpose();
    EXPECT_TRUE(matNear(m, glm::transpose(g)));
}

TEST(MathMat4, DeterminantAndInverse) {
    std::mt19937 rng(3);
    for (int i = 0; i < 20; ++i) {
        Mat4 a = randomMatrix(rng);
        EXPECT_NEAR(a.determinant(), glm::determinant(toGlm(a)), 1e-3f * std::max(1.0f, std::fabs(a.determinant())));
        Mat4 inv = a;
        ASSERT_TRUE(inv.inverse());
        // Inversion magnifies rounding when the determinant is small, hence the wider tolerance.
        // Multiplying back to the identity then checks the result without relying on GLM's
        // inverse.
        EXPECT_TRUE(matNear(inv, glm::inverse(toGlm(a)), 1e-3f));
        EXPECT_TRUE(matNear(a * inv, glm::mat4(1.0f), 1e-4f));
    }

    Mat4 t;
    Mat4::createTranslation(1, 2, 3, &t);
    Mat4 back;
    Mat4::createTranslation(-1, -2, -3, &back);
    // Tolerance 0 asks for equal values yet still accepts -0 for 0, which memcmp would reject.
    EXPECT_TRUE(matNear(t.getInversed(), toGlm(back), 0));

    // A zero scale axis: no inverse, and the matrix is handed back unchanged.
    Mat4 flat(2, 0, 0, 5, 0, 0, 0, 6, 0, 0, 3, 7, 0, 0, 0, 1);
    const Mat4 before = flat;
    EXPECT_FALSE(flat.inverse());
    EXPECT_EQ(std::memcmp(flat.m, before.m, sizeof(flat.m)), 0);
    // getInversed has no success flag, so a caller who must know whether an inverse exists needs
    // inverse() or the determinant.
    Mat4 copy = before.getInversed();
    EXPECT_EQ(std::memcmp(copy.m, before.m, sizeof(flat.m)), 0);
}

TEST(MathMat4, Decompose) {
    // scaleOut and rotation together must rebuild scaleIn. In the second case the half turn about
    // Y is diag(-1, 1, -1), which times (2, 3, -4) gives (-2, 3, 4).
    struct Case {
        Vec3 scaleIn;
        Vec3 scaleOut;
        Quaternion rotation;
    } cases[] = {
        {{2, 3, -4}, {2, 3, -4}, {0, 0, 0, 1}},
        // A negative factor is always reported on Z, with a half turn about Y.
        {{-2, 3, 4}, {2, 3, -4}, {0, 1, 0, 0}},
        {{1, 1, 1}, {1, 1, 1}, {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        Mat4 m;
        Mat4::createScale(c.scaleIn.x, c.scaleIn.y, c.scaleIn.z, &m);
        Vec3 s;
        Quaternion q(5, 5, 5, 5);
        ASSERT_TRUE(m.decompose(&s, &q, nullptr));
        EXPECT_EQ(s, c.scaleOut);
        EXPECT_NEAR(q.x, c.rotation.x, 1e-6);
        EXPECT_NEAR(q.y, c.rotation.y, 1e-6);
        EXPECT_NEAR(q.z, c.rotation.z, 1e-6);
        EXPECT_NEAR(q.w, c.rotation.w, 1e-6);
    }

    // A full transform T × R × S comes apart into its pieces; each trace branch is taken
    // by one of these rotations.
    const Quaternion rotations[] = {
        Quaternion(Vec3(1, 2, 3), 0.8f),     // positive trace
        Quaternion(Vec3(1, 0.1f, 0), 3.0f),  // X dominant
        Quaternion(Vec3(0.1f, 1, 0), 3.0f),  // Y dominant
        Quaternion(Vec3(0, 0.1f, 1), 3.0f),  // Z dominant
    };
    // A rotation's trace is 1 + 2 cos(angle): about 2.39 at 0.8 radians but -0.98 at 3 radians,
    // which is why the last three rotations miss the positive-trace branch.
    for (const auto& r : rotations) {
        Mat4 m;
        Mat4::createTranslation(4, 5, 6, &m);
        m.rotate(r);
        m.scale(2, 3, 4);
        Vec3 s, t;
        Quaternion q;
        ASSERT_TRUE(m.decompose(&s, &q, &t));
        EXPECT_NEAR(s.x, 2, 1e-5);
        EXPECT_NEAR(s.y, 3, 1e-5);
        EXPECT_NEAR(s.z, 4, 1e-5);
        EXPECT_EQ(t, Vec3(4, 5, 6));
        // q and -q are the same rotation, so the sign of their dot product decides which of the
        // two to compare with r.
        const float sign = (q.w * r.w + q.x * r.x + q.y * r.y + q.z * r.z) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(q.x * sign, r.x, 1e-5);
        EXPECT_NEAR(q.y * sign, r.y, 1e-5);
        EXPECT_NEAR(q.z * sign, r.z, 1e-5);
        EXPECT_NEAR(q.w * sign, r.w, 1e-5);
        Quaternion viaGet;
        ASSERT_TRUE(m.getRotation(&viaGet));
        EXPECT_EQ(viaGet, q);
    }

    // A zero axis: scale still reported, rotation not written.
    Mat4 flat;
    Mat4::createScale(1, 0, 1, &flat);
    Vec3 s;
    Quaternion q(9, 9, 9, 9);
    EXPECT_FALSE(flat.decompose(&s, &q, nullptr));
    EXPECT_EQ(s, Vec3(1, 0, 1));
    EXPECT_EQ(q, Quaternion(9, 9, 9, 9));
    // With no rotation asked for, the zero axis is no obstacle and the same matrix succeeds.
    EXPECT_TRUE(flat.decompose(&s, nullptr, nullptr));
}

TEST(MathMat4, TransformVectorForms) {
    Mat4 m;
    Mat4::createTranslation(10, 20, 30, &m);
    // The 90° turn acts before the translation: (1, 0, 0) becomes (0, 1, 0) as a direction and
    // (10, 21, 30) as a point.
    m.rotate(Quaternion(Vec3(0, 0, 1), kPi / 2));
    const glm::mat4 g = toGlm(m);

    Vec3 dir(1, 0, 0);
    m.transformVector(&dir); // direction: translation ignored
    EXPECT_NEAR(dir.x, 0, 1e-6);
    EXPECT_NEAR(dir.y, 1, 1e-6);
    EXPECT_NEAR(dir.z, 0, 1e-6);

    Vec3 point;
    m.transformVector(1, 0, 0, 1, &point);
    EXPECT_NEAR(point.x, 10, 1e-5);
    EXPECT_NEAR(point.y, 21, 1e-5);
    EXPECT_NEAR(point.z, 30, 1e-5);
    Vec3 viaPoint;
    m.transformPoint(Vec3(1, 0, 0), &viaPoint);
    EXPECT_EQ(viaPoint, point);

    // No division by w.
    Vec4 v(1, 2, 3, 2);
    Vec4 out;
    m.transformVector(v, &out);
    // A w of 2 counts the translation twice: (1, 2, 3) turns to (-2, 1, 3), and adding (20, 40,
    // 60) gives (18, 41, 63) with w still 2.
    const glm::vec4 ref = g * glm::vec4(1, 2, 3, 2);
    EXPECT_NEAR(out.x, ref.x, 1e-5);
    EXPECT_NEAR(out.y, ref.y, 1e-5);
    EXPECT_NEAR(out.z, ref.z, 1e-5);
    EXPECT_NEAR(out.w, ref.w, 1e-5);
    m.transformVector(&v); // in place
    EXPECT_EQ(v, out);
}

TEST(MathMat4, SetForms) {
    Mat4 m;
    m.set(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(m.m[1], 5);
    Mat4 c;
    c.set(m);
    EXPECT_EQ(std::memcmp(c.m, m.m, sizeof(m.m)), 0);
    // Clearing c to the identity first means the array form below cannot pass on values left by
    // set(m).
    c.setIdentity();
    EXPECT_EQ(std::memcmp(c.m, Mat4::IDENTITY.m, sizeof(m.m)), 0);
    c.set(m.m);
    EXPECT_EQ(std::memcmp(c.m, m.m, sizeof(m.m)), 0);
}
