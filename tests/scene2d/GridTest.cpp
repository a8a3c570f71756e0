// Grids: the mesh numbering and texture coordinates, reuse and the refusals, and what a
// node grid draws (read back as pixels): an undeformed mesh looks like the subtree
// drawn directly; moved vertices and tiles move it.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSRenderState.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSGrid.h"
#include "tessera/scene2d/TSNodeGrid.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace {

using Px = std::array<uint8_t, 4>;

// Reaches a grid's arrays.
struct Grid3DProbe : Grid3D {
    // The grid is built over a texture passed in, so a test picks the numbers the mesh is derived
    // from. The autorelease pool takes over the creating reference, which leaves the caller a
    // borrowed pointer.
    static Grid3DProbe* make(const Size& size, Texture2D* texture, bool flipped) {
        auto* grid = new Grid3DProbe();
        EXPECT_TRUE(grid->initWithSize(size, texture, flipped));
        grid->autorelease();
        return grid;
    }
    // Three floats per point, so point 4 has its y at element 4 × 3 + 1 = 13. Nothing checks the
    // range: the caller keeps to points the mesh has.
    float vertex(int point, int axis) const { return _vertices[point * 3 + axis]; }
    float original(int point, int axis) const { return _originalVertices[point * 3 + axis]; }
    // Two floats per point here, against three for a position.
    float tex(int point, int axis) const { return _texCoordinates[point * 2 + axis]; }
    // Copies the first `count` indices so that they compare as one vector. A cell has six, so a 2
    // x 2 grid allows at most 24.
    std::vector<int> indices(int count) const { return std::vector<int>(_indices, _indices + count); }
};

// The same access for a mesh whose cells share no points. `corner` counts through all cells, four
// to each, so the corners of the third cell are 8 to 11.
struct TiledGridProbe : TiledGrid3D {
    static TiledGridProbe* make(const Size& size, Texture2D* texture) {
        auto* grid = new TiledGridProbe();
        EXPECT_TRUE(grid->initWithSize(size, texture, false));
        grid->autorelease();
        return grid;
    }
    float vertex(int corner, int axis) const { return _vertices[corner * 3 + axis]; }
    float tex(int corner, int axis) const { return _texCoordinates[corner * 2 + axis]; }
    std::vector<int> indices(int count) const { return std::vector<int>(_indices, _indices + count); }
};

class GridTest : public testing::SceneFrame {
protected:
    // A blank texture: the mesh depends on its size alone, so the pixels stay zero. Widening the
    // width first makes the whole byte count a size_t product.
    Texture2D* texture(int width, int height) {
        std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
        auto* t = new Texture2D();
        EXPECT_TRUE(t->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2D::PixelFormat::RGBA8888, width,
                                    height, Size(float(width), float(height))));
        t->autorelease();
        return t;
    }
};

TEST_F(GridTest, Grid3DSharesPointsNumberedByColumnThenRow) {
    Grid3DProbe* grid = Grid3DProbe::make(Size(2, 2), texture(100, 100), false);
    // The step is the texture size over the cell count: 100 / 2 on both axes.
    EXPECT_EQ(grid->getStep(), Vec2(50, 50));
    // Cell (0, 0) has the points 0 and 3 below and 1 and 4 above, split into the triangles 0, 3, 1
    // and 3, 4, 1. The next six are cell (1, 0), the same pattern moved on by one column of three
    // points. Cells thus follow each other along a row, while points are numbered up a column.
    EXPECT_EQ(grid->indices(12), (std::vector<int>{0, 3, 1, 3, 4, 1, 3, 6, 4, 6, 7, 4}));
    EXPECT_EQ(grid->indices(24)[12], 1);  // cell (0, 1) starts at 6 × (1 × 2 + 0)
    // Point (x, y) has index x × 3 + y.
    for (int x = 0; x <= 2; ++x) {
        for (int y = 0; y <= 2; ++y) {
            const int p = x * 3 + y;
            // Positions are small whole numbers, which a float holds exactly, so they compare with
            // ==. The texture coordinates come from a division and get the float tolerance.
            EXPECT_EQ(grid->vertex(p, 0), 50.0f * x);
            EXPECT_EQ(grid->vertex(p, 1), 50.0f * y);
            EXPECT_FLOAT_EQ(grid->tex(p, 0), 50.0f * x / 100);
            EXPECT_FLOAT_EQ(grid->tex(p, 1), 50.0f * y / 100);
        }
    }
}

TEST_F(GridTest, FlippedTextureCoordinatesRunFromTheImageHeightDown) {
    // A 64 x 64 texture: the coordinates divide by its pixel size.
    Grid3DProbe* grid = Grid3DProbe::make(Size(1, 2), texture(64, 64), true);
    // One column of a grid two cells high is three points, so indices 0 to 2 climb the left edge
    // in steps of 32. Flipped, the coordinate is (64 - y) / 64, which gives 1, 0.5 and 0.
    EXPECT_FLOAT_EQ(grid->tex(0, 1), 64.0f / 64);  // point (0, 0)
    EXPECT_FLOAT_EQ(grid->tex(1, 1), 32.0f / 64);  // point (0, 1)
    EXPECT_FLOAT_EQ(grid->tex(2, 1), 0.0f);        // point (0, 2)
}

TEST_F(GridTest, TiledGridGivesEveryCellItsOwnCorners) {
    TiledGridProbe* grid = TiledGridProbe::make(Size(2, 2), texture(100, 100));
    // Each cell adds four to the pattern 0, 1, 2, 1, 2, 3: two triangles that share the edge from
    // bottom right to top left. No index occurs in two cells, which is what lets one tile move
    // alone.
    EXPECT_EQ(grid->indices(12), (std::vector<int>{0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7}));
    // Cell (1, 0) is the third (index 1 × 2 + 0): corners bl, br, tl, tr.
    const float expected[4][2] = {{50, 0}, {100, 0}, {50, 50}, {100, 50}};
    // Third cell × 4 corners = 8, the first corner read here. Unlike the index order of the shared
    // mesh, the corners are stored column by column.
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_EQ(grid->vertex(8 + corner, 0), expected[corner][0]);
        EXPECT_EQ(grid->vertex(8 + corner, 1), expected[corner][1]);
        EXPECT_FLOAT_EQ(grid->tex(8 + corner, 0), expected[corner][0] / 100);
    }
    const Quad3 tile = grid->getOriginalTile(Vec2(1, 0));
    EXPECT_EQ(tile.br, Vec3(100, 0, 0));
    // Columns 0 and 1 exist, so 2 is the first one outside, and the answer is a quad of zeros.
    EXPECT_EQ(grid->getOriginalTile(Vec2(2, 0)).tr, Vec3::ZERO);  // outside: nothing read
}

TEST_F(GridTest, ReuseMakesTheDeformationTheNewOriginalOncePerCount) {
    Grid3DProbe* grid = Grid3DProbe::make(Size(2, 2), texture(64, 64), false);
    // Changes the current mesh only. The original of point (1, 1) stays at one step of 64 / 2 = 32
    // on each axis until a reuse copies the deformation over.
    grid->setVertex(Vec2(1, 1), Vec3(1, 2, 3));
    grid->reuse();  // nothing pending
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(32, 32, 0));
    // Allows one copy. The first reuse takes (1, 2, 3) and uses up the count, so the second leaves
    // the original alone although the vertex has become (4, 5, 6).
    grid->setReuseGrid(1);
    grid->reuse();
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(1, 2, 3));
    grid->setVertex(Vec2(1, 1), Vec3(4, 5, 6));
    grid->reuse();
    EXPECT_EQ(grid->getOriginalVertex(Vec2(1, 1)), Vec3(1, 2, 3));
    EXPECT_EQ(grid->getReuseGrid(), 0);
}

TEST_F(GridTest, TheSameFlipKeepsTheMeshAndAnotherRebuildsIt) {
    Grid3DProbe* grid = Grid3DProbe::make(Size(2, 2), texture(64, 64), false);
    // A mark on point 0 that a rebuild would wipe, which makes a rebuild visible from outside.
    grid->setVertex(Vec2(0, 0), Vec3(9, 9, 9));
    grid->setTextureFlipped(false);
    EXPECT_EQ(grid->vertex(0, 0), 9.0f);
    // Changing the flip calculates the whole mesh anew: the deformation is lost, the point is back
    // at 0, and its vertical texture coordinate turns from 0 into 64 / 64 = 1.
    grid->setTextureFlipped(true);
    EXPECT_EQ(grid->vertex(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(grid->tex(0, 1), 1.0f);
}

TEST_F(GridTest, VertexAccessOutsideTheMeshIsIgnored) {
    Grid3DProbe* grid = Grid3DProbe::make(Size(2, 2), texture(64, 64), false);
    // With three points per column, (3, 0) would be index 9, one past the last point, and (-1, 0)
    // would be index -3.
    grid->setVertex(Vec2(3, 0), Vec3(1, 1, 1));
    grid->setVertex(Vec2(-1, 0), Vec3(1, 1, 1));
    // The flat index of (0, 3) is 3, which is a real point, (1, 0) at (32, 0, 0). The range
    // therefore has to be checked on each axis and not on the index.
    EXPECT_EQ(grid->getOriginalVertex(Vec2(0, 3)), Vec3::ZERO);
    // An untouched mesh is flat, so a z other than 0 would betray a stray write of (1, 1, 1).
    for (int p = 0; p < 9; ++p) EXPECT_EQ(grid->vertex(p, 2), 0.0f);
}

// A 16-bit index reaches 65,535, so a mesh may have 65,536 points. The shared mesh needs (w + 1) ×
// (h + 1), the tiled one w × h × 4: 128 x 128 gives exactly 65,536, 128 x 129 already 66,048. A
// grid without cells is refused with the same log line.
TEST_F(GridTest, GridsPast16BitIndicesAreRefused) {
    const struct {
        Size size;
        bool tiled;
        bool made;
    } cases[] = {
        {Size(255, 255), false, true},   // 65,536 points
        {Size(256, 255), false, false},  // 65,792
        {Size(128, 128), true, true},    // 16,384 cells
        {Size(128, 129), true, false},
        {Size(0, 4), false, false},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so a line logged for one cannot count for the next.
        testing::LogCapture log;
        GridBase* grid = c.tiled ? static_cast<GridBase*>(TiledGrid3D::create(c.size))
                                 : static_cast<GridBase*>(Grid3D::create(c.size));
        EXPECT_EQ(grid != nullptr, c.made) << c.size.width << " x " << c.size.height;
        EXPECT_EQ(log.contains("does not fit 16-bit indices"), !c.made);
    }
}

TEST_F(GridTest, CreatedGridsCoverTheWindowInPixelsAndStartInactive) {
    Grid3D* grid = Grid3D::create(Size(4, 3));
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 0);
    // The texture is the window (64 x 48) rounded up to powers of two.
    EXPECT_EQ(grid->getTexture()->getPixelsWide(), 64);
    EXPECT_EQ(grid->getTexture()->getPixelsHigh(), 64);
    // The mesh covers the rectangle and not the window: steps of 32 / 4 and 16 / 2, and point (1,
    // 1) at (8 + 8, 4 + 8).
    Grid3D* inRect = Grid3D::create(Size(4, 2), Rect(8, 4, 32, 16));
    ASSERT_NE(inRect, nullptr);
    EXPECT_EQ(inRect->getStep(), Vec2(8, 8));
    EXPECT_EQ(inRect->getOriginalVertex(Vec2(1, 1)), Vec3(16, 12, 0));
}

// --- drawing ---------------------------------------------------------------------------------

class GridFrame : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        Director* director = Director::getInstance();
        director->setClearColor(Color4F(0, 0, 0, 1));
        director->setProjection(Director::Projection::_2D);
        _scene = Scene::create();
        _grid = NodeGrid::create();
        // Red on the left half, green on the right, blue on the top quarter.
        DrawNode* draw = DrawNode::create();
        draw->drawSolidRect(Vec2(0, 0), Vec2(32, 48), Color4F(1, 0, 0, 1));
        draw->drawSolidRect(Vec2(32, 0), Vec2(64, 48), Color4F(0, 1, 0, 1));
        draw->drawSolidRect(Vec2(0, 36), Vec2(64, 48), Color4F(0, 0, 1, 1));
        _grid->addChild(draw);
        _scene->addChild(_grid);
    }

    // Samples every fourth pixel from 2 on: 16 per row, 12 rows from the bottom up, so sample i
    // lies in row i / 16. The offset keeps samples two pixels clear of the colour edges at x = 32
    // and y = 36, where blending could differ.
    std::vector<Px> frame() {
        runOneFrame(_scene);
        std::vector<Px> out;
        for (int y = 2; y < kHeight; y += 4) {
            for (int x = 2; x < kWidth; x += 4) out.push_back(pixel(x, y));
        }
        return out;
    }

    // Allows a difference of 3 per channel and ignores alpha, so the fourth number of an expected
    // colour has no effect.
    static bool near(const Px& a, const Px& b) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(int(a[i]) - int(b[i])) > 3) return false;
        }
        return true;
    }

    Scene* _scene = nullptr;
    NodeGrid* _grid = nullptr;
};

TEST_F(GridFrame, AnUndeformedMeshLooksLikeTheSubtreeDrawnDirectly) {
    // Taken before the node has a grid: this is the reference for both kinds of mesh.
    const std::vector<Px> direct = frame();
    // Sample 0 is pixel (2, 2). Without this check two equally blank frames would pass as a match.
    EXPECT_TRUE(near(direct[0], Px{255, 0, 0, 255}));

    for (bool tiled : {false, true}) {
        GridBase* grid = tiled ? static_cast<GridBase*>(TiledGrid3D::create(Size(4, 3)))
                               : static_cast<GridBase*>(Grid3D::create(Size(4, 3)));
        ASSERT_NE(grid, nullptr);
        // Created grids are inactive. Left so, the subtree would be drawn directly and the
        // comparison would prove nothing about the mesh.
        grid->setActive(true);
        _grid->setGrid(grid);
        const std::vector<Px> through = frame();
        for (size_t i = 0; i < direct.size(); ++i) {
            EXPECT_TRUE(near(through[i], direct[i])) << (tiled ? "tiled " : "") << "sample " << i;
        }
    }
}

TEST_F(GridFrame, MovedVerticesMoveTheImage) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setActive(true);
    _grid->setGrid(grid);
    // Every point 16 pixels to the right: the red half now spans 16..48.
    for (int x = 0; x <= 2; ++x) {
        for (int y = 0; y <= 2; ++y) {
            // Reads the original and writes the current position, so each point moves by 16
            // exactly once.
            const Vec3 v = grid->getOriginalVertex(Vec2(float(x), float(y)));
            grid->setVertex(Vec2(float(x), float(y)), Vec3(v.x + 16, v.y, v.z));
        }
    }
    runOneFrame(_scene);
    // The mesh has left the strip 0..16, where the clear colour shows. At x = 40 the undeformed
    // picture is green, so red there proves the shift, and green now begins at 48.
    EXPECT_TRUE(near(pixel(8, 10), Px{0, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(40, 10), Px{255, 0, 0, 255}));
    EXPECT_TRUE(near(pixel(52, 10), Px{0, 255, 0, 255}));
}

TEST_F(GridFrame, AMovedTileMovesOnlyItsCell) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setActive(true);
    _grid->setGrid(grid);
    // The mesh covers the 64 x 64 texture: cell (0, 0) is 32 x 32 at the bottom left.
    Quad3 tile = grid->getOriginalTile(Vec2(0, 0));
    // Takes the cell from y 0..32 to -32..0, below the window.
    for (Vec3* corner : {&tile.bl, &tile.br, &tile.tl, &tile.tr}) corner->y -= 32;  // out of sight
    grid->setTile(Vec2(0, 0), tile);
    runOneFrame(_scene);
    EXPECT_TRUE(near(pixel(10, 10), Px{0, 0, 0, 255}));    // the red tile is gone
    EXPECT_TRUE(near(pixel(40, 10), Px{0, 255, 0, 255}));  // its neighbour stays
    // Cell (0, 1) starts at y = 32 and keeps its own lower corners, so the blue from 36 up is
    // unchanged.
    EXPECT_TRUE(near(pixel(10, 40), Px{0, 0, 255, 255}));  // and the cell above
}

TEST_F(GridFrame, AnInactiveGridDrawsTheSubtreeDirectlyAndRestoresTheProjection) {
    const std::vector<Px> direct = frame();
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setVertex(Vec2(0, 0), Vec3(40, 40, 0));  // would show if drawn through
    _grid->setGrid(grid);
    const std::vector<Px> inactive = frame();
    for (size_t i = 0; i < direct.size(); ++i) EXPECT_TRUE(near(inactive[i], direct[i])) << "sample " << i;

    Director* director = Director::getInstance();
    // The identity has 1 in m[0], so any other value afterwards shows that the projection was set
    // again. The grid was never active here: setActive(false) has to do this even without a change
    // of state.
    director->loadIdentityMatrix(MatrixStackType::PROJECTION);
    grid->setActive(false);
    const Mat4& projection = director->getMatrix(MatrixStackType::PROJECTION);
    EXPECT_NE(projection.m[0], 1.0f);  // the orthographic projection again
}

TEST_F(GridFrame, TheDepthTestOfTheBlitIsRecordedAndPutBack) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->setNeedDepthTestForBlit(true);
    grid->setActive(true);
    _grid->setGrid(grid);
    RenderState::StateBlock* block = RenderState::StateBlock::getDefaultStateBlock();
    ASSERT_NE(block, nullptr);
    runOneFrame(_scene);
    // GL itself and the recorded state block are both asked, because a record that disagrees with
    // GL would mislead whatever relies on it later.
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
    EXPECT_FALSE(block->isDepthTestEnabled());
    // The picture must still arrive with the depth test on during the blit.
    EXPECT_TRUE(near(pixel(8, 10), Px{255, 0, 0, 255}));
}

} // namespace
} // namespace tessera
