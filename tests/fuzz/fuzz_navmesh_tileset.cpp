// libFuzzer entry: a tile-cache set file read by the navigation mesh's own reader: its
// header and counts, each tile record, each layer checked, decoded by our codec and built
// into the mesh by Detour; then an obstacle over the first built tile, which has the tile
// cache rebuild that tile's layers from the file's data.
#include <cstddef>
#include <cstdint>
#include <string>

#include <DetourNavMesh.h>
#include <DetourTileCache.h>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

namespace {

// The reader without a geometry file: no off-mesh links.
class TileSetReader : public tessera::NavMesh {
public:
    TileSetReader() { _geomData = new tessera::OffMeshLinkSet(); }
    bool read(const std::string& path) { return readTileCacheFile(path); }

    void cutObstacle() {
        const dtNavMesh* mesh = _navMesh;
        for (int i = 0; i < mesh->getMaxTiles(); ++i) {
            const dtMeshTile* tile = mesh->getTile(i);
            if (tile == nullptr || tile->header == nullptr) continue;
            const float* lo = tile->header->bmin;
            const float* hi = tile->header->bmax;
            const float centre[3] = {(lo[0] + hi[0]) * 0.5f, lo[1], (lo[2] + hi[2]) * 0.5f};
            dtObstacleRef ref = 0;
            if (dtStatusFailed(_tileCache->addObstacle(centre, 1.0f, 2.0f, &ref))) return;
            bool upToDate = false;
            for (int step = 0; step < 4 && !upToDate; ++step) _tileCache->update(0.1f, _navMesh, &upToDate);
            return;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The mesh's debug drawer builds its shader program for real.
    fuzzGLContext();
    const std::string path = fuzzInputFile("tiles.bin", data, size);
    // The mesh's debug drawer autoreleases its render state.
    tessera::AutoreleasePool pool("fuzz navmesh tileset");
    auto* mesh = new TileSetReader();
    if (mesh->read(path)) mesh->cutObstacle();
    mesh->release();
    return 0;
}
