#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSFastTMXLayer.h"
#include "tessera/scene2d/TSFastTMXTiledMap.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSTMXLayer.h"
#include "tessera/scene2d/TSTMXTiledMap.h"
#include "SceneFixtures.h"

namespace tessera {
namespace {

using tessera::testing::kMaps;
using Pixels = std::vector<uint8_t>;
using RGB = std::array<uint8_t, 3>;

class FastTMXLayerTest : public testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
        Director::getInstance()->setProjection(Director::Projection::_2D);
    }
    void TearDown() override {
        experimental::TMXLayer::setWideIndicesAllowed(true);
        SceneFrame::TearDown();
    }

    // The whole frame after one pass with `map` in an empty scene at `position`.
    Pixels frameWith(Node* map, const Vec2& position) {
        Scene* scene = Scene::create();
        map->setPosition(position);
        scene->addChild(map);
        runOneFrame(scene);
        Pixels pixels(kWidth * kHeight * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, _view->getTSEAGLView()->renderer()->defaultFramebuffer());
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    static void keepOnly(Node* map, Node* layer) {
        ASSERT_NE(layer, nullptr);
        layer->retain();
        map->removeAllChildren();
        map->addChild(layer);
        layer->release();
    }
    // The pictures' mid tones pass through the PNG's colour handling: allow a few steps.
    static bool near(const RGB& a, const RGB& b) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(int(a[i]) - int(b[i])) > 8) return false;
        }
        return true;
    }
    static RGB at(const Pixels& p, int x, int y) {
        const size_t i = static_cast<size_t>((y * kWidth + x) * 4);
        return {p[i], p[i + 1], p[i + 2]};
    }
    // Both kinds of the same map, drawn at the same place, must agree pixel for pixel.
    // `only` names the one layer to keep, when the map has more.
    void expectSameFrames(const std::string& file, const Vec2& position, const std::vector<std::pair<Vec2, RGB>>& spots,
                          const std::string& only = "") {
        SCOPED_TRACE(file);
        TMXTiledMap* classic = TMXTiledMap::create(kMaps + file);
        experimental::TMXTiledMap* fast = experimental::TMXTiledMap::create(kMaps + file);
        ASSERT_TRUE(classic != nullptr && fast != nullptr);
        if (!only.empty()) {
            keepOnly(classic, classic->getLayer(only));
            keepOnly(fast, fast->getLayer(only));
        }
        fast->retain();  // the frame drains the autorelease pool
        const Pixels a = frameWith(classic, position);
        const Pixels b = frameWith(fast, position);
        fast->release();
        int differing = 0;
        for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
        EXPECT_EQ(differing, 0);
        for (const auto& spot : spots) {
            const RGB got = at(b, static_cast<int>(spot.first.x), static_cast<int>(spot.first.y));
            EXPECT_TRUE(near(got, spot.second)) << "at " << spot.first.x << "," << spot.first.y << ": " << int(got[0])
                                                << "," << int(got[1]) << "," << int(got[2]);
        }
    }
};

const RGB kRgbRed{255, 0, 0}, kRgbLime{0, 255, 0}, kRgbBlue{0, 0, 255}, kRgbWhite{255, 255, 255}, kRgbBlack{0, 0, 0},
    kRgbYellow{255, 255, 0}, kRgbGreen{0, 128, 0}, kRgbPurple{128, 0, 128}, kRgbGrey{128, 128, 128};

TEST_F(FastTMXLayerTest, BothKindsDrawTheSamePixels) {
    // ortho.tmx at (4, 4): rows of 8 pixels from the top row at y 20..27. Cell (0,0) GID 1:
    // white quarter at its top left; cell (2,1) GID 1 flipped in x: white at its top right;
    // cell (3,1) GID 2 flipped in y: white at its bottom left.
    expectSameFrames("ortho.tmx", Vec2(4, 4),
                     {{{5, 26}, kRgbWhite}, {{10, 22}, kRgbRed}, {{26, 18}, kRgbWhite}, {{21, 18}, kRgbRed},
                      {{29, 13}, kRgbWhite}, {{29, 17}, kRgbLime}, {{14, 6}, kRgbBlack}, {{40, 40}, kRgbBlack}});
    expectSameFrames("iso.tmx", Vec2(10, 2), {});
    // Tiles of 16 pixels on an 8-pixel grid overhang up and right (cell (1,1) at 8..24, 16..32).
    expectSameFrames("two-tilesets.tmx", Vec2(0, 0), {{{12, 20}, kRgbGreen}, {{20, 12}, kRgbPurple}}, "big");
    // Automatic vertex z with the alpha test: the transparent tile shows only its grey centre.
    expectSameFrames("vertexz.tmx", Vec2(0, 0), {{{4, 20}, kRgbGrey}, {{1, 23}, kRgbBlack}, {{12, 20}, kRgbRed}}, "auto");
    // Scrolled partly out of the view, and into its top right.
    expectSameFrames("ortho.tmx", Vec2(-13, 30), {{{1, 46}, kRgbLime}});
    expectSameFrames("iso.tmx", Vec2(40, 20), {});
}

TEST_F(FastTMXLayerTest, PositionsFollowTheTileTransform) {
    experimental::TMXTiledMap* map = experimental::TMXTiledMap::create(kMaps + "ortho.tmx");
    ASSERT_NE(map, nullptr);
    experimental::TMXLayer* layer = map->getLayer("ground");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPositionAt(Vec2(0, 0)), Vec2(0, 16));
    EXPECT_EQ(layer->getPositionAt(Vec2(3, 2)), Vec2(24, 0));
    EXPECT_EQ(layer->getDescription(), "<FastTMXLayer | tag = 0, size = 8,8>");
    EXPECT_EQ(map->getDescription(), "<FastTMXTiledMap | Tag = -1, Layers = 1");

    experimental::TMXLayer* hex = experimental::TMXTiledMap::create(kMaps + "hex.tmx")->getLayer("cells");
    ASSERT_NE(hex, nullptr);
    const Vec2 p = hex->getPositionAt(Vec2(1, 0));
    EXPECT_NEAR(p.x, 8 * 0.8660254f, 1e-4);
    EXPECT_NEAR(p.y, 8 - 4, 1e-4);  // offY (1 row of 8) minus half a tile
}

TEST_F(FastTMXLayerTest, OneCommandPerVertexZAndNoneForHiddenRows) {
    experimental::TMXTiledMap* map = experimental::TMXTiledMap::create(kMaps + "vertexz.tmx");
    ASSERT_NE(map, nullptr);
    experimental::TMXLayer* automatic = map->getLayer("auto");
    experimental::TMXLayer* fixed = map->getLayer("fixed");
    frameWith(map, Vec2(0, 0));
    EXPECT_EQ(automatic->getQueuedCommandCount(), 3u);  // rows at vertex z -3, -2, -1
    EXPECT_EQ(fixed->getQueuedCommandCount(), 1u);
    // The top row leaves the view: its vertex z draws nothing, not its old cells.
    map->setPosition(Vec2(0, kHeight - 16));
    Director::getInstance()->mainLoop();
    EXPECT_EQ(automatic->getQueuedCommandCount(), 2u);
    map->setPosition(Vec2(0, kHeight + 10));
    Director::getInstance()->mainLoop();
    EXPECT_EQ(automatic->getQueuedCommandCount(), 0u);
    EXPECT_EQ(fixed->getQueuedCommandCount(), 0u);
}

TEST_F(FastTMXLayerTest, TileSpritesTakeOverTheirCells) {
    experimental::TMXTiledMap* map = experimental::TMXTiledMap::create(kMaps + "ortho.tmx");
    ASSERT_NE(map, nullptr);
    experimental::TMXLayer* layer = map->getLayer("ground");
    Sprite* sprite = layer->getTileAt(Vec2(1, 0));  // GID 2, lime
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), sprite);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 2u);  // still reported, now by the sprite
    sprite->setVisible(false);
    const Pixels hidden = frameWith(map, Vec2(0, 0));
    EXPECT_EQ(at(hidden, 12, 20), kRgbBlack);  // the quad is gone at this draw
    EXPECT_EQ(at(hidden, 4, 20), kRgbRed);

    layer->setTileGID(3, Vec2(1, 0), 0x80000000u);  // the sprite changes, flipped
    EXPECT_TRUE(sprite->isFlippedX());
    TMXTileFlags flags = 0;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0), &flags), 3u);
    EXPECT_EQ(flags, 0x80000000u);

    layer->removeChild(sprite, true);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 0)), 0u);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0)), nullptr);

    testing::LogCapture log;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(9, 9)), 0u);
    layer->setTileGID(2, Vec2(-3, 0));
    EXPECT_TRUE(log.contains("outside the 4x3 layer"));
}

TEST_F(FastTMXLayerTest, ChangedCellsRedrawAndEmptyCellsFill) {
    experimental::TMXTiledMap* map = experimental::TMXTiledMap::create(kMaps + "ortho.tmx");
    ASSERT_NE(map, nullptr);
    experimental::TMXLayer* layer = map->getLayer("ground");
    layer->setTileGID(3, Vec2(1, 2));  // the empty cell becomes blue
    layer->removeTileAt(Vec2(0, 0));
    layer->setTileGID(6, Vec2(3, 0));
    const Pixels frame = frameWith(map, Vec2(0, 0));
    EXPECT_EQ(at(frame, 12, 2), kRgbBlue);
    EXPECT_EQ(at(frame, 4, 20), kRgbBlack);
    EXPECT_EQ(at(frame, 28, 18), (RGB{0, 255, 255}));
}

// More than 16,384 non-empty cells: every cell is drawn, with 32-bit indices where the GL
// has them and in blocks of 16,384 quads where it does not.
TEST_F(FastTMXLayerTest, LayersBeyondSixteenBitIndicesDrawEveryCell) {
    const int side = 130;  // 16,900 cells of 2x2 pixels
    std::string rows;
    for (int i = 0; i < side * side; ++i) rows += i < side ? "<tile gid='1'/>" : "<tile gid='3'/>";
    const std::string doc =
        "<map width='130' height='130' tilewidth='2' tileheight='2'><tileset firstgid='1' name='t' tilewidth='2' "
        "tileheight='2'><image source='tiles.png'/></tileset><layer name='l' width='130' height='130'><data>" +
        rows + "</data></layer></map>";
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        experimental::TMXLayer::setWideIndicesAllowed(wide);
        experimental::TMXTiledMap* map = experimental::TMXTiledMap::createWithXML(doc, kMaps);
        ASSERT_NE(map, nullptr);
        map->setScale(0.15f);  // 39 pixels square: the whole layer is in view
        const Pixels frame = frameWith(map, Vec2(0, 0));
        experimental::TMXLayer* layer = map->getLayer("l");
        EXPECT_EQ(layer->usesWideIndices(), wide);
        EXPECT_EQ(layer->getQueuedCommandCount(), wide ? 1u : 2u);
        // The last rows hold quads past 16,384: drawn red, not left out or wrapped.
        EXPECT_EQ(at(frame, 20, 1), kRgbRed);
        EXPECT_EQ(at(frame, 37, 1), kRgbRed);
        EXPECT_EQ(at(frame, 45, 1), kRgbBlack);
    }
}

} // namespace
} // namespace tessera
