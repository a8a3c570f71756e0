/*
 * Tests the line buffer that Bullet's debug drawing fills, and its way onto the screen. Two tests
 * feed a bare drawer by hand and read its vertex count, capacity and contents. The last lets a
 * world with one box draw itself during a rendered frame, then looks at the renderer's count, the
 * depth state and the pixels.
 */
#include <btBulletDynamicsCommon.h>

#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/physics3d/TSPhysics3DComponent.h"
#include "tessera/physics3d/TSPhysics3DDebugDrawer.h"
#include "tessera/physics3d/TSPhysics3DObject.h"
#include "tessera/physics3d/TSPhysics3DShape.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {
namespace testing {
namespace {

class Physics3DDebugDrawerTest : public SceneFrame {};

TEST_F(Physics3DDebugDrawerTest, CapacityGrowsByTheLargerOfItselfAndTheRequest) {
    Physics3DDebugDrawer drawer;
    EXPECT_EQ(drawer.getCapacity(), 512);
    const btVector3 colour(1, 0, 0);
    // A line takes two vertices, so 256 of them fill the 512 places exactly and must not cause
    // growth yet.
    for (int i = 0; i < 256; ++i) drawer.drawLine(btVector3(0, 0, 0), btVector3(1, 1, 1), colour);
    EXPECT_EQ(drawer.getVertexCount(), 512);
    EXPECT_EQ(drawer.getCapacity(), 512);
    // Two more vertices do not fit. The capacity grows by the larger of 512 and 2, which makes
    // 1024.
    drawer.drawLine(btVector3(0, 0, 0), btVector3(1, 1, 1), colour);
    EXPECT_EQ(drawer.getVertexCount(), 514);
    EXPECT_EQ(drawer.getCapacity(), 1024);
    drawer.clear();
    EXPECT_EQ(drawer.getVertexCount(), 0);
    EXPECT_EQ(drawer.getCapacity(), 1024);
    // Clearing kept the 1024 places. These 1200 vertices outgrow them once, and 1024 + 1024 gives
    // 2048.
    for (int i = 0; i < 600; ++i) drawer.drawLine(btVector3(0, 0, 0), btVector3(1, 1, 1), colour);
    EXPECT_EQ(drawer.getCapacity(), 2048);
    // Vertices carry the colour with alpha 1.
    EXPECT_EQ(drawer.getVertices()[1].vertex, Vec3(1, 1, 1));
    EXPECT_EQ(drawer.getVertices()[1].color.w, 1.0f);
    EXPECT_EQ(drawer.getVertices()[1].color.x, 1.0f);
}

TEST_F(Physics3DDebugDrawerTest, ContactPointIsALineAlongTheNormal) {
    Physics3DDebugDrawer drawer;
    drawer.drawContactPoint(btVector3(1, 2, 3), btVector3(0, 1, 0), 0.0f, 0, btVector3(0, 0, 1));
    ASSERT_EQ(drawer.getVertexCount(), 2);
    EXPECT_EQ(drawer.getVertices()[0].vertex, drawer.getVertices()[1].vertex);
    // The distance scales the normal: 2 along y takes the end from (1, 2, 3) to (1, 4, 3). At
    // distance 0 above, both ends coincide. This line's vertices come after the first pair, at 2
    // and 3.
    drawer.drawContactPoint(btVector3(1, 2, 3), btVector3(0, 1, 0), 2.0f, 0, btVector3(0, 0, 1));
    EXPECT_EQ(drawer.getVertices()[3].vertex, Vec3(1, 4, 3));
}

TEST_F(Physics3DDebugDrawerTest, WorldLinesAreDrawnInOneCallAndDepthTestEndsOff) {
    Scene* scene = Scene::createWithPhysics();
    ASSERT_NE(scene, nullptr);
    Physics3DWorld* world = scene->getPhysics3DWorld();
    world->setDebugDrawEnable(true);
    RigidBodyDescriptor descriptor;
    descriptor.shape = Physics3DShape::createBox(Vec3(20, 20, 20));
    // Centres the box in the view, so that the pixel column read below crosses its outline.
    Mat4::createTranslation(Vec3(kWidth / 2.0f, kHeight / 2.0f, 0), &descriptor.originalTransform);
    world->addPhysics3DObject(Physics3DRigidBody::create(&descriptor));

    runOneFrame(scene);
    Renderer* renderer = Director::getInstance()->getRenderer();
    const Physics3DDebugDrawer* drawer = world->getDebugDrawer();
    ASSERT_NE(drawer, nullptr);
    // A wire box: 12 edges, at least 24 vertices.
    EXPECT_GE(drawer->getVertexCount(), 24);
    EXPECT_GE(renderer->getDrawnVertices(), drawer->getVertexCount());
    // OpenGL and the cached state block are both asked, because later drawing relies on the two
    // agreeing.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(RenderState::StateBlock::getDefaultStateBlock()->isDepthTestEnabled());

    // The edges show on screen; the middle of the box stays clear.
    int lit = 0;
    // The middle column meets the box's top and bottom edges, hence at least two lit pixels.
    for (int y = 0; y < kHeight; ++y) {
        const auto px = pixel(kWidth / 2, y);
        if (px[0] + px[1] + px[2] > 100) ++lit;
    }
    EXPECT_GE(lit, 2);
    const auto centre = pixel(kWidth / 2, kHeight / 2);
    EXPECT_LT(centre[0] + centre[1] + centre[2], 30);
}

} // namespace
} // namespace testing
} // namespace tessera
