/*
 * Three-float arithmetic for points, directions and RGB colours, passed around by value. The short
 * operations are inline here, while the cross products, the static subtraction, distance and
 * normalising are only declared. Operators return a new vector; the compound ones, set, normalize
 * and the one-argument cross change the object itself, and the static cross and subtract take a
 * destination pointer.
 */
#pragma once
#include <cmath>

#include "tessera/core/math/TSMathBase.h"

namespace tessera {

// A 3D point or direction.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    // Reads three floats.
    explicit Vec3(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}

    // (red, green, blue) of a 0xRRGGBB value, each byte / 255.
    static Vec3 fromColor(unsigned int color);

    void set(float xx, float yy, float zz) { x = xx; y = yy; z = zz; }

    // Zero for perpendicular vectors: (1, 2, 3) with (4, 5, 6) gives 4 + 10 + 18 = 32.
    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dot(const Vec3& a, const Vec3& b) { return a.dot(b); }
    // this = this × v
    void cross(const Vec3& v);
    static void cross(const Vec3& a, const Vec3& b, Vec3* dst);
    static void subtract(const Vec3& a, const Vec3& b, Vec3* dst);

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float distance(const Vec3& v) const;

    // Unchanged when the squared length is exactly 1 or the length is below MATH_TOLERANCE.
    void normalize();
    Vec3 getNormalized() const;

    Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    Vec3 operator-() const { return Vec3(-x, -y, -z); }
    Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3 operator/(float s) const { return Vec3(x / s, y / s, z / s); }
    Vec3& operator+=(const Vec3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vec3& operator-=(const Vec3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    // Exact comparison without a tolerance, so results that differ by rounding are unequal.
    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }

    static const Vec3 ZERO;
    static const Vec3 ONE;
    static const Vec3 UNIT_X;
    static const Vec3 UNIT_Y;
    static const Vec3 UNIT_Z;
};

// Lets the scalar stand on the left; the member operator accepts it only on the right.
inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

} // namespace tessera
