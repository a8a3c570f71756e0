/*
 * Supplies the helpers that Detour's tile cache calls while it builds tiles: temporary memory,
 * compression and a last pass over the polygons. OffMeshLinkSet::parse fills flat arrays from
 * text, and MeshProcess later points the build parameters at those same arrays. LinearAllocator
 * serves one build at a time: alloc only moves forward, and reset takes everything back at once.
 */
#include "tessera/navmesh/TSNavMeshUtils.h"

#include <DetourAlloc.h>
#include <DetourNavMeshBuilder.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "tessera/navmesh/TSFastLZ.h"

namespace tessera {

// Zeroing everything gives parse an empty count and leaves unused slots at zero.
OffMeshLinkSet::OffMeshLinkSet() { std::memset(this, 0, sizeof(*this)); }

void OffMeshLinkSet::parse(const unsigned char* bytes, size_t size) {
    size_t pos = 0;
    char row[512];
    while (pos < size) {
        // One row: carriage returns dropped, leading blanks dropped, at most 511 characters.
        int n = 0;
        while (pos < size) {
            const unsigned char c = bytes[pos++];
            if (c == '\r') continue;
            if (c == '\n') {
                // Blank lines end here without producing a row.
                if (n == 0) continue;
                break;
            }
            if (n == 0 && (c == ' ' || c == '\t')) continue;
            row[n++] = static_cast<char>(c);
            if (n == 511) break;
        }
        row[n] = '\0';
        // An empty row can only come from the end of the input. Links beyond kMaxLinks are dropped
        // silently, which keeps the writes below inside the arrays.
        if (n == 0 || row[0] != 'c' || offMeshConCount >= kMaxLinks) continue;
        // Each link takes six floats, a start point and an end point, so link 2 begins at index
        // 12.
        float* v = &offMeshConVerts[offMeshConCount * 6];
        int bidir = 0;
        int area = 0;
        int flags = 0;
        float rad = 0.0f;
        // A short row still counts as a link: fields that sscanf does not reach keep the zeros
        // they started with.
        std::sscanf(row + 1, "%f %f %f  %f %f %f %f %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &rad, &bidir,
                    &area, &flags);
        offMeshConRads[offMeshConCount] = rad;
        offMeshConDirs[offMeshConCount] = static_cast<unsigned char>(bidir);
        offMeshConAreas[offMeshConCount] = static_cast<unsigned char>(area);
        offMeshConFlags[offMeshConCount] = static_cast<unsigned short>(flags);
        ++offMeshConCount;
    }
}

// The buffer must be null before resize runs, since resize frees whatever it finds there.
LinearAllocator::LinearAllocator(int cap) : _buffer(nullptr), _capacity(0), _top(0), _high(0) { resize(cap); }

LinearAllocator::~LinearAllocator() {
    releaseOverflow();
    dtFree(_buffer);
}

// Old contents are not copied, so no block from the arena may be in use. If the allocation fails
// the capacity becomes 0 and alloc falls back to separate blocks.
void LinearAllocator::resize(int cap) {
    if (_buffer != nullptr) dtFree(_buffer);
    _buffer = static_cast<unsigned char*>(dtAlloc(static_cast<size_t>(cap > 0 ? cap : 0), DT_ALLOC_PERM));
    _capacity = _buffer != nullptr ? cap : 0;
}

void LinearAllocator::releaseOverflow() {
    for (void* block : _overflow) dtFree(block);
    _overflow.clear();
}

void LinearAllocator::reset() {
    // The peak is taken before the offset is cleared, because it decides the new arena size below.
    _high = std::max(_high, _top);
    _top = 0;
    if (_overflow.empty()) return;
    releaseOverflow();
    // Nothing is handed out now: the arena may move.
    if (_high > _capacity) resize(_high);
}

void* LinearAllocator::alloc(size_t size) {
    // dtAlloc's blocks are malloc-aligned; offsets are kept on 16-byte steps from the arena's.
    const size_t start = (static_cast<size_t>(_top) + 15u) & ~static_cast<size_t>(15u);
    const size_t limit = static_cast<size_t>(INT_MAX);
    // Written as a subtraction so that the sum cannot overflow; it also keeps _top within an int.
    if (size > limit || start > limit - size) return nullptr;
    // With a capacity of 100 and _top at 90, a request for 40 starts at 96 and does not fit. It
    // gets its own block and _top becomes 136, so the next reset grows the arena to 136.
    if (_buffer != nullptr && start <= static_cast<size_t>(_capacity) && size <= static_cast<size_t>(_capacity) - start) {
        _top = static_cast<int>(start + size);
        return _buffer + start;
    }
    void* block = dtAlloc(size > 0 ? size : 1, DT_ALLOC_TEMP);
    if (block == nullptr) return nullptr;
    try {
        _overflow.push_back(block);
    } catch (const std::bad_alloc&) {
        // The block is not yet in the list, so nothing else would free it.
        dtFree(block);
        return nullptr;
    }
    // The offset advances even though the arena was not used, so that _high measures what the
    // whole build needed.
    _top = static_cast<int>(start + size);
    return block;
}

// Single blocks are not returned; their memory comes back at reset or on destruction.
void LinearAllocator::free(void* /*ptr*/) {}

int FastLZCompressor::maxCompressedSize(const int bufferSize) {
    // Allows five percent for data that grows when compressed. A 20-byte buffer scales to about
    // 21, so the minimum applies instead.
    const int scaled = static_cast<int>(static_cast<float>(bufferSize) * 1.05f);
    return std::max(scaled, fastlz::kMinOutputRoom);
}

dtStatus FastLZCompressor::compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                                    const int maxCompressedSize, int* compressedSize) {
    const int size = fastlz::compress(buffer, bufferSize, compressed, maxCompressedSize);
    *compressedSize = size;
    if (size <= 0) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
    return DT_SUCCESS;
}

dtStatus FastLZCompressor::decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                                      const int maxBufferSize, int* bufferSize) {
    const int size = fastlz::decompress(compressed, compressedSize, buffer, maxBufferSize);
    *bufferSize = size;
    // 0 is the codec's answer for a damaged stream.
    return size <= 0 ? DT_FAILURE : DT_SUCCESS;
}

void MeshProcess::process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) {
    for (int i = 0; i < params->polyCount; ++i) {
        // Remapping comes first so that the next test also gives these polygons flag 1. Polygons
        // of other areas keep the area and flags they came with.
        if (polyAreas[i] == DT_TILECACHE_WALKABLE_AREA) polyAreas[i] = 0;
        if (polyAreas[i] == 0) polyFlags[i] = 1;
    }
    if (_geom == nullptr) return;
    // Only pointers are handed over, so the link set must outlive the build that reads them.
    params->offMeshConVerts = _geom->offMeshConVerts;
    params->offMeshConRad = _geom->offMeshConRads;
    params->offMeshConAreas = _geom->offMeshConAreas;
    params->offMeshConDir = _geom->offMeshConDirs;
    params->offMeshConFlags = _geom->offMeshConFlags;
    params->offMeshConUserID = _geom->offMeshConId;
    params->offMeshConCount = _geom->offMeshConCount;
}

} // namespace tessera
