#pragma once
#include "tessera/core/math/TSVec3.h"

namespace tessera {

// The points p with normal · p = distance. Sides: 0 in the plane, 1 in front
// (normal · p − distance > 0), 2 behind.
class Plane {
public:
    Plane() = default;
    Plane(const Vec3& normal, float distance) { initPlane(normal, distance); }

    // Divides both by the normal's length; the normal must not be zero.
    void initPlane(const Vec3& normal, float distance);
    int getSide(const Vec3& point) const;

    const Vec3& getNormal() const { return _normal; }
    float getDist() const { return _dist; }

private:
    Vec3 _normal{0.0f, 0.0f, 1.0f};
    float _dist = 0.0f;
};

} // namespace tessera
