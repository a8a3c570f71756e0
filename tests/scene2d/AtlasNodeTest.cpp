/*
 * Checks how an atlas node divides its texture into cells, how its blend function and tint follow
 * the texture's alpha, and how many batches its quads cost the renderer. The tests of counts and
 * colours build bare nodes, call initWithTexture themselves and release them by hand. The drawing
 * test needs quads with real positions, so it goes through a small subclass that fills the atlas,
 * runs frames and reads back both pixels and batch counts.
 */
#include <gtest/gtest.h>

#include "support/SceneFrame.h"
#include "SpriteTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSAtlasNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace {

using testing::solidTexture;
using testing::spriteFixture;

// Lays its cells out in a row, cell i showing atlas cell i, like a character map.
class RowOfCells : public AtlasNode {
public:
    // The tile size serves as both width and height, so cells are square. A node that fails to
    // initialise is deleted outright because the autorelease pool does not hold it yet. The quads
    // are written only after initialisation, which is what sets up the atlas and the cell counts
    // they use.
    static RowOfCells* create(Texture2D* texture, int tile, int count) {
        auto* node = new RowOfCells();
        if (!node->initWithTexture(texture, tile, tile, count)) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        node->updateAtlasValues();
        return node;
    }

    // Writes one quad for each cell to draw. The texture must be set, since its pixel size turns
    // cell edges into texture coordinates from 0 to 1.
    void updateAtlasValues() override {
        TextureAtlas* atlas = getTextureAtlas();
        const float w = static_cast<float>(getTexture()->getPixelsWide());
        const float h = static_cast<float>(getTexture()->getPixelsHigh());
        for (ssize_t i = 0; i < getQuadsToDraw(); ++i) {
            // The index runs along a map row before moving down: with two cells to a row, cell 2
            // is column 0 of row 1 and cell 3 is column 1 of row 1.
            const int col = static_cast<int>(i) % getItemsPerRow();
            const int row = static_cast<int>(i) / getItemsPerRow();
            // w is a float, so the division keeps its fraction: column 1 of 8-pixel cells in a
            // 16-pixel texture spans 0.5 to 1.
            const float l = col * _itemWidth / w, r = (col + 1) * _itemWidth / w;
            // Row 0 takes the smallest v. The quad's upper corners get t and its lower ones b,
            // which keeps each cell upright.
            const float t = row * _itemHeight / h, b = (row + 1) * _itemHeight / h;
            // Position depends on the index alone, not on the map row, so cell 3 starts at x = 24
            // although it comes from the second row.
            const float x = static_cast<float>(i * _itemWidth);
            V3F_C4B_T2F_Quad q{};
            q.bl = {Vec3(x, 0, 0), Color4B::WHITE, Tex2F(l, b)};
            q.br = {Vec3(x + _itemWidth, 0, 0), Color4B::WHITE, Tex2F(r, b)};
            q.tl = {Vec3(x, static_cast<float>(_itemHeight), 0), Color4B::WHITE, Tex2F(l, t)};
            q.tr = {Vec3(x + _itemWidth, static_cast<float>(_itemHeight), 0), Color4B::WHITE, Tex2F(r, t)};
            atlas->updateQuad(&q, i);
        }
    }
};

using AtlasNodeTest = testing::SceneFrame;

TEST_F(AtlasNodeTest, CountsTheCellsThatFitTheTexture) {
    Texture2D* texture = solidTexture("map256x64", 256, 64, Color4B(255, 255, 255, 255), false);
    AtlasNode* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(texture, 16, 16, 10));
    EXPECT_EQ(node->getItemsPerRow(), 16);
    EXPECT_EQ(node->getItemsPerColumn(), 4);
    EXPECT_EQ(node->getQuadsToDraw(), 10);
    // The capacity follows the 10 quads asked for, not the 16 * 4 = 64 cells the map could hold.
    EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 10);
    // Uneven sizes round down.
    ASSERT_TRUE(node->initWithTexture(texture, 30, 50, 1));
    // 256 / 30 is 8.53 and 64 / 50 is 1.28, so the leftover strips count for nothing. Initialising
    // the same node again replaces the earlier counts.
    EXPECT_EQ(node->getItemsPerRow(), 8);
    EXPECT_EQ(node->getItemsPerColumn(), 1);
    node->release();
}

TEST_F(AtlasNodeTest, PremultipliedTintFollowsTheOpacity) {
    Texture2D* texture = solidTexture("premul", 16, 16, Color4B(255, 255, 255, 255), true);
    AtlasNode* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(texture, 8, 8, 1));
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    node->setColor(Color3B(255, 0, 0));
    node->setOpacity(128);
    // The qualified call reads the colour the base class holds, already multiplied by the opacity:
    // 255 * 128 / 255 = 128. The plain call below gives back the colour as it was set.
    EXPECT_EQ(node->Node::getColor(), Color3B(128, 0, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 0));
    // Turning the flag off keeps the colour as set.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getColor(), Color3B(255, 0, 0));
    node->release();
}

TEST_F(AtlasNodeTest, StraightAlphaPassesTheColourUnchanged) {
    Texture2D* texture = solidTexture("straight", 16, 16, Color4B(255, 255, 255, 255), false);
    AtlasNode* node = new AtlasNode();
    ASSERT_TRUE(node->initWithTexture(texture, 8, 8, 1));
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    node->setOpacity(100);
    node->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(node->getColor(), Color3B(10, 20, 30));
    // A premultiplied texture switches the handling over.
    node->setTexture(solidTexture("premul2", 16, 16, Color4B(255, 255, 255, 255), true));
    // Both the blend function and the flag follow the new texture, with no second initialisation.
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    node->release();
}

TEST_F(AtlasNodeTest, IgnoringTheContentScaleMeasuresPixels) {
    // The factor has to be in place before the nodes are initialised, because the cell counts are
    // worked out there.
    Director::getInstance()->setContentScaleFactor(2);
    Texture2D* texture = solidTexture("scaled", 64, 32, Color4B(255, 255, 255, 255), false);
    AtlasNode* scaled = new AtlasNode();
    ASSERT_TRUE(scaled->initWithTexture(texture, 8, 8, 1));
    // 64 pixels at a factor of 2 are 32 points, which hold four 8-point cells.
    EXPECT_EQ(scaled->getItemsPerRow(), 4);
    AtlasNode* pixels = new AtlasNode();
    // Set before initialising, so that the count divides the raw pixels: 64 / 8 = 8 across and 32
    // / 8 = 4 down.
    pixels->setIgnoreContentScaleFactor(true);
    ASSERT_TRUE(pixels->initWithTexture(texture, 8, 8, 1));
    EXPECT_EQ(pixels->getItemsPerRow(), 8);
    EXPECT_EQ(pixels->getItemsPerColumn(), 4);
    scaled->release();
    pixels->release();
    Director::getInstance()->setContentScaleFactor(1);
}

TEST_F(AtlasNodeTest, DrawsItsCellsInOneCallAndNothingWhenAskedForNone) {
    Director::getInstance()->setClearColor(Color4F(0, 0, 0, 1));
    // quadrants.png as a 2 x 2 map of 8-pixel cells: red, green, blue, yellow.
    AtlasNode* probe = AtlasNode::create(spriteFixture("quadrants.png"), 8, 8, 4);
    ASSERT_NE(probe, nullptr);
    RowOfCells* row = RowOfCells::create(probe->getTexture(), 8, 4);
    ASSERT_NE(row, nullptr);
    row->setPosition(4, 4);
    Scene* scene = Scene::create();
    scene->addChild(row);
    runOneFrame(scene);
    Renderer* renderer = Director::getInstance()->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    const Color3B expected[] = {Color3B(255, 0, 0), Color3B(0, 255, 0), Color3B(0, 0, 255), Color3B(255, 255, 0)};
    for (int i = 0; i < 4; ++i) {
        // Samples the middle of each cell. The row starts at x = 4, so cell 2 covers 20 to 28 and
        // is read at 24; y = 8 is halfway up a row that covers 4 to 12.
        const auto px = pixel(4 + 8 * i + 4, 8);
        EXPECT_EQ(Color3B(px[0], px[1], px[2]), expected[i]) << "cell " << i;
    }

    row->setQuadsToDraw(0);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    // This point lies in cell 0, which was red in the first frame, so a zero here shows that the
    // old picture was cleared and not drawn again.
    EXPECT_EQ(pixel(8, 8)[0], 0);
    // More than the atlas holds draws only what it holds.
    row->setQuadsToDraw(1000);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
}

TEST_F(AtlasNodeTest, CreateOfAMissingFileStillMakesANode) {
    // The atlas accepts a null texture; the node just has nothing to draw.
    AtlasNode* node = AtlasNode::create(spriteFixture("no_such_image.png"), 8, 8, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getTexture(), nullptr);
    // Without a texture there is no width to divide into cells.
    EXPECT_EQ(node->getItemsPerRow(), 0);
    Scene* scene = Scene::create();
    scene->addChild(node);
    runOneFrame(scene);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 0);
}

} // namespace
} // namespace tessera
