#pragma once
// Line-strip helpers of the motion streak: a polyline turned into the two-sided vertex
// strip that is drawn as a triangle strip.

#include "tessera/core/math/TSVec2.h"

namespace tessera {

// Writes vertices[2i] and vertices[2i + 1], half the stroke to either side of point i,
// for offset <= i < offset + count (mitred at interior points); then exchanges a
// pair wherever its segments would cross the previous pair's, which may rewrite the
// pair of point offset - 1. Nothing when offset + count <= 1.
void vertexLineToPolygon(Vec2* points, float stroke, Vec2* vertices, unsigned int offset, unsigned int count);

// Where line AB meets line CD, as the parameter t along AB (0 at A, 1 at B). False,
// t untouched, when A equals B, C equals D or the lines are parallel.
bool vertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T);

} // namespace tessera
