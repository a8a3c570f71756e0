#pragma once
#include <sys/types.h>

#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSVec3.h"

namespace tessera {

// An axis-aligned box. Empty is the pair of finite sentinels min (99999, ...) and
// max (−99999, ...), so growing an empty box by points within ±99999 works.
class AABB {
public:
    AABB() { reset(); }
    // No ordering check.
    AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

    void set(const Vec3& min, const Vec3& max) {
        _min = min;
        _max = max;
    }
    void reset();
    // True when min exceeds max on at least one axis; a point box is not empty.
    bool isEmpty() const;

    Vec3 getCenter() const;
    // Writes 8 corners: the +z face counter-clockwise from (min.x, max.y), then the −z
    // face counter-clockwise (seen from −z) from (max.x, max.y).
    void getCorners(Vec3* dst) const;
    // Inclusive on every axis: boxes sharing a face intersect.
    bool intersects(const AABB& aabb) const;
    bool containPoint(const Vec3& point) const;
    void merge(const AABB& box);
    // Grows the box by the points; starts from the current corners, a count <= 0 does nothing.
    void updateMinMax(const Vec3* points, ssize_t num);
    // The axis-aligned box of the transformed corners (larger than the box under rotation).
    void transform(const Mat4& mat);

    Vec3 _min;
    Vec3 _max;
};

} // namespace tessera
