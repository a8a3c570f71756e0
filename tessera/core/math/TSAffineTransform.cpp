/*
 * Applies, combines and inverts 2D affine transforms and converts them to and from 4×4 matrices.
 * Both rectangle functions pass their own point mapping to one shared template, so they differ
 * only in how a corner is moved.
 */
#include "tessera/core/math/TSAffineTransform.h"

#include <algorithm>
#include <cstring>

namespace tessera {

void affineTransformToGLMatrix(const AffineTransform& t, float* m) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = t.a;
    m[1] = t.b;
    m[4] = t.c;
    m[5] = t.d;
    m[10] = 1.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[15] = 1.0f;
}

void glMatrixToAffineTransform(const float* m, AffineTransform* t) {
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t) {
    const double x = point.x;
    const double y = point.y;
    return Vec2(static_cast<float>(static_cast<double>(t.tx) + (t.a * x + t.c * y)),
                static_cast<float>(static_cast<double>(t.ty) + (t.b * x + t.d * y)));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform) {
    Vec3 out;
    // The input z is 0, so the third matrix column has no effect, and the resulting z is dropped.
    transform.transformVector(point.x, point.y, 0.0f, 1.0f, &out);
    return Vec2(out.x, out.y);
}

namespace {
template <typename Apply>
Rect boundingRectOfCorners(const Rect& rect, Apply apply) {
    const Vec2 corners[4] = {
        apply(Vec2(rect.getMinX(), rect.getMinY())),
        apply(Vec2(rect.getMaxX(), rect.getMinY())),
        apply(Vec2(rect.getMinX(), rect.getMaxY())),
        apply(Vec2(rect.getMaxX(), rect.getMaxY())),
    };
    // Starting from a real corner rather than zero keeps the origin out of the result. Taking
    // extremes is needed because a rotation or mirror can make a different corner the smallest,
    // and it keeps width and height from going negative.
    float minX = corners[0].x, maxX = corners[0].x;
    float minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}
} // namespace

Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t) {
    return boundingRectOfCorners(rect, [&t](const Vec2& p) { return PointApplyAffineTransform(p, t); });
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform) {
    return boundingRectOfCorners(rect, [&transform](const Vec2& p) { return PointApplyTransform(p, transform); });
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2) {
    // Row-vector order, the reverse of Mat4's product. With t1 moving x by 1 and t2 scaling by 2,
    // tx is 1·2 + 0 + 0 = 2, matching 0 → 1 → 2.
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2) {
    return m1 * m2;
}

AffineTransform AffineTransformInvert(const AffineTransform& t) {
    // k is one over the determinant. For a = d = 2, b = c = 0 and tx = 3, k is 0.25, the new a is
    // 0.5 and the new tx is 0.25·(0 − 6) = −1.5, so x = 1 goes to 5 and back to 1.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return {k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty)};
}

} // namespace tessera
