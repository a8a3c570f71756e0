/*
 * Checks a tile map built from a 24-bit TGA image, where a pixel's red value picks an item of the
 * tile sheet and a red of 0 in the file leaves the cell empty, without a quad. The tests look at
 * the map as colours and quads, then as drawn pixels, then through positions and files that must
 * be refused. Quads are numbered up one column before the next begins, so a quad's index depends
 * on which cells are filled.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSImageTGA.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSTileMapAtlas.h"
#include "SceneFixtures.h"

namespace tessera {
namespace {

using tessera::testing::kMaps;

// The black background makes an empty cell read as 0 in the colour channels, and the 2D projection
// lets pixel positions follow from the 8-point cells.
class TileMapAtlasTest : public testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
        Director::getInstance()->setProjection(Director::Projection::_2D);
    }
};

// atlas.tga, 3x2, bottom row first: red 0, 1, 2 / 5, 0, 7 (green and blue number the cells).
TEST_F(TileMapAtlasTest, PlainAndRunLengthMapsNumberQuadsColumnByColumn) {
    for (const char* file : {"atlas.tga", "atlas-rle.tga"}) {
        SCOPED_TRACE(file);
        TileMapAtlas* atlas = TileMapAtlas::create(kMaps + "tiles.png", kMaps + file, 8, 8);
        ASSERT_NE(atlas, nullptr);
        // Six cells less the two with red 0.
        EXPECT_EQ(atlas->getItemsToRender(), 4);
        EXPECT_TRUE((atlas->getContentSize()).equals(Size(24, 16)));
        // Row 1 of a map 3 wide, column 2: 1 * 3 + 2 = 5, hence green 10 + 5 and blue 20 + 5.
        EXPECT_EQ(atlas->getTileAt(Vec2(2, 1)), (Color3B{7, 15, 25}));  // pixel 5
        EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)), (Color3B{0, 10, 20}));
        // Column 0 holds (0,1); then (1,0); then (2,0) and (2,1).
        const V3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuads();
        ASSERT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 4);
        EXPECT_EQ(quads[0].bl.vertices, Vec3(0, 8, 0));
        EXPECT_EQ(quads[1].bl.vertices, Vec3(8, 0, 0));
        EXPECT_EQ(quads[3].bl.vertices, Vec3(16, 8, 0));
        // Red 5 with 4 items per row: column 1 of row 1 of the sheet.
        EXPECT_FLOAT_EQ(quads[0].tl.texCoords.u, 8.0f / 32);
        EXPECT_FLOAT_EQ(quads[0].tl.texCoords.v, 8.0f / 16);
    }
}

TEST_F(TileMapAtlasTest, DrawsItsCellsAndTakesChanges) {
    TileMapAtlas* atlas = TileMapAtlas::create(kMaps + "tiles.png", kMaps + "atlas.tga", 8, 8);
    ASSERT_NE(atlas, nullptr);
    // Without smoothing, neighbouring texels do not blend, so the exact 255 and 0 below hold.
    atlas->getTexture()->setAliasTexParameters();
    Scene* scene = Scene::create();
    scene->addChild(atlas);
    runOneFrame(scene);
    // Cell (1,0) shows item 1 (lime with a white top-left quarter); cell (0,1) item 5 (cyan).
    EXPECT_EQ(pixel(14, 2)[1], 255);
    // The point lies 6 across and 2 up in its cell, clear of the white quarter, whose red would be
    // 255.
    EXPECT_EQ(pixel(14, 2)[0], 0);
    EXPECT_EQ(pixel(6, 10)[2], 255);
    EXPECT_EQ(pixel(6, 10)[0], 0);
    EXPECT_EQ(pixel(2, 2)[1], 0);  // the empty cell

    // A red of 0 on a non-empty cell shows item 0 (red); an empty cell cannot be filled.
    atlas->setTile(Color3B(0, 1, 2), Vec2(1, 0));
    // Cell (0,0) got no quad when the map was built, so the change is refused and both its red and
    // its pixel stay 0.
    atlas->setTile(Color3B(3, 0, 0), Vec2(0, 0));
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)).r, 0);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(pixel(14, 2)[0], 255);
    EXPECT_EQ(pixel(14, 2)[1], 0);
    EXPECT_EQ(pixel(2, 2)[0], 0);
}

TEST_F(TileMapAtlasTest, RefusesPositionsThatAreNotCellsAndMapsThatAreNot24Bit) {
    TileMapAtlas* atlas = TileMapAtlas::create(kMaps + "tiles.png", kMaps + "atlas.tga", 8, 8);
    ASSERT_NE(atlas, nullptr);
    const V3F_C4B_T2F_Quad before = atlas->getTextureAtlas()->getQuads()[0];
    testing::LogCapture log;
    // In turn a fraction, one past the width, one past the height, a negative and a NaN, which
    // compares false with every bound.
    for (const Vec2& p : {Vec2(0.5f, 1), Vec2(3, 0), Vec2(0, 2), Vec2(-1, 0), Vec2(NAN, 0)}) {
        atlas->setTile(Color3B(2, 0, 0), p);
        EXPECT_EQ(atlas->getTileAt(p), (Color3B{0, 0, 0}));
    }
    EXPECT_TRUE(log.contains("is not a cell of the 3x2 map"));
    // Quad 0 (cell (0,1)) was never rewritten.
    EXPECT_EQ(atlas->getTextureAtlas()->getQuads()[0].tl.texCoords.u, before.tl.texCoords.u);
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 1)).r, 5);

    EXPECT_EQ(TileMapAtlas::create(kMaps + "tiles.png", kMaps + "atlas-32.tga", 8, 8), nullptr);
    EXPECT_TRUE(log.contains("24 needed"));
    EXPECT_EQ(TileMapAtlas::create(kMaps + "tiles.png", kMaps + "missing.tga", 8, 8), nullptr);
    EXPECT_EQ(TileMapAtlas::create(kMaps + "tiles.png", kMaps + "tiles.png", 8, 8), nullptr);

    // Once the map image is gone, a valid cell also reads as black.
    atlas->releaseMap();
    EXPECT_EQ(atlas->getMapImage(), nullptr);
    EXPECT_EQ(atlas->getTileAt(Vec2(0, 0)), (Color3B{0, 0, 0}));
}

} // namespace
} // namespace tessera
