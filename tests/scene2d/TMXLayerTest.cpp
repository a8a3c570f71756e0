#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSFastTMXLayer.h"
#include "tessera/scene2d/TSTMXLayer.h"
#include "tessera/scene2d/TSTMXTiledMap.h"
#include "tessera/scene2d/TSTMXXMLParser.h"
#include "SceneFixtures.h"

namespace tessera {
namespace {

using tessera::testing::kMaps;
constexpr uint32_t kH = 0x80000000, kV = 0x40000000, kD = 0x20000000;

// Maps need the director's texture cache, so a headless view is attached.
class TMXLayerTest : public testing::SceneFrame {
protected:
    TMXTiledMap* load(const std::string& file) {
        TMXTiledMap* map = TMXTiledMap::create(kMaps + file);
        EXPECT_NE(map, nullptr);
        return map;
    }
};

TEST_F(TMXLayerTest, MapBuildsOneChildPerVisibleLayerWithATileset) {
    TMXTiledMap* map = load("two-tilesets.tmx");
    ASSERT_NE(map, nullptr);
    // Layers small, big, empty (all 0: no child but its index), last, mixed.
    ASSERT_EQ(map->getChildrenCount(), 4);
    EXPECT_EQ(map->getLayerNum(), 5);
    EXPECT_EQ(map->getLayer("small")->getTag(), 0);
    EXPECT_EQ(map->getLayer("big")->getLocalZOrder(), 1);
    EXPECT_EQ(map->getLayer("last")->getTag(), 3);
    EXPECT_EQ(map->getLayer("empty"), nullptr);
    EXPECT_EQ(map->getLayer("nothing"), nullptr);
    // The mixed layer uses GIDs of both tilesets: the later one is chosen, and its cell
    // with a GID below that range gets no quad.
    TMXLayer* mixed = map->getLayer("mixed");
    EXPECT_EQ(mixed->getTileSet()->_name, "big");
    EXPECT_EQ(mixed->getAtlasIndexCount(), 2);
    TMXLayer* big = map->getLayer("big");
    EXPECT_TRUE((map->getContentSize()).equals(Size(32, 32)));
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 4");
    big->setTag(3);
    EXPECT_EQ(big->getDescription(), "<TMXLayer | tag = 3, size = 8,8>");
    EXPECT_EQ(map->getResourceFile(), kMaps + "two-tilesets.tmx");
}

// Layers made by hand from one description (as scripts can): each owns its own tiles,
// so neither the description nor a dead sibling leaves another with freed cells.
TEST_F(TMXLayerTest, LayersMadeFromOneDescriptionEachOwnTheirTiles) {
    TMXMapInfo* info = TMXMapInfo::create(kMaps + "two-tilesets.tmx");
    ASSERT_NE(info, nullptr);
    info->retain();
    TMXLayerInfo* small = info->getLayers().at(0);
    TMXTilesetInfo* tileset = info->getTilesets().at(0);
    auto* first = TMXLayer::create(tileset, small, info);
    auto* second = TMXLayer::create(tileset, small, info);
    auto* fast = experimental::TMXLayer::create(tileset, small, info);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(fast, nullptr);
    second->retain();
    fast->retain();
    const uint32_t gid = small->_tiles[0];
    EXPECT_NE(first->getTiles(), small->_tiles);
    EXPECT_NE(first->getTiles(), second->getTiles());
    info->release();  // the description goes, and the first layer with the frame's pool
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(second->getTileGIDAt(Vec2(0, 0)), gid);
    EXPECT_EQ(fast->getTileGIDAt(Vec2(0, 0)), gid);
    second->release();
    fast->release();
}

TEST_F(TMXLayerTest, MapKeepsObjectGroupsAndProperties) {
    TMXTiledMap* map = load("ortho.tmx");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLayerNum(), 1);  // the hidden layer does not count
    EXPECT_EQ(map->getProperty("title").asString(), "first");
    EXPECT_TRUE(map->getProperty("none").isNull());
    EXPECT_EQ(map->getPropertiesForGID(3).asValueMap().at("kind").asString(), "lava");
    EXPECT_TRUE(map->getPropertiesForGID(4).isNull());
    ASSERT_NE(map->getObjectGroup("things"), nullptr);
    EXPECT_EQ(map->getObjectGroup("nothing"), nullptr);
    EXPECT_EQ(map->getLayer("ground")->getProperty("speed").asFloat(), 1.5f);

    EXPECT_EQ(TMXTiledMap::create(kMaps + "missing.tmx"), nullptr);
    TMXTiledMap* fromText = TMXTiledMap::createWithXML(
        "<map width='1' height='1' tilewidth='8' tileheight='8'><tileset firstgid='1' name='t' tilewidth='8' "
        "tileheight='8'><image source='tiles.png'/></tileset><layer name='l' width='1' height='1'><data>"
        "<tile gid='2'/></data></layer></map>", kMaps);
    ASSERT_NE(fromText, nullptr);
    EXPECT_EQ(fromText->getLayer("l")->getTileGIDAt(Vec2(0, 0)), 2u);
}

TEST_F(TMXLayerTest, PositionsOfEveryOrientation) {
    TMXLayer* layer = load("ortho.tmx")->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    layer->setLayerSize(Size(10, 10));
    layer->setMapTileSize(Size(32, 32));
    struct Case {
        int orientation;
        Vec2 cell;
        Vec2 expected;
    };
    const Case cases[] = {
        {TMXOrientationOrtho, {0, 0}, {0, 288}},
        {TMXOrientationOrtho, {3, 9}, {96, 0}},
        {TMXOrientationIso, {0, 0}, {16 * 9, 16 * 18}},
        {TMXOrientationIso, {2, 1}, {16 * 10, 16 * 15}},
        {TMXOrientationHex, {1, 0}, {24, 288 - 16}},
        {TMXOrientationHex, {2, 0}, {48, 288}},
        {TMXOrientationStaggered, {0, 1}, {16, 8 * 32 / 2}},  // odd rows shift by half a tile
        {TMXOrientationStaggered, {0, 2}, {0, 7 * 32 / 2}},
        {7, {3, 3}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        layer->setLayerOrientation(c.orientation);
        EXPECT_EQ(layer->getPositionAt(c.cell), c.expected);
    }
}

TEST_F(TMXLayerTest, FlagBitsTurnTheStampedQuads) {
    TMXLayer* layer = load("ortho.tmx")->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    // Cells in atlas order, row by row; cell 9 is empty.
    EXPECT_EQ(layer->getAtlasIndexCount(), 11);
    const V3F_C4B_T2F_Quad* quads = layer->getTextureAtlas()->getQuads();
    // Cell (0,0), GID 1 plain: left texels on the left. Cell (2,1), GID 1 flipped in x.
    EXPECT_LT(quads[0].tl.texCoords.u, quads[0].tr.texCoords.u);
    EXPECT_GT(quads[6].tl.texCoords.u, quads[6].tr.texCoords.u);
    // Cell (3,1), GID 2 flipped in y.
    EXPECT_GT(quads[7].tl.texCoords.v, quads[7].bl.texCoords.v);

    TMXTileFlags flags = 0;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 2), &flags), 3u);
    EXPECT_EQ(flags, kD);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 2), &flags), 1u);
    EXPECT_EQ(flags, kH | kV);

    // A sprite of a cell takes the flags of a later change: diagonal alone turns it 270
    // degrees and mirrors it about its centre.
    Sprite* sprite = layer->getTileAt(Vec2(1, 0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->isFlippedX());
    layer->setTileGID(1, Vec2(1, 0), kD);
    EXPECT_EQ(sprite->getRotation(), 270.0f);
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(sprite->getPosition(), Vec2(8 + 4, 16 + 4));
    layer->setTileGID(1, Vec2(1, 0), kH | kD);
    EXPECT_EQ(sprite->getRotation(), 90.0f);
    EXPECT_FALSE(sprite->isFlippedX());
}

TEST_F(TMXLayerTest, TileSpritesKeepTheirQuadsAndAtlasIndices) {
    TMXLayer* layer = load("ortho.tmx")->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    Sprite* last = layer->getTileAt(Vec2(3, 2));  // atlas index 10
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(3, 2)), last);
    EXPECT_EQ(last->getAtlasIndex(), 10);
    EXPECT_EQ(last->getTag(), 11);

    // Removing a stamped cell shifts later sprites down; filling the empty cell shifts them up.
    layer->setTileGID(0, Vec2(0, 0));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    EXPECT_EQ(last->getAtlasIndex(), 9);
    layer->setTileGID(4, Vec2(1, 2));  // cell 9, empty until now
    EXPECT_EQ(last->getAtlasIndex(), 10);
    EXPECT_EQ(layer->getAtlasIndexCount(), 11);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 2))->getAtlasIndex(), 8);  // quads stay in cell order
    // Same GID and flags: nothing changes.
    layer->setTileGID(4, Vec2(1, 2));
    EXPECT_EQ(layer->getAtlasIndexCount(), 11);

    // The sprite batch's own removal of a tile sprite empties its cell.
    layer->removeChild(last, true);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 2)), 0u);
    EXPECT_EQ(layer->getAtlasIndexCount(), 10);
    // The layer takes no other children.
    Sprite* stranger = Sprite::create();
    layer->addChild(stranger, 0, 0);
    EXPECT_EQ(stranger->getParent(), nullptr);
}

TEST_F(TMXLayerTest, CellsOutsideTheLayerAreRefused) {
    TMXLayer* layer = load("ortho.tmx")->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    testing::LogCapture log;
    TMXTileFlags flags = 7;
    for (const Vec2& cell : {Vec2(4, 0), Vec2(0, 3), Vec2(-1, 0), Vec2(1e30f, 0), Vec2(NAN, 1)}) {
        EXPECT_EQ(layer->getTileGIDAt(cell, &flags), 0u);
        EXPECT_EQ(flags, 0u);
        EXPECT_EQ(layer->getTileAt(cell), nullptr);
        layer->setTileGID(2, cell);
        layer->removeTileAt(cell);
    }
    EXPECT_EQ(layer->getAtlasIndexCount(), 11);
    EXPECT_TRUE(log.contains("outside the 4x3 layer"));

    // A fraction names the cell it lies in, even in the last row.
    layer->setTileGID(6, Vec2(3.5f, 2.9f));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 2)), 6u);
    // A layer size grown after the tiles arrived never reaches past them.
    layer->setLayerSize(Size(10, 10));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(9, 9)), 0u);
    EXPECT_TRUE(log.contains("past the layer's 12 tiles"));
}

TEST_F(TMXLayerTest, CellsBelowTheTilesetRangeActAsEmpty) {
    TMXLayer* big = load("two-tilesets.tmx")->getLayer("mixed");
    ASSERT_NE(big, nullptr);
    const Vec2 cell(3, 3);  // GID 2, below the big tileset's first GID 9
    EXPECT_EQ(big->getTileGIDAt(cell), 2u);
    EXPECT_EQ(big->getTileAt(cell), nullptr);
    big->setTileGID(10, cell);  // a GID of the range gets a quad of its own
    EXPECT_EQ(big->getAtlasIndexCount(), 3);
    EXPECT_NE(big->getTileAt(cell), nullptr);
    big->setTileGID(2, Vec2(0, 0));  // into an empty cell, below the range: nothing
    EXPECT_EQ(big->getAtlasIndexCount(), 3);
    EXPECT_EQ(big->getTileGIDAt(Vec2(0, 0)), 0u);
}

TEST_F(TMXLayerTest, VertexZFromLayerProperties) {
    TMXTiledMap* map = load("vertexz.tmx");
    ASSERT_NE(map, nullptr);
    TMXLayer* automatic = map->getLayer("auto");
    TMXLayer* fixed = map->getLayer("fixed");
    ASSERT_TRUE(automatic != nullptr && fixed != nullptr);
    EXPECT_TRUE(automatic->isUsingAutomaticVertexZ());
    EXPECT_EQ(fixed->getVertexZValue(), -5);
    EXPECT_EQ(automatic->getTileAt(Vec2(1, 0))->getPositionZ(), -3.0f);
    EXPECT_EQ(automatic->getTileAt(Vec2(1, 2))->getPositionZ(), -1.0f);
    EXPECT_EQ(fixed->getTileAt(Vec2(2, 2))->getPositionZ(), -5.0f);
    EXPECT_EQ(automatic->getGLProgram(), GLProgramState::getOrCreateWithGLProgramName(
                                             GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST)->getGLProgram());
}

TEST_F(TMXLayerTest, ReleaseMapDropsTheArraysButKeepsDrawing) {
    TMXLayer* layer = load("ortho.tmx")->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    layer->releaseMap();
    EXPECT_EQ(layer->getTiles(), nullptr);
    EXPECT_EQ(layer->getAtlasIndexCount(), 0);
    EXPECT_EQ(layer->getTextureAtlas()->getTotalQuads(), 11);
}

} // namespace
} // namespace tessera
