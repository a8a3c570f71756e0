/*
 * Turns positions, sizes and scales stored with a numeric type into plain values for a given
 * container. Each conversion picks its formula from the type; percentages are cut toward zero to
 * whole units, and the scaled types read one file-wide resolution scale. Results are not
 * remembered here, so a new scale affects later conversions and leaves earlier results as they
 * were.
 */
#include "tessera/editor-support/scenebuilder/TSBRelativePositioning.h"

#include <cmath>

#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace scenebuilder {

namespace {
float tsbResolutionScale = 1.0f;
}

void setResolutionScale(float scale) { tsbResolutionScale = scale; }
float getResolutionScale() { return tsbResolutionScale; }

Vec2 convertPosition(const Vec2& point, int positionType, const Size& container)
{
    switch (positionType) {
    case 0: return point;
    // In a 960x640 container, point (100, 40) gives (100, 600) here, (860, 600) for type 2 and
    // (860, 40) for type 3.
    case 1: return Vec2(point.x, container.height - point.y);
    case 2: return Vec2(container.width - point.x, container.height - point.y);
    case 3: return Vec2(container.width - point.x, point.y);
    case 4:
        // 50% of a width of 333 is 166.5, cut to 166.
        return Vec2(std::trunc(container.width * point.x / 100.0f), std::trunc(container.height * point.y / 100.0f));
    case 5: return Vec2(point.x * tsbResolutionScale, point.y * tsbResolutionScale);
    default: return Vec2::ZERO;
    }
}

bool convertSize(Size& size, int sizeType, const Size& container)
{
    switch (sizeType) {
    case 0: return true;
    case 1:
        size.width = std::trunc(size.width * container.width / 100.0f);
        size.height = std::trunc(size.height * container.height / 100.0f);
        return true;
    case 2:
        // The stored size is a margin: 60x40 in a 960x640 container becomes 900x600.
        size.width = container.width - size.width;
        size.height = container.height - size.height;
        return true;
    case 3: size.width = std::trunc(size.width * container.width / 100.0f); return true;
    case 4: size.height = std::trunc(size.height * container.height / 100.0f); return true;
    case 5:
        size.width *= tsbResolutionScale;
        size.height *= tsbResolutionScale;
        return true;
    default: return false;
    }
}

// The node must not be null. Types other than 1 set x and y unchanged.
void setScaleWithType(Node* node, float x, float y, int scaleType)
{
    if (scaleType == 1) {
        x *= tsbResolutionScale;
        y *= tsbResolutionScale;
    }
    node->setScaleX(x);
    node->setScaleY(y);
}

} // namespace scenebuilder
} // namespace tessera
