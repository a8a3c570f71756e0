// libFuzzer entry: bytes read as an animation property list (version 1 frame names, version
// 2 frame records with their sprite sheets, beside real sheets and their image), then every
// animation the cache took played on a sprite forwards and backwards.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/actions/TSActionAppearance.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSAnimationCache.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace {

bool copySheets()
{
    for (const char* name : {"sheet.png", "sheet.plist", "format1.plist", "format2.plist", "format3.plist"})
        fuzzFixtureCopy(std::string("scene2d/fixtures/sheets/") + name, name);
    return true;
}

void play(tessera::Animation* animation)
{
    tessera::Sprite* sprite = tessera::Sprite::create();
    tessera::Animate* forwards = tessera::Animate::create(animation);
    if (forwards == nullptr) return;
    for (tessera::Animate* animate : {forwards, forwards->reverse()}) {
        if (animate == nullptr) continue;
        animate->startWithTarget(sprite);
        for (float t : {0.f, 0.3f, 0.7f, 1.f}) animate->update(t);
        animate->stop();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Textures are made for real: without a context every image is refused.
    fuzzGLContext();
    using namespace tessera;
    static const bool sheetsCopied = copySheets();
    (void)sheetsCopied;
    const std::string path = fuzzInputFile("anims.plist", data, size);

    AutoreleasePool pool("fuzz animation plist");
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(path);
    // The animation names, read the way the cache read them.
    const ValueMap file = FileUtils::getInstance()->getValueMapFromFile(path);
    auto animations = file.find("animations");
    if (animations != file.end() && animations->second.getType() == Value::Type::MAP) {
        for (const auto& entry : animations->second.asValueMap()) {
            if (Animation* animation = cache->getAnimation(entry.first)) play(animation);
            cache->removeAnimation(entry.first);
        }
    }
    pool.clear();
    AnimationCache::destroyInstance();
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
