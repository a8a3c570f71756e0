#include "tessera/events/TSEventCoordinates.h"

#include "tessera/core/TSDirector.h"

namespace tessera {

Vec2 convertViewPointToGL(const Vec2& viewPoint) { return Director::getInstance()->convertToGL(viewPoint); }

} // namespace tessera
