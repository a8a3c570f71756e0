#include "tessera/core/math/TSAABB.h"

namespace tessera {

void AABB::reset() {
    _min.set(99999.0f, 99999.0f, 99999.0f);
    _max.set(-99999.0f, -99999.0f, -99999.0f);
}

bool AABB::isEmpty() const {
    return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z;
}

} // namespace tessera
