/*
 * Widens a polyline into a strip of paired vertices and computes where two lines meet. The strip
 * is built in two passes: the first places a pair beside each requested point without regard to
 * which side comes first, and the second uses the line intersection to bring neighbouring pairs
 * into the same order. Nothing is kept between calls.
 */
#include "tessera/scene2d/TSVertex.h"

#include <algorithm>
#include <cmath>

namespace tessera {

namespace {

Vec2 vertexPerp(const Vec2& v) { return Vec2(-v.y, v.x); }

} // namespace

// Both arrays are indexed from 0, not from offset, and the point before offset is read, so points
// and pairs written by earlier calls must still be in place.
void vertexLineToPolygon(Vec2* points, float stroke, Vec2* vertices, unsigned int offset, unsigned int count) {
    const unsigned int n = offset + count;
    if (n <= 1) return;
    const float half = stroke / 2;

    for (unsigned int i = offset; i < n; ++i) {
        const Vec2 p = points[i];
        Vec2 direction;
        if (i == 0) {
            direction = vertexPerp((p - points[1]).getNormalized());
        } else if (i == n - 1) {
            direction = vertexPerp((points[n - 2] - p).getNormalized());
        } else {
            const Vec2 a = (points[i + 1] - p).getNormalized();
            const Vec2 b = (points[i - 1] - p).getNormalized();
            // Rounding can push the cosine of two unit vectors just past 1.
            const float angle = std::acos(std::max(-1.0f, std::min(1.0f, a.dot(b))));
            const Vec2 halfway = (a + b) / 2;
            // At a sharp fold the bisector runs almost along the line itself, so its perpendicular
            // gives the width.
            if (angle < 1.2217305f) {  // 70 degrees
                direction = vertexPerp(halfway.getNormalized());
            } else if (angle < 2.9670596f) {  // 170 degrees
                direction = halfway.getNormalized();
            } else {
                // Nearly straight: the two unit vectors almost cancel and their bisector has no
                // dependable direction, so the chord between the neighbours is used.
                direction = vertexPerp((points[i + 1] - points[i - 1]).getNormalized());
            }
        }
        vertices[2 * i] = p + direction * half;
        vertices[2 * i + 1] = p - direction * half;
    }

    // A pair whose diagonals do not cross within both segments is twisted: swap it.
    const unsigned int start = offset > 0 ? offset - 1 : 0;
    // Goes upwards because a pair swapped here is the reference for the next one. Starting one
    // pair before offset ties the new pairs to those already in the strip.
    for (unsigned int i = start; i + 1 < n; ++i) {
        const Vec2 p1 = vertices[2 * i];
        const Vec2 p2 = vertices[2 * i + 1];
        const Vec2 p3 = vertices[2 * i + 2];
        const Vec2 p4 = vertices[2 * i + 3];
        float t = 0;
        const bool crosses = vertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &t);
        // For (0,0), (10,0), (20,0) and stroke 2 the first pair is (0,-1), (0,1) and the second
        // (10,1), (10,-1). Their diagonals are parallel, so the second becomes (10,-1), (10,1).
        if (!crosses || t < 0 || t > 1) {
            vertices[2 * i + 2] = p4;
            vertices[2 * i + 3] = p3;
        }
    }
}

bool vertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy, float* T) {
    // A line needs two distinct points; with A equal to B the division by distAB below would be by
    // zero.
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) return false;

    // A at the origin, B on the positive x axis.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;
    const float distAB = std::sqrt(Bx * Bx + By * By);
    const float theCos = Bx / distAB;
    const float theSin = By / distAB;
    float newX = Cx * theCos + Cy * theSin;
    Cy = Cy * theCos - Cx * theSin;
    Cx = newX;
    newX = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newX;

    if (Cy == Dy) return false;  // parallel
    *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distAB;
    return true;
}

} // namespace tessera
