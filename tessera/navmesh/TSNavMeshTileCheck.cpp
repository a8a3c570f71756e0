#include "tessera/navmesh/TSNavMeshTileCheck.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tessera/navmesh/TSNavMeshUtils.h"

namespace tessera {

namespace {

// The layer header sits uncompressed in front of the grids, padded to 4 bytes.
constexpr int kLayerHeaderSize = static_cast<int>((sizeof(dtTileCacheLayerHeader) + 3) & ~size_t(3));
// Tile coordinates far beyond any world; Detour adds one to them to find neighbours.
constexpr int kMaxTileCoord = 1 << 20;
// Recast numbers the layers of a tile in 8 bits, 255 meaning none.
constexpr int kMaxTileLayer = 254;
// The builder's per-region neighbour list (not in its headers); a 17th entry overwrites
// the list's count.
constexpr int kMaxRegionNeighbours = 16;
// The builder's first region pass numbers its regions in a byte and stops at 255.
constexpr int kMaxFirstPassRegions = 255;
// Region ids from 0xf8 up read as the builder's portal marks while it walks contours; the
// ids it walks are those left after its merge pass.
constexpr int kMaxRegions = 0xf8;

// Cell neighbours by direction, in Detour's order.
constexpr int kDirX[4] = {-1, 0, 1, 0};
constexpr int kDirY[4] = {0, 1, 0, -1};

std::string tileCheckText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string tileCheckText(const char* format, ...) {
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

bool finiteAll(const float* v, int n) {
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(v[i])) return false;
    }
    return true;
}

bool positiveFinite(float v) { return v > 0.0f && std::isfinite(v); }
bool nonNegativeFinite(float v) { return v >= 0.0f && std::isfinite(v); }

// A layer bound within a hundredth of a cell (and float rounding) of where the grid puts it.
bool nearBound(float actual, double expected, float cell) {
    const double tolerance = 0.01 * cell + 1e-5 * std::fabs(expected);
    return std::fabs(static_cast<double>(actual) - expected) <= tolerance;
}

// Cells whose regions the builder joins: same area, height step within the climb.
struct LayerGrids {
    int w;
    int h;
    const unsigned char* heights;
    const unsigned char* areas;
    const unsigned char* cons;
    int climb;
    bool joined(int a, int b) const {
        return areas[a] == areas[b] && std::abs(static_cast<int>(heights[a]) - static_cast<int>(heights[b])) <= climb;
    }
};

// Replays the builder's first region pass (the monotone sweep and the neighbour lists)
// exactly as dtBuildTileCacheRegions runs it: its ids are 8 bits wide, and a neighbour list
// that outgrows its 16 entries corrupts the builder's memory before anything can fail.
std::string checkFirstRegionPass(const LayerGrids& g) {
    struct Sweep {
        unsigned short ns;
        unsigned char id;
        unsigned char nei;
    };
    std::vector<unsigned char> regs(static_cast<size_t>(g.w) * g.h, 0xff);
    std::vector<Sweep> sweeps(static_cast<size_t>(g.w));
    unsigned char prevCount[256] = {};
    int regId = 0;
    for (int y = 0; y < g.h; ++y) {
        if (regId > 0) std::memset(prevCount, 0, static_cast<size_t>(regId));
        int sweepId = 0;
        for (int x = 0; x < g.w; ++x) {
            const int idx = x + y * g.w;
            if (g.areas[idx] == DT_TILECACHE_NULL_AREA) continue;
            int sid = 0xff;
            if (x > 0 && g.joined(idx, idx - 1) && regs[idx - 1] != 0xff) sid = regs[idx - 1];
            if (sid == 0xff) {
                sid = sweepId++;
                sweeps[sid].nei = 0xff;
                sweeps[sid].ns = 0;
            }
            if (y > 0 && g.joined(idx, idx - g.w)) {
                const unsigned char nr = regs[idx - g.w];
                if (nr != 0xff) {
                    if (sweeps[sid].ns == 0) sweeps[sid].nei = nr;
                    if (sweeps[sid].nei == nr) {
                        sweeps[sid].ns++;
                        prevCount[nr]++;
                    } else {
                        sweeps[sid].nei = 0xff;
                    }
                }
            }
            regs[idx] = static_cast<unsigned char>(sid);
        }
        for (int i = 0; i < sweepId; ++i) {
            if (sweeps[i].nei != 0xff && prevCount[sweeps[i].nei] == sweeps[i].ns) {
                sweeps[i].id = sweeps[i].nei;
            } else {
                if (regId == kMaxFirstPassRegions) {
                    return tileCheckText("more than %d regions before merging", kMaxFirstPassRegions);
                }
                sweeps[i].id = static_cast<unsigned char>(regId++);
            }
        }
        for (int x = 0; x < g.w; ++x) {
            unsigned char& r = regs[x + y * g.w];
            if (r != 0xff) r = sweeps[r].id;
        }
    }

    // Each list keeps every neighbour but a repeat of its last entry.
    unsigned char count[256] = {};
    unsigned char last[256] = {};
    auto add = [&](unsigned char r, unsigned char v) {
        if (count[r] > 0 && last[r] == v) return true;
        if (count[r] == kMaxRegionNeighbours) return false;
        last[r] = v;
        ++count[r];
        return true;
    };
    for (int y = 1; y < g.h; ++y) {
        for (int x = 0; x < g.w; ++x) {
            const int idx = x + y * g.w;
            const unsigned char ri = regs[idx];
            if (ri == 0xff || !g.joined(idx, idx - g.w)) continue;
            const unsigned char rai = regs[idx - g.w];
            if (rai == 0xff || rai == ri) continue;
            if (!add(ri, rai) || !add(rai, ri)) {
                return tileCheckText("a region at cell %d,%d borders more than %d others", x, y, kMaxRegionNeighbours);
            }
        }
    }
    return std::string();
}

// Once the first pass is known to be safe, Detour's own region pass (merging included)
// tells how many region ids the contour walk will meet.
std::string checkMergedRegions(dtTileCacheLayerHeader& header, int climb, unsigned char* heights,
                               unsigned char* areas, unsigned char* cons) {
    std::vector<unsigned char> regs(static_cast<size_t>(header.width) * header.height);
    dtTileCacheLayer layer;
    layer.header = &header;
    layer.regCount = 0;
    layer.heights = heights;
    layer.areas = areas;
    layer.cons = cons;
    layer.regs = regs.data();
    dtTileCacheAlloc alloc;
    const dtStatus status = dtBuildTileCacheRegions(&alloc, layer, climb);
    if (dtStatusFailed(status)) return tileCheckText("regions not built (Detour status 0x%x)", status);
    if (layer.regCount > kMaxRegions) {
        return tileCheckText("%d regions once merged, more than %d", layer.regCount, kMaxRegions);
    }
    return std::string();
}

// Connection bits (the low four of a cell's cons byte) name neighbours the contour walk
// steps into: each must lie in the grid and connect back, or the walk leaves the grid or
// never closes. Portal bits (the high four) only mark edges and point anywhere.
std::string checkLayerCells(const LayerGrids& g) {
    for (int y = 0; y < g.h; ++y) {
        for (int x = 0; x < g.w; ++x) {
            const int idx = x + y * g.w;
            if (g.areas[idx] > DT_TILECACHE_WALKABLE_AREA) {
                return tileCheckText("cell %d,%d has area id %d", x, y, g.areas[idx]);
            }
            for (int dir = 0; dir < 4; ++dir) {
                if ((g.cons[idx] & (1 << dir)) == 0) continue;
                const int nx = x + kDirX[dir];
                const int ny = y + kDirY[dir];
                if (nx < 0 || ny < 0 || nx >= g.w || ny >= g.h) {
                    return tileCheckText("cell %d,%d connects outside the layer", x, y);
                }
                if ((g.cons[nx + ny * g.w] & (1 << ((dir + 2) & 3))) == 0) {
                    return tileCheckText("cell %d,%d connects to %d,%d one way only", x, y, nx, ny);
                }
            }
        }
    }
    return std::string();
}

std::string checkLayerHeader(const dtTileCacheParams& params, const dtTileCacheLayerHeader& header) {
    if (header.magic != DT_TILECACHE_MAGIC) return "not a tile-cache layer";
    if (header.version != DT_TILECACHE_VERSION) return tileCheckText("layer version %d", header.version);
    if (std::abs(static_cast<long long>(header.tx)) > kMaxTileCoord ||
        std::abs(static_cast<long long>(header.ty)) > kMaxTileCoord || header.tlayer < 0 ||
        header.tlayer > kMaxTileLayer) {
        return "tile coordinates out of range";
    }
    if (header.width != params.width || header.height != params.height) {
        return tileCheckText("%dx%d cells in a cache of %dx%d-cell tiles", header.width, header.height, params.width,
                             params.height);
    }
    if (header.minx > header.maxx || header.maxx >= header.width || header.miny > header.maxy ||
        header.maxy >= header.height) {
        return "usable area outside the layer";
    }
    if (header.hmin > header.hmax) return "height range reversed";
    if (!finiteAll(header.bmin, 3) || !finiteAll(header.bmax, 3)) return "bounds not finite";
    // Tile (tx, ty) covers its cells from the cache's origin; hmin and hmax its height span.
    const double x0 = params.orig[0] + static_cast<double>(header.tx) * params.width * params.cs;
    const double z0 = params.orig[2] + static_cast<double>(header.ty) * params.height * params.cs;
    const double y0 = params.orig[1] + static_cast<double>(header.hmin) * params.ch;
    const double y1 = params.orig[1] + static_cast<double>(header.hmax) * params.ch;
    if (!nearBound(header.bmin[0], x0, params.cs) || !nearBound(header.bmin[2], z0, params.cs) ||
        !nearBound(header.bmax[0], x0 + params.width * static_cast<double>(params.cs), params.cs) ||
        !nearBound(header.bmax[2], z0 + params.height * static_cast<double>(params.cs), params.cs) ||
        !nearBound(header.bmin[1], y0, params.ch) || !nearBound(header.bmax[1], y1, params.ch)) {
        return "bounds do not match the tile's place";
    }
    return std::string();
}

} // namespace

std::string checkTileSetParams(const TileSetHeader& header) {
    const dtTileCacheParams& cache = header.cacheParams;
    const dtNavMeshParams& mesh = header.meshParams;
    // The crowd's grid is sized by the agent radius: Detour asserts on one that is not positive.
    if (!positiveFinite(cache.walkableRadius)) return tileCheckText("an agent radius of %g", cache.walkableRadius);
    // Detour allocates its tables from these counts: a damaged header must not ask for gigabytes.
    const int maxTileCount = 1 << 16;
    if (mesh.maxTiles <= 0 || mesh.maxTiles > maxTileCount || cache.maxTiles <= 0 || cache.maxTiles > maxTileCount) {
        return tileCheckText("room for %d tiles in the mesh and %d in the cache, where 1 to %d are read", mesh.maxTiles,
                             cache.maxTiles, maxTileCount);
    }
    if (cache.maxObstacles < 0 || cache.maxObstacles > maxTileCount) {
        return tileCheckText("room for %d obstacles, where 0 to %d are read", cache.maxObstacles, maxTileCount);
    }
    // Cell and tile sizes are divided by; the climb becomes a whole number of cell heights.
    if (!finiteAll(cache.orig, 3) || !finiteAll(mesh.orig, 3)) return "an origin not finite";
    if (!positiveFinite(cache.cs) || !positiveFinite(cache.ch)) {
        return tileCheckText("cells of %g by %g", cache.cs, cache.ch);
    }
    if (!nonNegativeFinite(cache.walkableHeight) || !nonNegativeFinite(cache.walkableClimb) ||
        !nonNegativeFinite(cache.maxSimplificationError) || !(cache.walkableClimb / cache.ch < 1e9f)) {
        return tileCheckText("an agent height of %g, climb of %g or simplification error of %g", cache.walkableHeight,
                             cache.walkableClimb, cache.maxSimplificationError);
    }
    // Layers store their size in bytes; a one-cell layer's contour closes on itself.
    if (cache.width < 1 || cache.width > 255 || cache.height < 1 || cache.height > 255 ||
        cache.width * cache.height < 2) {
        return tileCheckText("tiles of %dx%d cells", cache.width, cache.height);
    }
    if (!positiveFinite(mesh.tileWidth) || !positiveFinite(mesh.tileHeight)) {
        return tileCheckText("mesh tiles of %g by %g", mesh.tileWidth, mesh.tileHeight);
    }
    if (mesh.maxPolys <= 0) return tileCheckText("room for %d polygons a tile", mesh.maxPolys);
    return std::string();
}

std::string checkTileLayer(const dtTileCacheParams& params, dtTileCacheCompressor& compressor,
                           const unsigned char* data, int size, TileLayerPlace* place) {
    if (size < kLayerHeaderSize) return tileCheckText("%d bytes, shorter than a layer header", size);
    dtTileCacheLayerHeader header;
    std::memcpy(&header, data, sizeof(header));
    if (place != nullptr) {
        place->tx = header.tx;
        place->ty = header.ty;
        place->tlayer = header.tlayer;
        place->known = true;
    }
    std::string problem = checkLayerHeader(params, header);
    if (!problem.empty()) return problem;

    // Heights, areas and connections, one byte per cell each, nothing more.
    const int cells = header.width * header.height;
    std::vector<unsigned char> grids(static_cast<size_t>(cells) * 3);
    int unpacked = 0;
    const dtStatus status = compressor.decompress(data + kLayerHeaderSize, size - kLayerHeaderSize, grids.data(),
                                                  static_cast<int>(grids.size()), &unpacked);
    if (dtStatusFailed(status)) return tileCheckText("grids do not decompress to %d bytes", cells * 3);
    if (unpacked != cells * 3) return tileCheckText("grids decompress to %d bytes, not %d", unpacked, cells * 3);

    unsigned char* heights = grids.data();
    unsigned char* areas = grids.data() + cells;
    unsigned char* cons = grids.data() + cells * 2;
    LayerGrids g;
    g.w = header.width;
    g.h = header.height;
    g.heights = heights;
    g.areas = areas;
    g.cons = cons;
    // As the tile cache computes it.
    g.climb = static_cast<int>(params.walkableClimb / params.ch);
    problem = checkLayerCells(g);
    if (problem.empty()) problem = checkFirstRegionPass(g);
    if (problem.empty()) problem = checkMergedRegions(header, g.climb, heights, areas, cons);
    return problem;
}

std::string addCheckedTile(dtTileCache& cache, dtNavMesh& mesh, const unsigned char* data, int size,
                           TileLayerPlace* place, bool* outOfMemory) {
    *outOfMemory = false;
    std::string problem = checkTileLayer(*cache.getParams(), *cache.getCompressor(), data, size, place);
    if (!problem.empty()) return problem;
    auto* tileData = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(size), DT_ALLOC_PERM));
    if (tileData == nullptr) {
        *outOfMemory = true;
        return "out of memory";
    }
    std::memcpy(tileData, data, static_cast<size_t>(size));
    dtCompressedTileRef tile = 0;
    const dtStatus added = cache.addTile(tileData, size, DT_COMPRESSEDTILE_FREE_DATA, &tile);
    if (dtStatusFailed(added)) {
        // Refused: the cache did not take the buffer.
        dtFree(tileData);
        return dtStatusDetail(added, DT_OUT_OF_MEMORY) ? "the tile cache is full" : "a second layer at its place";
    }
    const dtStatus built = cache.buildNavMeshTile(tile, &mesh);
    if (dtStatusFailed(built)) {
        // Not kept: an obstacle would only have the cache build it again.
        cache.removeTile(tile, nullptr, nullptr);
        return tileCheckText("not built (Detour status 0x%x)", built);
    }
    return std::string();
}

} // namespace tessera
