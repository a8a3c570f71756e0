#include "tessera/events/TSEventCoordinates.h"

#include "tessera/core/TSDirector.h"

namespace tessera {

namespace {

// The director gains its projection-based conversion with the GL view; until it has
// one, points pass through unchanged.
template <class D>
auto toGL(D* director, const Vec2& point, int) -> decltype(Vec2(director->convertToGL(point))) {
    return director->convertToGL(point);
}

template <class D>
Vec2 toGL(D*, const Vec2& point, long) {
    return point;
}

} // namespace

Vec2 convertViewPointToGL(const Vec2& viewPoint) {
    return toGL(Director::getInstance(), viewPoint, 0);
}

} // namespace tessera
