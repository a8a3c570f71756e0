#pragma once
// Immediate-mode drawing: each call issues its GL draw at once with one shared program,
// the current colour and point size, and the director's current model-view matrix.
// Call them only inside a custom command's callback.

#include <vector>

#include "tessera/core/TSTypes.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

// The point at local time t in [0, 1] on the cardinal-spline segment from p1 to p2, with p0
// and p3 as its neighbours; tension 0.5 gives a Catmull-Rom curve, 1 straight lines.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

// The point lists shared by the draw node and the immediate primitives.
namespace drawing {

// segments + 1 points round the ellipse, the last equal to the first; segments > 0.
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments,
                               float scaleX, float scaleY);
// segments + 1 points, the last exactly the destination; segments > 0.
std::vector<Vec2> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                   unsigned int segments);
std::vector<Vec2> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                    const Vec2& destination, unsigned int segments);
// segments + 1 points through the control points; needs at least one control point.
std::vector<Vec2> cardinalSplinePoints(const std::vector<Vec2>& config, float tension, unsigned int segments);

} // namespace drawing

namespace DrawPrimitives {

// Releases the shared program; the next call sets it up again.
void free();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(const Vec2& origin, const Vec2& destination);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon);
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments);
void drawCardinalSpline(const std::vector<Vec2>& config, float tension, unsigned int segments);
void drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments);

void drawColor4F(float r, float g, float b, float a);
void drawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// In points: multiplied by the director's content scale factor.
void setPointSize(float pointSize);

} // namespace DrawPrimitives
} // namespace tessera
