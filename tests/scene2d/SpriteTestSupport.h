#pragma once
// Small helpers shared by the sprite, batch-node and atlas-node tests.

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"

namespace tessera {
namespace testing {

inline std::string spriteFixture(const std::string& name) {
    return std::string(TESSERA_TEST_FIXTURES) + "/sprites/" + name;
}

// A cached texture of one colour, w x h pixels, under `key`.
inline Texture2D* solidTexture(const std::string& key, int w, int h, Color4B color, bool premultiplied) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8, premultiplied);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

} // namespace testing
} // namespace tessera
