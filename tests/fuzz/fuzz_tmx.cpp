// libFuzzer entry: a TMX document given as text through the map reader, then every
// layer's tiles and every object read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSTMXXMLParser.h"

// Walks what the reader built, so that sizes and pointers which don't agree show up as bad memory
// accesses. The values go into one unsigned sum, where wrapping is well defined.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept for the whole process and emptied after each input, so autoreleased objects don't pile
    // up between runs.
    static tessera::AutoreleasePool* pool = new tessera::AutoreleasePool("fuzz_tmx");
    const std::string text(reinterpret_cast<const char*>(data), size);
    tessera::TMXMapInfo* info = tessera::TMXMapInfo::createWithXML(text, "");
    if (info != nullptr) {
        uint32_t sum = 0;
        for (tessera::TMXLayerInfo* layer : info->getLayers()) {
            if (layer->_tiles == nullptr) continue;
            // A layer of 3 by 2 reads _tiles[0] to _tiles[5], so the buffer must hold width times
            // height entries.
            const size_t cells = static_cast<size_t>(layer->_layerSize.width * layer->_layerSize.height);
            for (size_t i = 0; i < cells; ++i) sum += layer->_tiles[i];
        }
        // The running sum serves as the GID, so the lookup also meets values that no tileset
        // covers.
        for (tessera::TMXTilesetInfo* tileset : info->getTilesets()) sum += tileset->getRectForGID(sum).size.width > 0;
        for (tessera::TMXObjectGroup* group : info->getObjectGroups()) sum += group->getObjects().size();
        (void)sum;
    }
    pool->clear();
    return 0;
}
