// libFuzzer entry: a tile-cache set file read by the navigation mesh's own reader: its
// header and counts, each tile record, each layer decoded by our codec and built into the
// mesh by Detour; then the mesh's tiles counted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

namespace {

// The reader without a geometry file: no off-mesh links.
class TileSetReader : public tessera::NavMesh {
public:
    TileSetReader() { _geomData = new tessera::OffMeshLinkSet(); }
    bool read(const std::string& path) { return readTileCacheFile(path); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzInputFile("tiles.bin", data, size);
    if (path.empty()) return 0;
    auto* mesh = new TileSetReader();
    if (mesh->read(path)) (void)mesh->getTileCount();
    mesh->release();
    return 0;
}
