/*
 * Exercises DrawNode and the immediate drawing primitives from vertex counts up to pixels. The
 * count tests call shapes on a bare node and read its triangle, line and point buffers, with no
 * frame needed. The pixel tests put the node in a scene, run a frame and then sample single
 * pixels, so the shapes must be added before the frame that is to show them. Primitives go through
 * a small probe node that queues a custom command, because they draw during rendering. They also
 * keep a colour and point size between calls, which makes the order of calls within a body matter.
 * The last test checks the curve point lists alone, without a scene.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace {

using DrawNodeTest = testing::SceneFrame;
using testing::Px;
using testing::nearRGBA;

using testing::kBlack;
using testing::kRed;
using testing::kGreen;
// The float form that the draw calls take; kRed is the byte form that sampled pixels are compared
// with.
const Color4F kRedF(1, 0, 0, 1);

// Points of a regular polygon held in a heap block of exactly `count` points, so that a
// read past them is caught by the address sanitizer.
std::unique_ptr<Vec2[]> exactPoints(int count) {
    // A count of 0 still allocates one default point, so the shape under test gets a non-null
    // pointer and has to go by the count alone.
    std::unique_ptr<Vec2[]> points(new Vec2[size_t(count > 0 ? count : 1)]);
    // The points are distinct and lie on one line: (10, 20), (11, 22), (12, 24) and so on.
    for (int i = 0; i < count; ++i) points[size_t(i)] = Vec2(10.0f + i, 20.0f + 2.0f * i);
    return points;
}

// Pins the starting capacities that the growth tests below calculate from: 512 triangle vertices,
// 256 line vertices and 64 points.
TEST_F(DrawNodeTest, NewNodeHasItsInitialCapacitiesAndNothingToDraw) {
    DrawNode* node = DrawNode::create();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTriangleCapacity(), 512);
    EXPECT_EQ(node->getPointCapacity(), 64);
    EXPECT_EQ(node->getLineCapacity(), 256);
    EXPECT_EQ(node->getTriangleCount() + node->getPointCount() + node->getLineCount(), 0);
    EXPECT_EQ(node->getLineWidth(), 2.0f);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    // An empty node queues nothing: the frame draws only what the director draws itself.
    Scene* scene = Scene::create();
    scene->addChild(node);
    runOneFrame(scene);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 0);
}

// A buffer grows only when used + added exceeds its capacity, and then by max(capacity, added).
// For points: 0 + 100 gives 64 + 100 = 164, and 50 + 20 gives 64 + 64 = 128. 50 + 14 fills the 64
// exactly and does not grow.
TEST_F(DrawNodeTest, BuffersGrowByTheLargerOfCapacityAndRequest) {
    struct Case {
        int used, added, capacity;
    };
    // The point buffer starts at 64.
    const Case cases[] = {{0, 100, 164}, {50, 20, 128}, {50, 14, 64}, {0, 64, 64}};
    for (const Case& c : cases) {
        DrawNode* node = DrawNode::create();
        std::vector<Vec2> points(size_t(c.used + c.added), Vec2(1, 1));
        // Fills the buffer part way first, so that the second call is the one that meets the
        // limit. It is skipped when the case wants an empty buffer.
        if (c.used > 0) node->drawPoints(points.data(), unsigned(c.used), kRedF);
        // This overload takes a point size, here 3, which differs from the call above so that its
        // points can be told apart.
        node->drawPoints(points.data(), unsigned(c.added), 3.0f, kRedF);
        EXPECT_EQ(node->getPointCapacity(), c.capacity) << c.used << " used, " << c.added << " added";
        EXPECT_EQ(node->getPointCount(), c.used + c.added);
        // The point size travels in texCoords.u. Reading it from the last point shows that the
        // write landed at the end of the buffer after it grew.
        EXPECT_EQ(node->getPointBuffer()[c.used + c.added - 1].texCoords.u, 3.0f);
    }

    // 600 triangle vertices at once into the empty 512: 512 + 600.
    DrawNode* node = DrawNode::create();
    // A filled polygon of n points becomes n - 2 triangles: 202 points give 200 triangles, or 600
    // vertices.
    std::vector<Vec2> polygon(202);
    // The heights run through 0, 1, 4, 2, 2, 4, 1 and repeat, so neighbouring points differ at
    // least in x.
    for (size_t i = 0; i < polygon.size(); ++i) polygon[i] = Vec2(float(i), float(i * i % 7));
    node->drawSolidPoly(polygon.data(), unsigned(polygon.size()), kRedF);
    EXPECT_EQ(node->getTriangleCount(), 600);
    EXPECT_EQ(node->getTriangleCapacity(), 1112);
}

// Counts vertices per buffer for one call of each shape, so a shape that lands in the wrong buffer
// fails as surely as one with the wrong count.
TEST_F(DrawNodeTest, EachShapeAppendsItsVerticesToItsBuffer) {
    const Vec2 square[] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    const std::vector<Vec2> spline = {Vec2(0, 0), Vec2(10, 10), Vec2(20, 0), Vec2(30, 10)};
    struct Case {
        const char* name;
        std::function<void(DrawNode*)> draw;
        // Expected vertices, not primitives: three to a triangle, two to a line, one to a point.
        int triangles, lines, points;
    };
    // Each line segment costs two vertices. The open square has 3 segments (6) and the closed one
    // 4 (8). A circle of 10 segments has one more for closing (22), and another when it runs
    // through the centre (24). Among the fills, 8 segments of a solid circle leave 8 - 2 = 6
    // triangles (18). The outlined square is 2 triangles of fill plus 2 for each of its 4 edges:
    // 10 triangles, 30 vertices. With a transparent border only the 6 fill vertices remain.
    const Case cases[] = {
        {"point", [](DrawNode* n) { n->drawPoint(Vec2(1, 1), 4, kRedF); }, 0, 0, 1},
        {"line", [](DrawNode* n) { n->drawLine(Vec2(0, 0), Vec2(5, 5), kRedF); }, 0, 2, 0},
        {"rect", [](DrawNode* n) { n->drawRect(Vec2(0, 0), Vec2(5, 5), kRedF); }, 0, 8, 0},
        {"open poly", [&](DrawNode* n) { n->drawPoly(square, 4, false, kRedF); }, 0, 6, 0},
        {"closed poly", [&](DrawNode* n) { n->drawPoly(square, 4, true, kRedF); }, 0, 8, 0},
        {"circle to centre", [](DrawNode* n) { n->drawCircle(Vec2(5, 5), 3, 0, 10, true, kRedF); }, 0, 24, 0},
        {"circle", [](DrawNode* n) { n->drawCircle(Vec2(5, 5), 3, 0, 10, false, kRedF); }, 0, 22, 0},
        {"quad bezier", [](DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 9), Vec2(9, 0), 10, kRedF); },
         0, 20, 0},
        {"cubic bezier",
         [](DrawNode* n) { n->drawCubicBezier(Vec2(0, 0), Vec2(2, 9), Vec2(7, 9), Vec2(9, 0), 5, kRedF); }, 0, 10,
         0},
        {"cardinal spline", [&](DrawNode* n) { n->drawCardinalSpline(spline, 0.2f, 8, kRedF); }, 0, 16, 0},
        {"catmull-rom", [&](DrawNode* n) { n->drawCatmullRom(spline, 8, kRedF); }, 0, 16, 0},
        {"dot", [](DrawNode* n) { n->drawDot(Vec2(5, 5), 3, kRedF); }, 6, 0, 0},
        {"segment", [](DrawNode* n) { n->drawSegment(Vec2(0, 0), Vec2(9, 9), 2, kRedF); }, 18, 0, 0},
        {"outlined square", [&](DrawNode* n) { n->drawPolygon(square, 4, kRedF, 1, kRedF); }, 30, 0, 0},
        {"transparent border", [&](DrawNode* n) { n->drawPolygon(square, 4, kRedF, 1, Color4F(1, 0, 0, 0)); },
         6, 0, 0},
        {"solid rect", [](DrawNode* n) { n->drawSolidRect(Vec2(0, 0), Vec2(5, 5), kRedF); }, 6, 0, 0},
        {"solid circle", [](DrawNode* n) { n->drawSolidCircle(Vec2(5, 5), 3, 0, 8, kRedF); }, 18, 0, 0},
        {"triangle", [](DrawNode* n) { n->drawTriangle(Vec2(0, 0), Vec2(5, 0), Vec2(0, 5), kRedF); }, 3, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh node per case, so the counts belong to this shape alone.
        DrawNode* node = DrawNode::create();
        c.draw(node);
        EXPECT_EQ(node->getTriangleCount(), c.triangles) << c.name;
        EXPECT_EQ(node->getLineCount(), c.lines) << c.name;
        EXPECT_EQ(node->getPointCount(), c.points) << c.name;
    }
}

// Degenerate input must leave a node as it was: no vertices and no growth. The points come from
// exactPoints, which makes a read beyond the given count visible.
TEST_F(DrawNodeTest, ShapesWithTooFewPointsAddNothing) {
    struct Case {
        const char* name;
        // How many points are allocated, and also what the lambda receives as its count. The -3
        // and null cases ignore it and pass their own values.
        int count;
        std::function<void(DrawNode*, const Vec2*, int)> draw;
    };
    // The minimum differs by shape: three points for a polygon or solid poly, two for an open
    // poly, and three segments for a solid circle, since n segments make n - 2 triangles.
    const Case cases[] = {
        {"polygon of 2", 2, [](DrawNode* n, const Vec2* p, int c) { n->drawPolygon(p, c, kRedF, 2, kRedF); }},
        {"polygon of 1", 1, [](DrawNode* n, const Vec2* p, int c) { n->drawPolygon(p, c, kRedF, 0, kRedF); }},
        {"polygon of 0", 0, [](DrawNode* n, const Vec2* p, int c) { n->drawPolygon(p, c, kRedF, 2, kRedF); }},
        {"polygon of -3", 0, [](DrawNode* n, const Vec2* p, int) { n->drawPolygon(p, -3, kRedF, 2, kRedF); }},
        {"null polygon", 0, [](DrawNode* n, const Vec2*, int) { n->drawPolygon(nullptr, 4, kRedF, 2, kRedF); }},
        {"solid poly of 2", 2, [](DrawNode* n, const Vec2* p, int c) { n->drawSolidPoly(p, unsigned(c), kRedF); }},
        {"poly of 0", 0, [](DrawNode* n, const Vec2* p, int c) { n->drawPoly(p, unsigned(c), true, kRedF); }},
        {"open poly of 1", 1, [](DrawNode* n, const Vec2* p, int c) { n->drawPoly(p, unsigned(c), false, kRedF); }},
        {"points of 0", 0, [](DrawNode* n, const Vec2* p, int c) { n->drawPoints(p, unsigned(c), kRedF); }},
        {"solid circle of 2", 0, [](DrawNode* n, const Vec2*, int) { n->drawSolidCircle(Vec2(), 5, 0, 2, kRedF); }},
        {"circle of 0", 0, [](DrawNode* n, const Vec2*, int) { n->drawCircle(Vec2(), 5, 0, 0, true, kRedF); }},
        {"bezier of 0", 0,
         [](DrawNode* n, const Vec2*, int) { n->drawQuadBezier(Vec2(), Vec2(1, 1), Vec2(2, 0), 0, kRedF); }},
        {"spline of none", 0,
         [](DrawNode* n, const Vec2*, int) { n->drawCardinalSpline(std::vector<Vec2>(), 0.5f, 8, kRedF); }},
    };
    for (const Case& c : cases) {
        DrawNode* node = DrawNode::create();
        const std::unique_ptr<Vec2[]> points = exactPoints(c.count);
        c.draw(node, points.get(), c.count);
        EXPECT_EQ(node->getTriangleCount() + node->getLineCount() + node->getPointCount(), 0) << c.name;
        // A negative count taken as unsigned would ask for an enormous buffer, so an unchanged
        // capacity matters as well as an empty one.
        EXPECT_EQ(node->getTriangleCapacity(), 512) << c.name;
    }
    // One point closed on itself is a (degenerate) line, not an error.
    DrawNode* node = DrawNode::create();
    const std::unique_ptr<Vec2[]> one = exactPoints(1);
    // Closing joins the last point to the first. With a single point that is one segment from the
    // point to itself, two vertices.
    node->drawPoly(one.get(), 1, true, kRedF);
    EXPECT_EQ(node->getLineCount(), 2);
}

// A script's -1 for a count arrives as 2^32 - 1: the curves clamp it to 65,536 segments instead of
// wrapping the point count to 0 or filling memory.
TEST_F(DrawNodeTest, CurveSegmentsPastTheBoundAreClamped) {
    const std::vector<Vec2> spline = {Vec2(0, 0), Vec2(10, 10), Vec2(20, 0), Vec2(30, 10)};
    struct Case {
        const char* name;
        std::function<void(DrawNode*, unsigned int)> draw;
        // Vertices added for n segments.
        std::function<int(const DrawNode*)> count;
        // Vertices that one more segment adds: 2 for a line, 3 for a filled triangle.
        int perSegment;
    };
    auto lines = [](const DrawNode* n) { return n->getLineCount(); };
    const Case cases[] = {
        {"circle", [](DrawNode* n, unsigned s) { n->drawCircle(Vec2(5, 5), 3, 0, s, false, kRedF); }, lines, 2},
        {"quad bezier", [](DrawNode* n, unsigned s) { n->drawQuadBezier(Vec2(), Vec2(5, 9), Vec2(9, 0), s, kRedF); },
         lines, 2},
        {"cubic bezier",
         [](DrawNode* n, unsigned s) { n->drawCubicBezier(Vec2(), Vec2(2, 9), Vec2(7, 9), Vec2(9, 0), s, kRedF); },
         lines, 2},
        {"cardinal spline", [&](DrawNode* n, unsigned s) { n->drawCardinalSpline(spline, 0.2f, s, kRedF); }, lines,
         2},
        {"solid circle", [](DrawNode* n, unsigned s) { n->drawSolidCircle(Vec2(5, 5), 3, 0, s, kRedF); },
         [](const DrawNode* n) { return n->getTriangleCount(); }, 3},
    };
    // The largest segment count that is honoured as given; larger ones behave like this one.
    const unsigned int bound = 65536;
    for (const Case& c : cases) {
        // Draws on a new node each time, so that results for different segment counts can be
        // compared directly.
        auto drawn = [&](unsigned int segments) {
            DrawNode* node = DrawNode::create();
            c.draw(node, segments);
            return c.count(node);
        };
        const int atBound = drawn(bound);
        // One segment fewer must give fewer vertices, which shows that the clamp does not set in
        // below the bound.
        EXPECT_GT(atBound, drawn(bound - 1)) << c.name;
        EXPECT_EQ(drawn(bound + 1), atBound) << c.name;
        // The value that -1 becomes as a 32-bit unsigned. Adding 1 to it for the end point would
        // wrap to 0.
        EXPECT_EQ(drawn(0xFFFFFFFFu), atBound) << c.name;
        // The - 2 allows for the solid circle, whose n segments make n - 2 triangles: 3 * 65534 =
        // 196602 vertices. The line shapes have at least two vertices for every segment and so
        // pass as well.
        EXPECT_GE(atBound, c.perSegment * int(bound - 2)) << c.name;
    }
}

// Clearing resets the counts and the line width but keeps the memory, so a node that is redrawn
// often need not grow again.
TEST_F(DrawNodeTest, ClearEmptiesTheBuffersAndRestoresTheLineWidth) {
    // The width given here is the one clear() returns to, 5 rather than the 2 of a node created
    // without an argument.
    DrawNode* node = DrawNode::create(5);
    // 300 points into the initial 64 make the buffer grow to 64 + 300 = 364, the capacity expected
    // after the clear.
    std::vector<Vec2> points(300);
    node->drawPoints(points.data(), unsigned(points.size()), kRedF);
    node->drawDot(Vec2(1, 1), 1, kRedF);
    // Moves the width away from its initial value, as otherwise the check after clear() would
    // prove nothing.
    node->setLineWidth(9);
    node->clear();
    EXPECT_EQ(node->getLineWidth(), 5.0f);
    EXPECT_EQ(node->getPointCount(), 0);
    EXPECT_EQ(node->getTriangleCount(), 0);
    EXPECT_EQ(node->getPointCapacity(), 364);  // capacities stay
}

TEST_F(DrawNodeTest, ColoursAreTruncatedToBytes) {
    DrawNode* node = DrawNode::create();
    node->drawTriangle(Vec2(0, 0), Vec2(1, 0), Vec2(0, 1), Color4F(0.5f, 1.0f, 0.999f, 0.2f));
    const Color4B c = node->getTriangleBuffer()[0].colors;
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.g, 255);
    EXPECT_EQ(c.b, 254);
    EXPECT_EQ(c.a, 51);
}

TEST_F(DrawNodeTest, FilledShapesDrawWhereTheyAre) {
    // An opaque black background lets pixels that no shape covers be compared with kBlack.
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(2, 2), Vec2(12, 12), kRedF);
    // The enclosing square runs from 22 to 38. Pixel (23, 23) is inside that square but more than
    // 9 from the centre, beyond the radius of 8.
    node->drawDot(Vec2(30, 30), 8, Color4F(0, 1, 0, 1));
    // The radius of 3 covers y from 7 to 13, so row 14 is clear. At the end point the cap reaches
    // x = 63 along the line, while the middle of pixel (62, 12) is about 3.5 away from (60, 10)
    // and stays black.
    node->drawSegment(Vec2(40, 10), Vec2(60, 10), 3, Color4F(0, 0, 1, 1));
    const Vec2 outlined[] = {Vec2(20, 4), Vec2(30, 4), Vec2(30, 14), Vec2(20, 14)};
    // The fill is fully transparent and the border white, so the edge and the inside can be told
    // apart by sampling.
    node->drawPolygon(outlined, 4, Color4F(0, 0, 0, 0), 2, Color4F(1, 1, 1, 1));
    scene->addChild(node);
    runOneFrame(scene);

    EXPECT_TRUE(nearRGBA(pixel(7, 7), kRed));
    EXPECT_TRUE(nearRGBA(pixel(14, 14), kBlack));
    EXPECT_TRUE(nearRGBA(pixel(30, 30), kGreen));
    // The dot is round: the corner of its square stays clear.
    EXPECT_TRUE(nearRGBA(pixel(23, 23), kBlack));
    EXPECT_TRUE(nearRGBA(pixel(50, 10), Px{0, 0, 255, 255}));
    EXPECT_TRUE(nearRGBA(pixel(50, 14), kBlack));
    // The segment's rounded cap reaches past its end point along the line, not at the corner.
    EXPECT_TRUE(nearRGBA(pixel(61, 10), Px{0, 0, 255, 255}));
    EXPECT_TRUE(nearRGBA(pixel(62, 12), kBlack));
    // Outline on the edge, transparent fill inside.
    EXPECT_TRUE(nearRGBA(pixel(25, 4), Px{255, 255, 255, 255}));
    EXPECT_TRUE(nearRGBA(pixel(25, 9), kBlack));
}

TEST_F(DrawNodeTest, LinesAndPointsDraw) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    DrawNode* node = DrawNode::create(1);
    // The half puts the one-unit line through the middle of pixel row 5, so it does not fall on
    // the border between two rows.
    node->drawLine(Vec2(0, 5.5f), Vec2(64, 5.5f), kRedF);
    // A size of 6 spans 27 to 33 around the centre: pixel 32 is covered, pixel 35 is not.
    node->drawPoint(Vec2(30, 30), 6, Color4F(0, 1, 0, 1));
    scene->addChild(node);
    runOneFrame(scene);

    EXPECT_TRUE(nearRGBA(pixel(20, 5), kRed));
    EXPECT_TRUE(nearRGBA(pixel(20, 8), kBlack));
    EXPECT_TRUE(nearRGBA(pixel(30, 30), kGreen));
    EXPECT_TRUE(nearRGBA(pixel(32, 32), kGreen));
    EXPECT_TRUE(nearRGBA(pixel(35, 35), kBlack));
}

TEST_F(DrawNodeTest, BlendsPremultipliedByDefaultAndWithTheBlendFunctionSet) {
    // Blue behind the red rectangles shows in the blue channel how much of the background survives
    // the blend.
    Director::getInstance()->setClearColor(Color4F(0, 0, 1, 1));
    Scene* scene = Scene::create();
    DrawNode* blended = DrawNode::create();
    blended->drawSolidRect(Vec2(0, 0), Vec2(20, 20), Color4F(1, 0, 0, 0.5f));
    DrawNode* replaced = DrawNode::create();
    // GL_ONE, GL_ZERO writes the source and drops the background. The red is 0.5 * 255 = 127
    // either way, but blue becomes 0 here, while the default keeps half of it.
    replaced->setBlendFunc(BlendFunc{GL_ONE, GL_ZERO});
    replaced->drawSolidRect(Vec2(30, 0), Vec2(50, 20), Color4F(1, 0, 0, 0.5f));
    scene->addChild(blended);
    scene->addChild(replaced);
    runOneFrame(scene);

    // The program premultiplies: half red over blue; without blending the blue is gone.
    // (The view has no alpha channel.)
    EXPECT_TRUE(nearRGBA(pixel(10, 10), Px{127, 0, 127, 255}, 8));
    EXPECT_TRUE(nearRGBA(pixel(40, 10), Px{127, 0, 0, 255}, 8));
}

// A node that has already been rendered must pick up later changes to its buffers, including a
// growth of the triangle buffer and a clear.
TEST_F(DrawNodeTest, ShapesAddedAfterAFrameAndPastTheCapacityAreDrawnNextFrame) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(Vec2(0, 0), Vec2(4, 4), kRedF);
    scene->addChild(node);
    runOneFrame(scene);
    // This pixel is in the middle of the squares added next, so it has to be black beforehand for
    // the later green to mean something.
    EXPECT_TRUE(nearRGBA(pixel(40, 40), kBlack));

    // 100 squares of 6 vertices: far past the first 512.
    for (int i = 0; i < 100; ++i) node->drawSolidRect(Vec2(30, 30), Vec2(50, 46), Color4F(0, 1, 0, 1));
    // The node holds 6 + 100 * 6 = 606 vertices by now.
    EXPECT_GT(node->getTriangleCapacity(), 512);
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(nearRGBA(pixel(40, 40), kGreen));
    // The first rectangle is still there: growing the buffer keeps the vertices that were already
    // in it.
    EXPECT_TRUE(nearRGBA(pixel(2, 2), kRed));

    // After the clear the node has nothing to draw, so the next frame shows the background again.
    node->clear();
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(nearRGBA(pixel(40, 40), kBlack));
}

TEST_F(DrawNodeTest, OnlyTheTrianglesUseTheNodesProgram) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    DrawNode* node = DrawNode::create(1);
    // Both shapes are given red. The rectangle turns blue only if the node's program draws it, and
    // the line stays red only if that program is not applied to it.
    node->drawSolidRect(Vec2(0, 0), Vec2(10, 10), kRedF);
    node->drawLine(Vec2(20, 5.5f), Vec2(60, 5.5f), kRedF);
    // A program that draws nothing visible for these vertices: position and colour only.
    node->setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR));
    // Set after the program is assigned, so that the uniform goes to the state belonging to the
    // new program.
    node->getGLProgramState()->setUniformVec4("u_color", Vec4(0, 0, 1, 1));
    scene->addChild(node);
    runOneFrame(scene);
    EXPECT_TRUE(nearRGBA(pixel(5, 5), Px{0, 0, 255, 255}));
    EXPECT_TRUE(nearRGBA(pixel(40, 5), kRed));
}

// Draws with the immediate primitives from a custom command, as their callers do.
class PrimitivesProbe : public Node {
public:
    // Returns an autoreleased node; the scene it is added to keeps it alive. The body is run for
    // each frame that draws the node, so whatever it captures must last that long.
    static PrimitivesProbe* create(std::function<void()> body) {
        auto* node = new PrimitivesProbe();
        node->init();
        node->_body = std::move(body);
        node->autorelease();
        return node;
    }
    // Only queues the body; the drawing happens when the renderer executes the command.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _command.init(getGlobalZOrder(), transform, flags);
        _command.func = _body;
        renderer->addCommand(&_command);
    }

private:
    // A member because the renderer is handed its address: a local in draw() would be gone before
    // the queue is executed.
    CustomCommand _command;
    std::function<void()> _body;
};

TEST_F(DrawNodeTest, PrimitivesDrawWithTheCurrentColourAndPointSize) {
    Director* director = Director::getInstance();
    director->setClearColor(Color4F(0, 0, 0, 1));
    Scene* scene = Scene::create();
    // The order matters. The point takes the red set just before it, and the line and circle take
    // the blue set after it. Shapes given a colour of their own use that instead, and the circle
    // coming out blue shows that the white of the poly before it did not stay behind.
    scene->addChild(PrimitivesProbe::create([] {
        DrawPrimitives::drawSolidRect(Vec2(0, 0), Vec2(10, 10), Color4F(0, 1, 0, 1));
        DrawPrimitives::drawColor4B(255, 0, 0, 255);
        DrawPrimitives::setPointSize(3);
        DrawPrimitives::drawPoint(Vec2(30.5f, 30.5f));
        DrawPrimitives::drawColor4F(0, 0, 1, 1);
        DrawPrimitives::drawLine(Vec2(0, 40.5f), Vec2(64, 40.5f));
        // Two points enclose no area, so nothing is drawn. Pixel (55, 5) lies between them and
        // must stay black.
        const Vec2 tooFew[] = {Vec2(50, 0), Vec2(60, 10)};
        DrawPrimitives::drawSolidPoly(tooFew, 2, Color4F(1, 1, 1, 1));
        DrawPrimitives::drawSolidCircle(Vec2(55, 20), 5, 0, 16);
    }));
    runOneFrame(scene);

    EXPECT_TRUE(nearRGBA(pixel(5, 5), kGreen));
    EXPECT_TRUE(nearRGBA(pixel(30, 30), kRed));
    EXPECT_TRUE(nearRGBA(pixel(31, 31), kRed));
    // A point of size 3 around 30.5 spans 29 to 32, so pixels 30 and 31 are covered and 33 is not.
    EXPECT_TRUE(nearRGBA(pixel(33, 33), kBlack));
    EXPECT_TRUE(nearRGBA(pixel(10, 40), Px{0, 0, 255, 255}));
    EXPECT_TRUE(nearRGBA(pixel(55, 20), Px{0, 0, 255, 255}));
    EXPECT_TRUE(nearRGBA(pixel(55, 5), kBlack));
    DrawPrimitives::free();
}

TEST_F(DrawNodeTest, PrimitivePointSizeFollowsTheContentScale) {
    Director* director = Director::getInstance();
    director->setClearColor(Color4F(0, 0, 0, 1));
    // The scale matters when the size is set, not when the point is drawn: 2 * 2 = 4 pixels. It
    // goes back to 1 before the frame, so a size scaled while drawing would come out only 2 wide.
    director->setContentScaleFactor(2.0f);
    DrawPrimitives::setPointSize(2);
    director->setContentScaleFactor(1.0f);
    Scene* scene = Scene::create();
    scene->addChild(PrimitivesProbe::create([] {
        DrawPrimitives::drawColor4F(1, 1, 1, 1);
        DrawPrimitives::drawPoint(Vec2(20, 20));
    }));
    runOneFrame(scene);
    // Four pixels wide: 18 .. 21.
    EXPECT_TRUE(nearRGBA(pixel(18, 18), Px{255, 255, 255, 255}));
    EXPECT_TRUE(nearRGBA(pixel(21, 21), Px{255, 255, 255, 255}));
    EXPECT_TRUE(nearRGBA(pixel(22, 22), kBlack));
    EXPECT_TRUE(nearRGBA(pixel(17, 17), kBlack));
    DrawPrimitives::free();
    // The point size outlives the test, so it is put back for those that run later.
    DrawPrimitives::setPointSize(1);
}

// A curve of n segments has n + 1 points. End points are compared exactly, while inner points are
// allowed rounding.
TEST(DrawingCurves, PointListsEndExactlyOnTheirLastPoint) {
    // Index 2 of 4 is t = 0.5, where the weights are 1/4, 1/2, 1/4: x = 2.5 + 2.5 = 5 and y = 10 /
    // 2 = 5.
    const auto quad = drawing::quadBezierPoints(Vec2(0, 0), Vec2(5, 10), Vec2(10, 0), 4);
    ASSERT_EQ(quad.size(), 5u);
    EXPECT_FLOAT_EQ(quad[2].x, 5.0f);
    EXPECT_FLOAT_EQ(quad[2].y, 5.0f);
    EXPECT_EQ(quad[4], Vec2(10, 0));

    // At t = 0.5 the weights are 1/8, 3/8, 3/8, 1/8: x = 3 + 1 = 4 and y = 3 + 3 = 6.
    const auto cubic = drawing::cubicBezierPoints(Vec2(0, 0), Vec2(0, 8), Vec2(8, 8), Vec2(8, 0), 2);
    ASSERT_EQ(cubic.size(), 3u);
    EXPECT_FLOAT_EQ(cubic[1].x, 4.0f);
    EXPECT_FLOAT_EQ(cubic[1].y, 6.0f);

    // The last two arguments scale x and y. A quarter turn from angle 0 is straight up: x stays at
    // 1 and y is 1 + 2 * 3 = 7. The fifth point comes from closing the circle.
    const auto circle = drawing::circlePoints(Vec2(1, 1), 2, 0, 4, 1, 3);
    ASSERT_EQ(circle.size(), 5u);
    EXPECT_NEAR(circle[1].x, 1.0f, 1e-5f);
    EXPECT_NEAR(circle[1].y, 7.0f, 1e-5f);

    // The spline passes through its control points.
    const std::vector<Vec2> control = {Vec2(0, 0), Vec2(10, 10), Vec2(20, 0), Vec2(30, 10)};
    // Index 2 of 8 is already the second control point: the curve moves on by one control point
    // per quarter of the segments, not per third, although four points have only three gaps.
    const auto spline = drawing::cardinalSplinePoints(control, 0.5f, 8);
    ASSERT_EQ(spline.size(), 9u);
    EXPECT_EQ(spline[0], Vec2(0, 0));
    EXPECT_NEAR(spline[2].x, 10.0f, 1e-4f);
    EXPECT_NEAR(spline[2].y, 10.0f, 1e-4f);
    EXPECT_EQ(spline[8], Vec2(30, 10));
}

} // namespace
} // namespace tessera
