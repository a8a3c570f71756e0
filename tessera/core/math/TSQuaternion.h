#pragma once
#include "tessera/core/math/TSVec3.h"

namespace tessera {

struct Mat4;

// A rotation as (x, y, z, w); (0, 0, 0, 1) is the identity.
struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    // Reads four floats.
    explicit Quaternion(const float* array);
    // angle in radians.
    Quaternion(const Vec3& axis, float angle);

    void set(float xx, float yy, float zz, float ww) { x = xx; y = yy; z = zz; w = ww; }
    void set(const Quaternion& q) { *this = q; }
    void set(const Vec3& axis, float angle);

    // Process-wide identity.
    static const Quaternion& identity();
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    // The axis is normalised first.
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    // False, leaving it unchanged, for a (near) zero quaternion.
    bool inverse();
    void normalize();
    // this = this × q
    void multiply(const Quaternion& q);
    // dst = q1 × q2 (Hamilton product); dst may be q1 or q2.
    static void multiply(const Quaternion& q1, const Quaternion& q2, Quaternion* dst);

    // Component-wise, not normalised.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Spherical interpolation along the short arc; t in [0, 1].
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    static void slerp(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z,
                      float q2w, float t, float* dstx, float* dsty, float* dstz, float* dstw);

    Quaternion operator*(const Quaternion& q) const;
    bool operator==(const Quaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }
};

} // namespace tessera
