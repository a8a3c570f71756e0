/*
 * Draws into off-screen textures with real GL calls and judges the result from image read-backs,
 * screen pixels, recorded GL state or saved files. Drawing and saving only queue work: nothing
 * reaches the texture or the disk until a frame or flush renders the queue. The fixture sends file
 * output to a temporary directory and keeps the nodes in its own pool, which has to be emptied
 * while the director still exists.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSRenderTexture.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace {

using testing::Px;
using testing::near;

// RGBA at (x, y) of an RGBA8 image, y = 0 the top row.
Px imagePixel(Image* image, int x, int y) {
    // Four bytes per pixel, rows stored one after another: in a 32-wide image (2, 14) starts at
    // byte (14 * 32 + 2) * 4 = 1800. There is no bounds check, so x and y must lie inside the
    // image.
    const unsigned char* p = image->getData() + (size_t(y) * size_t(image->getWidth()) + size_t(x)) * 4;
    return Px{p[0], p[1], p[2], p[3]};
}

// Records the viewport and framebuffer binding in render order.
class ViewportProbe : public Node {
public:
    static ViewportProbe* create() {
        auto* node = new ViewportProbe();
        node->init();
        node->autorelease();
        return node;
    }
    // Only queues a command. The values are read when the renderer runs it, inside whichever pass
    // it was queued for; read here, they would describe the state at visit time.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _command.init(getGlobalZOrder(), transform, flags);
        _command.func = [this] {
            glGetIntegerv(GL_VIEWPORT, viewport.data());
            projection = Director::getInstance()->getMatrix(MatrixStackType::PROJECTION);
            // Counts executions, not visits, so a test can tell a probe that ran from one still
            // holding its zeroed viewport.
            ++runs;
        };
        renderer->addCommand(&_command);
    }
    // In GL's order: x, y, width, height.
    std::array<GLint, 4> viewport{};
    Mat4 projection;
    int runs = 0;

private:
    // The renderer is given a pointer to this, so it lives in the node and not on draw's stack.
    // The node has to survive until the queue is rendered.
    CustomCommand _command;
};

class RenderTextureTest : public testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
        // Remembered so TearDown can put the shared FileUtils back for later tests.
        _savedWritable = FileUtils::getInstance()->getWritablePath();
        // With an empty path the next line would make "/" the writable directory.
        ASSERT_FALSE(_dir.path().empty());
        FileUtils::getInstance()->setWritablePath(_dir.path() + "/");
        // Created after the base set-up, so the nodes a test makes land here and TearDown can free
        // them at a moment of its choosing.
        _pool.reset(new AutoreleasePool("render texture test"));
    }
    void TearDown() override {
        // Render textures give their group's queue back to the director that made it, so
        // they go before it does.
        _pool.reset();
        FileUtils::getInstance()->setWritablePath(_savedWritable);
        SceneFrame::TearDown();
    }

    // Runs what has been queued outside a frame.
    void flush() {
        Renderer* renderer = Director::getInstance()->getRenderer();
        // Rendering runs the commands and clearing drops them, so the next flush or frame doesn't
        // start with old ones.
        renderer->render();
        renderer->clear();
    }

    testing::TempDir _dir{"render-texture"};
    std::unique_ptr<AutoreleasePool> _pool;
    std::string _savedWritable;
};

TEST_F(RenderTextureTest, ClearFillsTheTextureAndLeavesTheClearColourAlone) {
    RenderTexture* rt = RenderTexture::create(16, 8);
    ASSERT_NE(rt, nullptr);
    // A distinctive colour, unlike the red used below, so a clear that leaves its own colour
    // behind in the GL state would be noticed.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    rt->clear(1, 0, 0, 1);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->render();

    // Read straight after rendering and before the queue is cleared, so nothing but the rendered
    // commands can have changed it.
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    renderer->clear();
    EXPECT_FLOAT_EQ(clearColor[0], 0.25f);
    EXPECT_FLOAT_EQ(clearColor[2], 0.75f);

    // The caller owns the returned image and has to release it, as the tests here do.
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 16);
    EXPECT_EQ(image->getHeight(), 8);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Px px = imagePixel(image, x, y);
            // Asserting stops at the first wrong pixel instead of reporting up to 128 of them.
            ASSERT_EQ(px, (Px{255, 0, 0, 255})) << x << ", " << y;
        }
    }
    image->release();
}

TEST_F(RenderTextureTest, NodesVisitedBetweenBeginAndEndDrawIntoTheTexture) {
    RenderTexture* rt = RenderTexture::create(32, 16);
    DrawNode* square = DrawNode::create();
    square->drawSolidRect(Vec2(0, 0), Vec2(8, 4), Color4F(0, 1, 0, 1));
    Renderer* renderer = Director::getInstance()->getRenderer();

    // Commands queued from here to end belong to the texture's pass; the visit in between records
    // the square there and not on the screen.
    rt->beginWithClear(0, 0, 1, 1);
    square->visit(renderer, Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    rt->end();
    flush();

    // Flipped (the default): row 0 is the top, the square sits at the bottom left.
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    // The square covers x 0..8 and the lowest 4 of 16 rows. Row 14 from the top is row 1 from the
    // bottom, so (2, 14) is green; (10, 14) is right of it and (2, 2) above it, both in the clear
    // colour.
    EXPECT_TRUE(near(imagePixel(image, 2, 14), Px{0, 255, 0, 255}));
    EXPECT_TRUE(near(imagePixel(image, 10, 14), Px{0, 0, 255, 255}));
    EXPECT_TRUE(near(imagePixel(image, 2, 2), Px{0, 0, 255, 255}));
    image->release();

    // Without the flip row 0 is the bottom one, so the same square is found at row 1.
    Image* unflipped = rt->newImage(false);
    EXPECT_TRUE(near(imagePixel(unflipped, 2, 1), Px{0, 255, 0, 255}));
    unflipped->release();
}

TEST_F(RenderTextureTest, ScaledTextureIsInPixelsAndItsPassUsesThatViewport) {
    Director* director = Director::getInstance();
    // The factor applies only while the texture is created: 20 x 10 points become 40 x 20 pixels.
    // It is back at 1 before the frame, so the screen's viewport isn't scaled.
    director->setContentScaleFactor(2.0f);
    RenderTexture* rt = RenderTexture::create(20, 10);
    director->setContentScaleFactor(1.0f);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getTexture()->getPixelsWide(), 40);
    EXPECT_EQ(rt->getTexture()->getPixelsHigh(), 20);
    // Texture rows start at the bottom, so the sprite showing them is flipped to stand upright.
    EXPECT_TRUE(rt->getSprite()->isFlippedY());
    EXPECT_EQ(rt->getSprite()->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    ViewportProbe* inside = ViewportProbe::create();
    ViewportProbe* after = ViewportProbe::create();
    rt->addChild(inside);
    rt->setAutoDraw(true);
    Scene* scene = Scene::create();
    scene->addChild(rt);
    // Drawn after the render texture, so it sees whether the pass put the screen's viewport back.
    scene->addChild(after);
    runOneFrame(scene);

    EXPECT_EQ(inside->runs, 1);
    EXPECT_EQ(inside->viewport, (std::array<GLint, 4>{0, 0, 40, 20}));
    EXPECT_EQ(after->viewport, (std::array<GLint, 4>{0, 0, kWidth, kHeight}));
}

TEST_F(RenderTextureTest, KeepMatrixLeavesTheCallersProjectionInsideThePass) {
    // Both settings are run because the comparison must fail for one: unless the pass replaces the
    // projection when keep is false, the true case would prove nothing.
    for (const bool keep : {false, true}) {
        RenderTexture* rt = RenderTexture::create(16, 16);
        rt->setKeepMatrix(keep);
        ViewportProbe* inside = ViewportProbe::create();
        ViewportProbe* outside = ViewportProbe::create();
        rt->addChild(inside);
        rt->setAutoDraw(true);
        Scene* scene = Scene::create();
        scene->addChild(outside);
        scene->addChild(rt);
        runOneFrame(scene);
        ASSERT_EQ(inside->runs, 1);
        // Compares all 16 floats bit for bit; being equal has to coincide with keep.
        EXPECT_EQ(std::memcmp(inside->projection.m, outside->projection.m, sizeof(float) * 16) == 0, keep);
    }
}

TEST_F(RenderTextureTest, AutoDrawShowsTheChildrenOnlyThroughTheTexture) {
    RenderTexture* rt = RenderTexture::create(32, 24);
    DrawNode* lowerHalf = DrawNode::create();
    lowerHalf->drawSolidRect(Vec2(0, 0), Vec2(32, 12), Color4F(0, 1, 0, 1));
    // Texture pixels are world points, and children keep the node's transform: this
    // puts the child at the texture's origin.
    lowerHalf->setPosition(Vec2(-32, -24));
    rt->addChild(lowerHalf);
    rt->setAutoDraw(true);
    // Selects the colour buffer for clearing; the colour set on the next line fills what the child
    // leaves open.
    rt->setClearFlags(GL_COLOR_BUFFER_BIT);
    rt->setClearColor(Color4F(0, 0, 1, 1));
    // The sprite is centred on the node: the texture covers x 16..48, y 12..36.
    rt->setPosition(Vec2(32, 24));
    Scene* scene = Scene::create();
    scene->addChild(rt);
    runOneFrame(scene);
    // The sprite is drawn before the pass that fills the texture: it shows the last frame's.
    Director::getInstance()->mainLoop();

    // Screen (30, 18) is texture point (14, 6), inside the child's lower 12 rows; (30, 30) is (14,
    // 18), above them. Drawn directly, the child would cover x 0..32, y 0..12 of the screen and
    // turn (8, 6) green.
    EXPECT_TRUE(near(pixel(30, 18), Px{0, 255, 0, 255}));  // the child, through the texture
    EXPECT_TRUE(near(pixel(30, 30), Px{0, 0, 255, 255}));  // the texture's clear colour
    EXPECT_TRUE(near(pixel(8, 6), Px{0, 0, 0, 255}));      // not drawn directly

    // Next frame, changed content shows.
    lowerHalf->clear();
    // The first turn refills the texture without the child, the second shows it.
    Director::getInstance()->mainLoop();
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(pixel(30, 18), Px{0, 0, 255, 255}));
}

// A file shorter than bytes gives a shorter string, which then fails the caller's comparison.
std::string fileStart(const std::string& path, size_t bytes) {
    const std::string all = testing::readAll(path);
    return all.substr(0, bytes);
}

TEST_F(RenderTextureTest, SaveToFileWritesByExtensionAndTellsTheCallback) {
    RenderTexture* rt = RenderTexture::create(8, 8);
    rt->clear(1, 0, 0, 1);
    std::vector<std::string> reported;
    // Captures locals by reference, so a flush has to run it before the test returns.
    auto callback = [&](RenderTexture* node, const std::string& path) {
        EXPECT_EQ(node, rt);
        reported.push_back(path);
    };
    // The result says only that the request was accepted; the file and the callback come with the
    // flush.
    EXPECT_TRUE(rt->saveToFile("SHOT.PNG", true, callback));
    flush();
    // The upper-case extension above still selects PNG, while this one, not being PNG, yields JPEG
    // data under the given name.
    EXPECT_TRUE(rt->saveToFile("shot.bmp", true, callback));
    flush();

    const std::string png = _dir.path() + "/SHOT.PNG";
    const std::string jpeg = _dir.path() + "/shot.bmp";
    ASSERT_EQ(reported, (std::vector<std::string>{png, jpeg}));
    // The opening bytes tell the format independently of the name: the eight-byte PNG signature
    // here, the JPEG start marker below.
    EXPECT_EQ(fileStart(png, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(fileStart(jpeg, 3), std::string("\xFF\xD8\xFF", 3));

    Image* read = new Image();
    ASSERT_TRUE(read->initWithImageFile(png));
    EXPECT_EQ(read->getWidth(), 8);
    read->release();
}

// The name itself is acceptable, so saveToFile returns true. The missing directory shows only when
// the file is written, and the callback is then the one place that reports it.
TEST_F(RenderTextureTest, SaveFailureReachesTheCallbackAsAnEmptyPath) {
    RenderTexture* rt = RenderTexture::create(8, 8);
    std::vector<std::string> reported;
    EXPECT_TRUE(rt->saveToFile("no-such-dir/shot.png", true,
                               [&](RenderTexture*, const std::string& path) { reported.push_back(path); }));
    flush();
    EXPECT_EQ(reported, (std::vector<std::string>{""}));
}

TEST_F(RenderTextureTest, NamesThatLeaveTheWritableDirectoryAreRefused) {
    RenderTexture* rt = RenderTexture::create(8, 8);
    // The third goes down one level and up two, ending above the directory although it starts
    // inside. The others are empty, step up directly, are absolute, use a backslash, or end
    // without a file name.
    const char* names[] = {"", "../escape.png", "a/../../escape.png", "..", "/tmp/escape.png",
                           "..\\escape.jpg", "dir/"};
    int calls = 0;
    for (const char* name : names) {
        // Refusal is immediate and final: false is returned and nothing is queued, so the callback
        // stays silent even after the flush.
        EXPECT_FALSE(rt->saveToFile(name, true, [&](RenderTexture*, const std::string&) { ++calls; })) << name;
    }
    flush();
    EXPECT_EQ(calls, 0);
    // Looks one level above the writable directory, where the second and third names would have
    // landed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(_dir.path()).parent_path() / "escape.png"));

    // A subdirectory that stays inside, and dots that are not a parent step, are fine.
    std::filesystem::create_directory(_dir.path() + "/sub");
    EXPECT_TRUE(rt->saveToFile("sub/..shot.png"));
    flush();
    EXPECT_TRUE(std::filesystem::exists(_dir.path() + "/sub/..shot.png"));
}

TEST_F(RenderTextureTest, WhatTheOldGameQueuedIsDroppedByARestart) {
    // The old game draws into a render texture between frames and lets go of it; the restart
    // frees it with the old game's objects before any frame renders what it queued.
    runOneFrame(Scene::create());
    RenderTexture* rt = RenderTexture::create(16, 16);
    DrawNode* square = DrawNode::create();
    square->drawSolidRect(Vec2(0, 0), Vec2(8, 8), Color4F(0, 1, 0, 1));
    rt->beginWithClear(0, 0, 1, 1);
    square->visit(Director::getInstance()->getRenderer(), Mat4::IDENTITY, FLAGS_TRANSFORM_DIRTY);
    rt->end();
    // The loop turn that follows comes before the new scene is built, so the restart can't take
    // the new objects with it.
    Director::getInstance()->restart();
    Director::getInstance()->mainLoop();

    // The new game's first frame draws only what it queued.
    Scene* scene = Scene::create();
    LayerColor* red = LayerColor::create(Color4B(255, 0, 0, 255), kWidth, kHeight);
    scene->addChild(red);
    runOneFrame(scene);
    // (4, 4) lies inside the full-screen red layer and also inside the 8 x 8 area the old square
    // was drawn with.
    EXPECT_TRUE(near(pixel(4, 4), testing::kRed));
}

} // namespace
} // namespace tessera
