/*
 * Checks how a sprite frame keeps its rect, offset and untrimmed size in points and in pixels,
 * when it gets its texture, and what a clone takes over from its source. The tests that compare
 * units set the director's content scale factor to 2 before creating a frame, so the two units
 * give different numbers. The texture tests go through the director's texture cache with one sheet
 * image from the fixtures. Nothing is drawn; results are read back from the frame or the texture.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSPolygonInfo.h"
#include "tessera/scene2d/TSSpriteFrame.h"

namespace tessera {
namespace {

const std::string kSheetPng = std::string(TESSERA_TEST_FIXTURES) + "/sheets/sheet.png";

// EXPECT_FLOAT_EQ tolerates the last bits of rounding, which matters for values that were
// multiplied or divided by the scale factor.
void expectRect(const Rect& actual, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(actual.origin.x, x);
    EXPECT_FLOAT_EQ(actual.origin.y, y);
    EXPECT_FLOAT_EQ(actual.size.width, w);
    EXPECT_FLOAT_EQ(actual.size.height, h);
}

void expectSize(const Size& actual, float w, float h) {
    EXPECT_FLOAT_EQ(actual.width, w);
    EXPECT_FLOAT_EQ(actual.height, h);
}

// The director exists and has a texture cache; each test gets a fresh one.
using SpriteFrameTest = testing::SceneFrame;

// The frame is built on the stack, without a creator, so this covers what the plain constructor
// leaves behind.
TEST_F(SpriteFrameTest, NewFrameIsEmpty) {
    SpriteFrame frame;
    expectRect(frame.getRectInPixels(), 0, 0, 0, 0);
    EXPECT_FALSE(frame.isRotated());
    EXPECT_EQ(frame.getTexture(), nullptr);
    EXPECT_FALSE(frame.hasPolygonInfo());
}

// At scale 2 the point rect (1, 2, 3, 4) reads (2, 4, 6, 8) in pixels, and its size alone supplies
// the untrimmed 6 x 8 pixels. The image need not exist, because the test never asks for the
// texture.
TEST_F(SpriteFrameTest, PointCreatorsScaleTheRectIntoPixelsAndUseItAsTheUntrimmedSize) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    SpriteFrame* frame = SpriteFrame::create("unused.png", Rect(1, 2, 3, 4));
    ASSERT_NE(frame, nullptr);
    expectRect(frame->getRect(), 1, 2, 3, 4);
    expectRect(frame->getRectInPixels(), 2, 4, 6, 8);
    expectSize(frame->getOriginalSizeInPixels(), 6, 8);
    expectSize(frame->getOriginalSize(), 3, 4);
    EXPECT_EQ(frame->getOffsetInPixels(), Vec2::ZERO);
    EXPECT_FALSE(frame->isRotated());
    EXPECT_EQ(frame->getTextureFilename(), "unused.png");
}

TEST_F(SpriteFrameTest, PixelCreatorsStoreBothUnits) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    // The arguments are pixels here, so points are half of them: 30 x 40 becomes 15 x 20, and the
    // offset (4, -6) becomes (2, -3) with its sign kept. A null texture will do, since only the
    // geometry is read.
    SpriteFrame* frame = SpriteFrame::createWithTexture(nullptr, Rect(10, 20, 30, 40), true, Vec2(4, -6), Size(50, 60));
    expectRect(frame->getRectInPixels(), 10, 20, 30, 40);
    expectRect(frame->getRect(), 5, 10, 15, 20);
    EXPECT_EQ(frame->getOffsetInPixels(), Vec2(4, -6));
    EXPECT_EQ(frame->getOffset(), Vec2(2, -3));
    expectSize(frame->getOriginalSizeInPixels(), 50, 60);
    expectSize(frame->getOriginalSize(), 25, 30);
    EXPECT_TRUE(frame->isRotated());
}

TEST_F(SpriteFrameTest, RectAndOffsetSettersKeepBothUnitsButSizeSettersStoreOnlyOne) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    SpriteFrame* frame = SpriteFrame::create("unused.png", Rect(0, 0, 1, 1));
    frame->setRect(Rect(1, 1, 2, 2));
    expectRect(frame->getRectInPixels(), 2, 2, 4, 4);
    frame->setRectInPixels(Rect(8, 8, 4, 4));
    expectRect(frame->getRect(), 4, 4, 2, 2);
    frame->setOffset(Vec2(3, 4));
    EXPECT_EQ(frame->getOffsetInPixels(), Vec2(6, 8));
    frame->setOffsetInPixels(Vec2(10, 2));
    EXPECT_EQ(frame->getOffset(), Vec2(5, 1));
    // The pixel size checked next is still 2 x 2, left over from the creator's 1 x 1 point rect at
    // scale 2. A caller that needs both units must call both size setters.
    frame->setOriginalSize(Size(7, 7));
    expectSize(frame->getOriginalSizeInPixels(), 2, 2);  // untouched
    frame->setOriginalSizeInPixels(Size(9, 9));
    expectSize(frame->getOriginalSize(), 7, 7);  // untouched
}

TEST_F(SpriteFrameTest, FrameFromAFileNameLoadsItsTextureThroughTheCacheOnDemand) {
    SpriteFrame* fromFile = SpriteFrame::create(kSheetPng, Rect(0, 0, 8, 8));
    // This request makes the frame load its image. The cache then holds the same object under the
    // file name, so the pointers must be equal.
    Texture2D* texture = fromFile->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, Director::getInstance()->getTextureCache()->getTextureForKey(kSheetPng));
    EXPECT_EQ(texture->getPixelsWide(), 64);

    // Both creators must still return a frame, as the result is used at once; an image that can't
    // be loaded shows up only as a null texture.
    EXPECT_EQ(SpriteFrame::create("no-such-image.png", Rect(0, 0, 8, 8))->getTexture(), nullptr);
    EXPECT_EQ(SpriteFrame::create("", Rect(0, 0, 8, 8))->getTexture(), nullptr);
}

TEST_F(SpriteFrameTest, TextureIsRetainedWhileSetAndReleasedWhenReplaced) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(kSheetPng);
    ASSERT_NE(texture, nullptr);
    // Counts are compared with this starting value because the texture already has a holder
    // besides the frame. That holder also keeps the texture alive for the last check, after the
    // frame has let go.
    const unsigned int before = texture->getReferenceCount();
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8));
    EXPECT_EQ(texture->getReferenceCount(), before + 1);
    // Setting the texture already in place must leave the count alone, neither adding a reference
    // nor dropping the one the frame needs.
    frame->setTexture(texture);
    EXPECT_EQ(texture->getReferenceCount(), before + 1);
    frame->setTexture(nullptr);
    EXPECT_EQ(texture->getReferenceCount(), before);
}

TEST_F(SpriteFrameTest, CloneCopiesEverythingButThePolygonMesh) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(kSheetPng);
    SpriteFrame* frame = SpriteFrame::create(kSheetPng, Rect(2, 4, 6, 8), true, Vec2(1, 1), Size(10, 12));
    frame->setTexture(texture);
    // A zeroed quad is enough: the test looks at whether a mesh exists and who owns it, not at its
    // vertices.
    V3F_C4B_T2F_Quad quad{};
    PolygonInfo mesh;
    mesh.setQuad(&quad);
    frame->setPolygonInfo(mesh);
    ASSERT_TRUE(frame->hasPolygonInfo());
    EXPECT_TRUE(frame->getPolygonInfo().isOwner());  // a deep copy, not a view of `quad`

    SpriteFrame* copy = frame->clone();
    ASSERT_NE(copy, frame);
    expectRect(copy->getRectInPixels(), 2, 4, 6, 8);
    EXPECT_TRUE(copy->isRotated());
    EXPECT_EQ(copy->getOffsetInPixels(), Vec2(1, 1));
    expectSize(copy->getOriginalSizeInPixels(), 10, 12);
    EXPECT_EQ(copy->getTextureFilename(), kSheetPng);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_FALSE(copy->hasPolygonInfo());

    // Changes the copy last to show that its rect is separate storage: the source must still read
    // (2, 4, 6, 8).
    copy->setRectInPixels(Rect(0, 0, 1, 1));
    expectRect(frame->getRectInPixels(), 2, 4, 6, 8);
}

} // namespace
} // namespace tessera
