/*
 * Checks what the tile checker accepts and refuses, and the exact reason it gives, before Detour
 * gets to build from a layer. One group of tests takes a layer out of a real set, damages one
 * thing, packs it again and checks it. Another draws layers cell by cell to reach exact region and
 * neighbour counts, and builds those that pass the region limits with Detour itself. The last
 * changes one parameter at a time in a usable set header. Throughout, an empty string means
 * accepted.
 */
#include <gtest/gtest.h>

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshTileCheck.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

namespace tessera {
namespace testing {
namespace {

constexpr int kHeaderSize = 56;  // the layer header, padded to 4 bytes

// One layer of a real set, decompressed, to be damaged and packed again.
struct Layer {
    // The three grids hold one byte a cell, row after row, and at() finds a cell in any of them.
    // It uses the header's width, so a changed width also changes which byte a cell means.
    dtTileCacheLayerHeader header;
    std::vector<unsigned char> heights;
    std::vector<unsigned char> areas;
    std::vector<unsigned char> cons;
    int w() const { return header.width; }
    int h() const { return header.height; }
    int at(int x, int y) const { return x + y * header.width; }
};

// Loads one good layer afresh for each test, with the compressor and parameters needed to pack and
// check it. Tests damage copies, so a refusal comes from the change that a case makes.
class NavMeshTileCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream in(std::string(TESSERA_TEST_FIXTURES) + "/floor_block.bin", std::ios::binary);
        const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A fixture that cannot be opened reads as no bytes; this stops the set-up before the
        // first copies read past the end.
        ASSERT_GT(file.size(), sizeof(TileSetHeader) + 8);
        TileSetHeader set;
        std::memcpy(&set, file.data(), sizeof(set));
        _params = set.cacheParams;
        // Record 4: tile 1,1, the floor with the block cut out of its middle and the block's top.
        size_t pos = sizeof(TileSetHeader);
        TileRecordHeader record;
        // Records lie end to end, each a small header followed by dataSize bytes. The data of
        // records 0 to 3 is stepped over; on the last turn it is not, so pos ends at the start of
        // record 4's data.
        for (int i = 0; i <= 4; ++i) {
            std::memcpy(&record, file.data() + pos, sizeof(record));
            pos += sizeof(record);
            if (i < 4) pos += static_cast<size_t>(record.dataSize);
        }
        // Keeps the layer as stored, its own header first and the compressed grids after it,
        // without the record header in front.
        _record.assign(file.begin() + static_cast<long>(pos), file.begin() + static_cast<long>(pos) + record.dataSize);
        std::memcpy(&_real.header, _record.data(), sizeof(_real.header));
        const int cells = _real.w() * _real.h();
        // Room for exactly three grids: 16 x 16 cells make 256 bytes each, 768 together, the
        // number that the refusals below quote.
        std::vector<unsigned char> grids(static_cast<size_t>(cells) * 3);
        int size = 0;
        ASSERT_FALSE(dtStatusFailed(_compressor.decompress(_record.data() + kHeaderSize, record.dataSize - kHeaderSize,
                                                           grids.data(), static_cast<int>(grids.size()), &size)));
        ASSERT_EQ(size, cells * 3);
        // The grids lie one after another as heights, areas, connections. The tests that join them
        // again by hand must keep this order.
        _real.heights.assign(grids.begin(), grids.begin() + cells);
        _real.areas.assign(grids.begin() + cells, grids.begin() + 2 * cells);
        _real.cons.assign(grids.begin() + 2 * cells, grids.end());
    }

    // Packed as the set builder packs a layer.
    std::vector<unsigned char> pack(Layer layer) {
        // Detour allocates the packed block and hands it over, so it is copied into a vector and
        // released with dtFree, the counterpart of Detour's allocator.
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
        // The header is the real one, unchanged, so it still promises 16 x 16 cells whatever
        // number of grid bytes follows. That is how the cases one byte short and one byte long
        // disagree with it.
        std::vector<unsigned char> out(_record.begin(), _record.begin() + kHeaderSize);
        // The buffer is sized for the worst case, and compress reports how much it used. Only that
        // part is appended, as leftover bytes would become part of the stream.
        const int room = _compressor.maxCompressedSize(static_cast<int>(grids.size()));
        std::vector<unsigned char> packed(static_cast<size_t>(room));
        int size = 0;
        _compressor.compress(grids.data(), static_cast<int>(grids.size()), packed.data(), room, &size);
        out.insert(out.end(), packed.begin(), packed.begin() + size);
        return out;
    }

    // Gives the reason for a refusal, or an empty string when the layer passes. The place is
    // optional, for tests that also want the tile's coordinates.
    std::string check(const std::vector<unsigned char>& data, TileLayerPlace* place = nullptr) {
        return checkTileLayer(_params, _compressor, data.data(), static_cast<int>(data.size()), place);
    }

    // Taken from the header of the set the layer came from; the checker compares the layer's size
    // and bounds with them.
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
    // The layer passes after unpacking and packing too, so a refusal in the later tests is not
    // caused by pack() itself.
    EXPECT_EQ(check(pack(_real)), "");
}

TEST_F(NavMeshTileCheckTest, DamagedHeadersAndSizes) {
    struct Case {
        const char* name;
        // Builds the damaged bytes when the loop reaches the case, so its helpers run under that
        // case's trace.
        std::function<std::vector<unsigned char>()> make;
        const char* reason;
    };
    // Works on a copy of the real layer, so damage does not carry over to the next case. The grids
    // are packed unchanged; just the header lies about them.
    auto withHeader = [this](const std::function<void(dtTileCacheLayerHeader&)>& damage) {
        Layer layer = _real;
        damage(layer.header);
        return pack(layer);
    };
    const int cells = _real.w() * _real.h();
    std::vector<unsigned char> grids = _real.heights;
    grids.insert(grids.end(), _real.areas.begin(), _real.areas.end());
    grids.insert(grids.end(), _real.cons.begin(), _real.cons.end());
    // The expected reasons also fix the order of the checks: a tile at 1 << 20 passes the range
    // check and fails on its bounds, one step further fails on the range. For the bounds, a cell
    // is 0.3 wide and 0.2 high: 0.0012 / 0.3 and 0.0008 / 0.2 are both 0.4 %, within the hundredth
    // allowed, while 0.015 / 0.3 and 0.01 / 0.2 are 5 % and refused. The case with hmax 40 leaves
    // the bounds alone, so the height span no longer agrees with them.
    const Case cases[] = {
        {"record shorter than its header",
         [&] { return std::vector<unsigned char>(_record.begin(), _record.begin() + 40); },
         "40 bytes, shorter than a layer header"},
        {"magic", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.magic = 0x52544c44; }); },
         "not a tile-cache layer"},
        {"version", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.version = 2; }); }, "layer version 2"},
        // The farthest tile is read (and found elsewhere than its bounds say); one further is not.
        {"farthest tile", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.tx = 1 << 20; }); },
         "bounds do not match the tile's place"},
        {"tile too far", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.ty = -(1 << 20) - 1; }); },
         "tile coordinates out of range"},
        {"negative layer", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.tlayer = -1; }); },
         "tile coordinates out of range"},
        {"last layer", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.tlayer = 254; }); }, ""},
        {"layer 255", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.tlayer = 255; }); },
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
        {"height range reversed", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.hmin = h.hmax + 1; }); },
         "height range reversed"},
        {"bounds not a number", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.bmin[2] = NAN; }); },
         "bounds not finite"},
        {"coordinates of another tile", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.tx = 2; }); },
         "bounds do not match the tile's place"},
        {"bounds a cell wide of the tile",
         [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.bmax[0] += 0.3f; }); },
         "bounds do not match the tile's place"},
        // Bounds are compared within a hundredth of a cell, for the builder's float rounding.
        {"bounds 0.4 % of a cell wide", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.bmin[2] -= 0.0012f; }); },
         ""},
        {"bounds 5 % of a cell wide", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.bmax[2] += 0.015f; }); },
         "bounds do not match the tile's place"},
        {"floor 0.4 % of a cell height low",
         [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.bmin[1] -= 0.0008f; }); }, ""},
        {"floor 5 % of a cell height low", [&] { return withHeader([](dtTileCacheLayerHeader& h) { h.bmin[1] -= 0.01f; }); },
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
             // FastLZ takes the level from the top three bits of the first byte, plus one: 0xe0
             // gives 7 + 1. It reads levels 1 and 2, so nothing is decompressed.
             data[kHeaderSize] = 0xe0;  // level 8
             return data;
         },
         "grids do not decompress to 768 bytes"},
    };
    // Ties the 768 written out in the reasons to the fixture: with another layer size those texts
    // would no longer fit.
    ASSERT_EQ(static_cast<int>(grids.size()), cells * 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check(c.make()), c.reason);
    }
}

// Damages single cells inside grids whose sizes and header stay correct, so the checker has to
// decompress the layer and look at its cells to find the fault.
TEST_F(NavMeshTileCheckTest, DamagedCells) {
    struct Case {
        const char* name;
        std::function<void(Layer&)> damage;
        const char* reason;
    };
    // The low four bits of a connection byte name the neighbours: 0x01 is x - 1, 0x02 is y + 1,
    // 0x04 is x + 1 and 0x08 is y - 1. So 0x01 in column 0 and 0x02 in row 15 lead off a 16 x 16
    // grid.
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
    // The one-way case needs 12,3 to be joined to 12,4 in the real layer. Without that link,
    // clearing the bit at 12,4 would leave nothing one-sided to find.
    ASSERT_EQ(_real.cons[_real.at(12, 3)] & 0x02, 0x02);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layer layer = _real;
        c.damage(layer);
        EXPECT_EQ(check(pack(layer)), c.reason);
    }
}

// Layers of a 32 x 32-cell tile drawn cell by cell: each cell given a height is walkable,
// and joins the neighbours within the climb (4 cells) as a real layer's connections do.
class DrawnLayer {
public:
    static constexpr int kSize = 32;

    // Starts with no walkable cell: area 0 everywhere until cell() draws one. The parameters go to
    // both the checker and the tile cache, so the two judge a layer by the same cell sizes and
    // limits.
    DrawnLayer() : _heights(kSize * kSize, 0), _areas(kSize * kSize, 0) {
        std::memset(&_params, 0, sizeof(_params));
        _params.orig[0] = -4.0f;
        _params.orig[2] = -4.0f;
        _params.cs = 0.3f;
        _params.ch = 0.2f;
        _params.width = kSize;
        _params.height = kSize;
        _params.walkableHeight = 2.0f;
        _params.walkableRadius = 0.6f;
        // In height steps of 0.2 this is 4.5, rounded down to 4. pack() joins cells by that same
        // 4, so the two must change together.
        _params.walkableClimb = 0.9f;
        _params.maxSimplificationError = 1.3f;
        _params.maxTiles = 4;
        _params.maxObstacles = 8;
    }

    // Coordinates are not range-checked: x and y must lie in 0 to 31, and the height must fit a
    // byte. Drawing a cell again replaces its height.
    void cell(int x, int y, int height) {
        _heights[x + y * kSize] = static_cast<unsigned char>(height);
        _areas[x + y * kSize] = DT_TILECACHE_WALKABLE_AREA;
    }

    // Columns 0..width-1 of rows 0 and 1: a row of one-cell regions (heights 0 and 5, too
    // far apart to join), over one strip (height 3) that joins them all. Detour's first
    // pass makes width + 1 regions of it, its merge pass one.
    void comb(int width) {
        // With teeth at 0 and 5 and the strip at 3, a tooth differs from its neighbour by 5, over
        // the climb of 4, but from the strip by 3 or 2. A width of 7 gives 7 + 1 = 8 regions at
        // first and one after merging.
        for (int x = 0; x < width; ++x) {
            cell(x, 0, (x % 2) * 5);
            cell(x, 1, 3);
        }
    }

    // Cells from row 3 on, each a region of its own: heights 10 and 19 in a checkerboard,
    // too far apart to join each other or the comb.
    void loneCells(int count) {
        // Fills rows from left to right: i = 33 lands on 1,4 and gets height 19. Row 2 stays free
        // between these cells and the comb. Rows 3 to 31 hold 29 x 32 = 928 cells, the most that
        // count may ask for.
        for (int i = 0; i < count; ++i) {
            const int x = i % kSize;
            const int y = 3 + i / kSize;
            cell(x, y, 10 + ((x + y) % 2) * 9);
        }
    }

    // Derives the rest of the layer from the drawn cells: connections, height range and bounds all
    // have to agree, or the checker would refuse the layer for a reason the test is not about. The
    // tile's coordinates and layer stay 0 from the memset.
    std::vector<unsigned char> pack() {
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.width = header.height = kSize;
        // The usable area is inclusive, so it runs from 0 to 31, not to 32.
        header.maxx = header.maxy = kSize - 1;
        // Starts at the largest value so that the first drawn cell replaces it.
        header.hmin = 0xffff;
        std::vector<unsigned char> cons(_heights.size(), 0);
        // The index of a direction is also its bit in the connection byte: left, up, right, down
        // as bits 0 to 3.
        const int dx[4] = {-1, 0, 1, 0};
        const int dy[4] = {0, 1, 0, -1};
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int i = x + y * kSize;
                if (_areas[i] == 0) continue;
                header.hmin = std::min<unsigned short>(header.hmin, _heights[i]);
                header.hmax = std::max<unsigned short>(header.hmax, _heights[i]);
                for (int dir = 0; dir < 4; ++dir) {
                    const int nx = x + dx[dir];
                    const int ny = y + dy[dir];
                    if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) continue;
                    const int n = nx + ny * kSize;
                    // The test is the same seen from either cell, so links come out in both
                    // directions, as the checker demands. Heights 3 and 5 join; 0 and 5 do not.
                    if (_areas[n] != 0 && std::abs(_heights[i] - _heights[n]) <= 4) cons[i] |= 1 << dir;
                }
            }
        }
        // With no cell drawn, hmin is still 0xffff and hmax 0; this makes the range 0 to 0 instead
        // of a reversed one.
        if (header.hmin > header.hmax) header.hmin = header.hmax;
        // Steps by two to cover x and z: the tile spans -4 to -4 + 32 x 0.3 = 5.6 on both. The y
        // bounds follow from the height range instead.
        for (int k = 0; k < 3; k += 2) {
            header.bmin[k] = _params.orig[k];
            header.bmax[k] = _params.orig[k] + kSize * _params.cs;
        }
        header.bmin[1] = _params.orig[1] + header.hmin * _params.ch;
        header.bmax[1] = _params.orig[1] + header.hmax * _params.ch;
        unsigned char* data = nullptr;
        int size = 0;
        EXPECT_FALSE(dtStatusFailed(dtBuildTileCacheLayer(&_compressor, &header, _heights.data(), _areas.data(),
                                                          cons.data(), &data, &size)));
        std::vector<unsigned char> out(data, data + size);
        dtFree(data);
        return out;
    }

    std::string check() {
        const std::vector<unsigned char> data = pack();
        return checkTileLayer(_params, _compressor, data.data(), static_cast<int>(data.size()), nullptr);
    }

    // What the engine's reader makes of the layer: built into a mesh by a tile cache with
    // the engine's arena, or why not. *polys counts the tile's polygons.
    std::string build(int* polys) {
        dtNavMeshParams meshParams;
        std::memset(&meshParams, 0, sizeof(meshParams));
        // Mesh tiles must cover the same ground as the cache's, 32 x 0.3 = 9.6, from the same
        // origin, or the built tile would not lie in its place on the mesh's grid.
        meshParams.tileWidth = meshParams.tileHeight = kSize * _params.cs;
        meshParams.orig[0] = meshParams.orig[2] = -4.0f;
        meshParams.maxTiles = 4;
        meshParams.maxPolys = 1 << 16;
        dtNavMesh* mesh = dtAllocNavMesh();
        EXPECT_FALSE(dtStatusFailed(mesh->init(&meshParams)));
        // The cache keeps pointers to the arena, the compressor and the mesh process instead of
        // copies, so they have to outlive it. It is freed below while these locals still exist.
        LinearAllocator allocator(NavMesh::kArenaBytes);
        OffMeshLinkSet links;
        MeshProcess process(&links);
        dtTileCache* cache = dtAllocTileCache();
        EXPECT_FALSE(dtStatusFailed(cache->init(&_params, &allocator, &_compressor, &process)));
        const std::vector<unsigned char> data = pack();
        bool outOfMemory = false;
        const std::string problem =
            addCheckedTile(*cache, *mesh, data.data(), static_cast<int>(data.size()), nullptr, &outOfMemory);
        // Looks at 0,0 layer 0, where the header built by pack() puts the layer. A tile that was
        // not built counts as no polygons.
        const dtMeshTile* tile = mesh->getTileAt(0, 0, 0);
        *polys = tile != nullptr && tile->header != nullptr ? tile->header->polyCount : 0;
        dtFreeTileCache(cache);
        dtFreeNavMesh(mesh);
        return problem;
    }

private:
    dtTileCacheParams _params;
    FastLZCompressor _compressor;
    std::vector<unsigned char> _heights;
    std::vector<unsigned char> _areas;
};

// Detour's region pass numbers its first regions in a byte and gives up past 255 of them;
// its contour walk reads the ids left after merging from 0xf8 up as portal marks.
TEST(NavMeshTileRegionsTest, CountedAfterDetoursMergePass) {
    struct Case {
        const char* name;
        int comb;  // cells over the strip, 0: no comb
        int lone;
        const char* reason;
    };
    // A comb of c cells and n lone ones make c + 1 + n regions at first and 1 + n once merged. So
    // 7 and 247 give 255 and 248, both at the limit; 6 and 248 give 255 and 249, over the second
    // limit alone; 7 and 248 give 256, over the first. Ids 0 to 247 stay below 0xf8, which is why
    // 248 is the most.
    const Case cases[] = {
        {"248 lone regions", 0, 248, ""},
        {"249 lone regions", 0, 249, "249 regions once merged, more than 248"},
        {"255 first, 248 once merged", 7, 247, ""},
        {"255 first, 249 once merged", 6, 248, "249 regions once merged, more than 248"},
        {"256 first, 249 once merged", 7, 248, "more than 255 regions before merging"},
        {"254 first, 239 once merged", 15, 238, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawnLayer layer;
        layer.comb(c.comb);
        layer.loneCells(c.lone);
        EXPECT_EQ(layer.check(), c.reason);
        // A refused layer goes no further: it is not handed to Detour, whose limits it exceeds.
        if (*c.reason != '\0') continue;
        // What passes, Detour builds: the comb's merged region is one polygon (one-cell
        // regions are too small to make any).
        int polys = 0;
        EXPECT_EQ(layer.build(&polys), "");
        EXPECT_EQ(polys, c.comb > 0 ? 1 : 0);
    }
}

// A region's neighbour list holds 16 entries; a 17th overwrites the list's count.
TEST(NavMeshTileRegionsTest, SixteenNeighboursAtMost) {
    struct Case {
        int comb;
        const char* reason;
    };
    // The strip under the comb also borders two regions of row 2, which join it apart.
    const Case cases[] = {
        {14, ""},
        {15, "a region at cell 2,2 borders more than 16 others"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comb);
        DrawnLayer layer;
        layer.comb(c.comb);
        // Both cells have the strip's height and join it, while 1,2 between them stays empty, so
        // they are two separate runs of row 2.
        layer.cell(0, 2, 3);
        layer.cell(2, 2, 3);
        EXPECT_EQ(layer.check(), c.reason);
    }
}

// Starts from a header that passes and changes it one case at a time, covering values Detour
// divides by, converts to int or sizes its storage from.
TEST(NavMeshTileSetParamsTest, DividedAndSizedParameters) {
    TileSetHeader good;
    std::memset(&good, 0, sizeof(good));
    // 16 cells of 0.3 make 4.8, so the mesh's tiles and the cache's agree in the starting header.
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
    // The unchanged header has to pass first, so that a reason below can be put down to the
    // change.
    EXPECT_EQ(checkTileSetParams(good), "");

    struct Case {
        const char* name;
        std::function<void(TileSetHeader&)> change;
        const char* reason;  // empty: still usable
    };
    // Several cases sit on either side of a limit: 2 x 1 cells pass where 1 x 1 do not, 255 cells
    // pass where 256 would not fit the byte a layer stores its width in, and 65536 tiles pass
    // where 65537 do not. A climb of 0.9 over a cell height of 1e-30 is 9e29, far past an int. The
    // width of 255 passes with mesh tiles still 4.8 wide, so this check does not compare the two.
    const Case cases[] = {
        {"cell size zero", [](TileSetHeader& h) { h.cacheParams.cs = 0.0f; }, "cells of 0 by 0.2"},
        {"cell height negative", [](TileSetHeader& h) { h.cacheParams.ch = -0.2f; }, "cells of 0.3 by -0.2"},
        {"climb over cell height past an int", [](TileSetHeader& h) { h.cacheParams.ch = 1e-30f; },
         "an agent height of 2, climb of 0.9 or simplification error of 1.3"},
        {"climb not a number", [](TileSetHeader& h) { h.cacheParams.walkableClimb = NAN; },
         "an agent height of 2, climb of nan or simplification error of 1.3"},
        {"origin infinite", [](TileSetHeader& h) { h.cacheParams.orig[1] = INFINITY; }, "an origin not finite"},
        {"mesh origin not a number", [](TileSetHeader& h) { h.meshParams.orig[0] = NAN; }, "an origin not finite"},
        {"tiles of one cell", [](TileSetHeader& h) { h.cacheParams.width = h.cacheParams.height = 1; },
         "tiles of 1x1 cells"},
        {"tiles of two cells", [](TileSetHeader& h) { h.cacheParams.width = 2, h.cacheParams.height = 1; }, ""},
        {"tiles as wide as a layer stores", [](TileSetHeader& h) { h.cacheParams.width = 255; }, ""},
        {"tiles wider than a layer stores", [](TileSetHeader& h) { h.cacheParams.width = 256; },
         "tiles of 256x16 cells"},
        {"mesh tile width zero", [](TileSetHeader& h) { h.meshParams.tileWidth = 0.0f; }, "mesh tiles of 0 by 4.8"},
        {"no polygons per tile", [](TileSetHeader& h) { h.meshParams.maxPolys = 0; }, "room for 0 polygons a tile"},
        {"agent radius zero", [](TileSetHeader& h) { h.cacheParams.walkableRadius = 0.0f; }, "an agent radius of 0"},
        {"65536 tiles", [](TileSetHeader& h) { h.meshParams.maxTiles = h.cacheParams.maxTiles = 1 << 16; }, ""},
        {"65537 tiles in the cache", [](TileSetHeader& h) { h.cacheParams.maxTiles = (1 << 16) + 1; },
         "room for 36 tiles in the mesh and 65537 in the cache, where 1 to 65536 are read"},
        {"no tile in the mesh", [](TileSetHeader& h) { h.meshParams.maxTiles = 0; },
         "room for 0 tiles in the mesh and 36 in the cache, where 1 to 65536 are read"},
        {"no obstacles", [](TileSetHeader& h) { h.cacheParams.maxObstacles = 0; }, ""},
        {"negative obstacles", [](TileSetHeader& h) { h.cacheParams.maxObstacles = -1; },
         "room for -1 obstacles, where 0 to 65536 are read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy, so changes do not add up.
        TileSetHeader header = good;
        c.change(header);
        EXPECT_EQ(checkTileSetParams(header), c.reason);
    }
}

} // namespace
} // namespace testing
} // namespace tessera
