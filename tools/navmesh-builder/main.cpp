// navmesh-builder IN.obj OUT.bin [tile-size-in-cells]
// Rasterises each tile of the geometry (with its border) with Recast, packs the height-field
// layers with the tile-cache builder and writes the tile-cache set the engine loads. The set
// is first read the engine's own way, every layer checked and built; where a layer is refused
// at the asked tile size, smaller tiles are tried, and where no size serves nothing is written.

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshTileCheck.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

namespace {

constexpr float kCellSize = 0.3f;
constexpr float kCellHeight = 0.2f;
constexpr float kAgentHeight = 2.0f;
constexpr float kAgentRadius = 0.6f;
constexpr float kAgentClimb = 0.9f;
constexpr float kMaxError = 1.3f;
constexpr int kLayersPerTile = 4;
constexpr int kMaxObstacles = 128;
constexpr int kDefaultTileSize = 48;
// After the asked size, the multiples of this below it are tried, down to this itself.
constexpr int kTileSizeStep = 8;

template <typename T, void (*Release)(T*)>
struct Releaser {
    void operator()(T* p) const { Release(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Releaser<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield =
    std::unique_ptr<rcCompactHeightfield, Releaser<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using LayerSet = std::unique_ptr<rcHeightfieldLayerSet, Releaser<rcHeightfieldLayerSet, rcFreeHeightfieldLayerSet>>;
using NavMeshPtr = std::unique_ptr<dtNavMesh, Releaser<dtNavMesh, dtFreeNavMesh>>;
using TileCachePtr = std::unique_ptr<dtTileCache, Releaser<dtTileCache, dtFreeTileCache>>;

struct Geometry {
    std::vector<float> verts;
    std::vector<int> tris;
};

// "v x y z" and "f a b c ..." (polygons as fans; "a/b/c" indices keep their first part).
bool readObj(const char* path, Geometry& geometry) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        std::string kind;
        row >> kind;
        if (kind == "v") {
            float x = 0, y = 0, z = 0;
            row >> x >> y >> z;
            geometry.verts.insert(geometry.verts.end(), {x, y, z});
        } else if (kind == "f") {
            std::vector<int> face;
            std::string item;
            while (row >> item) face.push_back(std::atoi(item.c_str()) - 1);
            for (size_t i = 2; i < face.size(); ++i) geometry.tris.insert(geometry.tris.end(), {face[0], face[i - 1], face[i]});
        }
    }
    return !geometry.tris.empty();
}

// A set as it will be written: the header, then one compressed layer per record.
struct TileSet {
    tessera::TileSetHeader header;
    std::vector<std::vector<unsigned char>> layers;
    int tilesX = 0;
    int tilesY = 0;
};

// Rasterises tile tx,ty (with its border) and appends its layers to the set.
bool buildTile(rcContext& ctx, const Geometry& geometry, const rcConfig& cfg, int tx, int ty, TileSet& set,
               std::string& error) {
    const int nverts = static_cast<int>(geometry.verts.size() / 3);
    const int ntris = static_cast<int>(geometry.tris.size() / 3);
    rcConfig tcfg = cfg;
    const float tcs = cfg.tileSize * cfg.cs;
    tcfg.bmin[0] = cfg.bmin[0] + tx * tcs - cfg.borderSize * cfg.cs;
    tcfg.bmin[2] = cfg.bmin[2] + ty * tcs - cfg.borderSize * cfg.cs;
    tcfg.bmax[0] = cfg.bmin[0] + (tx + 1) * tcs + cfg.borderSize * cfg.cs;
    tcfg.bmax[2] = cfg.bmin[2] + (ty + 1) * tcs + cfg.borderSize * cfg.cs;
    Heightfield solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, tcfg.width, tcfg.height, tcfg.bmin, tcfg.bmax, tcfg.cs, tcfg.ch)) {
        error = "no memory for the height field";
        return false;
    }
    std::vector<unsigned char> areas(static_cast<size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, tcfg.walkableSlopeAngle, geometry.verts.data(), nverts, geometry.tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, geometry.verts.data(), nverts, geometry.tris.data(), areas.data(), ntris, *solid,
                              tcfg.walkableClimb)) {
        error = "the triangles could not be rasterised";
        return false;
    }
    rcFilterLowHangingWalkableObstacles(&ctx, tcfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, tcfg.walkableHeight, tcfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, tcfg.walkableHeight, *solid);
    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, tcfg.walkableHeight, tcfg.walkableClimb, *solid, *chf)) {
        error = "no compact height field";
        return false;
    }
    solid.reset();
    rcErodeWalkableArea(&ctx, tcfg.walkableRadius, *chf);
    LayerSet lset(rcAllocHeightfieldLayerSet());
    if (!lset || !rcBuildHeightfieldLayers(&ctx, *chf, tcfg.borderSize, tcfg.walkableHeight, *lset)) {
        error = "its height-field layers could not be built";
        return false;
    }
    if (lset->nlayers > kLayersPerTile) {
        std::fprintf(stderr, "navmesh-builder: tile %d,%d has %d layers; the lowest %d are kept\n", tx, ty,
                     lset->nlayers, kLayersPerTile);
    }
    tessera::FastLZCompressor compressor;
    for (int i = 0; i < lset->nlayers && i < kLayersPerTile; ++i) {
        const rcHeightfieldLayer& layer = lset->layers[i];
        dtTileCacheLayerHeader header;
        std::memset(&header, 0, sizeof(header));
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        header.tlayer = i;
        std::memcpy(header.bmin, layer.bmin, sizeof(header.bmin));
        std::memcpy(header.bmax, layer.bmax, sizeof(header.bmax));
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int size = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data,
                                                 &size))) {
            error = "layer " + std::to_string(i) + " could not be packed";
            return false;
        }
        set.layers.emplace_back(data, data + size);
        dtFree(data);
    }
    return true;
}

bool buildTileSet(const Geometry& geometry, int tileSize, TileSet& set, std::string& error) {
    const int nverts = static_cast<int>(geometry.verts.size() / 3);
    rcConfig cfg;
    std::memset(&cfg, 0, sizeof(cfg));
    cfg.cs = kCellSize;
    cfg.ch = kCellHeight;
    cfg.walkableSlopeAngle = 45.0f;
    cfg.walkableHeight = static_cast<int>(std::ceil(kAgentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(kAgentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(kAgentRadius / cfg.cs));
    cfg.maxSimplificationError = kMaxError;
    cfg.tileSize = tileSize;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    rcCalcBounds(geometry.verts.data(), nverts, cfg.bmin, cfg.bmax);
    int gw = 0;
    int gh = 0;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &gw, &gh);
    // Geometry flat in x or z still makes one tile: a set without tiles has no parameters.
    set.tilesX = std::max(1, (gw + tileSize - 1) / tileSize);
    set.tilesY = std::max(1, (gh + tileSize - 1) / tileSize);
    set.layers.clear();

    rcContext ctx(false);
    for (int ty = 0; ty < set.tilesY; ++ty) {
        for (int tx = 0; tx < set.tilesX; ++tx) {
            if (!buildTile(ctx, geometry, cfg, tx, ty, set, error)) {
                error = "tile " + std::to_string(tx) + "," + std::to_string(ty) + ": " + error;
                return false;
            }
        }
    }

    tessera::TileSetHeader& header = set.header;
    std::memset(&header, 0, sizeof(header));
    header.magic = tessera::kTileSetMagic;
    header.version = tessera::kTileSetVersion;
    header.numTiles = static_cast<int32_t>(set.layers.size());
    dtTileCacheParams& tcparams = header.cacheParams;
    std::memcpy(tcparams.orig, cfg.bmin, sizeof(tcparams.orig));
    tcparams.cs = cfg.cs;
    tcparams.ch = cfg.ch;
    tcparams.width = tileSize;
    tcparams.height = tileSize;
    tcparams.walkableHeight = kAgentHeight;
    tcparams.walkableRadius = kAgentRadius;
    tcparams.walkableClimb = kAgentClimb;
    tcparams.maxSimplificationError = kMaxError;
    // Past the int range the engine's own check refuses the count.
    const long long maxTiles = static_cast<long long>(set.tilesX) * set.tilesY * kLayersPerTile;
    tcparams.maxTiles = maxTiles > (1 << 30) ? -1 : static_cast<int>(maxTiles);
    tcparams.maxObstacles = kMaxObstacles;
    dtNavMeshParams& params = header.meshParams;
    std::memcpy(params.orig, cfg.bmin, sizeof(params.orig));
    params.tileWidth = tileSize * cfg.cs;
    params.tileHeight = tileSize * cfg.cs;
    int tileBits = 1;
    while (tileBits < 22 && (1 << tileBits) < tcparams.maxTiles) ++tileBits;
    params.maxTiles = tcparams.maxTiles;
    params.maxPolys = 1 << (22 - tileBits);
    return true;
}

// Reads the set as the engine does: its parameters, then every layer checked, taken by a
// tile cache like the engine's and built into a mesh. Answers why the engine would refuse
// the set or skip one of its layers, or an empty text.
std::string engineRefusal(const TileSet& set) {
    std::string problem = tessera::checkTileSetParams(set.header);
    if (!problem.empty()) return "the set's parameters: " + problem;
    NavMeshPtr mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&set.header.meshParams))) return "Detour refuses the mesh parameters";
    // Declared before the cache, which is released first.
    tessera::LinearAllocator allocator(tessera::NavMesh::kArenaBytes);
    tessera::FastLZCompressor compressor;
    auto links = std::make_unique<tessera::OffMeshLinkSet>();
    tessera::MeshProcess process(links.get());
    TileCachePtr cache(dtAllocTileCache());
    if (!cache || dtStatusFailed(cache->init(&set.header.cacheParams, &allocator, &compressor, &process))) {
        return "Detour refuses the tile-cache parameters";
    }
    for (const std::vector<unsigned char>& layer : set.layers) {
        tessera::TileLayerPlace place;
        bool outOfMemory = false;
        problem = tessera::addCheckedTile(*cache, *mesh, layer.data(), static_cast<int>(layer.size()), &place,
                                          &outOfMemory);
        if (!problem.empty()) {
            return "tile " + std::to_string(place.tx) + "," + std::to_string(place.ty) + " layer " +
                   std::to_string(place.tlayer) + ": " + problem;
        }
    }
    return std::string();
}

// Written beside the target and renamed over it: a failed write leaves the old file whole.
bool writeTileSet(const std::string& path, const TileSet& set, std::string& error) {
    const std::string part = path + ".part";
    FILE* out = std::fopen(part.c_str(), "wb");
    if (out == nullptr) {
        error = part + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(&set.header, sizeof(set.header), 1, out) == 1;
    uint32_t ref = 0;
    for (const std::vector<unsigned char>& layer : set.layers) {
        if (!written) break;
        const tessera::TileRecordHeader record{++ref, static_cast<int32_t>(layer.size())};
        written = std::fwrite(&record, sizeof(record), 1, out) == 1 &&
                  std::fwrite(layer.data(), layer.size(), 1, out) == 1;
    }
    if (!written) error = part + ": " + std::strerror(errno);
    if (std::fclose(out) != 0 && written) {
        error = part + ": " + std::strerror(errno);
        written = false;
    }
    if (written && std::rename(part.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        written = false;
    }
    if (!written) std::remove(part.c_str());
    return written;
}

bool parseTileSize(const char* text, int& size) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > 255) return false;
    size = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int asked = kDefaultTileSize;
    if (argc < 3 || argc > 4 || (argc == 4 && !parseTileSize(argv[3], asked))) {
        std::fprintf(stderr, "usage: navmesh-builder IN.obj OUT.bin [tile-size: 1 to 255 cells, default %d]\n",
                     kDefaultTileSize);
        return 2;
    }
    Geometry geometry;
    if (!readObj(argv[1], geometry)) {
        std::fprintf(stderr, "navmesh-builder: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<int> sizes = {asked};
    for (int size = (asked - 1) / kTileSizeStep * kTileSizeStep; size >= kTileSizeStep; size -= kTileSizeStep) {
        sizes.push_back(size);
    }
    for (const int size : sizes) {
        TileSet set;
        std::string error;
        if (!buildTileSet(geometry, size, set, error)) {
            std::fprintf(stderr, "navmesh-builder: %s: %s\n", argv[1], error.c_str());
            return 1;
        }
        const std::string refusal = engineRefusal(set);
        if (!refusal.empty()) {
            std::fprintf(stderr, "navmesh-builder: tiles of %d cells: %s\n", size, refusal.c_str());
            continue;
        }
        if (!writeTileSet(argv[2], set, error)) {
            std::fprintf(stderr, "navmesh-builder: %s\n", error.c_str());
            return 1;
        }
        const std::string note = size == asked ? "" : " (" + std::to_string(asked) + " asked)";
        std::printf("navmesh-builder: %s: %d x %d tiles of %d cells%s, %zu layers\n", argv[2], set.tilesX, set.tilesY,
                    size, note.c_str(), set.layers.size());
        return 0;
    }
    std::fprintf(stderr, "navmesh-builder: no tile size from %d down to %d cells makes a set the engine loads; %s not written\n",
                 sizes.front(), sizes.back(), argv[2]);
    return 1;
}
