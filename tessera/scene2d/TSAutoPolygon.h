#pragma once
// Cuts a sprite to the outline of its opaque pixels: the outline is traced with
// marching squares, reduced (Ramer-Douglas-Peucker), grown slightly and clipped to
// the image, then triangulated (constrained Delaunay) into the mesh that a sprite
// draws instead of its quad. Each step can be called alone; generatePolygon runs all.
//
// Outline points are in points relative to the rectangle's bottom-left corner, y up;
// the rectangle itself is in pixels of the image (origin top left, y down).

#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/renderer/TSTrianglesCommand.h"
#include "tessera/scene2d/TSPolygonInfo.h"

namespace tessera {

class Image;

class AutoPolygon {
public:
    // Loads the image. One that does not load, or is not 4 bytes per pixel, traces
    // nothing.
    explicit AutoPolygon(const std::string& filename);
    ~AutoPolygon();

    // rect in points (the zero rectangle: the whole image); epsilon in points is how
    // far the reduced outline may stray and how far it is grown; a pixel counts as
    // opaque when its alpha byte exceeds threshold. An image with nothing to trace
    // gives an empty PolygonInfo and one "AUTOPOLYGON:" log line.
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect::ZERO,
                                       float epsilon = 2.0f, float threshold = 0.05f);
    PolygonInfo makePolygonInfo(const Rect& rect = Rect::ZERO, float epsilon = 2.0f, float threshold = 0.05f);

    // The steps, in their order.
    // The rectangle in pixels, kept inside the image.
    Rect pixelRect(const Rect& rect) const;
    // The lattice point below-left of the first opaque pixel (rows top down); false
    // when the rectangle holds none.
    bool findStartPixel(const Rect& rect, float threshold, Vec2* start) const;
    std::vector<Vec2> traceOutline(const Rect& rect, const Vec2& start, float threshold) const;
    // Bits of the four pixels around a lattice point: 1 top-left, 2 top-right,
    // 4 bottom-left, 8 bottom-right; a pixel outside the image counts as transparent.
    unsigned int squareValueAt(unsigned int x, unsigned int y, const Rect& rect, float threshold) const;
    std::vector<Vec2> simplifyOutline(const std::vector<Vec2>& points, const Rect& rect, float epsilon) const;
    static std::vector<Vec2> simplifyRun(const std::vector<Vec2>& points, float tolerance);
    static float distanceToLine(const Vec2& point, const Vec2& lineStart, const Vec2& lineEnd);
    std::vector<Vec2> growOutline(const std::vector<Vec2>& points, const Rect& rect, float epsilon) const;
    // Vertices (white, texture coordinates zero) and indices allocated with new[];
    // the caller owns them.
    TrianglesCommand::Triangles triangulateOutline(const std::vector<Vec2>& points) const;
    void assignTextureCoords(const Rect& rect, V3F_C4B_T2F* vertices, ssize_t count) const;

    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

protected:
    unsigned char alphaAt(unsigned int x, unsigned int y) const;

    Image* _image = nullptr;  // owned
    unsigned char* _data = nullptr;  // the image's RGBA pixels; null when unusable
    std::string _filename;
    unsigned int _width = 0;
    unsigned int _height = 0;
    float _scaleFactor = 1.0f;

private:
    AutoPolygon(const AutoPolygon&) = delete;
    AutoPolygon& operator=(const AutoPolygon&) = delete;
};

} // namespace tessera
