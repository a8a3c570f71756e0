// libFuzzer entry: a tile-cache set file loaded into a navigation mesh (with a fixed,
// link-free geometry set), tiles decoded by the layer codec and built by Detour.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/navmesh/TSNavMesh.h"

namespace {

std::string navMeshFuzzWrite(const std::string& name, const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tessera-fuzz-navmesh-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made != nullptr ? made : "/tmp");
    }();
    const std::string path = folder + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessera;
    static const std::string geometry = navMeshFuzzWrite("input.gset", reinterpret_cast<const uint8_t*>("v 0 0 0\n"), 8);
    const std::string tiles = navMeshFuzzWrite("input.bin", data, size);
    NavMesh* mesh = NavMesh::create(tiles, geometry);
    if (mesh != nullptr) mesh->update(1.0f / 30.0f);
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
