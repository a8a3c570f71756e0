/*
 * Keeps an axis-aligned box as its two extreme corners and grows, merges, tests and transforms it.
 * Growth compares against the present corners, so an empty box starts from inverted limits that
 * the first nearby point replaces. A transform is built from the other steps: take the corners,
 * map them, reset, then grow again.
 */
#include "tessera/core/math/TSAABB.h"

#include <algorithm>

namespace tessera {

void AABB::reset() {
    _min.set(99999.0f, 99999.0f, 99999.0f);
    _max.set(-99999.0f, -99999.0f, -99999.0f);
}

bool AABB::isEmpty() const {
    return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z;
}

Vec3 AABB::getCenter() const {
    // For a freshly reset box the sentinels cancel and the centre is (0, 0, 0).
    return Vec3((_min.x + _max.x) * 0.5f, (_min.y + _max.y) * 0.5f, (_min.z + _max.z) * 0.5f);
}

void AABB::getCorners(Vec3* dst) const {
    dst[0].set(_min.x, _max.y, _max.z);
    dst[1].set(_min.x, _min.y, _max.z);
    dst[2].set(_max.x, _min.y, _max.z);
    dst[3].set(_max.x, _max.y, _max.z);
    dst[4].set(_max.x, _max.y, _min.z);
    dst[5].set(_max.x, _min.y, _min.z);
    dst[6].set(_min.x, _min.y, _min.z);
    dst[7].set(_min.x, _max.y, _min.z);
}

namespace {
bool aabbAxisOverlaps(float aMin, float aMax, float bMin, float bMax) {
    // Two intervals meet when the lower end of one lies inside the other. For [0, 2] and [2, 5]
    // the first test fails, but the second holds because 2 lies in [0, 2].
    return (aMin >= bMin && aMin <= bMax) || (bMin >= aMin && bMin <= aMax);
}
}  // namespace

bool AABB::intersects(const AABB& aabb) const {
    return aabbAxisOverlaps(_min.x, _max.x, aabb._min.x, aabb._max.x) &&
           aabbAxisOverlaps(_min.y, _max.y, aabb._min.y, aabb._max.y) &&
           aabbAxisOverlaps(_min.z, _max.z, aabb._min.z, aabb._max.z);
}

bool AABB::containPoint(const Vec3& point) const {
    return point.x >= _min.x && point.y >= _min.y && point.z >= _min.z && point.x <= _max.x &&
           point.y <= _max.y && point.z <= _max.z;
}

void AABB::merge(const AABB& box) {
    _min.x = std::min(_min.x, box._min.x);
    _min.y = std::min(_min.y, box._min.y);
    _min.z = std::min(_min.z, box._min.z);
    _max.x = std::max(_max.x, box._max.x);
    _max.y = std::max(_max.y, box._max.y);
    _max.z = std::max(_max.z, box._max.z);
}

void AABB::updateMinMax(const Vec3* points, ssize_t num) {
    for (ssize_t i = 0; i < num; ++i) {
        const Vec3& p = points[i];
        if (p.x < _min.x) _min.x = p.x;
        if (p.y < _min.y) _min.y = p.y;
        if (p.z < _min.z) _min.z = p.z;
        if (p.x > _max.x) _max.x = p.x;
        if (p.y > _max.y) _max.y = p.y;
        if (p.z > _max.z) _max.z = p.z;
    }
}

void AABB::transform(const Mat4& mat) {
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners) mat.transformPoint(&corner);
    // The corners are already copied out, so the old limits can go; without the reset the result
    // would also cover the untransformed box.
    reset();
    updateMinMax(corners, 8);
}

} // namespace tessera
