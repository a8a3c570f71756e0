/*
 * Builds, combines, inverts and splits 4×4 column-major matrices and applies them to vectors. The
 * static builders fill a destination, and the member rotate, scale and translate each build a
 * temporary that way and multiply it in on the right. Products and vector transforms end in the
 * MathUtil kernels, which finish reading their inputs before writing, and the in-place calls here
 * depend on that.
 */
#include "tessera/core/math/TSMat4.h"

#include <cmath>
#include <cstring>

#include "tessera/core/math/TSMathUtil.h"
#include "tessera/core/math/TSQuaternion.h"

namespace tessera {

// The constexpr constructor makes this a constant-initialised object, so other static initialisers
// can copy it whatever order they run in.
const Mat4 Mat4::IDENTITY;

namespace {
constexpr double kHalfPi = 1.57079632679489661923;

void fillZero(Mat4* dst) {
    std::memset(dst->m, 0, sizeof(dst->m));
}
} // namespace

Mat4::Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
           float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
    set(m11, m12, m13, m14, m21, m22, m23, m24, m31, m32, m33, m34, m41, m42, m43, m44);
}

Mat4::Mat4(const float* mat) {
    set(mat);
}

void Mat4::set(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
               float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44) {
    // The arguments arrive row by row and are stored by column, so m12 lands in m[4] and the
    // translation m14, m24, m34 in m[12..14].
    m[0] = m11; m[1] = m21; m[2] = m31; m[3] = m41;
    m[4] = m12; m[5] = m22; m[6] = m32; m[7] = m42;
    m[8] = m13; m[9] = m23; m[10] = m33; m[11] = m43;
    m[12] = m14; m[13] = m24; m[14] = m34; m[15] = m44;
}

void Mat4::set(const float* mat) {
    // memmove allows the source to overlap this matrix's own storage.
    std::memmove(m, mat, sizeof(m));
}

void Mat4::set(const Mat4& mat) {
    std::memmove(m, mat.m, sizeof(m));
}

void Mat4::setIdentity() {
    *this = IDENTITY;
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY,
                        float targetZ, float upX, float upY, float upZ, Mat4* dst) {
    const Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    // Points from the target back to the eye, so the camera looks along its negative z axis.
    Vec3 zaxis = eye - Vec3(targetX, targetY, targetZ);
    zaxis.normalize();
    Vec3 xaxis;
    // The operand order gives a right-handed basis: with up (0, 1, 0) and zaxis (0, 0, 1), xaxis
    // is (1, 0, 0). An up vector parallel to the view direction has no usable cross product, so
    // callers must supply one that is not.
    Vec3::cross(up, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // Rows of the rotation are the camera axes; the translation takes the eye to the origin.
    dst->m[0] = xaxis.x; dst->m[1] = yaxis.x; dst->m[2] = zaxis.x; dst->m[3] = 0.0f;
    dst->m[4] = xaxis.y; dst->m[5] = yaxis.y; dst->m[6] = zaxis.y; dst->m[7] = 0.0f;
    dst->m[8] = xaxis.z; dst->m[9] = yaxis.z; dst->m[10] = zaxis.z; dst->m[11] = 0.0f;
    // The translation is the eye position rotated and negated. For an eye at (0, 0, 5) looking at
    // the origin, m[14] is −5, so the eye maps to z = 0 and the target to z = −5.
    dst->m[12] = -xaxis.dot(eye);
    dst->m[13] = -yaxis.dot(eye);
    dst->m[14] = -zaxis.dot(eye);
    dst->m[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* dst) {
    const float fn = 1.0f / (zFar - zNear);
    const double theta = static_cast<double>(fieldOfView * MATH_DEGREES_TO_RADIANS * 0.5f);
    if (std::fabs(std::fmod(theta, kHalfPi)) < MATH_FLOAT_SMALL) {
        return; // the tangent would be 0 or infinite
    }
    // The cotangent of the half-angle; a field of view of 90 degrees gives a factor of about 1.
    const float factor = static_cast<float>(1.0 / std::tan(theta));

    fillZero(dst);
    dst->m[0] = factor / aspectRatio;
    dst->m[5] = factor;
    // Together with m[11] = −1, which puts −z into w, this maps depth to −1..1 after the division
    // by w. For zNear 1 and zFar 3, m[10] is −2 and m[14] is −3: z = −1 gives −1/1 = −1, and z =
    // −3 gives 3/3 = 1.
    dst->m[10] = -(zFar + zNear) * fn;
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFar * zNear * fn;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear,
                                       float zFar, Mat4* dst) {
    fillZero(dst);
    // Scale and offset map each range to −1..1. For left 0 and right 800, m[0] is 0.0025 and m[12]
    // is −1, so x = 0 gives −1 and x = 800 gives 1. The planes are distances along −z, so z =
    // −zNear maps to −1. Equal limits on an axis would divide by zero.
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNear - zFar);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNear + zFar) / (zNear - zFar);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[0] = x;
    dst->m[5] = y;
    dst->m[10] = z;
}

void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    // The doubled components are shared by the nine products below. For a quarter turn about z, z
    // and w are both about 0.7071, so zz2 and wz2 are 1, giving m[0] = 0, m[1] = 1 and m[4] = −1:
    // x turns onto y. The result is a pure rotation only for a unit quaternion.
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    dst->m[0] = 1.0f - yy2 - zz2;
    dst->m[1] = xy2 + wz2;
    dst->m[2] = xz2 - wy2;
    dst->m[3] = 0.0f;

    dst->m[4] = xy2 - wz2;
    dst->m[5] = 1.0f - xx2 - zz2;
    dst->m[6] = yz2 + wx2;
    dst->m[7] = 0.0f;

    dst->m[8] = xz2 + wy2;
    dst->m[9] = yz2 - wx2;
    dst->m[10] = 1.0f - xx2 - yy2;
    dst->m[11] = 0.0f;

    dst->m[12] = 0.0f;
    dst->m[13] = 0.0f;
    dst->m[14] = 0.0f;
    dst->m[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst) {
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;

    const float n = x * x + y * y + z * z;
    // A squared length of exactly 1 skips the square root. An axis no longer than MATH_FLOAT_SMALL
    // is used as it stands, and a zero axis then leaves only the cosine on the diagonal.
    if (n != 1.0f) {
        const float l = std::sqrt(n);
        if (l > MATH_FLOAT_SMALL) {
            x /= l;
            y /= l;
            z /= l;
        }
    }

    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;

    // The axis-angle formula: the cosine scales the identity, t = 1 − c weights the products of
    // axis components, and the sine terms have opposite signs on the two sides of the diagonal.
    // That sign sets the direction: about z, a positive angle turns x towards y.
    dst->m[0] = c + t * x * x;
    dst->m[1] = t * x * y + s * z;
    dst->m[2] = t * x * z - s * y;
    dst->m[3] = 0.0f;

    dst->m[4] = t * x * y - s * z;
    dst->m[5] = c + t * y * y;
    dst->m[6] = t * y * z + s * x;
    dst->m[7] = 0.0f;

    dst->m[8] = t * x * z + s * y;
    dst->m[9] = t * y * z - s * x;
    dst->m[10] = c + t * z * z;
    dst->m[11] = 0.0f;

    dst->m[12] = 0.0f;
    dst->m[13] = 0.0f;
    dst->m[14] = 0.0f;
    dst->m[15] = 1.0f;
}

void Mat4::createRotationZ(float angle, Mat4* dst) {
    *dst = IDENTITY;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The same layout the axis form gives for (0, 0, 1), so both builders turn the same way for a
    // positive angle.
    dst->m[0] = c;
    dst->m[1] = s;
    dst->m[4] = -s;
    dst->m[5] = c;
}

void Mat4::createTranslation(const Vec3& translation, Mat4* dst) {
    createTranslation(translation.x, translation.y, translation.z, dst);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = x;
    dst->m[13] = y;
    dst->m[14] = z;
}

void Mat4::multiply(const Mat4& mat) {
    // The destination is also the left input, which works because the kernel stores its results
    // after its last read.
    MathUtil::multiplyMatrix(m, mat.m, m);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* dst) {
    MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
}

void Mat4::rotate(const Quaternion& q) {
    Mat4 r;
    createRotation(q, &r);
    multiply(r);
}

void Mat4::scale(float x, float y, float z) {
    Mat4 s;
    createScale(x, y, z, &s);
    multiply(s);
}

void Mat4::scale(const Vec3& s) {
    scale(s.x, s.y, s.z);
}

void Mat4::translate(float x, float y, float z) {
    Mat4 t;
    createTranslation(x, y, z, &t);
    // Multiplying on the right moves in this matrix's own axes: after a scale by 2, translating x
    // by 1 puts 2 in m[12].
    multiply(t);
}

void Mat4::translate(const Vec3& t) {
    translate(t.x, t.y, t.z);
}

void Mat4::transpose() {
    MathUtil::transposeMatrix(m, m);
}

namespace {
// The 2×2 minors that the determinant and the inverse share. The a values come from the first two
// columns and the b values from the last two, both over the row pairs 01, 02, 03, 12, 13, 23. The
// determinant pairs each a with the b of the two other rows, so a0 goes with b5, and the signs
// follow that expansion.
struct Minors {
    float a0, a1, a2, a3, a4, a5, b0, b1, b2, b3, b4, b5;
    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]), a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]), a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]), a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]), b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]), b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]), b5(m[10] * m[15] - m[11] * m[14]) {}
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};
} // namespace

float Mat4::determinant() const {
    return Minors(m).determinant();
}

bool Mat4::inverse() {
    const Minors k(m);
    const float det = k.determinant();
    // The limit is tiny, so small scales still invert: a uniform scale of 0.001 has a determinant
    // near 1e-9 and passes.
    if (std::fabs(det) <= MATH_TOLERANCE) {
        return false;
    }

    // Collected apart from m because later entries still read the original elements. These are the
    // cofactors already transposed. For a uniform scale of 2, adj[0] is 2·2 = 4 and the
    // determinant is 8, so the inverse holds 0.5.
    float adj[16];
    adj[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    adj[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    adj[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    adj[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    adj[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    adj[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    adj[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    adj[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    adj[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    adj[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    adj[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    adj[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    adj[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    adj[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    adj[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    adj[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    MathUtil::multiplyMatrix(adj, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const {
    Mat4 copy(*this);
    copy.inverse();
    return copy;
}

bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) {
        // Written before the checks below, so the translation is filled in even when the call
        // returns false. The scale is also stored before that check.
        translation->set(m[12], m[13], m[14]);
    }
    if (!scale && !rotation) {
        return true;
    }

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // The first three columns are the images of the unit axes, so their lengths are the scale
    // factors.
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirror cannot be told apart from a rotation; report it on Z.
    if (determinant() < 0.0f) {
        scaleZ = -scaleZ;
    }
    if (scale) {
        scale->set(scaleX, scaleY, scaleZ);
    }
    if (!rotation) {
        return true;
    }

    if (scaleX < MATH_TOLERANCE || scaleY < MATH_TOLERANCE || std::fabs(scaleZ) < MATH_TOLERANCE) {
        return false;
    }
    // Dividing by the signed Z scale flips that axis and leaves a proper rotation. Mirroring x,
    // diagonal (−1, 1, 1), gives scale (1, 1, −1) and axes with diagonal (−1, 1, −1), which is a
    // half turn about y.
    xaxis = xaxis / scaleX;
    yaxis = yaxis / scaleY;
    zaxis = zaxis / scaleZ;

    // For a rotation this sum equals 4w², so s below is 1/(4w) and 0.25/s gives back w. When it is
    // near zero that division would lose precision, so the other branches solve first for the
    // component with the largest diagonal entry.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > MATH_FLOAT_SMALL) {
        const float s = 0.5f / static_cast<float>(std::sqrt(static_cast<double>(trace)));
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // Here the root is of 4x², so x comes from 0.25/s and the rest from sums and differences
        // of mirrored elements.
        const float s = 0.5f / static_cast<float>(
                                   std::sqrt(static_cast<double>(1.0f + xaxis.x - yaxis.y - zaxis.z)));
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        // The half turn about y, with diagonal (−1, 1, −1), ends here: the root is of 4, s is
        // 0.25, y is 1 and the rest are 0.
        const float s = 0.5f / static_cast<float>(
                                   std::sqrt(static_cast<double>(1.0f + yaxis.y - xaxis.x - zaxis.z)));
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        const float s = 0.5f / static_cast<float>(
                                   std::sqrt(static_cast<double>(1.0f + zaxis.z - xaxis.x - yaxis.y)));
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* rotation) const {
    return decompose(nullptr, rotation, nullptr);
}

void Mat4::transformVector(Vec3* vector) const {
    // The components are passed by value and w = 0 cancels the translation column, so the vector
    // can be its own destination.
    transformVector(vector->x, vector->y, vector->z, 0.0f, vector);
}

void Mat4::transformVector(const Vec3& vector, Vec3* dst) const {
    transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
}

void Mat4::transformVector(float x, float y, float z, float w, Vec3* dst) const {
    // The kernel writes three floats from &dst->x on, so Vec3 must keep x, y and z adjacent and in
    // that order.
    MathUtil::transformVec4(m, x, y, z, w, &dst->x);
}

void Mat4::transformVector(Vec4* vector) const {
    transformVector(*vector, vector);
}

void Mat4::transformVector(const Vec4& vector, Vec4* dst) const {
    MathUtil::transformVec4(m, &vector.x, &dst->x);
}

void Mat4::transformPoint(Vec3* point) const {
    transformVector(point->x, point->y, point->z, 1.0f, point);
}

void Mat4::transformPoint(const Vec3& point, Vec3* dst) const {
    transformVector(point.x, point.y, point.z, 1.0f, dst);
}

Mat4 Mat4::operator*(const Mat4& mat) const {
    Mat4 result;
    multiply(*this, mat, &result);
    return result;
}

Mat4& Mat4::operator*=(const Mat4& mat) {
    multiply(mat);
    return *this;
}

} // namespace tessera
