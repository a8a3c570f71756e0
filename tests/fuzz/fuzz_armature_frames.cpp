// libFuzzer entry: bytes read as a sprite sheet the armature registry loads through its
// frame keeper, beside a real image: the frames kept through a purge of unused frames, then
// the sheet removed and the keeper emptied.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/armature/TSSpriteFrameKeeper.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Textures are made for real: without a context every image is refused.
    fuzzGLContext();
    using namespace tessera;
    static const std::string image = fuzzFixtureCopy("scene2d/fixtures/sheets/sheet.png", "sheet.png");
    const std::string path = fuzzInputFile("sheet.plist", data, size);
    {
        AutoreleasePool pool("fuzz armature frames");
        studio::SpriteFrameKeeper* keeper = studio::SpriteFrameKeeper::getInstance();
        keeper->addSpriteSheet(path, image);
        SpriteFrameCache::getInstance()->removeUnusedSpriteFrames();
        if (const std::vector<SpriteFrame*>* frames = keeper->getSpriteFrames(path)) {
            for (SpriteFrame* frame : *frames) {
                if (frame != nullptr) (void)frame->getRectInPixels();
            }
        }
        keeper->removeSpriteSheet(path);
        studio::SpriteFrameKeeper::purge();
    }
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
