/*
 * Checks the two states of a polygon info: a view, which setQuad points at the caller's quad, and
 * an owner, which a copy becomes by taking its own vertices and indices. Changing the quad
 * afterwards tells them apart, because a view follows the change and a copy keeps the old values.
 * The area test covers the sign given by the order of the indices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tessera/core/TSTypes.h"
#include "tessera/scene2d/TSPolygonInfo.h"

namespace tessera {
namespace {

V3F_C4B_T2F_Quad unitQuad() {
    V3F_C4B_T2F_Quad q{};
    q.tl.vertices = Vec3(0, 1, 0);
    q.bl.vertices = Vec3(0, 0, 0);
    q.tr.vertices = Vec3(1, 1, 0);
    q.br.vertices = Vec3(1, 0, 0);
    return q;
}

TEST(PolygonInfoTest, QuadViewSharesTheQuadAndItsSixIndices) {
    V3F_C4B_T2F_Quad quad = unitQuad();
    PolygonInfo info;
    info.setQuad(&quad);
    EXPECT_FALSE(info.isOwner());
    EXPECT_EQ(info.getVertCount(), 4);
    EXPECT_EQ(info.getTriaglesCount(), 2);
    // The quad's four corners are read as an array in the order top left, bottom left, top right,
    // bottom right, so index 3 below is br.
    EXPECT_EQ(info.triangles.verts, reinterpret_cast<V3F_C4B_T2F*>(&quad));
    const unsigned short expected[] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(info.triangles.indices[i], expected[i]);
    // The view follows the quad.
    quad.br.vertices.x = 5;
    EXPECT_FLOAT_EQ(info.triangles.verts[3].vertices.x, 5);
}

TEST(PolygonInfoTest, CopyOwnsItsOwnVerticesAndIndices) {
    V3F_C4B_T2F_Quad quad = unitQuad();
    PolygonInfo view;
    view.setQuad(&quad);
    view.filename = "hero.png";
    view.rect = Rect(1, 2, 3, 4);

    PolygonInfo copy;
    copy = view;
    EXPECT_TRUE(copy.isOwner());
    EXPECT_EQ(copy.getVertCount(), 4);
    EXPECT_EQ(copy.getTriaglesCount(), 2);
    EXPECT_EQ(copy.filename, "hero.png");
    EXPECT_TRUE(copy.rect.equals(Rect(1, 2, 3, 4)));
    EXPECT_NE(copy.triangles.verts, view.triangles.verts);
    EXPECT_NE(copy.triangles.indices, view.triangles.indices);
    // Vertex 2 is the top right corner, whose x was 1 when the copy was made.
    quad.tr.vertices.x = 9;
    EXPECT_FLOAT_EQ(copy.triangles.verts[2].vertices.x, 1);

    // Copy of a copy, then self-assignment, then back to a view: nothing leaks or dangles
    // (the sanitizer build checks).
    PolygonInfo second(copy);
    const PolygonInfo& self = second;
    // An assignment that freed its own buffers before reading the source would lose them here.
    second = self;
    EXPECT_EQ(second.getVertCount(), 4);
    second.setQuad(&quad);
    EXPECT_FALSE(second.isOwner());
}

TEST(PolygonInfoTest, AreaIsSignedByWinding) {
    V3F_C4B_T2F verts[3] = {};
    verts[0].vertices = Vec3(0, 0, 0);
    verts[1].vertices = Vec3(4, 0, 0);
    verts[2].vertices = Vec3(0, 3, 0);
    unsigned short ccw[] = {0, 1, 2};
    unsigned short cw[] = {0, 2, 1};
    PolygonInfo info;
    EXPECT_FLOAT_EQ(info.getArea(), 0);
    info.setTriangles({verts, ccw, 3, 3});
    // The right triangle has legs 4 and 3, so its area is 4 * 3 / 2 = 6.
    EXPECT_FLOAT_EQ(info.getArea(), 6);
    info.setTriangles({verts, cw, 3, 3});
    EXPECT_FLOAT_EQ(info.getArea(), -6);
    // Two triangles of the unit quad cover it once.
    V3F_C4B_T2F_Quad quad = unitQuad();
    info.setQuad(&quad);
    // Both triangles wind the same way, so their halves add up to 1 instead of cancelling out.
    EXPECT_FLOAT_EQ(std::abs(info.getArea()), 1);
}

} // namespace
} // namespace tessera
