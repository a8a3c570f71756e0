/*
 * Computes point lists for circles, Bezier curves and splines, and draws shapes at once from
 * client memory with one shared shader program. The functions in the drawing namespace are pure
 * and hold no state, so other code can reuse their points. The DrawPrimitives functions check
 * their input, then go through prepare(), which loads the program on first use and binds colour,
 * matrices and vertices, and finish(), which issues the draw and updates the renderer's
 * statistics. The program, the current colour and the point size are file-level state that
 * persists between calls.
 */
#include "tessera/scene2d/TSDrawingPrimitives.h"

#include <algorithm>
#include <cmath>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {

// Blends the four points with weights that sum to 1. At t = 0 the weights are 0, 1, 0, 0 and at t
// = 1 they are 0, 0, 1, 0, so the curve passes exactly through p1 and p2 and neighbouring segments
// join. With tension 0.5 and t = 0.5 they are -0.03125, 0.53125, 0.53125 and -0.03125.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Scales the pull of the neighbours: at tension 1 it is 0, so b1 and b4 vanish and the result
    // stays on the line from p1 to p2.
    const float s = (1.0f - tension) / 2.0f;
    const float b1 = s * ((-t3 + (2.0f * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);
    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

namespace drawing {

std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, unsigned int segments,
                               float scaleX, float scaleY) {
    // The angle between two points in radians, a full turn divided by the segments; 4 segments
    // give about 1.5708. Zero segments would divide by zero, so callers check first.
    const float coef = 6.2831855f / float(segments);
    std::vector<Vec2> points;
    // One slot more than the loop fills, so that drawCircle can append the centre without a
    // reallocation.
    points.reserve(segments + 2);
    // Runs to segments inclusive: the extra point falls on the first one again and closes the
    // outline when it is drawn as a strip.
    for (unsigned int i = 0; i <= segments; ++i) {
        // The angle moves the starting point along the outline. It is applied before the scaling,
        // so it does not tilt an ellipse.
        const float rads = coef * float(i) + angle;
        points.emplace_back(center.x + std::cos(rads) * radius * scaleX,
                            center.y + std::sin(rads) * radius * scaleY);
    }
    return points;
}

std::vector<Vec2> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                   unsigned int segments) {
    std::vector<Vec2> points(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        points[i].x = u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x;
        points[i].y = u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y;
        t += 1.0f / float(segments);
    }
    // Adding up 1 / segments gathers rounding error, so t may miss 1 slightly; the end point is
    // therefore assigned and not computed.
    points[segments] = destination;
    return points;
}

std::vector<Vec2> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                    const Vec2& destination, unsigned int segments) {
    std::vector<Vec2> points(segments + 1);
    float t = 0.0f;
    for (unsigned int i = 0; i < segments; ++i) {
        const float u = 1.0f - t;
        points[i].x = std::pow(u, 3.0f) * origin.x + 3.0f * t * u * u * control1.x +
                      3.0f * t * t * u * control2.x + t * t * t * destination.x;
        points[i].y = std::pow(u, 3.0f) * origin.y + 3.0f * t * u * u * control1.y +
                      3.0f * t * t * u * control2.y + t * t * t * destination.y;
        t += 1.0f / float(segments);
    }
    // Assigned for the same reason as in quadBezierPoints: the summed t is not exactly 1.
    points[segments] = destination;
    return points;
}

std::vector<Vec2> cardinalSplinePoints(const std::vector<Vec2>& config, float tension, unsigned int segments) {
    const ssize_t count = ssize_t(config.size());
    // Clamps the index to the list, so -1 reads the first point and count reads the last. This
    // gives the end segments their missing neighbours, but needs at least one point.
    auto at = [&](ssize_t index) { return config[size_t(std::min(std::max<ssize_t>(index, 0), count - 1))]; };
    // The share of the whole range that belongs to one control point. With 4 points it is 0.25, so
    // dt = 0.6 gives p = 2 and a local time lt of (0.6 - 0.5) / 0.25 = 0.4.
    const float deltaT = 1.0f / float(count);
    std::vector<Vec2> points(segments + 1);
    for (unsigned int i = 0; i <= segments; ++i) {
        const float dt = float(i) / float(segments);
        ssize_t p;
        float lt;
        // The division below would give p = count here. Using the last index with lt = 1 makes the
        // clamped p + 1 the result, which is exactly the last control point.
        if (dt == 1.0f) {
            p = count - 1;
            lt = 1.0f;
        } else {
            p = ssize_t(dt / deltaT);
            lt = (dt - deltaT * float(p)) / deltaT;
        }
        points[i] = cardinalSplineAt(at(p - 1), at(p), at(p + 1), at(p + 2), tension, lt);
    }
    return points;
}

} // namespace drawing

namespace DrawPrimitives {

namespace {

GLProgram* s_shader = nullptr;  // retained while initialised
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;
bool s_initialized = false;
Color4F s_color(1.0f, 1.0f, 1.0f, 1.0f);
// Already multiplied by the content scale factor in setPointSize, so it goes to the shader
// unchanged.
float s_pointSize = 1.0f;

// Fetches the program and its uniform locations once. If the cache has no such program it returns
// false and leaves s_initialized unset, so the caller draws nothing and the next call tries again.
bool lazyInit() {
    if (!s_initialized) {
        s_shader = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
        if (s_shader == nullptr) return false;
        s_shader->retain();
        s_colorLocation = s_shader->getUniformLocation("u_color");
        s_pointSizeLocation = s_shader->getUniformLocation("u_pointSize");
        s_initialized = true;
    }
    return true;
}

// Binds the program with the current matrices and the given colour, and the vertices.
bool prepare(const Color4F& color, const Vec2* vertices) {
    if (!lazyInit()) return false;
    s_shader->use();
    s_shader->setUniformsForBuiltins(EngineServices::getInstance()->getMatrix(MatrixStackType::MODELVIEW));
    s_shader->setUniformLocationWith4f(s_colorLocation, color.r, color.g, color.b, color.a);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    // With no buffer bound, GL takes the last argument below as a client memory address; with one
    // bound it would read it as an offset. The vertices must therefore stay alive until finish()
    // has drawn them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    return true;
}

void finish(GLenum mode, GLsizei count) {
    glDrawArrays(mode, 0, count);
    Renderer* renderer = EngineServices::getInstance()->getRenderer();
    if (renderer != nullptr) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(count);
    }
}

// The count may be smaller than the list; drawCircle uses this to leave out the centre.
void drawStrip(const std::vector<Vec2>& points, GLsizei count) {
    if (!prepare(s_color, points.data())) return;
    finish(GL_LINE_STRIP, count);
}

} // namespace

// Drops the reference taken in lazyInit. Clearing s_initialized makes the next draw fetch the
// program and its locations anew, while colour and point size are kept.
void free() {
    if (s_shader != nullptr) s_shader->release();
    s_shader = nullptr;
    s_initialized = false;
}

void drawPoint(const Vec2& point) { drawPoints(&point, 1); }

void drawPoints(const Vec2* points, unsigned int numberOfPoints) {
    if (points == nullptr || numberOfPoints == 0) return;
    if (!prepare(s_color, points)) return;
    // Must follow prepare(), which makes the program current and guarantees that the location has
    // been looked up.
    s_shader->setUniformLocationWith1f(s_pointSizeLocation, s_pointSize);
    finish(GL_POINTS, GLsizei(numberOfPoints));
}

void drawLine(const Vec2& origin, const Vec2& destination) {
    const Vec2 vertices[2] = {origin, destination};
    if (!prepare(s_color, vertices)) return;
    finish(GL_LINES, 2);
}

// Four separate line draws, so one rectangle adds four batches and eight vertices to the
// statistics.
void drawRect(const Vec2& origin, const Vec2& destination) {
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y));
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y));
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y));
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y));
}

void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon) {
    if (vertices == nullptr || numOfVertices == 0) return;
    if (!prepare(s_color, vertices)) return;
    // A loop lets GL add the closing edge, so the first vertex need not be repeated.
    finish(closePolygon ? GL_LINE_LOOP : GL_LINE_STRIP, GLsizei(numOfVertices));
}

// A fan from the first vertex fills convex polygons correctly. The colour is passed in and leaves
// the current colour as it was.
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color) {
    if (poli == nullptr || numberOfPoints < 3) return;
    if (!prepare(color, poli)) return;
    finish(GL_TRIANGLE_FAN, GLsizei(numberOfPoints));
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                float scaleX, float scaleY) {
    if (segments == 0) return;
    std::vector<Vec2> points = drawing::circlePoints(center, radius, angle, segments, scaleX, scaleY);
    // The centre is added after the outline, so drawing one more vertex adds the line from the
    // last outline point to it: 8 segments draw 9 vertices without the line and 10 with it.
    points.push_back(center);
    drawStrip(points, GLsizei(segments + (drawLineToCenter ? 2 : 1)));
}

void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f);
}

// The fan starts at an outline point, not at the centre, which works because an ellipse is convex.
// One segment would give only two vertices, too few for a triangle.
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                     float scaleY) {
    if (segments < 2) return;
    const std::vector<Vec2> points = drawing::circlePoints(center, radius, angle, segments, scaleX, scaleY);
    if (!prepare(s_color, points.data())) return;
    finish(GL_TRIANGLE_FAN, GLsizei(segments + 1));
}

void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f);
}

void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments) {
    if (segments == 0) return;
    drawStrip(drawing::quadBezierPoints(origin, control, destination, segments), GLsizei(segments + 1));
}

void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                     unsigned int segments) {
    if (segments == 0) return;
    drawStrip(drawing::cubicBezierPoints(origin, control1, control2, destination, segments),
              GLsizei(segments + 1));
}

void drawCardinalSpline(const std::vector<Vec2>& config, float tension, unsigned int segments) {
    if (config.empty() || segments == 0) return;
    drawStrip(drawing::cardinalSplinePoints(config, tension, segments), GLsizei(segments + 1));
}

// Uses the cardinal spline with tension fixed at 0.5, which makes the neighbour scale s equal to
// 0.25.
void drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments) {
    drawCardinalSpline(points, 0.5f, segments);
}

void drawColor4F(float r, float g, float b, float a) { s_color = Color4F(r, g, b, a); }

// Maps bytes to the range 0 to 1, so 255 becomes 1 and 51 becomes 0.2.
void drawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    s_color = Color4F(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f);
}

// The factor is read at the time of the call; if it changes later, the size must be set again.
void setPointSize(float pointSize) { s_pointSize = pointSize * EngineServices::getInstance()->getContentScaleFactor(); }

} // namespace DrawPrimitives
} // namespace tessera
