// navmesh-builder IN.obj OUT.bin [tile-size-in-cells]
// Rasterises each tile of the geometry (with its border) with Recast, packs the height-field
// layers with the tile-cache builder and writes the tile-cache set the engine loads.

#include <Recast.h>
#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

struct Layer {
    int tx;
    int ty;
    unsigned char* data;
    int size;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: navmesh-builder IN.obj OUT.bin [tile-size]\n");
        return 2;
    }
    const int tileSize = argc > 3 ? std::atoi(argv[3]) : 48;
    Geometry geometry;
    if (!readObj(argv[1], geometry)) {
        std::fprintf(stderr, "navmesh-builder: cannot read %s\n", argv[1]);
        return 1;
    }
    const int nverts = static_cast<int>(geometry.verts.size() / 3);
    const int ntris = static_cast<int>(geometry.tris.size() / 3);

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
    const int tw = (gw + tileSize - 1) / tileSize;
    const int th = (gh + tileSize - 1) / tileSize;

    rcContext ctx(false);
    tessera::FastLZCompressor compressor;
    std::vector<unsigned char> areas(static_cast<size_t>(ntris));
    std::vector<Layer> layers;
    for (int ty = 0; ty < th; ++ty) {
        for (int tx = 0; tx < tw; ++tx) {
            rcConfig tcfg = cfg;
            const float tcs = cfg.tileSize * cfg.cs;
            tcfg.bmin[0] = cfg.bmin[0] + tx * tcs - cfg.borderSize * cfg.cs;
            tcfg.bmin[2] = cfg.bmin[2] + ty * tcs - cfg.borderSize * cfg.cs;
            tcfg.bmax[0] = cfg.bmin[0] + (tx + 1) * tcs + cfg.borderSize * cfg.cs;
            tcfg.bmax[2] = cfg.bmin[2] + (ty + 1) * tcs + cfg.borderSize * cfg.cs;
            rcHeightfield* solid = rcAllocHeightfield();
            if (!rcCreateHeightfield(&ctx, *solid, tcfg.width, tcfg.height, tcfg.bmin, tcfg.bmax, tcfg.cs, tcfg.ch)) return 1;
            std::fill(areas.begin(), areas.end(), 0);
            rcMarkWalkableTriangles(&ctx, tcfg.walkableSlopeAngle, geometry.verts.data(), nverts, geometry.tris.data(),
                                    ntris, areas.data());
            rcRasterizeTriangles(&ctx, geometry.verts.data(), nverts, geometry.tris.data(), areas.data(), ntris, *solid,
                                 tcfg.walkableClimb);
            rcFilterLowHangingWalkableObstacles(&ctx, tcfg.walkableClimb, *solid);
            rcFilterLedgeSpans(&ctx, tcfg.walkableHeight, tcfg.walkableClimb, *solid);
            rcFilterWalkableLowHeightSpans(&ctx, tcfg.walkableHeight, *solid);
            rcCompactHeightfield* chf = rcAllocCompactHeightfield();
            if (!rcBuildCompactHeightfield(&ctx, tcfg.walkableHeight, tcfg.walkableClimb, *solid, *chf)) return 1;
            rcFreeHeightField(solid);
            rcErodeWalkableArea(&ctx, tcfg.walkableRadius, *chf);
            rcHeightfieldLayerSet* lset = rcAllocHeightfieldLayerSet();
            if (!rcBuildHeightfieldLayers(&ctx, *chf, tcfg.borderSize, tcfg.walkableHeight, *lset)) return 1;
            rcFreeCompactHeightfield(chf);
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
                Layer out{tx, ty, nullptr, 0};
                if (dtStatusFailed(dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons,
                                                         &out.data, &out.size))) {
                    std::fprintf(stderr, "navmesh-builder: layer %d of tile %d,%d failed\n", i, tx, ty);
                    return 1;
                }
                layers.push_back(out);
            }
            rcFreeHeightfieldLayerSet(lset);
        }
    }

    tessera::TileSetHeader header;
    std::memset(&header, 0, sizeof(header));
    header.magic = tessera::kTileSetMagic;
    header.version = tessera::kTileSetVersion;
    header.numTiles = static_cast<int32_t>(layers.size());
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
    tcparams.maxTiles = tw * th * kLayersPerTile;
    tcparams.maxObstacles = kMaxObstacles;
    dtNavMeshParams& params = header.meshParams;
    std::memcpy(params.orig, cfg.bmin, sizeof(params.orig));
    params.tileWidth = tileSize * cfg.cs;
    params.tileHeight = tileSize * cfg.cs;
    int tileBits = 1;
    while ((1 << tileBits) < tcparams.maxTiles) ++tileBits;
    params.maxTiles = tcparams.maxTiles;
    params.maxPolys = 1 << (22 - tileBits);

    FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) return 1;
    std::fwrite(&header, sizeof(header), 1, out);
    uint32_t ref = 0;
    for (const Layer& layer : layers) {
        tessera::TileRecordHeader record{++ref, layer.size};
        std::fwrite(&record, sizeof(record), 1, out);
        std::fwrite(layer.data, static_cast<size_t>(layer.size), 1, out);
        dtFree(layer.data);
    }
    std::fclose(out);
    std::printf("navmesh-builder: %s: %d x %d tiles, %zu layers\n", argv[2], tw, th, layers.size());
    return 0;
}
