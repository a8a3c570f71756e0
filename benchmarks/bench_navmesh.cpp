// Navigation layer codec. A 64-tile set (8 x 8 tiles of a floor strewn with blocks of
// several heights) is built by the repository's navmesh-builder; every layer of it is then
// decoded with our codec, and the same layers, compressed by zlib, decoded with zlib's
// uncompress. Throughput is decoded bytes per second.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <DetourCommon.h>
#include <DetourTileCacheBuilder.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "tessera/navmesh/TSFastLZ.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

namespace {

// One layer in both compressed forms, so the two decoders produce the same bytes.
struct NavMeshBenchLayer {
    std::vector<unsigned char> ours;  // our codec's stream, as the set stores it
    std::vector<unsigned char> zlib;  // the same bytes through zlib's compress
    int rawSize = 0;
};

// Usable only when `error` is empty; after a failure the other fields may be partly filled.
struct NavMeshBenchSet {
    std::vector<NavMeshBenchLayer> layers;
    // Counts distinct tile positions, not layers, since one tile can have several layers.
    int tiles = 0;
    long rawBytes = 0;
    std::string error;
};

// 76.5 m square of floor: 255 cells of 0.3 m, 8 tiles of 32 cells each way. A block per
// 4.8 m square, its height cycling through steps the agent climbs and walls it does not.
std::string navMeshBenchWriteObj(const std::string& path) {
    // Returns an empty string on success and the error text otherwise, which the caller stores as
    // the set's error.
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) return "cannot write " + path;
    // The corner order 1, 4, 3, 2 makes the floor's normal point up (+y).
    std::fprintf(out, "v 0 0 0\nv 76.5 0 0\nv 76.5 0 76.5\nv 0 0 76.5\nf 1 4 3 2\n");
    // Number of vertices written so far, starting with the floor's four. OBJ indices count from 1,
    // so a block's first vertex is `base + 1`.
    int base = 4;
    const float heights[] = {0.4f, 1.5f, 0.8f, 2.5f, 0.2f};
    for (int by = 0; by < 15; ++by) {
        for (int bx = 0; bx < 15; ++bx) {
            // Blocks start 5 m apart and are 1 to 3 m wide. The last starts at 1.5 + 14 * 5 = 71.5
            // and ends at 74.5 at most, inside the floor.
            const float x0 = 1.5f + static_cast<float>(bx) * 5.0f;
            const float z0 = 1.5f + static_cast<float>(by) * 5.0f;
            const float w = 1.0f + static_cast<float>((bx + by) % 3);
            // Neighbours get different heights: with `by` 0, `bx` 0, 1 and 2 pick entries 0, 2 and
            // 4, which are 0.4, 0.8 and 0.2.
            const float h = heights[(bx * 7 + by * 3) % 5];
            const float xs[] = {x0, x0 + w, x0 + w, x0};
            const float zs[] = {z0, z0, z0 + w, z0 + w};
            // Level 0 writes the bottom ring, vertices b+1 to b+4, and level 1 the top ring, b+5
            // to b+8.
            for (int level = 0; level < 2; ++level) {
                for (int k = 0; k < 4; ++k) std::fprintf(out, "v %g %g %g\n", xs[k], level * h, zs[k]);
            }
            const int b = base;
            // The top, wound like the floor so that it faces up.
            std::fprintf(out, "f %d %d %d %d\n", b + 5, b + 8, b + 7, b + 6);
            for (int k = 0; k < 4; ++k) {
                // Wraps the last side round to the first corner: for `k` 3 the face is b+4, b+1,
                // b+5, b+8. No bottom face is written.
                const int n = (k + 1) % 4;
                std::fprintf(out, "f %d %d %d %d\n", b + 1 + k, b + 1 + n, b + 5 + n, b + 5 + k);
            }
            base += 8;
        }
    }
    std::fclose(out);
    return {};
}

NavMeshBenchSet navMeshBenchBuild() {
    NavMeshBenchSet set;
    // The process id keeps runs at the same time out of each other's files.
    const std::string dir = "/tmp/tessera-bench-navmesh-" + std::to_string(static_cast<long>(::getpid()));
    const std::string obj = dir + "/blocks.obj";
    const std::string bin = dir + "/blocks.bin";
    if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) {
        set.error = "cannot make " + dir;
        return set;
    }
    set.error = navMeshBenchWriteObj(obj);
    if (!set.error.empty()) return set;
    const std::string command = std::string("'") + TESSERA_NAVMESH_BUILDER + "' '" + obj + "' '" + bin + "' 32 >/dev/null";
    if (std::system(command.c_str()) != 0) {
        set.error = "navmesh-builder failed";
        return set;
    }
    std::vector<unsigned char> file;
    // The whole file is read into memory so the temporary files can go before parsing starts. If
    // it cannot be opened, `file` stays empty and the size check below reports it.
    if (FILE* in = std::fopen(bin.c_str(), "rb")) {
        unsigned char chunk[65536];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof(chunk), in)) > 0) file.insert(file.end(), chunk, chunk + got);
        std::fclose(in);
    }
    std::remove(obj.c_str());
    std::remove(bin.c_str());
    // Removing a directory works only once it is empty, so the two files go first.
    std::remove(dir.c_str());
    if (file.size() < sizeof(tessera::TileSetHeader)) {
        set.error = "no tile set";
        return set;
    }
    tessera::TileSetHeader header;
    std::memcpy(&header, file.data(), sizeof(header));
    size_t pos = sizeof(header);
    // A record's data starts with the layer header padded to a multiple of 4 bytes; the compressed
    // stream follows it.
    const size_t layerHeader = static_cast<size_t>(dtAlign4(sizeof(dtTileCacheLayerHeader)));
    bool seen[8][8] = {};
    for (int i = 0; i < header.numTiles; ++i) {
        tessera::TileRecordHeader record;
        // `pos` only moves past bytes already checked to be there, so this subtraction cannot
        // wrap. A file that ends early leaves the loop, and the tile count below then decides
        // whether the set is usable.
        if (file.size() - pos < sizeof(record)) break;
        std::memcpy(&record, file.data() + pos, sizeof(record));
        pos += sizeof(record);
        // The first test also turns away negative sizes, before the cast to `size_t` could make
        // them huge.
        if (record.dataSize < static_cast<int>(layerHeader) || file.size() - pos < static_cast<size_t>(record.dataSize)) break;
        dtTileCacheLayerHeader lh;
        std::memcpy(&lh, file.data() + pos, sizeof(lh));
        NavMeshBenchLayer layer;
        // Detour stores three bytes per cell: height, area and connections. A layer of 32 x 32
        // cells would be 3,072 bytes.
        layer.rawSize = lh.width * lh.height * 3;
        layer.ours.assign(file.begin() + static_cast<long>(pos + layerHeader), file.begin() + static_cast<long>(pos) + record.dataSize);
        pos += static_cast<size_t>(record.dataSize);
        std::vector<unsigned char> raw(static_cast<size_t>(layer.rawSize));
        // Checks each layer once here, so the timed loops need not look at the results, and yields
        // the raw bytes that zlib compresses next.
        if (tessera::fastlz::decompress(layer.ours.data(), static_cast<int>(layer.ours.size()), raw.data(),
                                        layer.rawSize) != layer.rawSize) {
            set.error = "a layer does not decode";
            return set;
        }
        // `zsize` goes in as the worst-case capacity and comes back as the real length, to which
        // the buffer is cut afterwards.
        uLongf zsize = compressBound(static_cast<uLong>(raw.size()));
        layer.zlib.resize(zsize);
        if (compress(layer.zlib.data(), &zsize, raw.data(), static_cast<uLong>(raw.size())) != Z_OK) {
            set.error = "zlib compress failed";
            return set;
        }
        layer.zlib.resize(zsize);
        if (lh.tx >= 0 && lh.tx < 8 && lh.ty >= 0 && lh.ty < 8 && !seen[lh.tx][lh.ty]) {
            seen[lh.tx][lh.ty] = true;
            ++set.tiles;
        }
        set.rawBytes += layer.rawSize;
        set.layers.push_back(std::move(layer));
    }
    // 255 cells in tiles of 32 need 8 tiles each way, the last one 31 cells wide, hence 64.
    if (set.tiles != 64) set.error = "the set has " + std::to_string(set.tiles) + " tiles, not 64";
    return set;
}

// Built on the first call and then shared, so both benchmarks decode the same layers and the
// builder runs once. A failure is kept as well and skips both.
const NavMeshBenchSet& navMeshBenchSet() {
    static const NavMeshBenchSet set = navMeshBenchBuild();
    return set;
}

// Call it after the timed loop, when the iteration count is final. Throughput counts decoded
// bytes, so it does not depend on how well either codec compresses.
void navMeshBenchCounters(benchmark::State& st, const NavMeshBenchSet& set, long compressed) {
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * set.rawBytes);
    st.counters["layers"] = static_cast<double>(set.layers.size());
    st.counters["raw_bytes"] = static_cast<double>(set.rawBytes);
    st.counters["stream_bytes"] = static_cast<double>(compressed);
}

void BM_NavMeshLayersFastLZ(benchmark::State& st) {
    const NavMeshBenchSet& set = navMeshBenchSet();
    if (!set.error.empty()) {
        st.SkipWithError(set.error.c_str());
        return;
    }
    // Detour keeps a layer's width and height in one byte each, so the largest layer is 255 x 255
    // x 3 = 195,075 bytes, which fits in these 196,608.
    std::vector<unsigned char> raw(65536 * 3);
    long compressed = 0;
    for (const NavMeshBenchLayer& layer : set.layers) compressed += static_cast<long>(layer.ours.size());
    for (auto _ : st) {
        for (const NavMeshBenchLayer& layer : set.layers) {
            const int n = tessera::fastlz::decompress(layer.ours.data(), static_cast<int>(layer.ours.size()), raw.data(),
                                                      static_cast<int>(raw.size()));
            benchmark::DoNotOptimize(n);
        }
        benchmark::ClobberMemory();
    }
    navMeshBenchCounters(st, set, compressed);
}
BENCHMARK(BM_NavMeshLayersFastLZ)->Unit(benchmark::kMicrosecond);

void BM_NavMeshLayersZlib(benchmark::State& st) {
    const NavMeshBenchSet& set = navMeshBenchSet();
    if (!set.error.empty()) {
        st.SkipWithError(set.error.c_str());
        return;
    }
    std::vector<unsigned char> raw(65536 * 3);
    long compressed = 0;
    for (const NavMeshBenchLayer& layer : set.layers) compressed += static_cast<long>(layer.zlib.size());
    for (auto _ : st) {
        for (const NavMeshBenchLayer& layer : set.layers) {
            // Reset for every layer, because `uncompress` replaces the capacity with the decoded
            // size; carried over, a small layer would leave too little room for a larger one after
            // it.
            uLongf n = static_cast<uLongf>(raw.size());
            const int rc = uncompress(raw.data(), &n, layer.zlib.data(), static_cast<uLong>(layer.zlib.size()));
            benchmark::DoNotOptimize(rc);
        }
        benchmark::ClobberMemory();
    }
    navMeshBenchCounters(st, set, compressed);
}
BENCHMARK(BM_NavMeshLayersZlib)->Unit(benchmark::kMicrosecond);

} // namespace
