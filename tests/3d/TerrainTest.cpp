// Terrain: the size rule and the refused layouts, vertices, normals and heights against
// the Python model, chunks and index lists, LOD choice, drawing counters and pixels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <sstream>

#include "3d/Terrain3DTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/3d/TSTerrain.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {
namespace {

using testing::near;
using testing::Px;

// The fixture adds only a factory to what Terrain3DFrame sets up, so a test that never calls
// sceneLookingAt works on a terrain that belongs to no scene.
class TerrainTest : public testing::Terrain3DFrame {
protected:
    // The defaults give the layout most tests count on: a 129-pixel side has 128 steps, so it
    // makes 128 / 32 = 4 chunks and, at scale 0.1, runs from -6.4 to 6.4. The result is null when
    // the map or the layout is refused, so callers that go on to use it assert first.
    Terrain* make(const std::string& map, Size chunk = Size(32, 32), Terrain::CrackFix fix = Terrain::CrackFix::STITCH_TO_COARSER,
                  float mapHeight = 2.0f, float mapScale = 0.1f) {
        Terrain::TerrainData data(map, "detail_white.png", chunk, mapHeight, mapScale);
        return Terrain::create(data, fix);
    }
};

// A refusal must give null under both crack fixes and leave a log line that names the reason. The
// 255x252 case sits near the limit: its grid alone has 256 x 253 = 64768 vertices and would fit
// 16-bit indices, but four skirts add 2 x 256 + 2 x 253 = 1018 and bring it to 65786. It is
// refused for stitching as well.
TEST_F(TerrainTest, RefusedMapsAndLayoutsGiveNoTerrain) {
    struct Case {
        const char* map;
        Size chunk;
        const char* why;  // also what the one log line says
    } cases[] = {
        {"missing.png", Size(32, 32), "height map missing.png is missing or not a picture"},
        {"../plain.obj", Size(32, 32), "height map ../plain.obj is missing or not a picture"},
        {"bad_128x129.png", Size(32, 32), "height map bad_128x129.png is 128x129"},
        {"pattern_17x9.png", Size(0, 8), "chunk size 0x8 is below 1"},
        {"pattern_17x9.png", Size(8, -3), "chunk size 8x-3 is below 1"},
        {"pattern_129.png", Size(300, 300), "chunk size 300x300 is below 1 or overflows 16-bit indices"},
        {"pattern_129.png", Size(255, 252), "chunk size 255x252 is below 1 or overflows 16-bit indices"},
        {"big_257.png", Size(1, 1), "257x257 chunks exceed the grid's 256"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case keeps the count to this case's two attempts, one per crack
        // fix.
        testing::LogCapture log;
        EXPECT_EQ(make(c.map, c.chunk), nullptr) << c.why;
        EXPECT_EQ(make(c.map, c.chunk, Terrain::CrackFix::SKIRTS), nullptr) << c.why;
        EXPECT_EQ(log.count(std::string("3d: terrain: ") + c.why), 2) << c.why;
    }
    // Many small chunks, and the biggest chunk 16-bit indices reach.
    Terrain* many = make("big_257.png", Size(2, 2));
    // 257 / 2 rounds down to 128 rows, within the grid's 256, while the same map with 1x1 chunks
    // is refused above.
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->getChunkRows(), 128);
    // 251 x 251 = 63001 grid vertices plus 4 x 251 = 1004 for skirts make 64005, still below
    // 65536.
    EXPECT_NE(make("pattern_129.png", Size(250, 250)), nullptr);
}

TEST_F(TerrainTest, A129MapOf32ChunksHasFourByFourChunksOf33Squared) {
    Terrain* terrain = make("pattern_129.png");
    ASSERT_NE(terrain, nullptr);
    EXPECT_TRUE(terrain->getTerrainSize().equals(Size(129, 129)));
    ASSERT_EQ(terrain->getChunkRows(), 4);
    ASSERT_EQ(terrain->getChunkColumns(), 4);
    const auto& vertices = terrain->getVertices();
    // The vertices are centred on the origin: 128 steps of 0.1 span 12.8, so the first lies at
    // -6.4 and the last at +6.4.
    EXPECT_FLOAT_EQ(vertices.front()._position.x, -6.4f);
    EXPECT_FLOAT_EQ(vertices.back()._position.x, 6.4f);
    EXPECT_FLOAT_EQ(vertices.back()._position.z, 6.4f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            TerrainChunk* chunk = terrain->getChunk(r, c);
            ASSERT_NE(chunk, nullptr);
            EXPECT_EQ(chunk->_originalVertices.size(), 33u * 33u);
            // At the grid's border the lookup asks for a column or row outside it, so the same
            // comparison covers inner links and border links. The check after the loops pins that
            // row 4 gives null.
            EXPECT_EQ(chunk->_left, terrain->getChunk(r, c - 1));
            EXPECT_EQ(chunk->_front, terrain->getChunk(r + 1, c));
            // The chunk's last vertex is the pixel at its far corner.
            EXPECT_EQ(chunk->_originalVertices.back()._position, vertices[(r * 32 + 32) * 129 + c * 32 + 32]._position);
            ASSERT_NE(chunk->_parent, nullptr);
            EXPECT_EQ(chunk->_parent->_chunk, chunk);
        }
    }
    EXPECT_EQ(terrain->getChunk(4, 0), nullptr);
    const float* lod = terrain->getLODDistances();
    // The expected limits are one and three chunk widths of 32.
    EXPECT_FLOAT_EQ(lod[0], 32);
    EXPECT_FLOAT_EQ(lod[2], 96);
}

TEST_F(TerrainTest, PowerOfTwoSidesRepeatTheEdgeLineInTheLastChunks) {
    Terrain* terrain = make("pattern_64.png", Size(32, 32), Terrain::CrackFix::SKIRTS);
    ASSERT_NE(terrain, nullptr);
    ASSERT_EQ(terrain->getChunkRows(), 2);
    TerrainChunk* last = terrain->getChunk(1, 1);
    // Grid plus four skirts of 33 each.
    ASSERT_EQ(last->_originalVertices.size(), 33u * 33u + 4u * 33u);
    const auto& vertices = terrain->getVertices();
    // Row 32 of the chunk is the map's row 63 again; column 32 its column 63.
    EXPECT_EQ(last->_originalVertices[32 * 33 + 5]._position, vertices[63 * 64 + 37]._position);
    // Row 31 is the map's row 32 + 31 = 63 in its own right, so rows 31 and 32 coincide and the
    // last strip has no depth.
    EXPECT_EQ(last->_originalVertices[31 * 33 + 5]._position, vertices[63 * 64 + 37]._position);
    // Map column 32 + 32 = 64 is clamped to 63, while row 32 + 4 = 36 is untouched.
    EXPECT_EQ(last->_originalVertices[4 * 33 + 32]._position, vertices[36 * 64 + 63]._position);
    const auto& k = terrain->getSkirtOffsets();
    // The skirts follow the grid in the vertex array, the first at 1089 and the fourth three runs
    // of 33 later, at 1188.
    EXPECT_EQ(k[0], 33 * 33);
    EXPECT_EQ(k[3], 33 * 33 + 3 * 33);
    // The skirt hangs skirt ratio x map scale x 8 below its edge.
    EXPECT_FLOAT_EQ(last->_originalVertices[k[1] + 4]._position.y,
                    last->_originalVertices[32 * 33 + 4]._position.y - 0.8f);
}

// The model prints one header line, then a line for each vertex in row order, then a "heights"
// line, then the height queries with their expected answers. The 17x9 map is there because equal
// sides would hide a swap of width and height, and its scales differ from the defaults.
TEST_F(TerrainTest, VerticesNormalsAndHeightsMatchTheModel) {
    struct Case {
        const char* map;
        int w, h;
        float mapHeight, mapScale;
    } cases[] = {{"pattern_129.png", 129, 129, 2.0f, 0.1f}, {"pattern_17x9.png", 17, 9, 7.5f, 1.25f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        Terrain* terrain = make(c.map, Size(8, 8), Terrain::CrackFix::STITCH_TO_COARSER, c.mapHeight, c.mapScale);
        ASSERT_NE(terrain, nullptr);
        std::ostringstream args;
        args << "terrain " << c.w << " " << c.h << " " << c.mapHeight << " " << c.mapScale;
        const auto lines = testing::terrainModelLines(args.str());
        ASSERT_GT(lines.size(), static_cast<size_t>(c.w * c.h));
        const auto& vertices = terrain->getVertices();
        ASSERT_EQ(vertices.size(), static_cast<size_t>(c.w * c.h));
        size_t line = 1;
        for (const TerrainVertex& v : vertices) {
            std::istringstream in(lines[line++]);
            Vec3 p, n;
            in >> p.x >> p.y >> p.z >> n.x >> n.y >> n.z;
            ASSERT_NEAR(v._position.x, p.x, 1e-5f);
            ASSERT_EQ(v._position.y, p.y);
            ASSERT_NEAR(v._position.z, p.z, 1e-5f);
            ASSERT_NEAR(v._normal.x, n.x, 1e-4f);
            ASSERT_NEAR(v._normal.y, n.y, 1e-4f);
            ASSERT_NEAR(v._normal.z, n.z, 1e-4f);
        }
        EXPECT_EQ(lines[line++].rfind("heights", 0), 0u);
        int inside = 0;
        for (; line < lines.size(); ++line) {
            std::istringstream in(lines[line]);
            float x, z, h;
            Vec3 n;
            Vec2 p;
            in >> x >> z >> h >> n.x >> n.y >> n.z >> p.x >> p.y;
            // The normal starts as a value no query should return, so a getHeight that left it
            // unwritten would not match the model.
            Vec3 normal(9, 9, 9);
            EXPECT_NEAR(terrain->getHeight(x, z, &normal), h, 1e-4f) << x << " " << z;
            EXPECT_NEAR(normal.x, n.x, 1e-4f) << x << " " << z;
            EXPECT_NEAR(normal.y, n.y, 1e-4f) << x << " " << z;
            const Vec2 space = terrain->convertToTerrainSpace(Vec2(x, z));
            EXPECT_NEAR(space.x, p.x, 1e-3f);
            EXPECT_NEAR(space.y, p.y, 1e-3f);
            // A zero normal marks a query off the map. Counting the others keeps the test from
            // passing on points that all miss.
            if (n.y != 0) ++inside;
        }
        EXPECT_GT(inside, 100);
    }
}

// The colour layout of the file must not matter: the stored height data has to be identical, not
// merely close.
TEST_F(TerrainTest, AGreyAndAnRgbaFileOfOnePictureGiveOneTerrain) {
    Terrain* grey = make("pattern_129.png");
    Terrain* rgba = make("pattern_129_rgba.png");
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(grey->getHeightData(), rgba->getHeightData());
    EXPECT_FLOAT_EQ(grey->getMaxHeight(), rgba->getMaxHeight());
    // The pattern's pixel (3, 2) is 3 x 7 + 2 x 13 + 6 = 53.
    EXPECT_FLOAT_EQ(rgba->getImageHeight(3, 2), float(53.0 / 255.0 * 2.0 - 1.0));
}

TEST_F(TerrainTest, HeightsScaleWithTheNodeAndStopAtTheLastPixels) {
    // Even sides: the vertices sit on the pixel lines the height query maps to (with odd
    // sides the query's half width is half a pixel wider than the vertices').
    Terrain* terrain = make("pattern_64.png");
    // Only y is scaled, so the vertex's own x and z can be used for the query and just the answer
    // is tripled.
    terrain->setScaleY(3.0f);
    const TerrainVertex& v = terrain->getVertices()[10 * 64 + 20];
    EXPECT_NEAR(terrain->getHeight(v._position.x, v._position.z), v._position.y * 3.0f, 1e-4f);
    Vec3 normal(1, 1, 1);
    // With a half width of 3.2 and a scale of 0.1, x = 3.1 maps to 31 + 32 = 63, the last column.
    // No cell lies beyond it to interpolate in, so the answer is 0 and the normal is overwritten
    // with zero.
    EXPECT_EQ(terrain->getHeight(3.1f, 0.0f, &normal), 0.0f);  // on the last column
    EXPECT_EQ(normal, Vec3::ZERO);
    // Every ordered comparison with NaN is false, so a range check that only looks for values too
    // small or too large would let it through to the pixel lookup.
    EXPECT_EQ(terrain->getHeight(std::nanf(""), 0.0f), 0.0f);
    // At the map's edges the neighbours are clamped to it.
    const Vec3 corner = terrain->getNormal(63, 63);
    EXPECT_NEAR(corner.length(), 1.0f, 1e-5f);
    // Clamping must still leave a unit normal pointing up here, not a zero vector or NaN from
    // normalising one.
    EXPECT_EQ(corner, Vec3(0, 1, 0));
}

// Each model line holds a kind, the chunk's LOD, four numbers, a count and that many indices. The
// four numbers are the neighbours' LODs for a stitched list and the skirts' first vertices for a
// skirted one. Order matters too, since the lists are compared element by element. Side 16 is a
// power of two, while 12 halves only down to 3.
TEST_F(TerrainTest, IndexListsMatchTheModelForEveryNeighbourCase) {
    for (int size : {16, 12}) {
        std::ostringstream args;
        args << "indices " << size << " " << size;
        const auto lines = testing::terrainModelLines(args.str());
        ASSERT_EQ(lines.size(), 4u * 82u);
        // This is the grid plus four skirts, for size 16 17 x 17 + 4 x 17 = 357, so the bound
        // below holds for both kinds of list.
        const int vertexCount = (size + 1) * (size + 1) + 4 * (size + 1);
        for (const std::string& line : lines) {
            std::istringstream in(line);
            std::string kind;
            int lod, a[4], count;
            in >> kind >> lod >> a[0] >> a[1] >> a[2] >> a[3] >> count;
            std::vector<uint16_t> expected(count);
            for (uint16_t& i : expected) in >> i;
            const std::vector<uint16_t> actual = kind == "stitch" ? TerrainIndexLayout::stitched(size, size, lod, a)
                                                                  : TerrainIndexLayout::skirted(size, size, lod, a);
            ASSERT_EQ(actual, expected) << line.substr(0, 40);
            for (uint16_t i : actual) ASSERT_LT(i, vertexCount);
        }
    }
    // Skirt mode at LOD 0: the grid's 32 x 32 x 6 plus 4 x 32 x 6 along the edges.
    const int k[4] = {1089, 1122, 1155, 1188};
    // The offsets start at 33 x 33 = 1089 and go up by 33. The expected total is 6144 + 768 = 6912
    // indices.
    EXPECT_EQ(TerrainIndexLayout::skirted(32, 32, 0, k).size(), 32u * 32u * 6u + 4u * 32u * 6u);
}

// Chunks w wide and 4 deep with an odd w cannot be divided evenly by a coarser step, which is
// where an index could run past the last row or column.
TEST_F(TerrainTest, OddChunkSizesKeepEveryIndexInsideTheChunk) {
    for (int w : {1, 3, 5, 7, 9}) {
        for (int lod = 0; lod < 4; ++lod) {
            // All four neighbours are one LOD coarser, so each side needs stitching.
            const int n[4] = {lod + 1, lod + 1, lod + 1, lod + 1};
            // The skirts are alternately 5 and w + 1 vertices long. For w = 3 the grid ends at 20,
            // the skirts start at 20, 25, 29 and 34, and the last one ends at 38, the bound used
            // for skirted lists. Stitched lists have to stay inside the grid, here at most 19.
            const int k[4] = {(w + 1) * 5, (w + 1) * 5 + 5, (w + 1) * 5 + 5 + w + 1, (w + 1) * 5 + 10 + w + 1};
            for (uint16_t i : TerrainIndexLayout::stitched(w, 4, lod, n)) ASSERT_LE(i, (w + 1) * 5 - 1);
            for (uint16_t i : TerrainIndexLayout::skirted(w, 4, lod, k)) ASSERT_LT(i, k[3] + w + 1);
        }
    }
}

// The model prints the smoothed heights for LOD 2, then those for LOD 3, then the heights both
// started from.
TEST_F(TerrainTest, SteepChunksAreSmoothedAsTheModelDoes) {
    const auto lines = testing::terrainModelLines("smooth 32 32");
    ASSERT_EQ(lines.size(), 3u);
    // The leading words of a line are skipped and numbers are read until none is left. The result
    // lines have three such words and the starting heights two.
    auto numbers = [](const std::string& line, int skip) {
        std::istringstream in(line);
        std::string word;
        for (int i = 0; i < skip; ++i) in >> word;
        std::vector<float> values;
        for (float v; in >> v;) values.push_back(v);
        return values;
    };
    const std::vector<float> own = numbers(lines[2], 2);
    for (int i = 0; i < 2; ++i) {
        // Smoothing works in place, so each LOD starts from a new copy, and the untouched heights
        // go in as the second argument.
        std::vector<float> heights = own;
        const int lod = i + 2;
        TerrainIndexLayout::smooth(heights, own, 32, 32, lod);
        const std::vector<float> expected = numbers(lines[i], 3);
        ASSERT_EQ(heights.size(), expected.size());
        for (size_t k = 0; k < heights.size(); ++k) ASSERT_NEAR(heights[k], expected[k], 1e-4f) << k;
        EXPECT_EQ(heights[0], own[0]);            // the border keeps its heights
        // Index 32 x 33 + 7 is vertex 7 of the last row. Neighbouring chunks meet along these
        // border vertices, so moving them would open a gap.
        EXPECT_EQ(heights[32 * 33 + 7], own[32 * 33 + 7]);
    }
}

// A limit belongs to the finer level: exactly 32 is still LOD 0, and anything past the third limit
// is LOD 3.
TEST_F(TerrainTest, LodFollowsTheHorizontalDistance) {
    const float d[3] = {32, 64, 96};
    EXPECT_EQ(TerrainIndexLayout::lodForDistance(32.0f, d), 0);
    EXPECT_EQ(TerrainIndexLayout::lodForDistance(32.001f, d), 1);
    EXPECT_EQ(TerrainIndexLayout::lodForDistance(96.0f, d), 2);
    EXPECT_EQ(TerrainIndexLayout::lodForDistance(96.5f, d), 3);

    Terrain* terrain = make("pattern_129.png", Size(32, 32), Terrain::CrackFix::STITCH_TO_COARSER, 2.0f, 1.0f);
    // Chunk (0, 0) is centred at (-48, -48); the camera's height plays no part.
    terrain->selectLods(Vec3(-48, 500, -48 + 32));
    EXPECT_EQ(terrain->getChunk(0, 0)->_currentLod, 0);
    terrain->selectLods(Vec3(-48, 0, -48 + 32.01f));
    EXPECT_EQ(terrain->getChunk(0, 0)->_currentLod, 1);
    // Chunk (3, 3) is centred at (48, 48), 96 away in x and about 64 in z, so roughly 115 in all
    // and beyond the last limit of 96.
    EXPECT_EQ(terrain->getChunk(3, 3)->_currentLod, 3);
}

// The steps build on each other: a first frame fills the index lists, a second with a still camera
// must add none, a moved camera then culls, and a reload empties the lists so that the next frame
// has to refill them.
TEST_F(TerrainTest, DrawsEveryChunkOnceAndRebuildsOnlyWhenTheViewChanges) {
    Terrain* terrain = make("pattern_129.png", Size(32, 32), Terrain::CrackFix::STITCH_TO_COARSER, 2.0f, 1.0f);
    // The camera stands one unit off the vertical, since looking straight down a vertical up
    // vector leaves no sideways axis to build the view from.
    Scene* scene = sceneLookingAt(Vec3(0, 150, 1), Vec3(0, 0, 0));
    addSeen(scene, terrain);
    // Without culling all 4 x 4 = 16 chunks are drawn, which makes the batch count exact.
    terrain->setIsEnableFrustumCull(false);
    runOneFrame(scene);
    Renderer* renderer = Director::getInstance()->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), 16);
    EXPECT_FALSE(terrain->isCameraViewChanged());
    // One list per distinct configuration of own and neighbour LODs.
    std::set<std::array<int, 5>> configurations;
    // A missing neighbour counts as -1, so a border chunk is never taken for an inner one that has
    // the same LODs around it.
    auto lodOf = [](const TerrainChunk* chunk) { return chunk != nullptr ? chunk->_currentLod : -1; };
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const TerrainChunk* chunk = terrain->getChunk(r, c);
            configurations.insert({{chunk->_currentLod, lodOf(chunk->_left), lodOf(chunk->_right), lodOf(chunk->_back),
                                    lodOf(chunk->_front)}});
        }
    }
    const size_t lists = terrain->getLodIndexBufferCount();
    EXPECT_EQ(lists, configurations.size());
    // Seen from (0, 1), chunk (1, 1) centred at (-16, -16) is about 23 away, within 32. Chunk (0,
    // 0) at (-48, -48) is about 69 away, between 64 and 96, hence LOD 2 below.
    EXPECT_EQ(terrain->getChunk(1, 1)->_currentLod, 0);
    EXPECT_EQ(terrain->getChunk(0, 0)->_currentLod, 2);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(renderer->getDrawnBatches(), 16);
    EXPECT_EQ(terrain->getLodIndexBufferCount(), lists);

    // Culling: looking at one corner, the far chunks are skipped until the camera moves.
    terrain->setIsEnableFrustumCull(true);
    _camera->setPosition3D(Vec3(-48, 20, -40));
    _camera->lookAt(Vec3(-48, 0, -48));
    Director::getInstance()->mainLoop();
    // The exact number depends on the view frustum, so it is only bounded here and kept to compare
    // with the frame after the reload.
    const ssize_t culled = renderer->getDrawnBatches();
    EXPECT_GE(culled, 1);
    EXPECT_LT(culled, 16);

    // After a lost context the lists are built again and the terrain still draws.
    EXPECT_TRUE(terrain->reload());
    EXPECT_EQ(terrain->getLodIndexBufferCount(), 0u);
    Director::getInstance()->mainLoop();
    EXPECT_EQ(renderer->getDrawnBatches(), culled);
    EXPECT_GE(terrain->getLodIndexBufferCount(), 1u);
}

// A skirt hides the gap whatever the neighbour's LOD is, so one list for each own LOD is enough
// and no stitched list may be built.
TEST_F(TerrainTest, SkirtListsDependOnTheOwnLodOnly) {
    Terrain* terrain = make("pattern_129.png", Size(32, 32), Terrain::CrackFix::SKIRTS, 2.0f, 1.0f);
    // Above (-48, -47) the four chunks of row 0 are about 1, 32.02, 64.01 and 96.01 away, each
    // just past a limit, so they take LODs 0, 1, 2 and 3.
    Scene* scene = sceneLookingAt(Vec3(-48, 150, -47), Vec3(-48, 0, -48));
    addSeen(scene, terrain);
    terrain->setIsEnableFrustumCull(false);
    runOneFrame(scene);
    EXPECT_EQ(Director::getInstance()->getRenderer()->getDrawnBatches(), 16);
    EXPECT_EQ(terrain->getSkirtIndexBufferCount(), 4u);  // LODs 0 to 3 all occur
    EXPECT_EQ(terrain->getLodIndexBufferCount(), 0u);
}

// Pixel tests draw a level terrain, so one colour is expected across the view and the shading
// depends only on the light and the textures.
class TerrainPixelTest : public TerrainTest {
protected:
    // A flat terrain filling the view from above.
    Terrain* flat(Terrain::TerrainData data) {
        // The data is a copy, so whatever map, chunk size and scale the caller gave are replaced
        // here and only its textures count. At scale 1 the 33-pixel map reaches 16 units to each
        // side, while a 60 degree camera 10 above sees about 5.8 units up and down from the
        // centre.
        data._heightMapSrc = "flat_33.png";
        data._chunkSize = Size(16, 16);
        data._mapScale = 1.0f;
        Terrain* terrain = Terrain::create(data, Terrain::CrackFix::STITCH_TO_COARSER);
        if (terrain == nullptr) return nullptr;
        Scene* scene = sceneLookingAt(Vec3(0, 10, 0.01f), Vec3(0, 0, 0));
        addSeen(scene, terrain);
        _scene = scene;
        return terrain;
    }
    // Set by flat() only when the terrain was made, so tests assert on the terrain before they run
    // this scene.
    Scene* _scene = nullptr;
};

// The light vector's length counts: halving it halves the brightness, 255 x 0.5 = 127.5, so it
// must not be normalised on the way to the shader. The tolerance of 4 absorbs rounding.
TEST_F(TerrainPixelTest, TheLightDirectionAndTheLightMapShadeTheDetailTexture) {
    Terrain* terrain = flat(Terrain::TerrainData("", "detail_white.png"));
    ASSERT_NE(terrain, nullptr);
    terrain->setLightDir(Vec3(0, -1, 0));
    runOneFrame(_scene);
    EXPECT_TRUE(near(px(32, 24), Px{255, 255, 255, 255}, 4));
    terrain->setLightDir(Vec3(0, -0.5f, 0));
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(px(32, 24), Px{128, 128, 128, 255}, 4));
    terrain->setLightDir(Vec3(0, -1, 0));
    // Full light is restored first, so the drop to 128 can only come from the light map.
    terrain->setLightMap("light_half.png");
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(px(10, 10), Px{128, 128, 128, 255}, 4));
}

// The map's green channel selects the second detail texture. The four textures have different
// colours, so the pixel tells which one was sampled.
TEST_F(TerrainPixelTest, AnAlphaMapBlendsFourDetailTextures) {
    Terrain::TerrainData data("", "alpha_green.png", Terrain::DetailMap("detail_red.png"),
                              Terrain::DetailMap("detail_green.png"), Terrain::DetailMap("detail_blue.png"),
                              Terrain::DetailMap("detail_white.png"));
    Terrain* terrain = flat(data);
    ASSERT_NE(terrain, nullptr);
    terrain->setLightDir(Vec3(0, -1, 0));
    runOneFrame(_scene);
    EXPECT_NE(terrain->getUniformLocation(Terrain::U_ALPHA_MAP), -1);
    EXPECT_TRUE(near(px(32, 24), Px{0, 255, 0, 255}, 4));

    // Taken away after the enter: one detail texture again, from fresh uniform locations.
    terrain->setAlphaMap(nullptr);
    EXPECT_EQ(terrain->getUniformLocation(Terrain::U_ALPHA_MAP), -1);
    EXPECT_NE(terrain->getUniformLocation(Terrain::U_TEXTURE0), -1);
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(px(32, 24), Px{255, 0, 0, 255}, 4));
    // Put back after the enter: its sampler locations are gathered again.
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile("alpha_green.png"));
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithImage(image));
    terrain->setAlphaMap(texture);
    // The test gives up the reference it got from new, so the terrain must hold its own for the
    // next frame to draw with.
    texture->release();
    image->release();
    EXPECT_NE(terrain->getUniformLocation(Terrain::U_ALPHA_MAP), -1);
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(near(px(32, 24), Px{0, 255, 0, 255}, 4));
}

// Four maps are named, but only slot 0 gets a texture, and the pixel has that map's blue.
TEST_F(TerrainPixelTest, WithoutAnAlphaMapOnlyTheFirstDetailMapIsRead) {
    Terrain::TerrainData data("", "", Terrain::DetailMap("detail_blue.png"), Terrain::DetailMap("detail_green.png"),
                              Terrain::DetailMap("detail_red.png"), Terrain::DetailMap("detail_white.png"));
    data._detailMapAmount = 9;  // more than the four samplers: the rest is ignored
    Terrain* terrain = flat(data);
    ASSERT_NE(terrain, nullptr);
    EXPECT_NE(terrain->getDetailTexture(0), nullptr);
    EXPECT_EQ(terrain->getDetailTexture(1), nullptr);
    terrain->setLightDir(Vec3(0, -1, 0));
    runOneFrame(_scene);
    EXPECT_TRUE(near(px(32, 24), Px{0, 0, 255, 255}, 4));
}

} // namespace
} // namespace tessera
