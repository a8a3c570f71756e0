// libFuzzer entry: the navigation builder's OBJ reader, then its tile-size search, every set
// it makes read the engine's way. Geometry up to 25 m across is built; larger geometry only
// where no tile size makes a header the engine takes, which builds no tile. Seeds: the
// navigation fixtures, the forms OBJ allows, malformed files, and geometry past the builder's
// limits (floors stacked past Recast's rows, a roof over more platforms than its layer pass
// takes, a plane and a strip of more tiles than a set holds, floors farther apart than
// Recast's heights reach, a 1.8 km level of more polygons a tile than its tile count leaves).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "NavMeshBuilder.h"

namespace {

constexpr float kBuiltAcross = 25.0f;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessera::navbuild;
    Geometry geometry;
    std::string error;
    if (!readObj(reinterpret_cast<const char*>(data), size, geometry, error)) {
        // A refusal says why.
        if (error.empty()) __builtin_trap();
        return 0;
    }
    // What the reader keeps is what Recast may be given: whole triangles of vertices it read,
    // finite coordinates within the bound.
    const size_t vertices = geometry.verts.size() / 3;
    if (geometry.verts.size() % 3 != 0 || geometry.tris.empty() || geometry.tris.size() % 3 != 0) __builtin_trap();
    for (const int index : geometry.tris) {
        if (index < 0 || static_cast<size_t>(index) >= vertices) __builtin_trap();
    }
    float low[3] = {geometry.verts[0], geometry.verts[1], geometry.verts[2]};
    float high[3] = {low[0], low[1], low[2]};
    for (size_t i = 0; i < geometry.verts.size(); ++i) {
        const float v = geometry.verts[i];
        if (!(std::fabs(v) <= kMaxCoordinate)) __builtin_trap();
        low[i % 3] = std::fmin(low[i % 3], v);
        high[i % 3] = std::fmax(high[i % 3], v);
    }
    const bool small = high[0] - low[0] <= kBuiltAcross && high[2] - low[2] <= kBuiltAcross;
    if (!small) {
        // The largest tiles are the fewest.
        TileSet planned;
        planTileSet(geometry, kMaxTileSize, planned);
        if (paramsRefusal(planned.header).empty()) return 0;
    }
    TileSet set;
    int built = 0;
    if (buildLoadableSet(geometry, kDefaultTileSize, set, built, [](const std::string&) {})) {
        // Built only within Recast's heights, at a size the search tries unasked.
        if (!small || built < kMinTileSize || built > kMaxTileSize || !checkHeights(geometry, error)) __builtin_trap();
        if (set.header.numTiles != static_cast<int>(set.layers.size())) __builtin_trap();
    }
    return 0;
}
