/*
 * Scales a plane equation to a unit normal and classifies points by the sign of their distance.
 */
#include "tessera/core/math/TSPlane.h"

namespace tessera {

void Plane::initPlane(const Vec3& normal, float distance) {
    // Normal (0, 0, 2) with distance 6 is stored as (0, 0, 1) and 3.
    const float l = 1.0f / normal.length();
    _normal = normal * l;
    _dist = distance * l;
}

int Plane::getSide(const Vec3& point) const {
    const float d = _normal.dot(point) - _dist;
    if (d > 0.0f) {
        return 1;
    }
    if (d < 0.0f) {
        return 2;
    }
    return 0;
}

} // namespace tessera
