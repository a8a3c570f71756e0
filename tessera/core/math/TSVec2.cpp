/*
 * Supplies the 2D vector operations that need square roots or trigonometry, a tolerant comparison
 * and a line crossing test.
 */
#include "tessera/core/math/TSVec2.h"

namespace tessera {

const Vec2 Vec2::ZERO(0.0f, 0.0f);
const Vec2 Vec2::ANCHOR_MIDDLE(0.5f, 0.5f);

float Vec2::distance(const Vec2& v) const {
    float dx = v.x - x;
    float dy = v.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

void Vec2::normalize() {
    float n = 0.0f;
    if (!unitLengthScale(x * x + y * y, MATH_TOLERANCE, &n)) {
        return;
    }
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const {
    Vec2 v(*this);
    v.normalize();
    return v;
}

bool Vec2::equals(const Vec2& v) const {
    return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const {
    Vec2 r = *this - pivot;
    float c = std::cos(angle);
    float s = std::sin(angle);
    // Rotating (2, 1) about (1, 1) by π/2 turns the offset (1, 0) into (0, 1), giving (1, 2).
    return pivot + Vec2(r.x * c - r.y * s, r.x * s + r.y * c);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                           float* S, float* T) {
    if (A == B || C == D) {
        return false;
    }
    // The cross product of the two directions, zero when they are parallel. For A(0, 0), B(2, 0),
    // C(1, −1), D(1, 1) it is 4, and S = T = 2/4 = 0.5.
    const float denom = (D.y - C.y) * (B.x - A.x) - (D.x - C.x) * (B.y - A.y);
    if (denom == 0.0f) {
        return false; // parallel or coincident
    }
    if (S) {
        *S = ((D.x - C.x) * (A.y - C.y) - (D.y - C.y) * (A.x - C.x)) / denom;
    }
    if (T) {
        *T = ((B.x - A.x) * (A.y - C.y) - (B.y - A.y) * (A.x - C.x)) / denom;
    }
    return true;
}

} // namespace tessera
