/*
 * Moves rays between frames and finds where they enter boxes. The axis-aligned test intersects the
 * ray with the face planes turned towards it and keeps the nearest point that lies on a face. The
 * oriented test moves a copy of the ray into the box's frame and reuses the axis-aligned one.
 */
#include "tessera/core/math/TSRay.h"

namespace tessera {

void Ray::transform(const Mat4& matrix) {
    matrix.transformPoint(&_origin);
    matrix.transformVector(&_direction);
    _direction.normalize();
}

namespace {

float rayAxis(const Vec3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Whether the point lies within the box on the two axes other than `axis`.
bool rayWithinFace(const AABB& box, const Vec3& point, int axis) {
    for (int a = 0; a < 3; ++a) {
        // The face's own axis is skipped because rounding in the computed point could put it just
        // outside its own plane.
        if (a == axis) continue;
        const float p = rayAxis(point, a);
        if (p < rayAxis(box._min, a) || p > rayAxis(box._max, a)) return false;
    }
    return true;
}

}  // namespace

bool Ray::intersects(const AABB& box, float* distance) const {
    const Vec3& o = _origin;
    if (o.x > box._min.x && o.y > box._min.y && o.z > box._min.z && o.x < box._max.x && o.y < box._max.y &&
        o.z < box._max.z) {
        return true;
    }
    float best = 0.0f;
    bool hit = false;
    for (int axis = 0; axis < 3; ++axis) {
        const float origin = rayAxis(o, axis);
        const float dir = rayAxis(_direction, axis);
        const float faces[2] = {rayAxis(box._min, axis), rayAxis(box._max, axis)};
        for (int side = 0; side < 2; ++side) {
            const float face = faces[side];
            // A min face is seen only from below moving up, a max face from above moving down.
            const bool considered = side == 0 ? (origin <= face && dir > 0) : (origin >= face && dir < 0);
            if (!considered) continue;
            // dir is nonzero here, so the division is defined; origin 0, face 2 and dir 0.5 give t
            // = 4.
            const float t = (face - origin) / dir;
            if (t < 0) continue;
            const Vec3 point = o + _direction * t;
            if (!rayWithinFace(box, point, axis)) continue;
            if (!hit || t < best) best = t;
            hit = true;
        }
    }
    // 0 can also mean a start on a face, so the return value is what tells a hit from a miss.
    if (distance != nullptr) *distance = best;
    return hit;
}

bool Ray::intersects(const OBB& obb, float* distance) const {
    AABB local(-obb._extents, obb._extents);
    // The columns hold the box's axes and centre, so this maps box to world coordinates, and its
    // inverse brings the ray into the box's frame.
    Mat4 frame;
    frame.m[0] = obb._xAxis.x;
    frame.m[1] = obb._xAxis.y;
    frame.m[2] = obb._xAxis.z;
    frame.m[4] = obb._yAxis.x;
    frame.m[5] = obb._yAxis.y;
    frame.m[6] = obb._yAxis.z;
    frame.m[8] = obb._zAxis.x;
    frame.m[9] = obb._zAxis.y;
    frame.m[10] = obb._zAxis.z;
    frame.m[12] = obb._center.x;
    frame.m[13] = obb._center.y;
    frame.m[14] = obb._center.z;
    Ray ray = *this;
    ray.transform(frame.getInversed());
    return ray.intersects(local, distance);
}

} // namespace tessera
