#pragma once
#include "tessera/core/TSGeometry.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

// The 2D transform (x, y) → (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    float a, b, c, d;
    float tx, ty;
};

// Maps to and from a 16-float column-major matrix: a ↔ m[0], b ↔ m[1], c ↔ m[4],
// d ↔ m[5], tx ↔ m[12], ty ↔ m[13]; towards the matrix m[10] = m[15] = 1, the rest 0.
void affineTransformToGLMatrix(const AffineTransform& t, float* m);
void glMatrixToAffineTransform(const float* m, AffineTransform* t);

// Computed in double precision, rounded to float.
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
// The point (x, y, 0, 1) through the matrix; no division by w.
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);
// The bounding rectangle of the four transformed corners.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);

// t1 followed by t2.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
// m1 × m2 (m2 applies first).
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
// A singular transform gives non-finite values; callers pass invertible ones.
AffineTransform AffineTransformInvert(const AffineTransform& t);

} // namespace tessera
