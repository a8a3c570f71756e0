// Skybox: six coloured faces through the visiting camera, the node colour, counters, the
// plain and the vertex-array paths, a null texture and reload.
#include <gtest/gtest.h>

#include "3d/Terrain3DTestSupport.h"
#include "tessera/3d/TSSkybox.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTextureCube.h"

namespace tessera {
namespace {

using testing::near;
using testing::Px;

// Each face has its own colour, so one pixel tells which way the camera really looks.
class SkyboxTest : public testing::Terrain3DFrame {
protected:
    // The images go in as +x, −x, +y, −y, +z, −z; swapping two would swap the colours the tests
    // expect. The result is null when a face cannot be read.
    Skybox* sky() {
        return Skybox::create("sky_px.png", "sky_nx.png", "sky_py.png", "sky_ny.png", "sky_pz.png", "sky_nz.png");
    }
    // The centre pixel with the camera looking from the origin towards `direction`.
    Px looking(Scene* /*scene*/, const Vec3& direction) {
        _camera->setPosition3D(Vec3::ZERO);
        // An up vector parallel to the view leaves the camera's roll undefined. Looking along (0,
        // 1, 0) or (0, −1, 0) therefore takes −z as up, and level directions take +y.
        _camera->lookAt(direction, std::fabs(direction.y) > 0.5f ? Vec3(0, 0, -1) : Vec3(0, 1, 0));
        // The pixel shows the new direction only after another frame, so the scene must already be
        // running.
        Director::getInstance()->mainLoop();
        return px(kWidth / 2, kHeight / 2);
    }
};

TEST_F(SkyboxTest, EachDirectionShowsItsFaceTintedByTheNodeColour) {
    Skybox* skybox = sky();
    ASSERT_NE(skybox, nullptr);
    Scene* scene = sceneLookingAt(Vec3(0, 0, 0), Vec3(0, 0, -1));
    addSeen(scene, skybox);
    runOneFrame(scene);
    EXPECT_TRUE(near(looking(scene, Vec3(1, 0, 0)), Px{255, 0, 0, 255}));
    EXPECT_TRUE(near(looking(scene, Vec3(-1, 0, 0)), Px{0, 255, 255, 255}));
    EXPECT_TRUE(near(looking(scene, Vec3(0, 1, 0)), Px{0, 255, 0, 255}));
    EXPECT_TRUE(near(looking(scene, Vec3(0, -1, 0)), Px{255, 0, 255, 255}));
    const Px front = looking(scene, Vec3(0, 0, -1));
    const Px back = looking(scene, Vec3(0, 0, 1));
    // Either z face may be in front; the next check then requires the other direction to show a
    // different one.
    EXPECT_TRUE(near(front, Px{255, 255, 0, 255}) || near(front, Px{0, 0, 255, 255}));
    EXPECT_FALSE(near(front, back));

    // Anywhere, at any scale, moved with the camera unturned: the same picture.
    skybox->setPosition3D(Vec3(40, -7, 3));
    skybox->setScale(0.01f);
    _camera->setPosition3D(Vec3(100, 50, 20));
    // From (100, 50, 20) to (101, 50, 20) is the direction (1, 0, 0), so the +x face's red is due.
    _camera->lookAt(Vec3(101, 50, 20));
    Director::getInstance()->mainLoop();
    // A pixel near the corner, not the centre: at scale 0.01 the sky must still fill the view.
    EXPECT_TRUE(near(px(5, 5), Px{255, 0, 0, 255}));

    skybox->setColor(Color3B(128, 128, 128));
    Director::getInstance()->mainLoop();
    // Red is 255 × 128 / 255 = 128, with a tolerance of 4 for rounding.
    EXPECT_TRUE(near(px(kWidth / 2, kHeight / 2), Px{128, 0, 0, 255}, 4));
}

TEST_F(SkyboxTest, OneDrawOfEightVerticesAndTheStateItLeaves) {
    Skybox* skybox = sky();
    Scene* scene = sceneLookingAt(Vec3(0, 0, 0), Vec3(1, 0, 0));
    addSeen(scene, skybox);
    runOneFrame(scene);
    Renderer* renderer = Director::getInstance()->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    // The count is of vertices, one for each corner of a cube, not of the indices that join them.
    EXPECT_EQ(renderer->getDrawnVertices(), 8);
    GLint depthFunc = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &depthFunc);
    // Read from GL itself once the frame is over, so it is the state that later drawing finds.
    EXPECT_EQ(depthFunc, GL_LEQUAL);
    EXPECT_NE(skybox->getVAOName(), 0u);  // this configuration shares vertex arrays

    // A null texture is refused; without any, nothing is drawn.
    skybox->setTexture(nullptr);
    // The refused call must leave the earlier texture in place.
    EXPECT_NE(skybox->getTexture(), nullptr);
    Skybox* bare = Skybox::create();
    ASSERT_NE(bare, nullptr);
    // Must go first, or its own batch would spoil the count of 0 expected for the bare one.
    skybox->removeFromParent();
    addSeen(scene, bare);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);

    // A face that cannot be read: no skybox.
    EXPECT_EQ(Skybox::create("sky_px.png", "missing.png", "sky_py.png", "sky_ny.png", "sky_pz.png", "sky_nz.png"),
              nullptr);
}

TEST_F(SkyboxTest, DrawsAgainAfterReload) {
    Skybox* skybox = sky();
    // The 0.001 keeps the view from being exactly parallel to a y up vector, yet the centre still
    // falls on the +y face.
    Scene* scene = sceneLookingAt(Vec3(0, 0, 0), Vec3(0, 1, 0.001f));
    addSeen(scene, skybox);
    runOneFrame(scene);
    const Px before = px(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(near(before, Px{0, 255, 0, 255}));
    skybox->reload();
    // Black differs from the green in `before`, so a sky that fails to draw cannot match it.
    glClearColor(0, 0, 0, 1);
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(px(kWidth / 2, kHeight / 2), before));
}

// Without shareable vertex arrays: the attributes are pointed at the buffers each draw.
class SkyboxPlainTest : public SkyboxTest {
protected:
    // The hook is replaced before a test creates its skybox, since getVAOName() is already checked
    // right after creation. Only one entry of the copy changes; the others keep working as before.
    void SetUp() override {
        SkyboxTest::SetUp();
        _savedHooks = GL::getStateCacheHooks();
        GL::StateCacheHooks hooks = _savedHooks;
        hooks.supportsShareableVAO = [] { return false; };
        GL::setStateCacheHooks(hooks);
    }
    // The hooks are shared by the whole process, so they must be put back or later tests would run
    // without vertex arrays too. The base fixture is torn down first, still under the replaced
    // hook.
    void TearDown() override {
        SkyboxTest::TearDown();
        GL::setStateCacheHooks(_savedHooks);
    }
    GL::StateCacheHooks _savedHooks;
};

TEST_F(SkyboxPlainTest, DrawsTheSameWithoutAVertexArray) {
    // Stops here if the hook has no effect; otherwise the test could pass by way of the
    // vertex-array path.
    ASSERT_FALSE(Renderer::supportsVAO());
    Skybox* skybox = sky();
    ASSERT_NE(skybox, nullptr);
    EXPECT_EQ(skybox->getVAOName(), 0u);
    Scene* scene = sceneLookingAt(Vec3(0, 0, 0), Vec3(1, 0, 0));
    addSeen(scene, skybox);
    runOneFrame(scene);
    EXPECT_TRUE(near(px(kWidth / 2, kHeight / 2), Px{255, 0, 0, 255}));
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 1);
    // Leaves the scene while the replaced hook is still in force, ahead of TearDown.
    skybox->removeFromParent();
}

} // namespace
} // namespace tessera
