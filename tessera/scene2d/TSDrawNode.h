/*
 * Accumulates vertex data through the draw calls and keeps it in three parallel sets of state: one
 * for triangles, one for points, one for lines. A set consists of a vertex array, a vertex buffer,
 * a capacity, a count, a malloc'd array, a dirty flag and a custom command, so one kind of shape
 * can grow or change without touching the others. Colours are given per call, while the blend
 * function and the line width are single fields shared by the whole node. Instances come from
 * create(), because the constructor is protected, and they cannot be copied.
 */
#pragma once
// A node that keeps vector shapes (points, lines, filled polygons, dots, thick segments,
// curves) in three growable vertex buffers and draws them each frame with at most three
// custom commands. Coordinates are in the node's local space; shapes stay until clear().

#include <vector>

#include "tessera/core/TSTypes.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

class DrawNode : public Node {
public:
    // Line width in pixels, handed to glLineWidth.
    static DrawNode* create(int lineWidth = 2);

    ~DrawNode() override;
    bool init() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The command callbacks: triangles, lines, points.
    virtual void onDraw(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLLine(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLPoint(const Mat4& transform, uint32_t flags);

    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* position, unsigned int numberOfPoints, float pointSize, const Color4F& color);
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawPoly(const Vec2* poli, unsigned int numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, unsigned int segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         unsigned int segments, const Color4F& color);
    // Control points in order; indices past either end repeat the end point.
    void drawCardinalSpline(const std::vector<Vec2>& config, float tension, unsigned int segments,
                            const Color4F& color);
    void drawCatmullRom(const std::vector<Vec2>& points, unsigned int segments, const Color4F& color);
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    void drawPolygon(const Vec2* verts, int count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                         const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Empties all three buffers; capacities and GL objects stay.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    // Only stores the value; no buffer or dirty flag changes, because blending is not part of the
    // vertex data.
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    // One width serves all lines of the node: it is a single field and is not recorded with the
    // shapes, so lines already added do not keep the width that was set when they were added.
    void setLineWidth(int lineWidth) { _lineWidth = lineWidth; }
    float getLineWidth() const { return float(_lineWidth); }

    // Vertices allocated and used per buffer (for tests and tools).
    int getTriangleCapacity() const { return _bufferCapacity; }
    int getTriangleCount() const { return _bufferCount; }
    int getPointCapacity() const { return _bufferCapacityGLPoint; }
    int getPointCount() const { return _bufferCountGLPoint; }
    int getLineCapacity() const { return _bufferCapacityGLLine; }
    int getLineCount() const { return _bufferCountGLLine; }
    // Lends out the node's own array, which starts as null. Adding shapes may grow the array and
    // move it, so fetch the pointer again after a draw call, and read no more than
    // getTriangleCount() vertices from it.
    const V2F_C4B_T2F* getTriangleBuffer() const { return _buffer; }
    const V2F_C4B_T2F* getPointBuffer() const { return _bufferGLPoint; }
    const V2F_C4B_T2F* getLineBuffer() const { return _bufferGLLine; }

protected:
    explicit DrawNode(int lineWidth = 2);

    void ensureCapacity(int count);
    void ensureCapacityGLPoint(int count);
    void ensureCapacityGLLine(int count);

    // Zero is the name GL reserves for "no object", so these fields can be told apart from
    // generated names before any exist.
    GLuint _vao = 0;
    GLuint _vbo = 0;
    GLuint _vaoGLPoint = 0;
    GLuint _vboGLPoint = 0;
    GLuint _vaoGLLine = 0;
    GLuint _vboGLLine = 0;

    // Both numbers count vertices, not bytes, and the count must stay within the capacity.
    int _bufferCapacity = 0;
    int _bufferCount = 0;
    V2F_C4B_T2F* _buffer = nullptr;  // malloc'd, never shrunk

    int _bufferCapacityGLPoint = 0;
    int _bufferCountGLPoint = 0;
    V2F_C4B_T2F* _bufferGLPoint = nullptr;

    int _bufferCapacityGLLine = 0;
    int _bufferCountGLLine = 0;
    V2F_C4B_T2F* _bufferGLLine = nullptr;

    BlendFunc _blendFunc;

    CustomCommand _customCommand;
    CustomCommand _customCommandGLPoint;
    CustomCommand _customCommandGLLine;

    // One flag per buffer, so a change to one kind of shape need not mark the other two. They
    // start false, matching the empty buffers.
    bool _dirty = false;
    bool _dirtyGLPoint = false;
    bool _dirtyGLLine = false;

    // Neither width has an initialiser here, so the constructor has to set both.
    int _lineWidth;
    int _defaultLineWidth;

private:
    // A copy would share the raw arrays and the GL names with its source, leaving two nodes that
    // each believe they own them.
    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;
};

} // namespace tessera
