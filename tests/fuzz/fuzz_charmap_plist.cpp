// libFuzzer entry: bytes read as a character map's property list beside a real image of
// cells: the font and its atlas, a LabelAtlas and a Label from the list, each given text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontCharMap.h"
#include "tessera/text/TSLabel.h"
#include "tessera/text/TSLabelAtlas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Textures are made for real: without a context every image is refused.
    fuzzGLContext();
    using namespace tessera;
    static const std::string image = fuzzFixtureCopy("text/fixtures/digits.png", "digits.png");
    const std::string path = fuzzInputFile("charmap.plist", data, size);
    {
        AutoreleasePool pool("fuzz charmap plist");
        if (FontCharMap* font = FontCharMap::create(path)) {
            if (FontAtlas* atlas = font->createFontAtlas()) atlas->release();
        }
        if (LabelAtlas* label = LabelAtlas::create("0123:;", path)) label->setString("98 76\n5");
        if (Label* label = Label::createWithCharMap(path)) {
            label->setString("0123456789 /:");
            (void)label->getContentSize();
        }
    }
    Director::getInstance()->getTextureCache()->removeAllTextures();
    return 0;
}
