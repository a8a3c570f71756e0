#pragma once
#include <string>

#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

class dtNavMesh;

namespace tessera {

struct TileSetHeader;

// Where a compressed layer says it belongs; `known` is false when its header could not be read.
struct TileLayerPlace {
    int tx = 0;
    int ty = 0;
    int tlayer = 0;
    bool known = false;
};

// The parameters of a tile-cache set header that Detour divides by, sizes tables from or
// converts to integers: answers an empty text when the navigation mesh and the tile cache
// can work from them, else why not.
std::string checkTileSetParams(const TileSetHeader& header);

// Detour's tile-cache builder trusts every byte of a layer: a damaged one divides by zero,
// or reads and writes outside its grids. This checks one compressed layer before the cache
// is given it: its header against the cache's parameters, the size of its grids once
// decompressed with the cache's own compressor, and every cell value the builder indexes
// by. Answers an empty text when the layer can be built, else why not.
std::string checkTileLayer(const dtTileCacheParams& params, dtTileCacheCompressor& compressor,
                           const unsigned char* data, int size, TileLayerPlace* place);

// What becomes of one record of a set, in the engine's reader and in the set builder alike:
// the layer is checked, the tile cache takes a copy of it and builds its tile into the mesh.
// Answers an empty text when the tile was built, else why not; *outOfMemory tells whether
// the copy could not be made.
std::string addCheckedTile(dtTileCache& cache, dtNavMesh& mesh, const unsigned char* data, int size,
                           TileLayerPlace* place, bool* outOfMemory);

} // namespace tessera
