#pragma once
#include <cfloat>
#include <cmath>

#include "tessera/core/math/TSMathBase.h"

namespace tessera {

// A 2D point or direction.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) { x = xx; y = yy; }

    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(const Vec2& v) const;

    // Unchanged when the squared length is exactly 1 or the length is below MATH_TOLERANCE.
    void normalize();
    Vec2 getNormalized() const;

    // Both components within FLT_EPSILON.
    bool equals(const Vec2& v) const;

    // Counter-clockwise for positive angles.
    Vec2 rotateByAngle(const Vec2& pivot, float angle) const;

    // Line AB against line CD. On success S and T (when given) receive the parameters
    // of the crossing along AB and CD; segments cross when both lie in [0, 1].
    // False for a degenerate or parallel pair, leaving S and T unwritten.
    static bool isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                float* S = nullptr, float* T = nullptr);

    Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    Vec2 operator-() const { return Vec2(-x, -y); }
    Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2 operator/(float s) const { return Vec2(x / s, y / s); }
    Vec2& operator+=(const Vec2& v) { x += v.x; y += v.y; return *this; }
    Vec2& operator-=(const Vec2& v) { x -= v.x; y -= v.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }

    static const Vec2 ZERO;
    static const Vec2 ANCHOR_MIDDLE; // (0.5, 0.5)
};

inline Vec2 operator*(float s, const Vec2& v) { return v * s; }

} // namespace tessera
