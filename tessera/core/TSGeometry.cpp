/*
 * Compares rectangles and sizes and parses their brace-delimited text forms. Point and size
 * strings go straight through splitWithForm, while a rectangle string is first cut into its two
 * inner pairs, each then split the same way. Numbers are converted only once the braces and commas
 * have checked out, so a shape error yields the zero value and never a half-filled result.
 */
#include "tessera/core/TSGeometry.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tessera/core/TSUtils.h"

namespace tessera {

// The constexpr Size constructor allows constant initialization, so static initializers in other
// source files can already read this value.
const Size Size::ZERO(0.0f, 0.0f);
const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

// The tolerance is absolute and strict: for values of 1 and above, neighbouring floats already
// differ by at least FLT_EPSILON, so there this amounts to exact equality. A NaN component makes
// the result false.
bool Size::equals(const Size& target) const {
    return std::fabs(width - target.width) < FLT_EPSILON && std::fabs(height - target.height) < FLT_EPSILON;
}

void Rect::setRect(float x, float y, float width, float height) {
    origin.set(x, y);
    size.setSize(width, height);
}

bool Rect::equals(const Rect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::containsPoint(const Vec2& point) const {
    // With a negative width or height the maximum lies below the minimum, so no point matches.
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

bool Rect::intersectsRect(const Rect& rect) const {
    // Negates the separated cases: x spans 0..10 and 10..20 pass because 10 < 10 is false.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

namespace {

double readNumber(const std::string& text) { return utils::atof(text.c_str()); }

// "{a,b}" into its two pieces.
bool splitWithForm(const std::string& content, std::vector<std::string>& strs) {
    strs.clear();
    if (content.empty()) {
        return false;
    }
    const size_t open = content.find('{');
    const size_t close = content.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    const std::string inner = content.substr(open + 1, close - open - 1);
    // Rejects nested input: "{{1,2}" leaves "{1,2" here.
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            strs.push_back(inner.substr(start));
            break;
        }
        strs.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }
    // "{1,2,3}" gives three pieces and "{1,}" an empty second one; both fail with strs cleared.
    if (strs.size() != 2 || strs[0].empty() || strs[1].empty()) {
        strs.clear();
        return false;
    }
    return true;
}

} // namespace

Vec2 PointFromString(const std::string& str) {
    std::vector<std::string> strs;
    if (!splitWithForm(str, strs)) {
        return Vec2::ZERO;
    }
    return Vec2(static_cast<float>(readNumber(strs[0])), static_cast<float>(readNumber(strs[1])));
}

Size SizeFromString(const std::string& str) {
    std::vector<std::string> strs;
    if (!splitWithForm(str, strs)) {
        return Size::ZERO;
    }
    return Size(static_cast<float>(readNumber(strs[0])), static_cast<float>(readNumber(strs[1])));
}

Rect RectFromString(const std::string& str) {
    if (str.empty()) {
        return Rect::ZERO;
    }
    const size_t open = str.find('{');
    size_t close = str.find('}');
    // Steps from the first closing brace to the third, which ends the outer pair.
    for (int i = 0; i < 2 && close != std::string::npos; ++i) {
        close = str.find('}', close + 1);
    }
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return Rect::ZERO;
    }
    // For "{{1,2},{3,4}}" the content is "{1,2},{3,4}".
    const std::string content = str.substr(open + 1, close - open - 1);
    const size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos) {
        return Rect::ZERO;
    }
    // Starting at pointEnd skips the comma inside the point: in "{1,2},{3,4}" it finds index 5,
    // not 2.
    const size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos) {
        return Rect::ZERO;
    }
    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(content.substr(0, comma), point) || !splitWithForm(content.substr(comma + 1), size)) {
        return Rect::ZERO;
    }
    return Rect(static_cast<float>(readNumber(point[0])), static_cast<float>(readNumber(point[1])),
                static_cast<float>(readNumber(size[0])), static_cast<float>(readNumber(size[1])));
}

} // namespace tessera
