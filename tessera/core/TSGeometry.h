#pragma once
#include <string>

#include "tessera/core/math/TSVec2.h"

namespace tessera {

// A 2D extent.
class Size {
public:
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}

    void setSize(float w, float h) { width = w; height = h; }

    Size operator+(const Size& s) const { return Size(width + s.width, height + s.height); }
    Size operator-(const Size& s) const { return Size(width - s.width, height - s.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }

    // Both components within FLT_EPSILON.
    bool equals(const Size& target) const;

    static const Size ZERO;
};

// An axis-aligned rectangle: origin is the minimum corner.
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float width, float height);

    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }

    // Every component within FLT_EPSILON.
    bool equals(const Rect& rect) const;
    // Edges included.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only touch intersect.
    bool intersectsRect(const Rect& rect) const;

    static const Rect ZERO;
};

// Readers of the "{x,y}" and "{{x,y},{w,h}}" forms of sprite sheets and editor files.
// Malformed text gives zero.
Vec2 PointFromString(const std::string& str);
Size SizeFromString(const std::string& str);
Rect RectFromString(const std::string& str);

} // namespace tessera
