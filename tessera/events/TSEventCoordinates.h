#pragma once
#include "tessera/core/math/TSVec2.h"

namespace tessera {

// View coordinates (origin top left, y down) to GL coordinates, through the director.
Vec2 convertViewPointToGL(const Vec2& viewPoint);

} // namespace tessera
