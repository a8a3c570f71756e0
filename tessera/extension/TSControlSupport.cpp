/*
 * Places sprites by frame name, converts colours between RGB and HSV, and joins rectangles. The
 * functions share no state, but the two conversions form a pair: the hue hsvFromRgb leaves on a
 * grey is one that rgbFromHsv recognises.
 */
#include "tessera/extension/TSControlSupport.h"

#include <algorithm>
#include <cmath>

#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace extension {

Sprite* ControlSupport::addSpriteToTarget(const std::string& spriteFrameName, Node* target,
                                          const Vec2& position, const Vec2& anchorPoint) {
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteFrameName);
    if (sprite == nullptr) return nullptr;
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchorPoint);
    // Without a target the sprite comes back positioned but unattached.
    if (target != nullptr) target->addChild(sprite);
    return sprite;
}

HsvColor ControlSupport::hsvFromRgb(RgbaColor in) {
    HsvColor out;
    double max = std::max({in.r, in.g, in.b});
    double min = std::min({in.r, in.g, in.b});
    out.v = max;
    // Black leaves early, as the saturation below divides by max.
    if (max <= 0.0) {
        out.h = -1.0;
        out.s = 0.0;
        return out;
    }
    double delta = max - min;
    out.s = delta / max;
    // A grey has delta 0: h becomes NaN, which rgbFromHsv turns back into grey.
    if (in.r >= max) {
        // The largest channel picks the base, 0 for red, 2 for green and 4 for blue, in units of
        // 60 degrees. (1, 0, 0.5) gives -0.5, so -30, which is lifted to 330.
        out.h = (in.g - in.b) / delta;
    } else if (in.g >= max) {
        out.h = 2.0 + (in.b - in.r) / delta;
    } else {
        out.h = 4.0 + (in.r - in.g) / delta;
    }
    out.h *= 60.0;
    if (out.h < 0.0) out.h += 360.0;
    return out;
}

RgbaColor ControlSupport::rgbFromHsv(HsvColor in) {
    RgbaColor out;
    // HsvColor carries no alpha, so the result is opaque.
    out.a = 1.0;
    if (in.s <= 0.0) {
        double grey = std::isnan(in.h) ? in.v : 0.0;
        out.r = out.g = out.b = grey;
        return out;
    }
    // The whole part of h / 60 is the sector and the rest is ff: h 330, s 1, v 1 gives sector 5
    // and ff 0.5, hence p 0, q 0.5 and the colour (1, 0, 0.5).
    double hh = in.h >= 360.0 ? 0.0 : in.h / 60.0;
    // A hue that is not a number lands in the last sector, like a negative one.
    long i = std::isnan(hh) ? -1 : static_cast<long>(hh);
    double ff = std::isnan(hh) ? 0.0 : hh - static_cast<double>(i);
    double p = in.v * (1.0 - in.s);
    double q = in.v * (1.0 - in.s * ff);
    double t = in.v * (1.0 - in.s * (1.0 - ff));
    switch (i) {
    case 0: out.r = in.v; out.g = t; out.b = p; break;
    case 1: out.r = q; out.g = in.v; out.b = p; break;
    case 2: out.r = p; out.g = in.v; out.b = t; break;
    case 3: out.r = p; out.g = q; out.b = in.v; break;
    case 4: out.r = t; out.g = p; out.b = in.v; break;
    default: out.r = in.v; out.g = p; out.b = q; break;
    }
    return out;
}

// A gap between the two is covered as well: x spans 0 to 10 and 20 to 30 give x 0 and width 30.
Rect ControlSupport::unionOfRects(const Rect& rect1, const Rect& rect2) {
    float minX = std::min(rect1.getMinX(), rect2.getMinX());
    float minY = std::min(rect1.getMinY(), rect2.getMinY());
    float maxX = std::max(rect1.getMaxX(), rect2.getMaxX());
    float maxY = std::max(rect1.getMaxY(), rect2.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace extension
} // namespace tessera
