// libFuzzer entry: a tile-cache set file as the navigation mesh reads it: its header, its tile
// records and each tile's layer decoded by our codec. Detour's tile builder itself is not
// driven here: it trusts the layers' contents (damaged cells crash it inside the library),
// so navigation files reach a game only through the updater's checked downloads.
#include <cstdint>
#include <cstring>
#include <vector>

#include <DetourTileCacheBuilder.h>

#include "tessera/navmesh/TSFastLZ.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessera;
    if (size < sizeof(TileSetHeader)) return 0;
    TileSetHeader header;
    std::memcpy(&header, data, sizeof(header));
    if (header.magic != kTileSetMagic || header.version != kTileSetVersion) return 0;
    // Room for the largest layer Detour builds: 255 x 255 cells of height, area and connections.
    static std::vector<unsigned char> layer(255 * 255 * 3);
    const size_t headerBytes = (sizeof(dtTileCacheLayerHeader) + 3) & ~size_t{3};
    size_t pos = sizeof(TileSetHeader);
    for (int i = 0; i < header.numTiles; ++i) {
        if (size - pos < sizeof(TileRecordHeader)) break;
        TileRecordHeader record;
        std::memcpy(&record, data + pos, sizeof(record));
        pos += sizeof(record);
        if (record.tileRef == 0 || record.dataSize <= 0) break;
        if (static_cast<size_t>(record.dataSize) > size - pos) break;
        if (static_cast<size_t>(record.dataSize) > headerBytes) {
            fastlz::decompress(data + pos + headerBytes, record.dataSize - static_cast<int>(headerBytes), layer.data(),
                               static_cast<int>(layer.size()));
        }
        pos += static_cast<size_t>(record.dataSize);
    }
    return 0;
}
