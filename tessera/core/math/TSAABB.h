#pragma once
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

    Vec3 _min;
    Vec3 _max;
};

} // namespace tessera
