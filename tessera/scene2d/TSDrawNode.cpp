/*
 * Collects shapes as vertices in three CPU arrays, one each for triangles, GL points and GL lines,
 * and draws each array with a single GL call. The shape methods append vertices and mark their
 * array dirty; draw() queues a command for each array that is not empty, and its callback uploads
 * the array if dirty before drawing it. Outlined curves become point lists that drawPoly() turns
 * into lines, while filled polygons go through drawPolygon(). Shapes stay from frame to frame
 * until clear(). init() has to run before any drawing, because it creates the GL buffers the
 * callbacks use.
 */
#include "tessera/scene2d/TSDrawNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"

namespace tessera {

namespace {

// Two position floats, four colour bytes and two texture floats: 8 + 4 + 8 = 20, without padding.
// This size is both the stride given to GL and the unit of the upload sizes.
constexpr GLsizei kVertexSize = sizeof(V2F_C4B_T2F);
static_assert(sizeof(V2F_C4B_T2F) == 20, "the draw node's vertex is 20 bytes");

// Curves and circles of more segments look no different, and a script's -1 arrives as 2^32 - 1:
// past this the count is clamped (the point arrays are segments + 1 long, which must not wrap).
constexpr unsigned int kMaxCurveSegments = 65536;

// Zero passes through unchanged, so callers have to test for it after the clamp.
unsigned int curveSegments(unsigned int segments, const char* function) {
    if (segments <= kMaxCurveSegments) return segments;
    log("DrawNode: %s: %u segments, clamped to %u", function, segments, kMaxCurveSegments);
    return kMaxCurveSegments;
}

// A quarter turn counter-clockwise: (1, 0) becomes (0, 1). Applied twice it reverses the vector,
// which drawSegment() relies on.
Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }

Vec2 normalized(const Vec2& v) {
    Vec2 n = v;
    n.normalize();
    return n;
}

V2F_C4B_T2F vertex(const Vec2& position, const Color4B& color, const Tex2F& tex) {
    V2F_C4B_T2F v;
    v.vertices = position;
    v.colors = color;
    v.texCoords = tex;
    return v;
}

Tex2F tex(const Vec2& v) { return Tex2F(v.x, v.y); }

// Makes room for `more` vertices: capacity grows by max(capacity, more), contents kept.
void grow(V2F_C4B_T2F*& buffer, int& capacity, int count, int more) {
    // With 512 slots and 510 used, 6 more need 516, so the capacity doubles to 1024; asking for
    // 2000 more gives 2512 instead. Either way the request fits, because count never exceeds the
    // old capacity.
    if (capacity >= count + more) return;
    const int newCapacity = capacity + std::max(capacity, more);
    // The pointer is replaced only after the null check, so on failure the old block is still
    // owned by the node and freed in its destructor.
    void* grown = std::realloc(buffer, size_t(newCapacity) * sizeof(V2F_C4B_T2F));
    if (grown == nullptr) throw std::bad_alloc();
    buffer = static_cast<V2F_C4B_T2F*>(grown);
    capacity = newCapacity;
}

// Each pointer call takes its data from the buffer bound to GL_ARRAY_BUFFER at that moment, so the
// right buffer must be bound first. The settings go into the bound vertex array object, if there
// is one.
void describeAttributes() {
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kVertexSize,
                          reinterpret_cast<GLvoid*>(offsetof(V2F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexSize,
                          reinterpret_cast<GLvoid*>(offsetof(V2F_C4B_T2F, colors)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexSize,
                          reinterpret_cast<GLvoid*>(offsetof(V2F_C4B_T2F, texCoords)));
}

// Makes one buffer's GL objects and uploads its whole capacity.
void setUpBuffer(bool useVAO, GLuint& vao, GLuint& vbo, const V2F_C4B_T2F* data, int capacity) {
    // The vertex array object is bound before the attributes are described, so that it records
    // them and drawBuffer() only has to bind it again.
    if (useVAO) {
        Renderer::getGLFunctions().genVertexArrays(1, &vao);
        GL::bindVAO(vao);
    }
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kVertexSize) * capacity, data, GL_STREAM_DRAW);
    if (useVAO) describeAttributes();
}

} // namespace

DrawNode::DrawNode(int lineWidth) : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED), _lineWidth(lineWidth),
                                    _defaultLineWidth(lineWidth) {}

DrawNode::~DrawNode() {
    // The arrays come from std::realloc in grow(), so they have to go back through std::free, not
    // delete.
    std::free(_buffer);
    std::free(_bufferGLPoint);
    std::free(_bufferGLLine);
    _buffer = _bufferGLPoint = _bufferGLLine = nullptr;

    const GLuint vbos[] = {_vbo, _vboGLLine, _vboGLPoint};
    for (GLuint vbo : vbos) {
        if (vbo != 0) glDeleteBuffers(1, &vbo);
    }
    _vbo = _vboGLLine = _vboGLPoint = 0;
    if (Renderer::supportsVAO()) {
        // Unbinds first, so that none of the arrays deleted below is the bound one.
        GL::bindVAO(0);
        const GLuint vaos[] = {_vao, _vaoGLLine, _vaoGLPoint};
        for (GLuint vao : vaos) {
            if (vao != 0) Renderer::getGLFunctions().deleteVertexArrays(1, &vao);
        }
        _vao = _vaoGLLine = _vaoGLPoint = 0;
    }
}

DrawNode* DrawNode::create(int lineWidth) {
    DrawNode* node = new (std::nothrow) DrawNode(lineWidth);
    if (node != nullptr && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// `count` in these three methods is the number of vertices about to be added, not a total.
void DrawNode::ensureCapacity(int count) { grow(_buffer, _bufferCapacity, _bufferCount, count); }
void DrawNode::ensureCapacityGLPoint(int count) {
    grow(_bufferGLPoint, _bufferCapacityGLPoint, _bufferCountGLPoint, count);
}
void DrawNode::ensureCapacityGLLine(int count) {
    grow(_bufferGLLine, _bufferCapacityGLLine, _bufferCountGLLine, count);
}

bool DrawNode::init() {
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR));

    // The CPU arrays must exist before setUpBuffer(), which passes their address and capacity to
    // GL.
    ensureCapacity(512);
    ensureCapacityGLPoint(64);
    ensureCapacityGLLine(256);

    const bool useVAO = Renderer::supportsVAO();
    setUpBuffer(useVAO, _vao, _vbo, _buffer, _bufferCapacity);
    setUpBuffer(useVAO, _vaoGLLine, _vboGLLine, _bufferGLLine, _bufferCapacityGLLine);
    setUpBuffer(useVAO, _vaoGLPoint, _vboGLPoint, _bufferGLPoint, _bufferCapacityGLPoint);
    if (useVAO) GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    // The uploads above only size the GL buffers. Starting dirty makes the first draw send the
    // shapes added since.
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    return true;
}

// The order is fixed as triangles, points, lines, whatever order the shapes were added in. The
// callbacks copy the transform but read the vertex counts when they run, and they hold a plain
// pointer to this node, which must live until then.
void DrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_bufferCount != 0) {
        _customCommand.init(_globalZOrder, transform, flags);
        _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
        renderer->addCommand(&_customCommand);
    }
    if (_bufferCountGLPoint != 0) {
        _customCommandGLPoint.init(_globalZOrder, transform, flags);
        _customCommandGLPoint.func = [this, transform, flags]() { onDrawGLPoint(transform, flags); };
        renderer->addCommand(&_customCommandGLPoint);
    }
    if (_bufferCountGLLine != 0) {
        _customCommandGLLine.init(_globalZOrder, transform, flags);
        _customCommandGLLine.func = [this, transform, flags]() { onDrawGLLine(transform, flags); };
        renderer->addCommand(&_customCommandGLLine);
    }
}

namespace {

// Uploads when dirty, binds the buffer's vertices, draws and counts the statistics.
void drawBuffer(GLenum mode, GLuint vao, GLuint vbo, const V2F_C4B_T2F* data, int capacity, int count,
                bool& dirty) {
    const bool useVAO = Renderer::supportsVAO();
    // The whole capacity is sent with glBufferData, which gives the buffer new storage, so an
    // array that has grown since the last upload needs no special case. The vertex array object
    // refers to the buffer by name and stays valid.
    if (dirty) {
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kVertexSize) * capacity, data, GL_STREAM_DRAW);
        dirty = false;
    }
    if (useVAO) {
        GL::bindVAO(vao);
    } else {
        // Without vertex array objects nothing remembers the layout, so it is described again for
        // each draw, with the buffer bound first.
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR |
                                GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        describeAttributes();
    }
    glDrawArrays(mode, 0, count);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (useVAO) GL::bindVAO(0);

    Renderer* renderer = EngineServices::getInstance()->getRenderer();
    renderer->addDrawnBatches(1);
    renderer->addDrawnVertices(count);
}

} // namespace

void DrawNode::onDraw(const Mat4& transform, uint32_t) {
    // Triangles use the node's own program state, while lines and points look up their programs by
    // name in the cache. Replacing the node's state therefore changes only the triangles.
    if (_glProgramState == nullptr) return;
    _glProgramState->apply(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    drawBuffer(GL_TRIANGLES, _vao, _vbo, _buffer, _bufferCapacity, _bufferCount, _dirty);
}

void DrawNode::onDrawGLLine(const Mat4& transform, uint32_t) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR);
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // The width is read when the command runs and is not stored per vertex, so one value applies
    // to all lines of this node.
    glLineWidth(float(_lineWidth));
    drawBuffer(GL_LINES, _vaoGLLine, _vboGLLine, _bufferGLLine, _bufferCapacityGLLine, _bufferCountGLLine,
               _dirtyGLLine);
}

void DrawNode::onDrawGLPoint(const Mat4& transform, uint32_t) {
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
    if (program == nullptr) return;
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    drawBuffer(GL_POINTS, _vaoGLPoint, _vboGLPoint, _bufferGLPoint, _bufferCapacityGLPoint,
               _bufferCountGLPoint, _dirtyGLPoint);
}

// --- points and lines -------------------------------------------------------------------------

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    ensureCapacityGLPoint(1);
    // The vertex has no size field, so the point size travels in the first texture coordinate, and
    // each point can have its own.
    _bufferGLPoint[_bufferCountGLPoint++] = vertex(position, Color4B(color), Tex2F(pointSize, 0));
    _dirtyGLPoint = true;
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color) {
    drawPoints(position, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize,
                          const Color4F& color) {
    if (position == nullptr || numberOfPoints == 0) return;
    ensureCapacityGLPoint(int(numberOfPoints));
    // Taken only after the capacity call, which may move the array and would leave an earlier
    // pointer dangling. The other shape methods keep the same order.
    V2F_C4B_T2F* out = _bufferGLPoint + _bufferCountGLPoint;
    const Color4B c(color);
    for (unsigned int i = 0; i < numberOfPoints; ++i) out[i] = vertex(position[i], c, Tex2F(pointSize, 0));
    _bufferCountGLPoint += int(numberOfPoints);
    _dirtyGLPoint = true;
}

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    ensureCapacityGLLine(2);
    const Color4B c(color);
    V2F_C4B_T2F* out = _bufferGLLine + _bufferCountGLLine;
    out[0] = vertex(origin, c, Tex2F(0, 0));
    out[1] = vertex(destination, c, Tex2F(0, 0));
    _bufferCountGLLine += 2;
    _dirtyGLLine = true;
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    drawLine(Vec2(origin.x, origin.y), Vec2(destination.x, origin.y), color);
    drawLine(Vec2(destination.x, origin.y), Vec2(destination.x, destination.y), color);
    drawLine(Vec2(destination.x, destination.y), Vec2(origin.x, destination.y), color);
    drawLine(Vec2(origin.x, destination.y), Vec2(origin.x, origin.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color) {
    drawLine(p1, p2, color);
    drawLine(p2, p3, color);
    drawLine(p3, p4, color);
    drawLine(p4, p1, color);
}

void DrawNode::drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color) {
    if (poli == nullptr || numberOfPoints == 0) return;
    const int n = int(numberOfPoints);
    // GL_LINES needs both ends of each segment, so inner points are stored twice. Five points give
    // 8 vertices open and 10 closed. A single open point gives 0 and is dropped below.
    const int vertexCount = 2 * (n - 1) + (closePolygon ? 2 : 0);
    if (vertexCount == 0) return;
    ensureCapacityGLLine(vertexCount);
    const Color4B c(color);
    V2F_C4B_T2F* out = _bufferGLLine + _bufferCountGLLine;
    int k = 0;
    for (int i = 0; i < n - 1; ++i) {
        out[k++] = vertex(poli[i], c, Tex2F(0, 0));
        out[k++] = vertex(poli[i + 1], c, Tex2F(0, 0));
    }
    if (closePolygon) {
        out[k++] = vertex(poli[n - 1], c, Tex2F(0, 0));
        out[k++] = vertex(poli[0], c, Tex2F(0, 0));
    }
    _bufferCountGLLine += vertexCount;
    _dirtyGLLine = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
    segments = curveSegments(segments, "drawCircle");
    if (segments == 0) return;
    std::vector<Vec2> points = drawing::circlePoints(center, radius, angle, segments, scaleX, scaleY);
    // The centre goes after the closing rim point, so the closed polygon runs from the rim to the
    // centre and back to the first rim point. With 32 segments that is 34 points and 68 line
    // vertices.
    if (drawLineToCenter) points.push_back(center);
    drawPoly(points.data(), unsigned(points.size()), true, color);
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                          bool drawLineToCenter, const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              unsigned int segments, const Color4F& color) {
    segments = curveSegments(segments, "drawQuadBezier");
    if (segments == 0) return;
    const std::vector<Vec2> points = drawing::quadBezierPoints(origin, control, destination, segments);
    // Drawn open, since a curve's ends need not meet: segments + 1 points give 2 * segments line
    // vertices.
    drawPoly(points.data(), unsigned(points.size()), false, color);
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, unsigned int segments, const Color4F& color) {
    segments = curveSegments(segments, "drawCubicBezier");
    if (segments == 0) return;
    const std::vector<Vec2> points =
        drawing::cubicBezierPoints(origin, control1, control2, destination, segments);
    drawPoly(points.data(), unsigned(points.size()), false, color);
}

void DrawNode::drawCardinalSpline(const std::vector<Vec2>& config, float tension, unsigned int segments,
                                  const Color4F& color) {
    segments = curveSegments(segments, "drawCardinalSpline");
    if (config.empty() || segments == 0) return;
    const std::vector<Vec2> points = drawing::cardinalSplinePoints(config, tension, segments);
    drawPoly(points.data(), unsigned(points.size()), false, color);
}

void DrawNode::drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments, const Color4F& color) {
    // The empty check and the clamp happen in the called method, so a message about too many
    // segments names drawCardinalSpline.
    drawCardinalSpline(points, 0.5f, segments, color);
}

// --- triangles --------------------------------------------------------------------------------

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    ensureCapacity(6);
    const Color4B c(color);
    // The dot is a square of side 2 * radius made of two triangles. Texture coordinates run from
    // -1 to 1 across it, so their length is 1 at `radius` from the centre and about 1.41 at the
    // corners, which gives the shader a distance to round the shape by.
    const V2F_C4B_T2F a = vertex(Vec2(pos.x - radius, pos.y - radius), c, Tex2F(-1.0f, -1.0f));
    const V2F_C4B_T2F b = vertex(Vec2(pos.x - radius, pos.y + radius), c, Tex2F(-1.0f, 1.0f));
    const V2F_C4B_T2F cc = vertex(Vec2(pos.x + radius, pos.y + radius), c, Tex2F(1.0f, 1.0f));
    const V2F_C4B_T2F d = vertex(Vec2(pos.x + radius, pos.y - radius), c, Tex2F(1.0f, -1.0f));
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = a; out[1] = b; out[2] = cc;
    out[3] = a; out[4] = cc; out[5] = d;
    _bufferCount += 6;
    _dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    ensureCapacity(18);
    const Color4B c(color);
    const Vec2 a = from, b = to;
    // n is the unit normal, and t, turned once more, points from `to` back towards `from`. For (0,
    // 0) to (10, 0) with radius 2, n is (0, 1) and t is (-1, 0).
    const Vec2 n = normalized(perp(b - a));
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius, tw = t * radius;
    // In that example v0 and v1 are (12, -2) and (12, 2), beyond the far end; v2 to v5 are the
    // corners of the body, at x = 10 and x = 0; v6 and v7 are (-2, -2) and (-2, 2), beyond the
    // near end.
    const Vec2 v0 = b - (nw + tw), v1 = b + (nw - tw), v2 = b - nw, v3 = b + nw;
    const Vec2 v4 = a - nw, v5 = a + nw, v6 = a - (nw - tw), v7 = a + (nw + tw);

    // Two triangles each for the far cap, the body and the near cap. The texture vector has length
    // 1 along the body's sides and about 1.41 at the outer cap corners, so the ends can be rounded
    // like a dot.
    const V2F_C4B_T2F tris[18] = {
        vertex(v0, c, tex(-(n + t))), vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v1, c, tex(n - t)), vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v4, c, tex(-n)),    vertex(v2, c, tex(-n)),
        vertex(v3, c, tex(n)),        vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),    vertex(v4, c, tex(-n)),    vertex(v5, c, tex(n)),
        vertex(v6, c, tex(t - n)),    vertex(v7, c, tex(n + t)), vertex(v5, c, tex(n)),
    };
    std::memcpy(_buffer + _bufferCount, tris, sizeof(tris));
    _bufferCount += 18;
    _dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    // A fan needs three corners; fewer would make the counts below negative.
    if (verts == nullptr || count < 3) return;
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // The fill takes count - 2 triangles and the outline two per edge. A quad with an outline
    // needs 6 + 24 = 30 vertices, which is 3 * (3 * 4 - 2). The loops below write through `out`
    // unchecked, so this must match them exactly.
    const int vertexCount = outline ? 3 * (3 * count - 2) : 3 * (count - 2);
    ensureCapacity(vertexCount);

    V2F_C4B_T2F* out = _buffer + _bufferCount;
    const Color4B fill(fillColor);
    // A fan around verts[0]: a quad becomes corners 0, 1, 2 and 0, 2, 3. It fills exactly the
    // outline when the polygon is convex.
    for (int i = 0; i < count - 2; ++i) {
        *out++ = vertex(verts[0], fill, Tex2F(0, 0));
        *out++ = vertex(verts[i + 1], fill, Tex2F(0, 0));
        *out++ = vertex(verts[i + 2], fill, Tex2F(0, 0));
    }

    if (outline) {
        struct ExtrudeVerts {
            Vec2 offset;
            Vec2 n;
        };
        std::unique_ptr<ExtrudeVerts[]> extrude(new ExtrudeVerts[size_t(count)]);
        for (int i = 0; i < count; ++i) {
            // Adding count keeps the index from going negative: for corner 0 of 4, (0 - 1 + 4) % 4
            // is 3, the last corner.
            const Vec2 v0 = verts[(i - 1 + count) % count];
            const Vec2 v1 = verts[i];
            const Vec2 v2 = verts[(i + 1) % count];
            const Vec2 n1 = normalized(perp(v1 - v0));
            const Vec2 n2 = normalized(perp(v2 - v1));
            // The mitre vector, which lies one unit from both neighbouring edges. Where normals
            // (0, 1) and (1, 0) meet, the dot product is 0 and the result is (1, 1); where the
            // edge runs straight on, it is the normal itself.
            const Vec2 offset = (n1 + n2) * float(1.0 / (double(n1.dot(n2)) + 1.0));
            // The normal kept is that of the edge leaving corner i, so the loop below finds the
            // normal of edge i to j under i.
            extrude[size_t(i)] = {offset, n2};
        }
        const Color4B border(borderColor);
        for (int i = 0; i < count; ++i) {
            const int j = (i + 1) % count;
            const Vec2 n0 = extrude[size_t(i)].n;
            // The border extends borderWidth to each side of the edge, so a width of 2 draws a
            // band 4 units across. Its texture vectors go from -n0 inside to n0 outside, with
            // length 1 at both rims. Neighbouring edges share the mitred corners, which leaves no
            // gap between them.
            const Vec2 inner0 = verts[i] - extrude[size_t(i)].offset * borderWidth;
            const Vec2 inner1 = verts[j] - extrude[size_t(j)].offset * borderWidth;
            const Vec2 outer0 = verts[i] + extrude[size_t(i)].offset * borderWidth;
            const Vec2 outer1 = verts[j] + extrude[size_t(j)].offset * borderWidth;
            *out++ = vertex(inner0, border, tex(-n0));
            *out++ = vertex(inner1, border, tex(-n0));
            *out++ = vertex(outer1, border, tex(n0));
            *out++ = vertex(inner0, border, tex(-n0));
            *out++ = vertex(outer0, border, tex(n0));
            *out++ = vertex(outer1, border, tex(n0));
        }
    }
    // Counted only once all vertices are written, so a failed allocation of the corner table
    // leaves the stored shapes as they were.
    _bufferCount += vertexCount;
    _dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 vertices[] = {origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y)};
    drawSolidPoly(vertices, 4, color);
}

void DrawNode::drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color) {
    // Zero border width and alpha make drawPolygon() skip the outline, so 3 * (count - 2) vertices
    // are added.
    drawPolygon(poli, int(numberOfPoints), color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               float scaleX, float scaleY, const Color4F& color) {
    segments = curveSegments(segments, "drawSolidCircle");
    // Fewer than three segments enclose no area; this also covers zero. With 32 segments, 33
    // points come back, 32 remain after the pop, and the fan has 30 triangles.
    if (segments < 3) return;
    std::vector<Vec2> points = drawing::circlePoints(center, radius, angle, segments, scaleX, scaleY);
    points.pop_back();  // the closing point repeats the first
    drawSolidPoly(points.data(), unsigned(points.size()), color);
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                               const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    ensureCapacity(3);
    const Color4B c(color);
    V2F_C4B_T2F* out = _buffer + _bufferCount;
    out[0] = vertex(p1, c, Tex2F(0, 0));
    out[1] = vertex(p2, c, Tex2F(0, 0));
    out[2] = vertex(p3, c, Tex2F(0, 0));
    _bufferCount += 3;
    _dirty = true;
}

// Only the counts are reset. The arrays and GL buffers keep their size, so refilling the node each
// frame need not allocate again, and new shapes overwrite the old ones from the start.
void DrawNode::clear() {
    _bufferCount = 0;
    _bufferCountGLPoint = 0;
    _bufferCountGLLine = 0;
    _dirty = _dirtyGLPoint = _dirtyGLLine = true;
    // Returns to the width given at construction, so a width set for the old shapes does not carry
    // over to the next ones.
    _lineWidth = _defaultLineWidth;
}

} // namespace tessera
