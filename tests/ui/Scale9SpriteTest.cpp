/*
 * Checks how a nine-slice sprite cuts its image into a 4 x 4 grid of vertices and stretches the
 * parts between fixed corners. Most geometry tests set insets and a preferred size, then read the
 * grid through grid(), which first brings the slices up to date. Others run a frame and compare
 * pixels, whose rows count up from the bottom of the screen. The content scale belongs to the
 * shared Director, so the fixture puts it back after each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UITestSupport.h"
#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/ui/TSScale9Sprite.h"

namespace tessera {
namespace {

using testing::Px;
using ui::Scale9Sprite;

class Scale9SpriteTest : public testing::UIScene {
protected:
    void TearDown() override {
        // Reset before the base class tears down, also when a test stopped early. A scale of 2
        // left behind would halve the point size of textures in the tests that follow.
        Director::getInstance()->setContentScaleFactor(1.0f);
        UIScene::TearDown();
    }

    // The distinct x and y of the 4x4 grid, left to right and bottom to top.
    static void grid(Scale9Sprite* sprite, float xs[4], float ys[4]) {
        // Setters only make the slices outdated, so they are rebuilt here before the read.
        // Vertices lie row by row from the bottom: indices 0 to 3 give the x values, and 0, 4, 8
        // and 12 give the y values. The results go out through arrays because ASSERT_EQ needs a
        // function returning void.
        sprite->updateSlicesIfNeeded();
        const auto& v = sprite->getSliceVertices();
        ASSERT_EQ(v.size(), 16u);
        for (int i = 0; i < 4; ++i) {
            xs[i] = v[size_t(i)].vertices.x;
            ys[i] = v[size_t(i * 4)].vertices.y;
        }
    }
};

TEST_F(Scale9SpriteTest, InsetsKeepCornersAndStretchTheRest) {
    Scale9Sprite* sprite = Scale9Sprite::create(testing::uiFixture("nine.png"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(30, 30)));
    // The 30-point image is cut at 10 and 20 both ways, which leaves caps of 10 on each side. At
    // 60 x 40 the far caps therefore start at 60 - 10 = 50 and 40 - 10 = 30.
    sprite->setCapInsets(Rect(10, 10, 10, 10));
    sprite->setPreferredSize(Size(60, 40));
    float xs[4], ys[4];
    grid(sprite, xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 10);
    EXPECT_FLOAT_EQ(xs[2], 50);
    EXPECT_FLOAT_EQ(xs[3], 60);
    EXPECT_FLOAT_EQ(ys[1], 10);
    EXPECT_FLOAT_EQ(ys[2], 30);
    // Nine cells of two triangles, three indices each: 9 x 6 = 54.
    EXPECT_EQ(sprite->getSliceIndices().size(), 54u);
}

TEST_F(Scale9SpriteTest, CornersReadBackAtTheirOwnSizeInOneTrianglesCommand) {
    for (float scale : {1.0f, 2.0f}) {
        // The content scale changes the pixels the insets cut, never the points drawn.
        Director::getInstance()->setContentScaleFactor(scale);
        Scene* scene = Scene::create();
        Scale9Sprite* sprite = Scale9Sprite::create(testing::uiFixture("nine.png"));
        // Insets are given in points, so dividing by the scale keeps the cut at the same 10
        // pixels. At scale 2 the corner is 5 points wide and the samples fall at x = 3, inside it,
        // and x = 7, beyond it.
        sprite->setCapInsets(Rect(10 / scale, 10 / scale, 10 / scale, 10 / scale));
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPreferredSize(Size(60, 40));
        scene->addChild(sprite);
        runOneFrame(scene);
        const float c = 10 / scale;  // corner size in points
        const int in = static_cast<int>(c) - 2;
        // Row 39 is the top row of the 40-point sprite, so these samples lie in the top left
        // corner, which is red in the image.
        EXPECT_TRUE(testing::near(pixel(1, 39 - 1), testing::kRed)) << scale;
        EXPECT_TRUE(testing::near(pixel(in, 39 - in), testing::kRed)) << scale;
        EXPECT_FALSE(testing::near(pixel(static_cast<int>(c) + 2, 39 - in), testing::kRed)) << scale;
        EXPECT_TRUE(testing::near(pixel(58, 1), Px{255, 128, 0, 255})) << scale;
        EXPECT_TRUE(testing::near(pixel(30, 20), Px{255, 255, 255, 255})) << scale;
        // The nine parts must go out as one batch, not one draw per part.
        EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 1) << scale;
    }
}

TEST_F(Scale9SpriteTest, ZeroInsetsSliceIntoThirds) {
    Scale9Sprite* sprite = Scale9Sprite::create(testing::uiFixture("nine.png"));
    // No insets were set, so the 30-point image is cut at 10 and 20. The caps keep their 10 points
    // and the centre takes the rest, 90 - 20 = 70, ending at 80.
    sprite->setPreferredSize(Size(90, 90));
    float xs[4], ys[4];
    grid(sprite, xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 10);
    EXPECT_FLOAT_EQ(xs[2], 80);
    EXPECT_FLOAT_EQ(ys[2], 80);
}

TEST_F(Scale9SpriteTest, PreferredSizeBelowTheCapsShrinksThemAndLeavesNoCentre) {
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(10, 10, 10, 10), testing::uiFixture("nine.png"));
    // The two side caps need 10 + 10 = 20 points but only 10 are there, so each shrinks to 5. Both
    // inner columns then meet at x = 5 and the centre has no width.
    sprite->setPreferredSize(Size(10, 30));
    float xs[4], ys[4];
    grid(sprite, xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 5);
    EXPECT_FLOAT_EQ(xs[2], 5);
    EXPECT_FLOAT_EQ(xs[3], 10);
}

TEST_F(Scale9SpriteTest, InsetsBeyondTheImagePushTheExcessIntoTheCentre) {
    // A left cap of 10 and a centre of 40 ask for 50 points of a 30-point image, which would leave
    // a right part of 30 - 50 = -20. The grid must still run from 0 to 30 with finite values.
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(10, 10, 40, 10), testing::uiFixture("nine.png"));
    sprite->setPreferredSize(Size(30, 30));
    float xs[4], ys[4];
    grid(sprite, xs, ys);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(xs[i]));
        EXPECT_TRUE(std::isfinite(ys[i]));
    }
    EXPECT_FLOAT_EQ(xs[0], 0);
    EXPECT_FLOAT_EQ(xs[3], 30) << "no right part is left, the centre takes it";
}

TEST_F(Scale9SpriteTest, ZeroWidthCentreWithANegativePartStaysFinite) {
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(10, 10, 0, 0), testing::uiFixture("nine.png"));
    // The second inset rectangle replaces the one from create() and again has a centre of zero
    // size. Scaling by that size would divide by zero, so the test asks for finite coordinates and
    // not for particular ones.
    sprite->setSpriteFrame(SpriteFrame::create(testing::uiFixture("nine.png"), Rect(0, 0, 30, 30), false,
                                               Vec2(-8, 0), Size(40, 30)),
                           Rect(1, 10, 0, 0));
    sprite->setPreferredSize(Size(50, 50));
    sprite->updateSlicesIfNeeded();
    for (const auto& v : sprite->getSliceVertices()) {
        EXPECT_TRUE(std::isfinite(v.vertices.x));
        EXPECT_TRUE(std::isfinite(v.vertices.y));
    }
}

TEST_F(Scale9SpriteTest, SimpleTypeDrawsOneStretchedQuad) {
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(10, 10, 10, 10), testing::uiFixture("nine.png"));
    sprite->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    sprite->setPreferredSize(Size(60, 40));
    sprite->updateSlicesIfNeeded();
    // Without slicing there is one quad: four corners and two triangles. The last vertex is the
    // corner opposite the origin, so it carries the full preferred size.
    EXPECT_EQ(sprite->getSliceVertices().size(), 4u);
    EXPECT_EQ(sprite->getSliceIndices().size(), 6u);
    EXPECT_FLOAT_EQ(sprite->getSliceVertices()[3].vertices.x, 60);
    EXPECT_FLOAT_EQ(sprite->getSliceVertices()[3].vertices.y, 40);
}

TEST_F(Scale9SpriteTest, NinePatchImageLosesItsMarkerBorder) {
    Scale9Sprite* sprite = Scale9Sprite::create(testing::uiFixture("nine.9.png"));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equals(Size(30, 30)));
    // The insets come from the markers, counted in the bordered file.
    EXPECT_TRUE(sprite->getCapInsets().equals(Rect(11, 11, 10, 10)));
    // The caps are taken from the 30-point size without the border: the right one is 30 - 11 - 10
    // = 9, so it starts at 60 - 9 = 51.
    sprite->setPreferredSize(Size(60, 60));
    float xs[4], ys[4];
    grid(sprite, xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 11);
    EXPECT_FLOAT_EQ(xs[2], 51);
    EXPECT_FLOAT_EQ(xs[3], 60);
    const auto& v = sprite->getSliceVertices();
    // The file is 32 texels wide, 30 plus one of border on each side. The first column must
    // therefore read from beyond texel 1.
    EXPECT_NEAR(v[0].texCoords.u * 32, 1.3f, 1e-3) << "the border is skipped in the texture";
}

TEST_F(Scale9SpriteTest, TurnedFrameSwapsTextureRolesButNotVertices) {
    // A 30x20 region stored turned: it occupies 20x30 texels of the 30x30 image.
    SpriteFrame* frame = SpriteFrame::create(testing::uiFixture("nine.png"), Rect(0, 0, 30, 20), true, Vec2::ZERO,
                                             Size(30, 20));
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrame(frame, Rect(10, 5, 10, 10));
    ASSERT_NE(sprite, nullptr);
    // The size and the grid follow the upright 30 x 20 frame; turning shows only in the texture
    // coordinates.
    EXPECT_TRUE(sprite->getContentSize().equals(Size(30, 20)));
    sprite->setPreferredSize(Size(60, 40));
    float xs[4], ys[4];
    grid(sprite, xs, ys);
    EXPECT_FLOAT_EQ(xs[1], 10);
    EXPECT_FLOAT_EQ(xs[3], 60);
    EXPECT_FLOAT_EQ(ys[3], 40);
    const auto& v = sprite->getSliceVertices();
    // Vertex (i, j) reads (u of j, v of i): the bottom row runs along v.
    EXPECT_FLOAT_EQ(v[1].texCoords.u, v[0].texCoords.u);
    EXPECT_NE(v[1].texCoords.v, v[0].texCoords.v);
}

TEST_F(Scale9SpriteTest, SlicingOffDrawsTheImageWholeByTheAnchor) {
    Scene* scene = Scene::create();
    Scale9Sprite* sprite = Scale9Sprite::create(testing::uiFixture("nine.png"));
    sprite->setScale9Enabled(false);
    sprite->setAnchorPoint(Vec2::ZERO);
    // The content size grows to 60 x 40 while the image stays 30 x 30. The second sample, at (45,
    // 35), is inside the content size but outside the image, so it shows the black background.
    sprite->setContentSize(Size(60, 40));
    scene->addChild(sprite);
    runOneFrame(scene);
    EXPECT_TRUE(testing::near(pixel(15, 15), Px{255, 255, 255, 255})) << "natural size, not stretched";
    EXPECT_TRUE(testing::near(pixel(45, 35), Px{0, 0, 0, 255}));
}

TEST_F(Scale9SpriteTest, GreyStateAndRefusedStates) {
    Scale9Sprite* sprite = Scale9Sprite::create(testing::uiFixture("nine.png"));
    // Kept so that the refused state can be shown to leave the very same program state in place,
    // not just an equal one.
    GLProgramState* normal = sprite->getSprite()->getGLProgramState();
    testing::LogCapture log;
    EXPECT_FALSE(sprite->setState(5));
    EXPECT_EQ(sprite->getSprite()->getGLProgramState(), normal) << "the program is kept";
    EXPECT_TRUE(log.contains("state 5 refused"));
    EXPECT_TRUE(sprite->setState(1));
    EXPECT_EQ(sprite->getSprite()->getGLProgramState(),
              GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_GRAYSCALE));
    EXPECT_EQ(sprite->getState(), Scale9Sprite::State::GRAY);

    Scene* scene = Scene::create();
    sprite->setAnchorPoint(Vec2::ZERO);
    scene->addChild(sprite);
    runOneFrame(scene);
    // Two points in from the left and top of the 30-point sprite, in the corner that is red in the
    // normal state. Grey means three equal channels; 3 is left for rounding.
    const Px corner = pixel(2, 28);
    EXPECT_NEAR(corner[0], corner[1], 3) << "red comes out grey";
    EXPECT_NEAR(corner[1], corner[2], 3);
}

TEST_F(Scale9SpriteTest, SetCapInsetsKeepsTheContentSize) {
    Scale9Sprite* sprite = Scale9Sprite::create(testing::uiFixture("nine.png"));
    sprite->setPreferredSize(Size(70, 50));
    sprite->setCapInsets(Rect(5, 5, 20, 20));
    EXPECT_TRUE(sprite->getContentSize().equals(Size(70, 50)));
    // Insets are measured on the 30-point image and not on the preferred width of 70: 30 - 5 - 20
    // = 5.
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 5);
}

TEST_F(Scale9SpriteTest, MissingFrameNameFailsWithALogLine) {
    testing::LogCapture log;
    // A missing frame name yields no sprite at all, unlike a missing file, so callers that pass
    // frame names have to check for null.
    EXPECT_EQ(Scale9Sprite::createWithSpriteFrameName("no-such-frame"), nullptr);
    EXPECT_TRUE(log.contains("Could not allocate Scale9Sprite()"));
    EXPECT_NE(Scale9Sprite::create("no-such-file.png"), nullptr) << "a missing file still gives an empty sprite";
}

} // namespace
} // namespace tessera
