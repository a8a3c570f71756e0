#pragma once
// The navigation builder's steps, shared by the command (main.cpp) and its fuzz target: the
// OBJ reader, the tile-size search that reads each set the engine's way, and the write.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tessera/navmesh/TSNavMeshUtils.h"

namespace tessera {
namespace navbuild {

constexpr int kDefaultTileSize = 48;
// The engine refuses tiles of one cell; Detour builds tiles of 2 and 3 cells whose polygons
// do not join their neighbours' (or no polygons at all), so that no path leaves its tile.
constexpr int kMinTileSize = 4;
constexpr int kMaxTileSize = 255;
// Coordinates are refused past this many metres from the origin: beyond it a float's step is
// 1/8 m and more, and Recast's clipping of triangles to 0.3 m cells, which keeps each piece in
// a fixed buffer, overflows it once the step nears a cell (from 4,194,304 m on, 1/2 m).
constexpr double kMaxCoordinate = 1048576.0;

struct Geometry {
    std::vector<float> verts;  // x, y, z of each vertex
    std::vector<int> tris;     // three vertex numbers from 0 each
};

// Reads OBJ text: "v x y z [w]" and "f" with the vertex forms i, i/t, i//n and i/t/n (from 1,
// or from -1 for the last vertex read so far), its polygons split as fans; other statements,
// "#" comments and a UTF-8 byte-order mark at the start are skipped. Refuses, with "line N:
// reason", an index of 0 or past the vertices, a coordinate that is not a number, not finite
// or past kMaxCoordinate, a face of fewer than 3 vertices; and a text without faces.
bool readObj(const char* text, std::size_t size, Geometry& geometry, std::string& error);

// A set as it will be written: the header, then one compressed layer per record.
struct TileSet {
    TileSetHeader header;
    std::vector<std::vector<unsigned char>> layers;
    int tilesX = 0;
    int tilesY = 0;
};

// Fills the set's header and tile counts for tiles of `size` cells, building no tile.
void planTileSet(const Geometry& geometry, int size, TileSet& set);

// Why the engine would refuse the set's header (its checks, then Detour's), or an empty text.
std::string paramsRefusal(const TileSetHeader& header);

// Recast keeps a span's heights in 13 bits of cells above the geometry's lowest vertex, and
// clamps what lies higher to the last cell: refuses, saying the heights and the limit,
// geometry whose vertices are that far apart or farther.
bool checkHeights(const Geometry& geometry, std::string& error);

// The sizes tried first for an asked size: it, then the multiples of 8 below it, down to 8,
// then each size below 8 and below it, down to kMinTileSize.
std::vector<int> tileSizesFrom(int asked);

using Notes = std::function<void(const std::string&)>;

// Sizes from..to, in cells.
struct SizeRange {
    int from = 0;
    int to = 0;  // 0: none
};

// Builds the set of the first size from tileSizesFrom(asked) that the engine loads whole, the
// tile count checked before any tile is built. Where none does and a size failed for what
// larger tiles may mend (too many tiles for the set's header, or for a tile's polygons; more
// pieces of floor in a row than it holds), the sizes above the smallest one that so failed
// are tried too, in order, up to the first that failed for another reason, save those tried
// already. A set has room for as many tiles as it has layers, and at least one a tile of its
// grid (the count checked before its tiles are built). Tells each refused size to `note` (past the asked ones, a run of sizes
// refused alike in one line); *larger, where given, is the range of those further sizes.
// False when none serves, or when checkHeights refuses the geometry.
bool buildLoadableSet(const Geometry& geometry, int asked, TileSet& set, int& size, const Notes& note,
                      SizeRange* larger = nullptr);

// Written beside the target and renamed over it: a failed write leaves the old file whole.
bool writeTileSet(const std::string& path, const TileSet& set, std::string& error);

} // namespace navbuild
} // namespace tessera
