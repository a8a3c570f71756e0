#pragma once
// Shared operations of the extension controls: a sprite-frame sprite placed on a node,
// RGB/HSV conversion and the union of two rectangles.

#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

class Node;
class Sprite;

namespace extension {

struct RgbaColor {
    double r = 0, g = 0, b = 0, a = 0;
};

// h in degrees [0, 360), -1 when undefined (black); NaN for a grey with no hue.
struct HsvColor {
    double h = 0, s = 0, v = 0;
};

class ControlSupport {
public:
    static Sprite* addSpriteToTarget(const std::string& spriteFrameName, Node* target, const Vec2& position,
                                     const Vec2& anchorPoint);
    static HsvColor hsvFromRgb(RgbaColor value);
    static RgbaColor rgbFromHsv(HsvColor value);
    static Rect unionOfRects(const Rect& rect1, const Rect& rect2);
};

} // namespace extension
} // namespace tessera
