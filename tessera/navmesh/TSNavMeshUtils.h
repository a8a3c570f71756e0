#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

namespace tessera {

// Off-mesh links of a geometry set, in the arrays Detour's build parameters point at.
struct OffMeshLinkSet {
    static constexpr int kMaxLinks = 256;
    float offMeshConVerts[kMaxLinks * 3 * 2];
    float offMeshConRads[kMaxLinks];
    unsigned char offMeshConDirs[kMaxLinks];
    unsigned char offMeshConAreas[kMaxLinks];
    unsigned short offMeshConFlags[kMaxLinks];
    unsigned int offMeshConId[kMaxLinks];
    int offMeshConCount;

    OffMeshLinkSet();
    // Reads the "c" rows of a geometry-set text; other rows are skipped.
    void parse(const unsigned char* bytes, size_t size);
};

// The tile-cache set file: a 92-byte header, then records of a reference, a size and one
// compressed tile each.
struct TileSetHeader {
    int32_t magic;
    int32_t version;
    int32_t numTiles;
    dtNavMeshParams meshParams;
    dtTileCacheParams cacheParams;
};
struct TileRecordHeader {
    uint32_t tileRef;
    int32_t dataSize;
};
constexpr int32_t kTileSetMagic = 'T' << 24 | 'S' << 16 | 'E' << 8 | 'T';
constexpr int32_t kTileSetVersion = 1;
static_assert(sizeof(TileSetHeader) == 92, "the tile-cache set header is 92 bytes");
static_assert(sizeof(TileRecordHeader) == 8, "a tile record header is 8 bytes");

// The tile cache's temporary memory: an arena handed out by bumping an offset. A tile that
// needs more than the arena holds gets blocks of their own, freed at the next reset, which
// grows the arena to what that tile took: large tiles, and obstacles carved into them, build
// whatever their size, and the next such tile fits in the arena.
class LinearAllocator : public dtTileCacheAlloc {
public:
    explicit LinearAllocator(int cap);
    ~LinearAllocator() override;
    LinearAllocator(const LinearAllocator&) = delete;
    LinearAllocator& operator=(const LinearAllocator&) = delete;
    void resize(int cap);
    void reset() override;
    // Blocks start on 16-byte boundaries, as the structures placed in them need; null only
    // when the system has no memory left.
    void* alloc(size_t size) override;
    void free(void* ptr) override;

    int getCapacity() const { return _capacity; }
    // Bytes handed out since the last reset, blocks of their own included.
    int getTop() const { return _top; }
    // The most handed out between two resets.
    int getHigh() const { return _high; }

private:
    void releaseOverflow();

    unsigned char* _buffer;
    int _capacity;
    int _top;
    int _high;
    std::vector<void*> _overflow;  // blocks past the arena, owned until the next reset
};

class FastLZCompressor : public dtTileCacheCompressor {
public:
    // Never below the format's 66 bytes of room.
    int maxCompressedSize(const int bufferSize) override;
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override;
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override;
};

// Gives built polygons their flags and the build its off-mesh links.
class MeshProcess : public dtTileCacheMeshProcess {
public:
    explicit MeshProcess(OffMeshLinkSet* geom) : _geom(geom) {}
    void process(struct dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override;

private:
    OffMeshLinkSet* _geom;  // not owned
};

} // namespace tessera
