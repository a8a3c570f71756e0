// libFuzzer entry: a nine-patch image's markers. The first eight bytes give a frame (x, y,
// width, height in pixels, 16 bits each, little-endian), the ninth whether the frame is
// turned; the rest is the image file. The markers are read inside that frame, as for a
// sprite sheet's frame, and over the whole image, as the texture cache does for a
// ".9.png" file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzGL.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/TSNinePatchImageParser.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Textures are made for real: without a context every image is refused.
    fuzzGLContext();
    using namespace tessera;
    if (size < 9) return 0;
    const auto u16 = [data](int at) { return static_cast<float>(data[at] | data[at + 1] << 8); };
    const Rect frame(u16(0), u16(2), u16(4), u16(6));
    const bool rotated = (data[8] & 1) != 0;
    auto* image = new Image();
    if (image->initWithImageData(data + 9, static_cast<ssize_t>(size - 9))) {
        NinePatchImageParser parser(image, frame, rotated);
        (void)parser.parseCapInset();
    }
    image->release();

    const std::string path = fuzzInputFile("fuzz.9.png", data + 9, size - 9);
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (Texture2D* texture = cache->addImage(path)) {
        if (texture->isContain9PatchInfo()) (void)texture->getSpriteFrameCapInset(nullptr);
    }
    cache->removeAllTextures();
    return 0;
}
