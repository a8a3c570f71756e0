/*
 * Exercises nav mesh debug drawing in two ways: by calling the recorder directly and reading back
 * its primitives and vertices, then by running frames of a scene and reading pixels. Order matters
 * to the recorder: vertices count between begin and end, and a primitive carries the depth mask
 * set before its begin. In the scene the same mesh and debug camera run with drawing off and then
 * on, so the switch alone accounts for the recorded vertices.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshDebugDraw.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

class NavMeshDebugDrawTest : public SceneFrame {};

TEST_F(NavMeshDebugDrawTest, RecorderKeepsPrimitivesAndPackedColours) {
    NavMeshDebugDraw draw;
    draw.vertex(1, 2, 3, 0xffffffffu);  // outside begin/end: dropped
    EXPECT_TRUE(draw.getVertices().empty());
    draw.depthMask(false);
    draw.begin(DU_DRAW_LINES, 3.0f);
    draw.begin(DU_DRAW_TRIS);  // nested: joins the open one
    draw.vertex(1, 2, 3, duRGBA(255, 128, 0, 51));
    const float uv[2] = {0, 0};
    const float pos[3] = {4, 5, 6};
    draw.vertex(pos, 0u, uv);  // textured vertices are ignored
    draw.vertex(pos, duRGBA(0, 0, 255, 255));
    draw.end();
    draw.depthMask(true);
    // A begin with no vertices still leaves a primitive, hence the two expected below. Quads are
    // recorded as GL_POINTS.
    draw.begin(DU_DRAW_QUADS);
    draw.end();
    ASSERT_EQ(draw.getPrimitives().size(), 2u);
    const NavMeshDebugDraw::Primitive* lines = draw.getPrimitives()[0];
    EXPECT_EQ(lines->type, static_cast<GLenum>(GL_LINES));
    EXPECT_FALSE(lines->depthMask);
    // start and end index the shared vertex list, end being one past the last: the two accepted
    // vertices give 0 and 2.
    EXPECT_EQ(lines->start, 0u);
    EXPECT_EQ(lines->end, 2u);
    EXPECT_EQ(lines->size, 3.0f);
    EXPECT_EQ(draw.getPrimitives()[1]->type, static_cast<GLenum>(GL_POINTS));
    EXPECT_TRUE(draw.getPrimitives()[1]->depthMask);
    const Vec4 colour = draw.getVertices()[0].color;
    // The factor is 1/255 as a float, so packed bytes become 0 to 1: 128 gives about 0.502, 51
    // gives 0.2.
    EXPECT_FLOAT_EQ(colour.x, 1.0f * 255 * 0.003921569f);
    EXPECT_FLOAT_EQ(colour.y, 128 * 0.003921569f);
    EXPECT_FLOAT_EQ(colour.w, 51 * 0.003921569f);
    EXPECT_EQ(draw.getVertices()[1].position, Vec3(4, 5, 6));
    draw.clear();
    EXPECT_TRUE(draw.getVertices().empty());
    EXPECT_TRUE(draw.getPrimitives().empty());
    RenderState::StateBlock* block = draw.getStateBlock();
    ASSERT_NE(block, nullptr);
}

TEST_F(NavMeshDebugDrawTest, MeshIsDrawnInItsDebugCamerasPass) {
    Scene* scene = Scene::create();
    const std::string dir = TESSERA_TEST_FIXTURES;
    NavMesh* mesh = NavMesh::create(dir + "/floor_block.bin", dir + "/floor_block.gset");
    ASSERT_NE(mesh, nullptr);
    scene->setNavMesh(mesh);
    Camera* camera = Camera::createPerspective(60.0f, static_cast<float>(kWidth) / kHeight, 0.1f, 100.0f);
    // The hundredth in z keeps the downward view from being exactly parallel to the y axis.
    camera->setPosition3D(Vec3(0, 14, 0.01f));
    camera->lookAt(Vec3(0, 0, 0));
    camera->setCameraFlag(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(camera);
    scene->setNavMeshDebugCamera(camera);

    // Off: nothing recorded.
    runOneFrame(scene);
    EXPECT_TRUE(mesh->getDebugDrawer().getVertices().empty());

    mesh->setDebugDrawEnable(true);
    runOneFrame(scene);
    EXPECT_FALSE(mesh->getDebugDrawer().getVertices().empty());
    // The floor's polygons show in translucent blue away from the block; black beyond the floor.
    const auto floor = pixel(kWidth / 2 + 12, kHeight / 2);
    EXPECT_GT(floor[2], floor[0] + 20);
    const auto corner = pixel(1, 1);
    EXPECT_LT(corner[0] + corner[1] + corner[2], 30);
}

} // namespace
} // namespace testing
} // namespace tessera
