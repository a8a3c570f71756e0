#pragma once
#include "tessera/core/math/TSVec3.h"

namespace tessera {

// A half-line from an origin along a unit direction.
class Ray {
public:
    Ray() = default;
    // The direction is normalised.
    Ray(const Vec3& origin, const Vec3& direction) { set(origin, direction); }

    void set(const Vec3& origin, const Vec3& direction) {
        _origin = origin;
        _direction = direction;
        _direction.normalize();
    }

    Vec3 _origin;
    Vec3 _direction{0.0f, 0.0f, 1.0f};
};

} // namespace tessera
