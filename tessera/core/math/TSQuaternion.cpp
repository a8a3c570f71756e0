/*
 * Builds rotations from an axis and angle or a matrix, then composes, inverts and blends them. The
 * axis-angle setter and the product operator pass their work to static functions that write
 * through a destination pointer. Of the two blends, lerp is a plain weighted sum that leaves the
 * length to the caller, while slerp follows the sphere and expects inputs close to unit length.
 */
#include "tessera/core/math/TSQuaternion.h"

#include <cmath>

#include "tessera/core/math/TSMat4.h"

namespace tessera {

Quaternion::Quaternion(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}

Quaternion::Quaternion(const Vec3& axis, float angle) {
    set(axis, angle);
}

void Quaternion::set(const Vec3& axis, float angle) {
    createFromAxisAngle(axis, angle, this);
}

const Quaternion& Quaternion::identity() {
    // Built no later than the first call, so other static initialisers can use it whatever the
    // order of translation units.
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

// Half the angle goes into sine and cosine: a turn of π about z gives about (0, 0, 1, 0). A zero
// axis stays zero, leaving only w = cos(angle/2).
void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    const float halfAngle = angle * 0.5f;
    const float s = std::sin(halfAngle);
    const Vec3 n = axis.getNormalized();
    dst->x = n.x * s;
    dst->y = n.y * s;
    dst->z = n.z * s;
    dst->w = std::cos(halfAngle);
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    m.getRotation(dst);
}

bool Quaternion::inverse() {
    // n is the squared length. A unit quaternion is inverted by negating x, y and z; others are
    // also divided by n, so (0, 0, 0, 2) has n = 4 and ends with w = 0.5.
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        x = -x;
        y = -y;
        z = -z;
        return true;
    }
    if (n < MATH_FLOAT_SMALL) {
        return false;
    }
    n = 1.0f / n;
    x = -x * n;
    y = -y * n;
    z = -z * n;
    w = w * n;
    return true;
}

void Quaternion::normalize() {
    float n = 0.0f;
    if (!unitLengthScale(x * x + y * y + z * z + w * w, MATH_FLOAT_SMALL, &n)) {
        return;
    }
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

void Quaternion::multiply(const Quaternion& q) {
    multiply(*this, q, this);
}

void Quaternion::multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
    // The four results wait in locals because dst may be an input.
    const float rx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
    const float ry = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
    const float rz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
    const float rw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
    dst->x = rx;
    dst->y = ry;
    dst->z = rz;
    dst->w = rw;
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    // No sign is chosen here, so q and −q cancel to zero at t = 0.5.
    const float t1 = 1.0f - t;
    dst->x = t1 * q1.x + t * q2.x;
    dst->y = t1 * q1.y + t * q2.y;
    dst->z = t1 * q1.z + t * q2.z;
    dst->w = t1 * q1.w + t * q2.w;
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    slerp(q1.x, q1.y, q1.z, q1.w, q2.x, q2.y, q2.z, q2.w, t, &dst->x, &dst->y, &dst->z, &dst->w);
}

// A polynomial approximation of the spherical blend: no division, inverse trigonometry or
// square root, and the final step pulls slightly denormalised inputs back to unit length.
void Quaternion::slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z,
                       float q2w, float t, float* dstx, float* dsty, float* dstz, float* dstw) {
    if (t == 0.0f) {
        *dstx = q1x; *dsty = q1y; *dstz = q1z; *dstw = q1w;
        return;
    }
    if (t == 1.0f) {
        *dstx = q2x; *dsty = q2y; *dstz = q2z; *dstw = q2w;
        return;
    }
    if (q1x == q2x && q1y == q2y && q1z == q2z && q1w == q2w) {
        *dstx = q1x; *dsty = q1y; *dstz = q1z; *dstw = q1w;
        return;
    }

    const float c = q1x * q2x + q1y * q2y + q1z * q2z + q1w * q2w;
    const float sign = c >= 0.0f ? 1.0f : -1.0f; // take the short arc
    const float h = 1.0f + sign * c;

    // The blend is split at the midpoint: pa or pb weights the nearer input and q the midpoint. At
    // t = 0.25, pa = 0.5, pb = 0 and q = 0.5.
    const float e = t - 0.5f;
    float u = std::fabs(e);
    float pa = u - e;
    float pb = e + u;
    u = u + u;
    float q = 1.0f - u;

    // g approximates 1/√(2h), the factor that brings the sum of the two inputs to unit length; the
    // next line refines it with one Newton step. For h = 2 it starts near 0.498, where the exact
    // value is 0.5.
    float g = 1.09f - (0.476537f - 0.0903321f * h) * h;
    g = g * (1.5f - h * g * g);
    const float vh = 1.0f - h * g;

    const float k = 4.409171e-5f * vh;
    const float s1 = q * q;
    float r1 = -0.0015873016f + (s1 - 16.0f) * k;
    r1 = 0.033333335f + r1 * (s1 - 9.0f) * vh;
    r1 = -0.33333334f + r1 * (s1 - 4.0f) * vh;
    r1 = 1.0f + r1 * (s1 - 1.0f) * vh;

    const float s2 = u * u;
    float r2 = -0.0015873016f + (s2 - 16.0f) * k;
    r2 = 0.033333335f + r2 * (s2 - 9.0f) * vh;
    r2 = -0.33333334f + r2 * (s2 - 4.0f) * vh;
    r2 = 1.0f + r2 * (s2 - 1.0f) * vh;

    q = q * r1 * g;
    pa = pa * r2;
    pb = pb * r2;
    // The sign lands on q1's weight only, so for c < 0 the path starts from −q1, the same
    // rotation, and still ends at q2.
    const float wa = sign * (q + pa);
    const float wb = q + pb;

    const float x = wa * q1x + wb * q2x;
    const float y = wa * q1y + wb * q2y;
    const float z = wa * q1z + wb * q2z;
    const float w = wa * q1w + wb * q2w;

    // One Newton step towards 1/length: a squared length of 1.02 gives 0.99. It corrects only
    // lengths already near 1.
    const float l = 1.5f - 0.5f * (x * x + y * y + z * z + w * w);
    *dstx = x * l;
    *dsty = y * l;
    *dstz = z * l;
    *dstw = w * l;
}

Quaternion Quaternion::operator*(const Quaternion& q) const {
    Quaternion result;
    multiply(*this, q, &result);
    return result;
}

} // namespace tessera
