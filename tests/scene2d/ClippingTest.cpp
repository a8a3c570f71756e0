/*
 * Draws small scenes with clipping nodes in a GL view and reads single pixels back to see what got
 * through. A typical case gives a clipping node a red shape as stencil and a green full-screen
 * child, runs one frame, then expects green where content passes and black, the clear colour,
 * where it is cut. GL state and the stencil layer hold their interesting values only while the
 * queue runs, so CallbackProbe nodes placed among the other children read them at that point. The
 * fixture has to choose the context attributes before its base class sets up, since the stencil
 * cases need stencil bits.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>

#include "support/LogCapture.h"
#include "support/PixelAssert.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSClippingNode.h"
#include "tessera/scene2d/TSClippingRectangleNode.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/renderer/TSTexture2D.h"

namespace tessera {
namespace {

using ClippingTest = testing::SceneFrame;
using testing::Px;
using testing::near;

using testing::kBlack;
using testing::kGreen;

// The corners are in the node's own space. With no moved or scaled parent they match the
// coordinates the cases pass to pixel().
DrawNode* rect(const Vec2& from, const Vec2& to, const Color4F& color) {
    DrawNode* node = DrawNode::create();
    node->drawSolidRect(from, to, color);
    return node;
}

// Spans 64 x 48 units of its parent's space, so under a parent scaled by 2 it covers twice that in
// each direction.
DrawNode* fullScreen(const Color4F& color) { return rect(Vec2(0, 0), Vec2(64, 48), color); }

// Runs a callback in render order, where it stands in the scene.
class CallbackProbe : public Node {
public:
    // The bodies capture locals of the test by reference, so the frame that runs them has to
    // happen inside that same test.
    static CallbackProbe* create(std::function<void()> body) {
        auto* node = new CallbackProbe();
        node->init();
        node->_body = std::move(body);
        node->autorelease();
        return node;
    }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        // The renderer receives the address of the command, not a copy made here. A local would be
        // gone when draw returns, so the command is a member and the node must live until the
        // frame is rendered.
        _command.init(getGlobalZOrder(), transform, flags);
        _command.func = _body;
        renderer->addCommand(&_command);
    }

private:
    CustomCommand _command;
    std::function<void()> _body;
};

class ClippingFrame : public ClippingTest {
protected:
    void SetUp() override {
        // The surface the shell asks for: 24 depth and 8 stencil bits.
        _savedAttrs = GLView::getGLContextAttrs();
        GLContextAttrs attrs{8, 8, 8, 8, 24, 8};
        GLView::setGLContextAttrs(attrs);
        // Runs after the attributes are stored, so that whatever the base class sets up from them
        // already finds the stencil bits asked for.
        ClippingTest::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
        _scene = Scene::create();
    }
    // The base class shuts down first, still under this fixture's attributes. Putting the saved
    // ones back afterwards keeps the stencil request from leaking into other tests of the same
    // process.
    void TearDown() override {
        ClippingTest::TearDown();
        GLView::setGLContextAttrs(_savedAttrs);
    }
    Scene* _scene = nullptr;
    GLContextAttrs _savedAttrs{};
};

TEST_F(ClippingFrame, ChildrenDrawOnlyInsideTheStencilAndTheStencilItselfIsNotDrawn) {
    ClippingNode* clipper = ClippingNode::create(rect(Vec2(10, 10), Vec2(30, 30), Color4F(1, 0, 0, 1)));
    ASSERT_NE(clipper, nullptr);
    clipper->addChild(fullScreen(Color4F(0, 1, 0, 1)));
    _scene->addChild(clipper);
    runOneFrame(_scene);

    // The stencil spans 10 to 30 on both axes: (20, 20) is inside, (5, 5) misses on both axes and
    // (40, 20) misses on x alone.
    EXPECT_TRUE(near(pixel(20, 20), kGreen));
    EXPECT_TRUE(near(pixel(5, 5), kBlack));
    EXPECT_TRUE(near(pixel(40, 20), kBlack));
}

TEST_F(ClippingFrame, InvertedKeepsWhatLiesOutsideTheStencil) {
    ClippingNode* clipper = ClippingNode::create(rect(Vec2(10, 10), Vec2(30, 30), Color4F(1, 0, 0, 1)));
    clipper->setInverted(true);
    EXPECT_TRUE(clipper->isInverted());
    clipper->addChild(fullScreen(Color4F(0, 1, 0, 1)));
    _scene->addChild(clipper);
    runOneFrame(_scene);

    // The same shapes and the same three points as in the case above, with each expected colour
    // swapped.
    EXPECT_TRUE(near(pixel(20, 20), kBlack));
    EXPECT_TRUE(near(pixel(5, 5), kGreen));
    EXPECT_TRUE(near(pixel(40, 20), kGreen));
}

TEST_F(ClippingFrame, WithoutChildrenNothingIsQueuedNotEvenTheStencil) {
    ClippingNode* clipper = ClippingNode::create(fullScreen(Color4F(1, 0, 0, 1)));
    _scene->addChild(clipper);
    runOneFrame(_scene);
    EXPECT_TRUE(near(pixel(20, 20), kBlack));
    // A black pixel alone would not rule out a stencil drawn with colour writes off; a count of
    // zero batches does.
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 0);
}

TEST_F(ClippingFrame, NestedLevelsDrawOnlyInsideBothStencilsAndUseTheirOwnBits) {
    ClippingNode* outer = ClippingNode::create(rect(Vec2(0, 0), Vec2(30, 48), Color4F(1, 0, 0, 1)));
    ClippingNode* inner = ClippingNode::create(rect(Vec2(20, 0), Vec2(64, 24), Color4F(1, 0, 0, 1)));
    // Starts at a value that is neither the idle layer, -1, nor a real one, so a probe that did
    // not run cannot pass for a result.
    int innerLayer = -2;
    inner->addChild(fullScreen(Color4F(0, 1, 0, 1)));
    // As a child of the inner node, the probe runs while both levels are open. Layers count from
    // 0, so it should read 1 there.
    inner->addChild(CallbackProbe::create([&] { innerLayer = StencilStateManager::getCurrentLayer(); }));
    outer->addChild(inner);
    _scene->addChild(outer);
    runOneFrame(_scene);

    EXPECT_EQ(innerLayer, 1);
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    // The stencils overlap where x is 20 to 30 and y is 0 to 24. Each of the other three points
    // lies in just one stencil, so a level that ignored its parent, or replaced it, would show
    // green there.
    EXPECT_TRUE(near(pixel(25, 10), kGreen));  // inside both
    EXPECT_TRUE(near(pixel(10, 10), kBlack));  // outer only
    EXPECT_TRUE(near(pixel(40, 10), kBlack));  // inner only
    EXPECT_TRUE(near(pixel(25, 40), kBlack));  // outer only
}

TEST_F(ClippingFrame, StencilTestAndDepthWritesAreAsBeforeAfterALevel) {
    // Starts as the opposite of what is expected, so the check passes only if the second probe has
    // written it. The stencil function starts at 0 for the same reason, as GL_ALWAYS is not 0.
    GLboolean stencilAfter = GL_TRUE;
    GLboolean depthWriteBefore = GL_FALSE, depthWriteAfter = GL_FALSE;
    GLint stencilFuncAfter = 0;
    // Added ahead of the clipping node to read the depth mask before the level touches it. The
    // test compares before with after instead of assuming a fixed value.
    _scene->addChild(CallbackProbe::create([&] { glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteBefore); }));
    ClippingNode* clipper = ClippingNode::create(rect(Vec2(10, 10), Vec2(30, 30), Color4F(1, 0, 0, 1)));
    clipper->addChild(fullScreen(Color4F(0, 1, 0, 1)));
    _scene->addChild(clipper);
    // After the clipping level: full-screen content must not be clipped any more.
    DrawNode* after = rect(Vec2(40, 0), Vec2(64, 10), Color4F(0, 1, 0, 1));
    _scene->addChild(after);
    _scene->addChild(CallbackProbe::create([&] {
        stencilAfter = glIsEnabled(GL_STENCIL_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteAfter);
        glGetIntegerv(GL_STENCIL_FUNC, &stencilFuncAfter);
    }));
    runOneFrame(_scene);

    EXPECT_EQ(stencilAfter, GL_FALSE);
    EXPECT_EQ(depthWriteAfter, depthWriteBefore);
    EXPECT_EQ(stencilFuncAfter, GL_ALWAYS);
    // (50, 5) lies in the later rectangle but outside the 10 to 30 stencil, so it turns green only
    // if the clipping has ended.
    EXPECT_TRUE(near(pixel(50, 5), kGreen));
}

TEST_F(ClippingFrame, NestingPastTheStencilBitsDrawsTheDeepestLevelsUnclippedAndSaysSo) {
    // The depth of nesting follows the bits the context really has. With 8 bits, the loop opens
    // layers 0 to 7 and the ninth level finds none left.
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_GT(bits, 0) << "the view needs a stencil buffer";
    testing::LogCapture logs;

    // `bits` full-screen levels, then one more whose stencil covers only a corner.
    Node* parent = _scene;
    // Each level becomes the parent of the next. Their stencils let the whole frame through, so
    // only the deepest level could cut anything away.
    for (int i = 0; i < bits; ++i) {
        ClippingNode* level = ClippingNode::create(fullScreen(Color4F(1, 0, 0, 1)));
        parent->addChild(level);
        parent = level;
    }
    ClippingNode* tooDeep = ClippingNode::create(rect(Vec2(0, 0), Vec2(8, 8), Color4F(1, 0, 0, 1)));
    tooDeep->addChild(fullScreen(Color4F(0, 1, 0, 1)));
    parent->addChild(tooDeep);
    runOneFrame(_scene);

    EXPECT_TRUE(logs.contains("stencil"));
    // Levels that got no bit must unwind the counter as well, back to its idle value.
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    EXPECT_TRUE(near(pixel(4, 4), kGreen));
    // Unclipped by the level that has no bit, and its stencil not drawn in red.
    EXPECT_TRUE(near(pixel(40, 30), kGreen));
}

// A 32 x 16 sprite: opaque on its left half, alpha 0.25 on its right half.
Sprite* halfOpaqueSprite() {
    // The vector starts zeroed, so green and blue stay 0 and only red and alpha are written below.
    std::vector<uint8_t> data(32 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            uint8_t* p = &data[size_t(y * 32 + x) * 4];
            p[0] = 255;
            // 64 / 255 is about 0.25, which falls between the thresholds 0.1 and 0.5 used by the
            // alpha case.
            p[3] = x < 16 ? 255 : 64;
        }
    }
    auto* texture = new Texture2D();
    // A non-fatal check, because the ASSERT macros return without a value and cannot be used in a
    // function that returns a sprite.
    EXPECT_TRUE(texture->initWithData(data.data(), ssize_t(data.size()), Texture2D::PixelFormat::RGBA8888, 32, 16,
                                      Size(32, 16)));
    Sprite* sprite = Sprite::createWithTexture(texture);
    // Gives up the reference from new; from here on the sprite's own reference has to keep the
    // texture alive.
    texture->release();
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(Vec2(8, 8));  // covers x 8..40, y 8..24
    return sprite;
}

TEST_F(ClippingFrame, AlphaThresholdClipsOnlyWhereTheStencilIsOpaqueEnough) {
    struct Case {
        float threshold;
        bool rightHalfDrawn;
    };
    // At 0.5 the right half, alpha 0.25, is cut; at 0.1 it passes. At 1.0 it passes too, so that
    // value means no alpha test rather than the strictest one.
    for (const Case c : {Case{0.5f, false}, Case{1.0f, true}, Case{0.1f, true}}) {
        ClippingNode* clipper = ClippingNode::create(halfOpaqueSprite());
        clipper->setAlphaThreshold(c.threshold);
        EXPECT_EQ(clipper->getAlphaThreshold(), c.threshold);
        clipper->addChild(fullScreen(Color4F(0, 1, 0, 1)));
        // A new scene for each threshold, so the clipping node of an earlier round is not drawn
        // along with this one.
        Scene* scene = Scene::create();
        scene->addChild(clipper);
        runOneFrame(scene);

        // The sprite's left half covers x 8 to 24 and its right half 24 to 40, so the three points
        // test the opaque half, the faint half and the area outside.
        EXPECT_TRUE(near(pixel(12, 12), kGreen)) << c.threshold;
        EXPECT_TRUE(near(pixel(30, 12), c.rightHalfDrawn ? kGreen : kBlack)) << c.threshold;
        EXPECT_TRUE(near(pixel(50, 12), kBlack)) << c.threshold;
    }
}

// Having no stencil means no clipping, as opposed to a stencil that covers nothing and would hide
// the children.
TEST_F(ClippingFrame, WithoutAStencilTheChildrenDrawUnclipped) {
    ClippingNode* clipper = ClippingNode::create();
    clipper->addChild(fullScreen(Color4F(0, 1, 0, 1)));
    _scene->addChild(clipper);
    runOneFrame(_scene);
    EXPECT_TRUE(near(pixel(20, 20), kGreen));
}

TEST_F(ClippingFrame, TheStencilEntersAfterAndExitsBeforeTheClippingNode) {
    DrawNode* stencil = fullScreen(Color4F(1, 0, 0, 1));
    ClippingNode* clipper = ClippingNode::create(stencil);
    clipper->addChild(Node::create());
    // No frame is drawn here; the events are called by hand. The stencil was handed to create, not
    // to addChild, and still has to follow the node's enter, exit and camera mask.
    clipper->onEnter();
    EXPECT_TRUE(stencil->isRunning());
    clipper->setCameraMask(4);
    EXPECT_EQ(stencil->getCameraMask(), 4);
    clipper->onExit();
    EXPECT_FALSE(stencil->isRunning());

    DrawNode* replacement = fullScreen(Color4F(1, 0, 0, 1));
    // Counts are compared with this starting value, because the reference left over from create is
    // still included.
    const unsigned int before = replacement->getReferenceCount();
    clipper->setStencil(replacement);
    EXPECT_EQ(clipper->getStencil(), replacement);
    EXPECT_EQ(replacement->getReferenceCount(), before + 1);
    clipper->setStencil(replacement);  // the same one again keeps one reference
    EXPECT_EQ(replacement->getReferenceCount(), before + 1);
}

TEST_F(ClippingFrame, ScissorRectangleClipsInWorldSpaceAndCanBeTurnedOff) {
    Node* scaled = Node::create();
    scaled->setScale(2.0f);
    scaled->setPosition(Vec2(4, 4));
    ClippingRectangleNode* clipper = ClippingRectangleNode::create(Rect(0, 0, 8, 6));
    ASSERT_NE(clipper, nullptr);
    EXPECT_TRUE(clipper->isClippingEnabled());
    clipper->addChild(fullScreen(Color4F(0, 1, 0, 1)));
    scaled->addChild(clipper);
    _scene->addChild(scaled);
    // Starts true, so the final check needs the probe to have run after the clipping node and
    // found the scissor test off.
    GLboolean scissorAfter = GL_TRUE;
    _scene->addChild(CallbackProbe::create([&] { scissorAfter = glIsEnabled(GL_SCISSOR_TEST); }));
    runOneFrame(_scene);

    // Region (0, 0, 8, 6) at world origin (4, 4), twice the size: x 4..20, y 4..16.
    EXPECT_TRUE(near(pixel(5, 5), kGreen));
    // One unit inside the far corner (20, 16). The next two points lie just past the right edge
    // and just past the top edge, so an error in the scale or the offset would show.
    EXPECT_TRUE(near(pixel(19, 15), kGreen));
    EXPECT_TRUE(near(pixel(21, 10), kBlack));
    EXPECT_TRUE(near(pixel(10, 17), kBlack));
    EXPECT_TRUE(near(pixel(2, 2), kBlack));
    EXPECT_EQ(scissorAfter, GL_FALSE);

    clipper->setClippingEnabled(false);
    // Draws the same scene again. The child is scaled by 2 from (4, 4), so it reaches (40, 40),
    // which the rectangle would have cut off.
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(pixel(40, 40), kGreen));
}

} // namespace
} // namespace tessera
