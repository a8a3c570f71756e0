/*
 * Checks what each camera background brush paints and which GL state it leaves behind. Pixels come
 * by two routes: frameWith sets the brush on a scene's default camera and lets the engine draw a
 * frame, while drawnDirectly calls the brush itself so that a test can choose the camera's
 * rotation. Both return the centre pixel, which is compared with a small tolerance. Where a test
 * calls GL or a brush itself, an empty frame runs first so that a context is current.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/PixelAssert.h"
#include "support/SceneFrame.h"

#include "SceneFixtures.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSES2Renderer-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSCameraBackgroundBrush.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace {

using testing::kSheets;

using Pixel = testing::Px;

// The view may have as few as six bits for a channel, so allow for that rounding.
::testing::AssertionResult nearSixBits(const Pixel& actual, const Pixel& expected) {
    // Six bits give 64 levels, about 4 apart on the 0 to 255 scale, so a channel can be off by
    // that much and still be right.
    return testing::nearRGBA(actual, expected, 4);
}

// The result is null if a face cannot be loaded, so callers assert on it before use.
CameraBackgroundBrush* skybox() {
    return CameraBackgroundBrush::createSkyboxBrush(kSheets + "sky_px.png", kSheets + "sky_nx.png",
                                                    kSheets + "sky_py.png", kSheets + "sky_ny.png",
                                                    kSheets + "sky_pz.png", kSheets + "sky_nz.png");
}

// Reads the vertex colours the colour brush draws with.
class ColorBrushProbe : public CameraBackgroundColorBrush {
public:
    // The probe is built directly instead of through a create function, so it has to run init
    // itself before its quad is used.
    ColorBrushProbe() { init(); }
    std::array<Color4B, 4> colors() const { return {_quad.tl.colors, _quad.bl.colors, _quad.tr.colors, _quad.br.colors}; }
};

class CameraBrushTest : public testing::SceneFrame {
protected:
    // With a black clear colour, a pixel the brush did not touch reads as {0, 0, 0, 255}.
    void SetUp() override {
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    }

    // One frame of a scene whose default camera paints with `brush`; the centre pixel.
    Pixel frameWith(CameraBackgroundBrush* brush) {
        Scene* scene = Scene::create();
        scene->getDefaultCamera()->setBackgroundBrush(brush);
        runOneFrame(scene);
        return pixel(kWidth / 2, kHeight / 2);
    }

    // Draws the brush straight into the view's frame buffer, as a camera of the given
    // rotation would; the centre pixel.
    Pixel drawnDirectly(CameraBackgroundBrush* brush, const Vec3& cameraRotation) {
        runOneFrame(Scene::create());  // a current context with the engine's state
        // On iOS the view draws into a frame buffer object of its own, not object 0, so the name
        // has to be asked for.
        glBindFramebuffer(GL_FRAMEBUFFER, _view->getTSEAGLView()->renderer()->defaultFramebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        // Depth is cleared too, so that nothing left by the empty frame can affect what the brush
        // draws.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Camera* camera = Camera::create();
        camera->setRotation3D(cameraRotation);
        brush->drawBackground(camera);
        return pixel(kWidth / 2, kHeight / 2);
    }
};

TEST_F(CameraBrushTest, EachBrushReportsItsType) {
    // The casts pin the numbers behind the enum, 0 to 3, so reordering its values would fail here.
    EXPECT_EQ(int(CameraBackgroundBrush::createNoneBrush()->getBrushType()), 0);
    EXPECT_EQ(int(CameraBackgroundBrush::createDepthBrush()->getBrushType()), 1);
    EXPECT_EQ(int(CameraBackgroundBrush::createColorBrush(Color4F(1, 1, 1, 1), 1)->getBrushType()), 2);
    CameraBackgroundBrush* sky = skybox();
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(int(sky->getBrushType()), 3);
    EXPECT_EQ(int(CameraBackgroundSkyBoxBrush::create()->getBrushType()), 3);
}

TEST_F(CameraBrushTest, ColourBrushPaintsItsColourTruncatedToBytes) {
    ColorBrushProbe probe;
    probe.setColor(Color4F(1, 0.5f, 0, 1));
    // 0.5 * 255 is 127.5, which truncates to 127 where rounding would give 128. The pixel check
    // below is too coarse to tell the two apart, so the vertex colours are compared exactly.
    for (const Color4B& color : probe.colors()) EXPECT_EQ(color, Color4B(255, 127, 0, 255));

    EXPECT_TRUE(nearSixBits(frameWith(CameraBackgroundBrush::createColorBrush(Color4F(1, 0.5f, 0, 1), 0.5f)),
                     Pixel{255, 127, 0, 255}));
}

TEST_F(CameraBrushTest, DepthAndNoneBrushesLeaveTheColourAlone) {
    // Blue stands out from the fixture's black, so a brush that wrote any other colour would be
    // noticed.
    Director::getInstance()->setClearColor(Color4F(0, 0, 1, 1));
    EXPECT_TRUE(nearSixBits(frameWith(CameraBackgroundBrush::createDepthBrush(0.5f)), Pixel{0, 0, 255, 255}));
    EXPECT_TRUE(nearSixBits(frameWith(CameraBackgroundBrush::createNoneBrush()), Pixel{0, 0, 255, 255}));
}

// One depth set-up, put in place before the brush draws and expected again afterwards.
struct DepthState {
    bool test;
    GLenum func;
    GLboolean write;
};

TEST_F(CameraBrushTest, DepthPassesPutTheDepthStateBackAndOpenTheMasks) {
    runOneFrame(Scene::create());
    // The first entry matches GL's defaults and the other two do not, so a brush that merely reset
    // the state instead of restoring it would fail on those.
    const DepthState before[] = {{false, GL_LESS, GL_TRUE}, {true, GL_LEQUAL, GL_FALSE}, {true, GL_GREATER, GL_TRUE}};
    CameraBackgroundBrush* brushes[] = {CameraBackgroundBrush::createDepthBrush(0.5f),
                                        CameraBackgroundBrush::createColorBrush(Color4F(1, 0, 0, 1), 0.5f)};
    for (CameraBackgroundBrush* brush : brushes) {
        for (const DepthState& state : before) {
            SCOPED_TRACE(int(brush->getBrushType()));
            if (state.test) {
                glEnable(GL_DEPTH_TEST);
            } else {
                glDisable(GL_DEPTH_TEST);
            }
            glDepthFunc(state.func);
            glDepthMask(state.write);
            // Starts with red and blue closed. Unlike the depth state, the colour mask is not
            // expected back as it was: the brush must leave all four channels open.
            glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);

            brush->drawBackground(Scene::create()->getDefaultCamera());

            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, state.test);
            GLint func = 0;
            glGetIntegerv(GL_DEPTH_FUNC, &func);
            EXPECT_EQ(GLenum(func), state.func);
            GLboolean write = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &write);
            EXPECT_EQ(write, state.write);
            GLint stencilMask = 0;
            glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
            // The query returns the whole mask word, but only the low eight bits matter to an
            // eight-bit stencil buffer, so the rest is ignored.
            EXPECT_EQ(stencilMask & 0xFF, 0xFF);
            GLboolean colorMask[4] = {};
            glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
            for (GLboolean channel : colorMask) EXPECT_EQ(channel, GL_TRUE);
        }
    }
}

TEST_F(CameraBrushTest, SkyboxShowsTheFaceTheCameraLooksAt) {
    CameraBackgroundBrush* sky = skybox();
    ASSERT_NE(sky, nullptr);
    // Held across the calls below because each of them runs a frame, and the autorelease pool may
    // drop the brush when a frame ends.
    sky->retain();
    // Unturned, the camera looks down -Z (cyan); turned 90 degrees about Y, down -X (lime).
    EXPECT_TRUE(nearSixBits(drawnDirectly(sky, Vec3(0, 0, 0)), Pixel{0, 255, 255, 255}));
    EXPECT_TRUE(nearSixBits(drawnDirectly(sky, Vec3(0, 90, 0)), Pixel{0, 255, 0, 255}));
    // The same face must appear by the engine's own route, where the scene's default camera is
    // unturned.
    EXPECT_TRUE(nearSixBits(frameWith(sky), Pixel{0, 255, 255, 255}));
    sky->release();
}

TEST_F(CameraBrushTest, SkyboxThatIsNotActivedDrawsNothingAndIsNotValid) {
    auto* sky = static_cast<CameraBackgroundSkyBoxBrush*>(skybox());
    ASSERT_NE(sky, nullptr);
    sky->retain();
    EXPECT_TRUE(sky->isValid());
    sky->setActived(false);
    EXPECT_FALSE(sky->isValid());
    // The black is the clear colour from drawnDirectly, so the skybox left the pixel alone.
    EXPECT_TRUE(nearSixBits(drawnDirectly(sky, Vec3(0, 0, 0)), Pixel{0, 0, 0, 255}));
    sky->release();
}

TEST_F(CameraBrushTest, SkyboxCountsOneBatchOfEightVertices) {
    CameraBackgroundBrush* sky = skybox();
    ASSERT_NE(sky, nullptr);
    sky->retain();
    runOneFrame(Scene::create());
    Renderer* renderer = Director::getInstance()->getRenderer();
    // The empty frame may have left counts of its own, so the test compares differences and not
    // totals.
    const ssize_t batches = renderer->getDrawnBatches();
    const ssize_t vertices = renderer->getDrawnVertices();
    sky->drawBackground(Scene::create()->getDefaultCamera());
    EXPECT_EQ(renderer->getDrawnBatches(), batches + 1);
    // Eight is the number of corners of a cube, shared between its faces; four for each face would
    // make 24.
    EXPECT_EQ(renderer->getDrawnVertices(), vertices + 8);
    sky->release();
}

TEST_F(CameraBrushTest, SkyboxFromMissingFacesIsNull) {
    // The first five faces are the ones skybox() loads, so a single missing face is enough to
    // refuse the whole brush.
    EXPECT_EQ(CameraBackgroundBrush::createSkyboxBrush(kSheets + "sky_px.png", kSheets + "sky_nx.png",
                                                       kSheets + "sky_py.png", kSheets + "sky_ny.png",
                                                       kSheets + "sky_pz.png", kSheets + "no-such-face.png"),
              nullptr);
}

} // namespace
} // namespace tessera
