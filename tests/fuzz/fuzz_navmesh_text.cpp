// libFuzzer entry: the geometry-set text's link rows, and the same bytes as a layer for
// the layer codec's decoder.
#include <cstdint>
#include <vector>

#include "tessera/navmesh/TSFastLZ.h"
#include "tessera/navmesh/TSNavMeshUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessera;
    static OffMeshLinkSet links;
    links.offMeshConCount = 0;
    links.parse(data, size);
    static std::vector<uint8_t> out(1 << 17);
    if (size > 0 && size < (1u << 20)) {
        const int n = fastlz::decompress(data, static_cast<int>(size), out.data(), static_cast<int>(out.size()));
        // What decodes must encode and decode back to itself.
        if (n > 0) {
            std::vector<uint8_t> packed(static_cast<size_t>(n) * 2 + 66);
            std::vector<uint8_t> again(static_cast<size_t>(n));
            const int p = fastlz::compress(out.data(), n, packed.data(), static_cast<int>(packed.size()));
            if (p <= 0 || fastlz::decompress(packed.data(), p, again.data(), n) != n) __builtin_trap();
            for (int i = 0; i < n; ++i) {
                if (again[static_cast<size_t>(i)] != out[static_cast<size_t>(i)]) __builtin_trap();
            }
        }
    }
    return 0;
}
