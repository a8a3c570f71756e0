/*
 * Forwards view-to-GL point conversion to the shared EngineServices instance.
 */
#include "tessera/events/TSEventCoordinates.h"

#include "tessera/core/TSEngineServices.h"

namespace tessera {

Vec2 convertViewPointToGL(const Vec2& viewPoint) { return EngineServices::getInstance()->convertToGL(viewPoint); }

} // namespace tessera
