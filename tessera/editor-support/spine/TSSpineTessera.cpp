/*
 * Connects the skeletal runtime to the engine: createAtlasWithTextures starts an atlas read,
 * during which the runtime calls back into readFile for the text and createAtlasPageTexture for
 * each page, whose texture reference disposeAtlasPageTexture later gives back.
 */
#include "tessera/editor-support/spine/TSSpineTessera.h"

#include <cstring>

#include "tessera/core/TSData.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {
namespace skeletal {

void createAtlasPageTexture(AtlasPage* page, const char* path) {
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(path);
    if (texture == nullptr) return;
    // The page holds its own reference, so the texture stays alive even if the cache drops it.
    texture->retain();
    page->rendererObject = texture;
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
}

void disposeAtlasPageTexture(AtlasPage* page) {
    static_cast<Texture2D*>(page->rendererObject)->release();
    page->rendererObject = nullptr;
}

char* readFile(const char* path, int* length) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty()) return nullptr;
    Data data = files->loadFileData(fullPath);
    // The size is returned through an int, so a larger file fails here instead of being truncated.
    if (data.isNull() || data.getSize() > 0x7fffffff) return nullptr;
    // runtimeFree expects a header just before the block, which plain malloc would not put there.
    char* bytes = static_cast<char*>(TS_SKELETAL_MALLOC(size_t(data.getSize())));
    if (bytes == nullptr) return nullptr;
    std::memcpy(bytes, data.getBytes(), size_t(data.getSize()));
    *length = int(data.getSize());
    return bytes;
}

} // namespace skeletal
} // namespace tessera

namespace spine {

tessera::skeletal::Atlas* createAtlasWithTextures(const std::string& atlasFile, std::string* error) {
    return tessera::skeletal::createAtlasFromFile(atlasFile.c_str(), nullptr, error);
}

} // namespace spine
