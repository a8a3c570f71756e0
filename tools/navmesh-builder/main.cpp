// navmesh-builder IN.obj OUT.bin [tile-size-in-cells]
// Rasterises each tile of the geometry (with its border) with Recast, packs the height-field
// layers with the tile-cache builder and writes the tile-cache set the engine loads. The set
// is first read the engine's own way, every layer checked and built; where Recast fails or a
// layer is refused at the asked tile size, smaller tiles are tried, then, where a failure is
// one that larger tiles may mend, larger ones; where no size serves nothing is written. A
// malformed OBJ file, or one whose heights Recast cannot hold, is refused before anything is
// built.

#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "NavMeshBuilder.h"

namespace {

bool parseTileSize(const char* text, int& size) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < tessera::navbuild::kMinTileSize ||
        value > tessera::navbuild::kMaxTileSize) {
        return false;
    }
    size = static_cast<int>(value);
    return true;
}

bool readFile(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv) {
    using namespace tessera::navbuild;
    // Each tile's height fields are freed before its layers, which the set keeps, are read:
    // glibc would give the heap's top back to the system and take it again for every tile,
    // which doubled the time of a large set. What is freed is kept for the next tile.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 26);
    int asked = kDefaultTileSize;
    if (argc < 3 || argc > 4 || (argc == 4 && !parseTileSize(argv[3], asked))) {
        std::fprintf(stderr, "usage: navmesh-builder IN.obj OUT.bin [tile-size: %d to %d cells, default %d]\n",
                     kMinTileSize, kMaxTileSize, kDefaultTileSize);
        return 2;
    }
    std::string text;
    if (!readFile(argv[1], text)) {
        std::fprintf(stderr, "navmesh-builder: cannot read %s\n", argv[1]);
        return 1;
    }
    Geometry geometry;
    std::string error;
    if (!readObj(text.data(), text.size(), geometry, error)) {
        std::fprintf(stderr, "navmesh-builder: cannot read %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!checkHeights(geometry, error)) {
        std::fprintf(stderr, "navmesh-builder: cannot build %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    TileSet set;
    int size = 0;
    SizeRange larger;
    const auto note = [](const std::string& line) { std::fprintf(stderr, "navmesh-builder: %s\n", line.c_str()); };
    if (!buildLoadableSet(geometry, asked, set, size, note, &larger)) {
        const std::vector<int> sizes = tileSizesFrom(asked);
        const std::string above = larger.to != 0 ? ", nor from " + std::to_string(larger.from) + " up to " +
                                                       std::to_string(larger.to) + ","
                                                 : "";
        std::fprintf(stderr, "navmesh-builder: no tile size from %d down to %d cells%s makes a set the engine loads; "
                     "%s not written\n", sizes.front(), sizes.back(), above.c_str(), argv[2]);
        return 1;
    }
    if (!writeTileSet(argv[2], set, error)) {
        std::fprintf(stderr, "navmesh-builder: %s\n", error.c_str());
        return 1;
    }
    const std::string noteAsked = size == asked ? "" : " (" + std::to_string(asked) + " asked)";
    std::printf("navmesh-builder: %s: %d x %d tiles of %d cells%s, %zu layers\n", argv[2], set.tilesX, set.tilesY, size,
                noteAsked.c_str(), set.layers.size());
    return 0;
}
