// libFuzzer entry: bytes read as a sprite sheet's property list (formats 0 to 3, polygon
// meshes, aliases, nine-patch frames) beside a real sheet image, then a sprite made of every
// frame the cache took, and the sheet removed again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Textures are made for real: without a context every image is refused.
    fuzzGLContext();
    using namespace tessera;
    // The image every seed names and the one a sheet without a name falls back to.
    static const std::string image = fuzzFixtureCopy("scene2d/fixtures/sheets/sheet.png", "sheet.png");
    const std::string path = fuzzInputFile("sheet.plist", data, size);

    AutoreleasePool pool("fuzz sprite sheet");
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithFile(path);
    // The frame names, read the way the cache read them.
    const ValueMap sheet = FileUtils::getInstance()->getValueMapFromFile(path);
    auto frames = sheet.find("frames");
    if (frames != sheet.end() && frames->second.getType() == Value::Type::MAP) {
        for (const auto& entry : frames->second.asValueMap()) {
            SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
            if (frame != nullptr) (void)Sprite::createWithSpriteFrame(frame);
            if (entry.second.getType() != Value::Type::MAP) continue;
            auto aliases = entry.second.asValueMap().find("aliases");
            if (aliases == entry.second.asValueMap().end() || aliases->second.getType() != Value::Type::VECTOR) continue;
            for (const Value& alias : aliases->second.asValueVector()) (void)cache->getSpriteFrameByName(alias.asString());
        }
    }
    cache->reloadTexture(path);
    cache->removeSpriteFramesFromFile(path);
    cache->removeSpriteFrames();
    pool.clear();
    Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
