#pragma once
// Positions, sizes and scales stored relative to a container and to the device resolution.

#include "tessera/core/TSGeometry.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

class Node;

namespace scenebuilder {

// Shared by every reader; 1 at start.
void setResolutionScale(float scale);
float getResolutionScale();

// Types 0-5; any other type gives (0, 0).
Vec2 convertPosition(const Vec2& point, int positionType, const Size& containerSize);
// Types 0-5; false for any other type, with the size left as stored.
bool convertSize(Size& size, int sizeType, const Size& containerSize);
// Scale type 1 multiplies both values by the resolution scale.
void setScaleWithType(Node* node, float x, float y, int scaleType);

} // namespace scenebuilder
} // namespace tessera
