/*
 * Checks the sprite frame cache: what it makes of sheets in several formats, how it finds frames
 * by name or alias, and which calls drop frames or the record that a sheet is loaded. A test
 * usually loads a sheet from the fixtures, fetches a frame by name and compares it with known
 * values or with the sheet's picture in the texture cache. Frames and the loaded record are
 * separate state, so many tests check both. New frames are still held by the autorelease pool, so
 * tests about unused frames drain it first.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/SceneFrame.h"

#include "SceneFixtures.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSPolygonInfo.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace tessera {
namespace {

using testing::kSheets;
using testing::sheet;


// Checks the four parts one by one, so a failure tells which of them differs instead of only that
// the rects are unequal.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_FLOAT_EQ(actual.origin.x, expected.origin.x);
    EXPECT_FLOAT_EQ(actual.origin.y, expected.origin.y);
    EXPECT_FLOAT_EQ(actual.size.width, expected.size.width);
    EXPECT_FLOAT_EQ(actual.size.height, expected.size.height);
}

// The director's reset at tear-down destroys the shared caches, so each test starts
// with empty ones.
class SpriteSheetTest : public testing::SceneFrame {
protected:
    // Fetched on each call and not kept in a field, because the instance does not outlive the
    // test.
    SpriteFrameCache* cache() { return SpriteFrameCache::getInstance(); }
    // What the main loop does at the end of a frame: new frames lose their pending release.
    static void drainAutoreleasePool() { PoolManager::getInstance()->getCurrentPool()->clear(); }
    // The full path is the key under which loading a sheet stores its picture. Comparing a frame's
    // texture with this result shows that the frame uses the cached picture and not one of its
    // own.
    Texture2D* sheetTexture() { return Director::getInstance()->getTextureCache()->getTextureForKey(sheet("sheet.png")); }
};

// One row of the format table, with all measures in pixels. For a rotated frame the rect has the
// size of the upright picture, such as 12 x 8 for turned.png, not of the turned area it fills in
// the sheet.
struct FrameCase {
    const char* plist;
    const char* frame;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size originalSize;
};

TEST_F(SpriteSheetTest, EachFormatGivesTheFrameItsKeysDescribe) {
    const FrameCase cases[] = {
        // No metadata: format 0; original sizes are taken as absolute values.
        {"sheet.plist", "plain.png", Rect(0, 0, 16, 16), false, Vec2(2, -3), Size(20, 22)},
        // Format 1 ignores "rotated".
        {"format1.plist", "plain.png", Rect(0, 0, 16, 16), false, Vec2(0, 0), Size(16, 16)},
        {"format2.plist", "turned.png", Rect(20, 0, 12, 8), true, Vec2(1, -1), Size(16, 12)},
        // Format 3 takes only the origin of "textureRect".
        {"format3.plist", "poly.png", Rect(0, 0, 16, 16), false, Vec2(0, 0), Size(18, 18)},
        {"format3.plist", "square.png", Rect(20, 0, 12, 8), true, Vec2(0, 0), Size(12, 8)},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(std::string(c.plist) + " " + c.frame);
        // Frames of the previous case must go first. Several sheets define plain.png and the first
        // definition of a name wins, so without this the format 1 case would read the offset (2,
        // -3) left by sheet.plist instead of (0, 0).
        cache()->removeSpriteFrames();
        cache()->addSpriteFramesWithFile(sheet(c.plist));
        SpriteFrame* frame = cache()->getSpriteFrameByName(c.frame);
        // A missing frame ends the whole test here, not just this case, because the checks below
        // use the pointer.
        ASSERT_NE(frame, nullptr);
        expectRect(frame->getRectInPixels(), c.rect);
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->getOffsetInPixels(), c.offset);
        EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().width, c.originalSize.width);
        EXPECT_FLOAT_EQ(frame->getOriginalSizeInPixels().height, c.originalSize.height);
        EXPECT_EQ(frame->getTexture(), sheetTexture());
    }
}

TEST_F(SpriteSheetTest, SheetWithoutTextureNameUsesThePngOfTheSameName) {
    cache()->addSpriteFramesWithFile(sheet("sheet.plist"));
    // Must hold before the comparison below, which would also pass if both sides were null.
    ASSERT_NE(sheetTexture(), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png")->getTexture(), sheetTexture());
}

TEST_F(SpriteSheetTest, SheetIsReadOnceAndCountsAsLoadedUnderTheNameGiven) {
    // With the folder on the search path the bare name finds the sheet. The loaded record goes by
    // the string passed in, so the full path to the same file does not count as loaded.
    FileUtils::getInstance()->addSearchPath(kSheets);
    cache()->addSpriteFramesWithFile("format2.plist");
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded("format2.plist"));
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("format2.plist")));

    // A frame put under a sheet's name after loading stays: the sheet is not read again.
    SpriteFrame* mine = SpriteFrame::create("x.png", Rect(0, 0, 1, 1));
    // Frees the name plain.png for the test's own frame. Removing by texture leaves the sheet
    // counted as loaded, which is what lets the next load be skipped.
    cache()->removeSpriteFramesFromTexture(sheetTexture());
    cache()->addSpriteFrame(mine, "plain.png");
    cache()->addSpriteFramesWithFile("format2.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png"), mine);
    // This is the check that proves the second load was skipped. The test's own frame would
    // survive a reread too, since a name already taken is kept, but turned.png would have come
    // back.
    EXPECT_EQ(cache()->getSpriteFrameByName("turned.png"), nullptr);
}

TEST_F(SpriteSheetTest, FirstSheetToDefineAFrameNameKeepsIt) {
    cache()->addSpriteFramesWithFile(sheet("format2.plist"));
    cache()->addSpriteFramesWithFile(sheet("other.plist"));
    expectRect(cache()->getSpriteFrameByName("plain.png")->getRectInPixels(), Rect(0, 0, 16, 16));
    // A name clash costs the later sheet only that one frame; its other frames still come in.
    EXPECT_NE(cache()->getSpriteFrameByName("other-only.png"), nullptr);
}

TEST_F(SpriteSheetTest, AliasesFindTheirFrame) {
    cache()->addSpriteFramesWithFile(sheet("format3.plist"));
    SpriteFrame* poly = cache()->getSpriteFrameByName("poly.png");
    ASSERT_NE(poly, nullptr);
    // An alias gives the very frame object, not a copy, so pointers are compared.
    EXPECT_EQ(cache()->getSpriteFrameByName("alias-a"), poly);
    EXPECT_EQ(cache()->getSpriteFrameByName("alias-b"), poly);
    EXPECT_EQ(cache()->getSpriteFrameByName("alias-c"), nullptr);
}

TEST_F(SpriteSheetTest, RemovingByAliasRemovesTheFrameItNames) {
    cache()->addSpriteFramesWithFile(sheet("format3.plist"));
    // The alias is resolved first and the real frame goes, so the other alias finds nothing
    // either. Losing one frame also ends the sheet's loaded state, although square.png is still
    // there.
    cache()->removeSpriteFrameByName("alias-a");
    EXPECT_EQ(cache()->getSpriteFrameByName("poly.png"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("alias-b"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("square.png"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("format3.plist")));

    cache()->removeSpriteFrameByName("square.png");
    EXPECT_EQ(cache()->getSpriteFrameByName("square.png"), nullptr);
}

TEST_F(SpriteSheetTest, PolygonFramesGetTheirMeshInPointsWithTextureCoordinates) {
    // Has to be set before the sheet is loaded, because the mesh is converted to points while the
    // frames are being made.
    Director::getInstance()->setContentScaleFactor(2.0f);
    cache()->addSpriteFramesWithFile(sheet("format3.plist"));
    SpriteFrame* poly = cache()->getSpriteFrameByName("poly.png");
    ASSERT_NE(poly, nullptr);
    ASSERT_TRUE(poly->hasPolygonInfo());
    const PolygonInfo& mesh = poly->getPolygonInfo();
    EXPECT_TRUE(mesh.isOwner());
    ASSERT_EQ(mesh.triangles.vertCount, 4);
    // Sheet y runs down from the sprite's top: (16, 0) is the top-right corner.
    const V3F_C4B_T2F& topRight = mesh.triangles.verts[1];
    // Sheet position (16, 0) at scale 2 gives x = 16 / 2 = 8 and y = (16 - 0) / 2 = 8. The y axis
    // is turned about the trimmed height of 16, not the untrimmed 18, so sheet y 16 ends up at 0.
    EXPECT_FLOAT_EQ(topRight.vertices.x, 8.0f);
    EXPECT_FLOAT_EQ(topRight.vertices.y, 8.0f);
    EXPECT_FLOAT_EQ(mesh.triangles.verts[3].vertices.y, 0.0f);
    // Texture coordinates are sheet pixels divided by the sheet's 64 x 32, so (16, 16) gives 0.25
    // and 0.5. The content scale factor has no part in them.
    EXPECT_FLOAT_EQ(mesh.triangles.verts[2].texCoords.u, 16.0f / 64.0f);
    EXPECT_FLOAT_EQ(mesh.triangles.verts[2].texCoords.v, 16.0f / 32.0f);
    EXPECT_EQ(mesh.triangles.verts[0].colors, Color4B::WHITE);
    // "0 1 2  2 3": the empty piece between the two spaces reads 0.
    ASSERT_EQ(mesh.triangles.indexCount, 6);
    // Skipping the empty piece would leave the five indices 0 1 2 2 3, which is not a whole number
    // of triangles.
    const unsigned short expected[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(mesh.triangles.indices[i], expected[i]) << i;
    // Unlike the vertices, the mesh's rect stays in pixels, so it is not halved.
    expectRect(mesh.rect, Rect(0, 0, 16, 16));

    EXPECT_FALSE(cache()->getSpriteFrameByName("square.png")->hasPolygonInfo());
    EXPECT_FALSE(poly->clone()->hasPolygonInfo());
}

// An index with no vertex behind it would make drawing read beyond the vertex array, so the mesh
// is refused as a whole. The frame itself can still be found by name.
TEST_F(SpriteSheetTest, MeshWithAnIndexPastItsVerticesIsLeftOutButTheFrameStays) {
    cache()->addSpriteFramesWithFile(sheet("format3.plist"));
    SpriteFrame* frame = cache()->getSpriteFrameByName("bad-mesh.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->hasPolygonInfo());
}

TEST_F(SpriteSheetTest, NinePatchFramesRecordTheirCapInsetsOnTheTexture) {
    cache()->addSpriteFramesWithFile(sheet("format2.plist"));
    SpriteFrame* button = cache()->getSpriteFrameByName("button.9.png");
    ASSERT_NE(button, nullptr);
    // The inset is stored by the texture per frame, so the question goes to the sheet's texture
    // with the frame as the key.
    expectRect(sheetTexture()->getSpriteFrameCapInset(button), Rect(3, 2, 4, 4));
}

TEST_F(SpriteSheetTest, SheetsThatCannotBeUsedChangeNothing) {
    // A sheet that gives no usable result must not be recorded as loaded, or later attempts to
    // load it would be skipped.
    cache()->addSpriteFramesWithFile(sheet("no-texture.plist"));
    EXPECT_EQ(cache()->getSpriteFrameByName("lost.png"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("no-texture.plist")));

    cache()->addSpriteFramesWithFile(sheet("no-such-sheet.plist"));
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("no-such-sheet.plist")));

    // An unknown format makes no frame and stores no empty entry under the name.
    cache()->addSpriteFramesWithFile(sheet("format9.plist"));
    EXPECT_EQ(cache()->getSpriteFrameByName("future.png"), nullptr);
    // No expectation follows: the call just has to get through the cache. A null entry would look
    // the same as a missing one to the lookup above, but would be met here.
    cache()->removeUnusedSpriteFrames();
}

TEST_F(SpriteSheetTest, UnusedFramesGoButOnesStillHeldStay) {
    cache()->addSpriteFramesWithFile(sheet("format2.plist"));
    SpriteFrame* held = cache()->getSpriteFrameByName("turned.png");
    // Adds a holder besides the cache, which is what marks this frame as in use when the others
    // are dropped.
    held->retain();  // as a sprite would
    // Without this, each new frame would still have the pool's reference and count as in use, so
    // nothing would be removed.
    drainAutoreleasePool();
    cache()->removeUnusedSpriteFrames();
    EXPECT_EQ(cache()->getSpriteFrameByName("turned.png"), held);
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("button.9.png"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("format2.plist")));

    // The next load reads the sheet again and fills the gaps.
    cache()->addSpriteFramesWithFile(sheet("format2.plist"));
    EXPECT_NE(cache()->getSpriteFrameByName("plain.png"), nullptr);
    // The reread finds the name turned.png taken and leaves the old object in place; only the
    // missing names are added.
    EXPECT_EQ(cache()->getSpriteFrameByName("turned.png"), held);
    held->release();
}

TEST_F(SpriteSheetTest, DirectorPurgeDropsUnusedFrames) {
    cache()->addSpriteFramesWithFile(sheet("format2.plist"));
    // The purge drops only frames nobody else holds, so the pool's references have to go before
    // it.
    drainAutoreleasePool();
    Director::getInstance()->purgeCachedData();
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png"), nullptr);
}

TEST_F(SpriteSheetTest, RemovingASheetsFramesKeepsOtherSheetsAndAliases) {
    cache()->addSpriteFramesWithFile(sheet("format3.plist"));
    cache()->addSpriteFramesWithFile(sheet("other.plist"));
    cache()->removeSpriteFramesFromFile(sheet("format3.plist"));
    EXPECT_EQ(cache()->getSpriteFrameByName("poly.png"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("square.png"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("other-only.png"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("format3.plist")));
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(sheet("other.plist")));

    // The aliases stayed, so they find the frame again once the sheet is back.
    cache()->addSpriteFramesWithFile(sheet("format3.plist"));
    // Aliases are kept by name, not by pointer, so alias-a leads to the newly made frame.
    EXPECT_EQ(cache()->getSpriteFrameByName("alias-a"), cache()->getSpriteFrameByName("poly.png"));
}

TEST_F(SpriteSheetTest, SheetTextInMemoryLoadsWithoutCountingAsLoaded) {
    // Sheet text in memory comes without a path, so the caller supplies the picture.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(sheet("sheet.png"));
    ASSERT_NE(texture, nullptr);
    const std::string text = FileUtils::getInstance()->getStringFromFile(sheet("other.plist"));
    ASSERT_FALSE(text.empty());

    cache()->addSpriteFramesWithFileContent(text, texture);
    EXPECT_EQ(cache()->getSpriteFrameByName("other-only.png")->getTexture(), texture);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("other.plist")));

    // Removal takes the same text again to learn which names to drop, as there is no file name to
    // go by.
    cache()->removeSpriteFramesFromFileContent(text);
    EXPECT_EQ(cache()->getSpriteFrameByName("other-only.png"), nullptr);
}

TEST_F(SpriteSheetTest, SheetWithAGivenTextureOrTextureFile) {
    // The picture given here replaces the one the sheet would choose, so the frame must point at
    // sky_nx.png.
    cache()->addSpriteFramesWithFile(sheet("format1.plist"), sheet("sky_nx.png"));
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png")->getTexture(),
              Director::getInstance()->getTextureCache()->getTextureForKey(sheet("sky_nx.png")));

    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(sheet("sky_px.png"));
    cache()->addSpriteFramesWithFile(sheet("other.plist"), texture);
    EXPECT_EQ(cache()->getSpriteFrameByName("other-only.png")->getTexture(), texture);
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(sheet("other.plist")));

    // A named picture that can't be loaded stops the load. There is no falling back to sheet.png,
    // which this sheet takes when no picture is named.
    cache()->addSpriteFramesWithFile(sheet("sheet.plist"), std::string("no-such-image.png"));
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("sheet.plist")));
}

TEST_F(SpriteSheetTest, RemovingByTextureAndRemovingEverything) {
    cache()->addSpriteFramesWithFile(sheet("format2.plist"));
    Texture2D* other = Director::getInstance()->getTextureCache()->addImage(sheet("sky_px.png"));
    // Gives the cache one frame with a different texture, so that removal by texture has something
    // to leave alone.
    cache()->addSpriteFrame(SpriteFrame::createWithTexture(other, Rect(0, 0, 4, 4)), "sky");

    cache()->removeSpriteFramesFromTexture(sheetTexture());
    EXPECT_EQ(cache()->getSpriteFrameByName("plain.png"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("sky"), nullptr);

    // Clears the loaded record along with the frames. Removal by texture alone would have left
    // format2.plist counted as loaded.
    cache()->removeSpriteFrames();
    EXPECT_EQ(cache()->getSpriteFrameByName("sky"), nullptr);
    EXPECT_FALSE(cache()->isSpriteFramesWithFileLoaded(sheet("format2.plist")));
}

TEST_F(SpriteSheetTest, ReloadingATextureRemakesTheFramesOfALoadedSheet) {
    // A sheet that was not loaded has nothing to remake, so the call reports false.
    EXPECT_FALSE(cache()->reloadTexture(sheet("format2.plist")));

    cache()->addSpriteFramesWithFile(sheet("format2.plist"));
    SpriteFrame* before = cache()->getSpriteFrameByName("turned.png");
    // Keeps the old frame alive through the reload. If it were freed, the new frame could be given
    // the same address and the pointer comparison below would mean nothing.
    before->retain();
    EXPECT_TRUE(cache()->reloadTexture(sheet("format2.plist")));
    SpriteFrame* after = cache()->getSpriteFrameByName("turned.png");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    EXPECT_TRUE(after->isRotated());
    EXPECT_EQ(after->getTexture(), sheetTexture());
    EXPECT_TRUE(cache()->isSpriteFramesWithFileLoaded(sheet("format2.plist")));
    before->release();
}

} // namespace
} // namespace tessera
