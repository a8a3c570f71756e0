#include <gtest/gtest.h>

#include <DetourAlloc.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tessera/navmesh/TSNavMeshTileCheck.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

namespace tessera {
namespace testing {
namespace {

constexpr int kHeaderSize = 56;  // the layer header, padded to 4 bytes

// One layer of a real set, decompressed, to be damaged and packed again.
struct Layer {
    dtTileCacheLayerHeader header;
    std::vector<unsigned char> heights;
    std::vector<unsigned char> areas;
    std::vector<unsigned char> cons;
    int w() const { return header.width; }
    int h() const { return header.height; }
    int at(int x, int y) const { return x + y * header.width; }
};

class NavMeshTileCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(std::string(TESSERA_TEST_FIXTURES) + "/floor_block.bin", std::ios::binary);
        const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(file.size(), sizeof(TileSetHeader) + 8);
        TileSetHeader set;
        std::memcpy(&set, file.data(), sizeof(set));
        _params = set.cacheParams;
        // Record 4: tile 1,1, the floor with the block cut out of its middle.
        size_t pos = sizeof(TileSetHeader);
        TileRecordHeader record;
        for (int i = 0; i <= 4; ++i) {
            std::memcpy(&record, file.data() + pos, sizeof(record));
            pos += sizeof(record);
            if (i < 4) pos += static_cast<size_t>(record.dataSize);
        }
        _record.assign(file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos) + record.dataSize);
        std::memcpy(&_real.header, _record.data(), sizeof(_real.header));
        const int cells = _real.w() * _real.h();
        std::vector<unsigned char> grids(static_cast<size_t>(cells) * 3);
        int size = 0;
        ASSERT_FALSE(dtStatusFailed(_compressor.decompress(_record.data() + kHeaderSize, record.dataSize - kHeaderSize,
                                                           grids.data(), static_cast<int>(grids.size()), &size)));
        ASSERT_EQ(size, cells * 3);
        _real.heights.assign(grids.begin(), grids.begin() + cells);
        _real.areas.assign(grids.begin() + cells, grids.begin() + 2 * cells);
        _real.cons.assign(grids.begin() + 2 * cells, grids.end());
    }

    // Packed as the set builder packs a layer.
    std::vector<unsigned char> pack(Layer layer) {
        unsigned char* data = nullptr;
        int size = 0;
        EXPECT_FALSE(dtStatusFailed(dtBuildTileCacheLayer(&_compressor, &layer.header, layer.heights.data(),
                                                          layer.areas.data(), layer.cons.data(), &data, &size)));
        std::vector<unsigned char> out(data, data + size);
        dtFree(data);
        return out;
    }

    // The header followed by these grid bytes, compressed.
    std::vector<unsigned char> packGrids(const std::vector<unsigned char>& grids) {
        std::vector<unsigned char> out(_record.begin(), _record.begin() + kHeaderSize);
        const int room = _compressor.maxCompressedSize(static_cast<int>(grids.size()));
        std::vector<unsigned char> packed(static_cast<size_t>(room));
        int size = 0;
        _compressor.compress(grids.data(), static_cast<int>(grids.size()), packed.data(), room, &size);
        out.insert(out.end(), packed.begin(), packed.begin() + size);
        return out;
    }

    std::string check(const std::vector<unsigned char>& data, TileLayerPlace* place = nullptr) {
        return checkTileLayer(_params, _compressor, data.data(), static_cast<int>(data.size()), place);
    }

    dtTileCacheParams _params;
    FastLZCompressor _compressor;
    std::vector<unsigned char> _record;
    Layer _real;
};

TEST_F(NavMeshTileCheckTest, RealLayersPass) {
    // The builder's own layers: portal bits point past the grid's edge, and pass.
    TileLayerPlace place;
    EXPECT_EQ(check(_record, &place), "");
    EXPECT_TRUE(place.known);
    EXPECT_EQ(place.tx, 1);
    EXPECT_EQ(place.ty, 1);
    EXPECT_EQ(place.tlayer, 0);
    EXPECT_EQ(check(pack(_real)), "");
}

TEST_F(NavMeshTileCheckTest, DamagedHeadersAndSizes) {
    struct Case {
        const char* name;
        std::function<std::vector<unsigned char>()> make;
        const char* reason;
    };
    auto withHeader = [this](const std::function<void(dtTileCacheLayerHeader&)>& damage) {
        Layer layer = _real;
        damage(layer.header);
        return pack(layer);
    };
    const int cells = _real.w() * _real.h();
    std::vector<unsigned char> grids = _real.heights;
    grids.insert(grids.end(), _real.areas.begin(), _real.areas.end());
    grids.insert(grids.end(), _real.cons.begin(), _real.cons.end());
    const Case cases[] = {
        {"record shorter than its header",
         [&] { return std::vector<unsigned char>(_record.begin(), _record.begin() + 40); },
         "40 bytes, shorter than a layer header"},
        {"magic", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.magic = 0x52544c44; }); },
         "not a tile-cache layer"},
        {"version", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.version = 2; }); }, "layer version 2"},
        {"tile far away", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.tx = 1 << 21; }); },
         "tile coordinates out of range"},
        {"negative layer", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.tlayer = -1; }); },
         "tile coordinates out of range"},
        {"narrower than the cache's tiles",
         [&] {
             Layer layer = _real;
             layer.header.width = 15;
             return pack(layer);  // 15 x 16 cells of the same grids
         },
         "15x16 cells in a cache of 16x16-cell tiles"},
        {"usable area past the edge", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.maxx = 16; }); },
         "usable area outside the layer"},
        {"usable area reversed", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.miny = 9, h.maxy = 8; }); },
         "usable area outside the layer"},
        {"height range reversed", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.hmin = 2; }); },
         "height range reversed"},
        {"bounds not a number", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.bmin[2] = NAN; }); },
         "bounds not finite"},
        {"coordinates of another tile", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.tx = 2; }); },
         "bounds do not match the tile's place"},
        {"bounds a cell wide of the tile",
         [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.bmax[0] += 0.3f; }); },
         "bounds do not match the tile's place"},
        {"height span not its hmin..hmax",
         [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.hmax = 40; }); },
         "bounds do not match the tile's place"},
        {"no grids", [&] { return std::vector<unsigned char>(_record.begin(), _record.begin() + kHeaderSize); },
         "grids do not decompress to 768 bytes"},
        {"grids one byte short",
         [&] { return packGrids(std::vector<unsigned char>(grids.begin(), grids.end() - 1)); },
         "grids decompress to 767 bytes, not 768"},
        {"grids one byte long",
         [&] {
             std::vector<unsigned char> longer = grids;
             longer.push_back(0);
             return packGrids(longer);
         },
         "grids do not decompress to 768 bytes"},
        {"stream damaged",
         [&] {
             std::vector<unsigned char> data = _record;
             data[kHeaderSize] = 0xe0;  // level 8
             return data;
         },
         "grids do not decompress to 768 bytes"},
    };
    ASSERT_EQ(static_cast<int>(grids.size()), cells * 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.make()), c.reason);
    }
}

TEST_F(NavMeshTileCheckTest, DamagedCells) {
    struct Case {
        const char* name;
        std::function<void(Layer&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"area id past the last one", [](Layer& l) { l.areas[l.at(5, 2)] = 64; }, "cell 5,2 has area id 64"},
        // The contour walk would step off the grid from here.
        {"connection off the left edge", [](Layer& l) { l.cons[l.at(0, 12)] |= 0x01; },
         "cell 0,12 connects outside the layer"},
        {"connection off the top edge", [](Layer& l) { l.cons[l.at(4, 15)] |= 0x02; },
         "cell 4,15 connects outside the layer"},
        // 12,3 connects up to 12,4, which no longer connects back down.
        {"connection one way", [](Layer& l) { l.cons[l.at(12, 4)] &= static_cast<unsigned char>(~0x08); },
         "cell 12,3 connects to 12,4 one way only"},
    };
    ASSERT_EQ(_real.cons[_real.at(12, 3)] & 0x02, 0x02);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer = _real;
        c.damage(layer);
        EXPECT_EQ(check(pack(layer)), c.reason);
    }
}

// Region layouts past what the builder's region pass holds, with every connection valid.
TEST_F(NavMeshTileCheckTest, RegionsPastTheBuildersTables) {
    Layer layer = _real;
    std::fill(layer.cons.begin(), layer.cons.end(), 0);
    std::fill(layer.areas.begin(), layer.areas.end(), 0);

    // Two rows of 16 one-cell regions (heights 0 and 5 alternate: a step of more than
    // the climb of 4 cells) either side of one row at height 3 joined to all 32.
    Layer comb = layer;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 16; ++x) {
            comb.areas[comb.at(x, y)] = DT_TILECACHE_WALKABLE_AREA;
            comb.heights[comb.at(x, y)] = y == 1 ? 3 : (x % 2) * 5;
        }
    }
    EXPECT_EQ(check(pack(comb)), "a region at cell 0,2 borders more than 16 others");
    // Sixteen neighbours are still within the table.
    Layer halfComb = comb;
    for (int x = 0; x < 16; ++x) halfComb.areas[halfComb.at(x, 2)] = 0;
    EXPECT_EQ(check(pack(halfComb)), "");

    // A checkerboard of heights 0 and 9: every cell a region of its own. 250 regions
    // number up to 0xf9, which the contour walk reads as portal marks; 248 stay below.
    Layer board = layer;
    for (int i = 0; i < 256; ++i) {
        board.areas[i] = i < 250 ? DT_TILECACHE_WALKABLE_AREA : 0;
        board.heights[i] = ((i % 16 + i / 16) % 2) * 9;
    }
    EXPECT_EQ(check(pack(board)), "more than 248 regions");
    for (int i = 248; i < 256; ++i) board.areas[i] = 0;
    EXPECT_EQ(check(pack(board)), "");
}

TEST(NavMeshTileSetParamsTest, DividedAndSizedParameters) {
    TileSetHeader good;
    std::memset(&good, 0, sizeof(good));
    good.meshParams.tileWidth = 4.8f;
    good.meshParams.tileHeight = 4.8f;
    good.meshParams.maxTiles = 36;
    good.meshParams.maxPolys = 65536;
    good.cacheParams.cs = 0.3f;
    good.cacheParams.ch = 0.2f;
    good.cacheParams.width = 16;
    good.cacheParams.height = 16;
    good.cacheParams.walkableHeight = 2.0f;
    good.cacheParams.walkableRadius = 0.6f;
    good.cacheParams.walkableClimb = 0.9f;
    good.cacheParams.maxSimplificationError = 1.3f;
    good.cacheParams.maxTiles = 36;
    good.cacheParams.maxObstacles = 128;
    EXPECT_TRUE(tileSetParamsUsable(good));

    struct Case {
        const char* name;
        std::function<void(TileSetHeader&)> damage;
    };
    const Case cases[] = {
        {"cell size zero", [](TileSetHeader& h) { h.cacheParams.cs = 0.0f; }},
        {"cell height negative", [](TileSetHeader& h) { h.cacheParams.ch = -0.2f; }},
        {"climb over cell height past an int", [](TileSetHeader& h) { h.cacheParams.ch = 1e-30f; }},
        {"climb not a number", [](TileSetHeader& h) { h.cacheParams.walkableClimb = NAN; }},
        {"origin infinite", [](TileSetHeader& h) { h.cacheParams.orig[1] = INFINITY; }},
        {"tiles of one cell", [](TileSetHeader& h) { h.cacheParams.width = h.cacheParams.height = 1; }},
        {"tiles wider than a layer stores", [](TileSetHeader& h) { h.cacheParams.width = 256; }},
        {"mesh tile width zero", [](TileSetHeader& h) { h.meshParams.tileWidth = 0.0f; }},
        {"no polygons per tile", [](TileSetHeader& h) { h.meshParams.maxPolys = 0; }},
        {"agent radius zero", [](TileSetHeader& h) { h.cacheParams.walkableRadius = 0.0f; }},
        {"a million tiles", [](TileSetHeader& h) { h.cacheParams.maxTiles = 1 << 20; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileSetHeader header = good;
        c.damage(header);
        EXPECT_FALSE(tileSetParamsUsable(header));
    }
}

} // namespace
} // namespace testing
} // namespace tessera
