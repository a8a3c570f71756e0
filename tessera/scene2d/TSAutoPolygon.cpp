// Tracing, reducing and growing the outline; the triangulation is in
// TSAutoPolygonMesh.cpp.

#include "tessera/scene2d/TSAutoPolygon.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <polyclipping/clipper.hpp>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/TSImage.h"

namespace tessera {

namespace {

// Clipper works on integers: points are scaled by this before offsetting and clipping.
constexpr float kAutoPolygonPrecision = 10.0f;

} // namespace

// Decodes the image and keeps a pointer to its pixels. The failure paths return before _data is
// set, and makePolygonInfo checks that pointer before doing any work.
AutoPolygon::AutoPolygon(const std::string& filename) : _filename(filename) {
    _scaleFactor = EngineServices::getInstance()->getContentScaleFactor();
    _image = new (std::nothrow) Image();
    if (_image == nullptr || !_image->initWithImageFile(filename)) {
        log("AUTOPOLYGON: cannot load image %s", filename.c_str());
        return;
    }
    // alphaAt steps through the data four bytes at a time with alpha last, so other layouts are
    // turned away.
    if (_image->getRenderFormat() != PixelFormat::RGBA8888 || _image->getBitPerPixel() != 32) {
        log("AUTOPOLYGON: %s is not 4 bytes per pixel", filename.c_str());
        return;
    }
    // Points into the image's own buffer, so the image must live as long as this object.
    _data = _image->getData();
    _width = static_cast<unsigned int>(_image->getWidth());
    _height = static_cast<unsigned int>(_image->getHeight());
}

AutoPolygon::~AutoPolygon() { TS_SAFE_RELEASE(_image); }

PolygonInfo AutoPolygon::generatePolygon(const std::string& filename, const Rect& rect, float epsilon,
                                         float threshold) {
    // The image is needed only while the polygon is made and is released when this local object
    // goes out of scope.
    AutoPolygon ap(filename);
    return ap.makePolygonInfo(rect, epsilon, threshold);
}

// Runs the steps in a fixed order: find a first opaque pixel, trace the outline, reduce it, grow
// it, triangulate it and map it onto the texture. The rectangle is in pixels from here on, while
// the outline is in points relative to that rectangle's bottom-left corner. On an early return the
// result carries just the file name.
PolygonInfo AutoPolygon::makePolygonInfo(const Rect& rect, float epsilon, float threshold) {
    PolygonInfo info;
    info.filename = _filename;
    if (_data == nullptr) return info;  // the constructor said why

    const Rect realRect = pixelRect(rect);
    Vec2 start;
    if (!findStartPixel(realRect, threshold, &start)) {
        log("AUTOPOLYGON: no opaque pixel in %s", _filename.c_str());
        return info;
    }
    std::vector<Vec2> points = traceOutline(realRect, start, threshold);
    points = simplifyOutline(points, realRect, epsilon);
    // Reducing can cut corners off by up to epsilon, and growing by the same epsilon makes room
    // for them again.
    points = growOutline(points, realRect, epsilon);
    const TrianglesCommand::Triangles triangles = triangulateOutline(points);
    assignTextureCoords(realRect, triangles.verts, triangles.vertCount);

    info.triangles = triangles;
    // Marks the vertices as belonging to the result, which outlives this object.
    info.isVertsOwner = true;
    info.rect = realRect;
    return info;
}

Rect AutoPolygon::pixelRect(const Rect& rect) const {
    Rect real = rect.equals(Rect::ZERO)
                    ? Rect(0, 0, float(_width), float(_height))
                    : Rect(rect.origin.x * _scaleFactor, rect.origin.y * _scaleFactor,
                           rect.size.width * _scaleFactor, rect.size.height * _scaleFactor);
    // Every pixel read must lie in the image.
    const float left = std::max(0.0f, std::min(std::floor(real.origin.x), float(_width)));
    const float top = std::max(0.0f, std::min(std::floor(real.origin.y), float(_height)));
    // Never less than left, so a rectangle beyond the image ends up with width 0 instead of a
    // negative one.
    const float right = std::max(left, std::min(real.origin.x + real.size.width, float(_width)));
    const float bottom = std::max(top, std::min(real.origin.y + real.size.height, float(_height)));
    return Rect(left, top, std::floor(right - left), std::floor(bottom - top));
}

unsigned char AutoPolygon::alphaAt(unsigned int x, unsigned int y) const {
    if (_data == nullptr || x >= _width || y >= _height) return 0;
    // Rows are packed without padding: in an image 10 pixels wide, pixel (2, 1) has its alpha at
    // (10 + 2) * 4 + 3 = 51.
    return _data[(size_t(y) * _width + x) * 4 + 3];
}

// Scans row by row from the top and reports the bottom-left corner of the first opaque pixel. That
// corner lies on the outline, because the pixel to its upper right is opaque and the one to its
// upper left is not. An empty rectangle finds nothing.
bool AutoPolygon::findStartPixel(const Rect& rect, float threshold, Vec2* start) const {
    const unsigned int x0 = unsigned(rect.origin.x);
    const unsigned int y0 = unsigned(rect.origin.y);
    const unsigned int x1 = unsigned(rect.origin.x + rect.size.width);
    const unsigned int y1 = unsigned(rect.origin.y + rect.size.height);
    for (unsigned int y = y0; y < y1; ++y) {
        for (unsigned int x = x0; x < x1; ++x) {
            // Strictly greater, so a threshold of 0 counts any pixel with some alpha as opaque.
            if (alphaAt(x, y) > threshold) {
                *start = Vec2(float(x), float(y + 1));
                return true;
            }
        }
    }
    return false;
}

// Describes the four pixels that meet at a lattice point as a sum: 1 top-left, 2 top-right, 4
// bottom-left, 8 bottom-right. Two opaque pixels above the point give 3, and a lone one at the
// lower right gives 8.
unsigned int AutoPolygon::squareValueAt(unsigned int x, unsigned int y, const Rect& rect, float threshold) const {
    // The rectangle reaches two pixels further right and down, edges included.
    Rect reach = rect;
    reach.size.width += 2;
    reach.size.height += 2;
    auto opaque = [&](long px, long py) {
        return px >= 0 && py >= 0 && reach.containsPoint(Vec2(float(px), float(py))) &&
               alphaAt(unsigned(px), unsigned(py)) > threshold;
    };
    unsigned int value = 0;
    // Converted to long before subtracting, so column 0 gives -1, which the check rejects, and
    // does not wrap to a huge value.
    value += opaque(long(x) - 1, long(y) - 1) ? 1 : 0;
    value += opaque(long(x), long(y) - 1) ? 2 : 0;
    value += opaque(long(x) - 1, long(y)) ? 4 : 0;
    value += opaque(long(x), long(y)) ? 8 : 0;
    return value;
}

// Walks from lattice point to lattice point along pixel edges, with the opaque side on the left of
// the direction of travel. For a single pixel at (0, 0) the walk starts at (0, 1) and goes right,
// up, left and down, meeting the values 2, 1, 4 and 8 before it is back at the start.
std::vector<Vec2> AutoPolygon::traceOutline(const Rect& rect, const Vec2& start, float threshold) const {
    const long startX = long(start.x);
    const long startY = long(start.y);
    long curX = startX;
    long curY = startY;
    long stepX = 0;
    long stepY = 0;
    long prevX = 0;
    long prevY = 0;
    std::vector<unsigned long> case9s;
    std::vector<unsigned long> case6s;
    std::vector<Vec2> points;
    // A walk round the outline visits each lattice point at most a few times.
    const unsigned long maxSteps = 4ul * (_width + 3) * (_height + 3);

    for (unsigned long steps = 0; steps < maxSteps; ++steps) {
        const unsigned int value = squareValueAt(unsigned(curX), unsigned(curY), rect, threshold);
        const unsigned long here = unsigned(curX) + unsigned(curY) * (unsigned long)_width;
        switch (value) {
        case 1: case 5: case 13: stepX = 0; stepY = -1; break;
        case 2: case 3: case 7: stepX = 1; stepY = 0; break;
        case 4: case 12: case 14: stepX = -1; stepY = 0; break;
        case 8: case 10: case 11: stepX = 0; stepY = 1; break;
        case 9: {
            // Top-left and bottom-right: the second visit leaves the other way.
            auto it = std::find(case9s.begin(), case9s.end(), here);
            if (it != case9s.end()) {
                case9s.erase(it);
                stepX = 0;
                stepY = 1;
            } else {
                case9s.push_back(here);
                stepX = 0;
                stepY = -1;
            }
            break;
        }
        // Top-right and bottom-left: the two pixels touch only at this point, so the walk may pass
        // it twice. It leaves to the right first and to the left the second time, keeping each
        // pixel on its left.
        case 6: {
            auto it = std::find(case6s.begin(), case6s.end(), here);
            if (it != case6s.end()) {
                case6s.erase(it);
                stepX = -1;
                stepY = 0;
            } else {
                case6s.push_back(here);
                stepX = 1;
                stepY = 0;
            }
            break;
        }
        default:  // 0 and 15 keep going the same way
            break;
        }
        if (stepX == 0 && stepY == 0) break;  // nothing opaque around the start
        curX += stepX;
        curY += stepY;
        // Changes from pixels counted downward to points counted upward from the bottom of the
        // rectangle. With y 20, height 40 and scale 2, lattice row 60 becomes 0 and row 20 becomes
        // 20.
        const Vec2 point((float(curX) - rect.origin.x) / _scaleFactor,
                         (rect.size.height - float(curY) + rect.origin.y) / _scaleFactor);
        // A straight run keeps only its end.
        if (stepX == prevX && stepY == prevY && !points.empty()) {
            points.back() = point;
        } else {
            points.push_back(point);
        }
        prevX = stepX;
        prevY = stepY;
        // Checked after the point is stored, so the start closes the list as its last point.
        if (curX == startX && curY == startY) break;
    }
    return points;
}

float AutoPolygon::distanceToLine(const Vec2& point, const Vec2& lineStart, const Vec2& lineEnd) {
    // A vertical line has no finite slope and would divide by zero below.
    if (lineStart.x == lineEnd.x) return std::fabs(point.x - lineEnd.x);
    if (lineStart.y == lineEnd.y) return std::fabs(point.y - lineEnd.y);
    const float slope = (lineEnd.y - lineStart.y) / (lineEnd.x - lineStart.x);
    const float intercept = lineStart.y - slope * lineStart.x;
    // For the line from (0, 0) to (4, 4) and the point (0, 2), the slope is 1 and the intercept 0,
    // giving 2 / sqrt(2), about 1.41.
    return std::fabs(slope * point.x - point.y + intercept) / std::sqrt(slope * slope + 1);
}

// Douglas-Peucker reduction: keeps both ends, finds the point farthest from the line between them
// and splits there if it lies beyond the tolerance. With tolerance 1, the run (0, 0), (1, 0.1),
// (2, 3), (3, 0), (4, 0) splits at (2, 3); the other inner points lie under 1 from the new lines,
// leaving three points.
std::vector<Vec2> AutoPolygon::simplifyRun(const std::vector<Vec2>& points, float tolerance) {
    if (points.size() < 3) return points;
    size_t index = 0;
    float farthest = 0;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        const float distance = distanceToLine(points[i], points.front(), points.back());
        if (distance > farthest) {
            farthest = distance;
            index = i;
        }
    }
    // Needs a tolerance of 0 or more: then a split always falls on an inner point, both halves are
    // shorter than the input and the recursion ends.
    if (!(farthest > tolerance)) return {points.front(), points.back()};

    std::vector<Vec2> result = simplifyRun(std::vector<Vec2>(points.begin(), points.begin() + index + 1), tolerance);
    const std::vector<Vec2> right = simplifyRun(std::vector<Vec2>(points.begin() + index, points.end()), tolerance);
    // The split point ends the left half and begins the right one, so its second copy is skipped.
    result.insert(result.end(), right.begin() + 1, right.end());
    return result;
}

std::vector<Vec2> AutoPolygon::simplifyOutline(const std::vector<Vec2>& points, const Rect& rect,
                                               float epsilon) const {
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot reduce points for %s that has less than 3 points in input, e: %f",
            _filename.c_str(), double(epsilon));
        return {};
    }
    if (points.size() < 9) {
        log("AUTOPOLYGON: cannot reduce points for %s e: %f", _filename.c_str(), double(epsilon));
        return points;
    }
    // Limits the tolerance to half the shorter side in points: a rectangle of 40 by 100 pixels at
    // scale 2 allows at most 10.
    const float maxEp = std::min(rect.size.width, rect.size.height) / _scaleFactor / 2;
    const float ep = std::max(0.0f, std::min(epsilon, maxEp));
    std::vector<Vec2> result = simplifyRun(points, ep);
    // The walk ends where it began: a last point just below the first closes onto it.
    const Vec2 last = result.back();
    // y grows upward in these points. With a tolerance of 2, a last point that is higher than the
    // first and less than 1 away is folded into it: the first takes over its y and the last is
    // dropped.
    if (last.y > result.front().y && last.distance(result.front()) < ep * 0.5f) {
        result.front().y = last.y;
        result.pop_back();
    }
    return result;
}

std::vector<Vec2> AutoPolygon::growOutline(const std::vector<Vec2>& points, const Rect& rect, float epsilon) const {
    if (points.size() < 3) {
        log("AUTOPOLYGON: cannot expand points for %s with less than 3 points, e: %f", _filename.c_str(),
            double(epsilon));
        return {};
    }
    using namespace ClipperLib;
    Path subject;
    for (const Vec2& p : points) {
        // The conversion cuts off what is left after scaling, so 3.27 becomes 32 and positions are
        // kept to a tenth of a point.
        subject << IntPoint(cInt(p.x * kAutoPolygonPrecision), cInt(p.y * kAutoPolygonPrecision));
    }
    PolyTree offsetTree;
    ClipperOffset offset(2.0, 0.25);
    offset.AddPath(subject, jtMiter, etClosedPolygon);
    // The distance is scaled like the points. This is the epsilon as passed in, without the limit
    // that simplifyOutline puts on its own.
    offset.Execute(offsetTree, epsilon * kAutoPolygonPrecision);

    // Goes on with the first contour that is not a hole, so the result is a single outline.
    PolyNode* grown = offsetTree.GetFirst();
    while (grown != nullptr && grown->IsHole()) grown = grown->GetNext();
    if (grown == nullptr) {
        log("AUTOPOLYGON: Clipper failed to expand the points");
        return points;
    }

    // Strictly simple, and clamped to the rectangle.
    Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPath(grown->Contour, ptSubject, true);
    // The limits use the same units as the path: 40 pixels at scale 2 are 20 points, or 200 here.
    const cInt w = cInt(rect.size.width / _scaleFactor * kAutoPolygonPrecision);
    const cInt h = cInt(rect.size.height / _scaleFactor * kAutoPolygonPrecision);
    Path clamp;
    clamp << IntPoint(0, 0) << IntPoint(w, 0) << IntPoint(w, h) << IntPoint(0, h);
    // Growing can push the outline past the rectangle, and the intersection cuts it back so that
    // texture coordinates stay within the rectangle's part of the image.
    clipper.AddPath(clamp, ptClip, true);
    PolyTree clipped;
    clipper.Execute(ctIntersection, clipped, pftEvenOdd, pftEvenOdd);

    PolyNode* inside = clipped.GetFirst();
    while (inside != nullptr && inside->IsHole()) inside = inside->GetNext();
    if (inside == nullptr) {
        // Grown entirely outside the rectangle: keep what was reduced.
        log("AUTOPOLYGON: no outline of %s left inside its rectangle", _filename.c_str());
        return points;
    }
    std::vector<Vec2> result;
    result.reserve(inside->Contour.size());
    for (const IntPoint& p : inside->Contour) {
        result.emplace_back(float(p.X) / kAutoPolygonPrecision, float(p.Y) / kAutoPolygonPrecision);
    }
    return result;
}

// Undoes the conversion made in traceOutline and divides by the size of the whole image, since the
// rectangle may be just a part of it. In an image of 100 by 100 at scale 2, with the rectangle at
// (20, 30) sized 40 by 60, the vertex (5, 10) gets u = (10 + 20) / 100 = 0.3 and v = (30 + 60 -
// 20) / 100 = 0.7.
void AutoPolygon::assignTextureCoords(const Rect& rect, V3F_C4B_T2F* vertices, ssize_t count) const {
    if (vertices == nullptr || _width == 0 || _height == 0) return;
    const float width = float(_width);
    const float height = float(_height);
    for (ssize_t i = 0; i < count; ++i) {
        V3F_C4B_T2F& v = vertices[i];
        v.texCoords.u = (v.vertices.x * _scaleFactor + rect.origin.x) / width;
        v.texCoords.v = (rect.origin.y + rect.size.height - v.vertices.y * _scaleFactor) / height;
    }
}

} // namespace tessera
