#pragma once
#include "tessera/core/math/TSAABB.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSOBB.h"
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

    // Origin as a point, direction as a vector, then renormalised.
    void transform(const Mat4& matrix);

    // An origin strictly inside hits at once and leaves *distance alone; otherwise
    // *distance (when given) gets the nearest face hit, 0 for a miss.
    bool intersects(const AABB& aabb, float* distance = nullptr) const;
    // Tested in the box's own frame, so the distance is measured there.
    bool intersects(const OBB& obb, float* distance = nullptr) const;

    Vec3 _origin;
    Vec3 _direction{0.0f, 0.0f, 1.0f};
};

} // namespace tessera
