// libFuzzer entry: bytes read as the older binary editor container; a container that loads is
// walked whole, every name and value read, as a reader would.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tessera/editor-support/studio/TSBinLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    studio::BinLoader loader;
    if (!loader.loadBinaryBuffer(reinterpret_cast<const char*>(data), size)) return 0;
    std::vector<const studio::stExpBinNode*> pending{loader.getRootNode()};
    size_t visited = 0;
    while (!pending.empty()) {
        const studio::stExpBinNode* node = pending.back();
        pending.pop_back();
        if (++visited > size) __builtin_trap(); // a checked tree visits each node once
        const int type = node->getType(&loader);
        if (type < 0 || type > 6) __builtin_trap();
        (void)std::strlen(node->getName(&loader));
        (void)std::strlen(node->getValue(&loader));
        const studio::stExpBinNode* children = node->getChildArray(&loader);
        for (int i = 0; i < node->getChildNum(); ++i) pending.push_back(&children[i]);
    }
    return 0;
}
