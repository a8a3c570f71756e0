/*
 * Builds a sprite from base64 image data and collects the nodes that match a search name. The
 * sprite passes through decoded bytes, an image and a texture, and each stage is freed as soon as
 * the next has used it.
 */
#include "tessera/scene2d/TSSceneUtils.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSSprite.h"

namespace tessera {
namespace utils {

Sprite* createSpriteFromBase64(const char* base64String) {
    if (base64String == nullptr) return nullptr;
    unsigned char* decoded = nullptr;
    const int length = base64Decode(reinterpret_cast<const unsigned char*>(base64String),
                                    static_cast<unsigned int>(std::strlen(base64String)), &decoded);
    // A failed decode may still leave a buffer, so it is freed here too; freeing null does
    // nothing.
    if (decoded == nullptr || length <= 0) {
        std::free(decoded);
        return nullptr;
    }
    Image* image = new (std::nothrow) Image();
    const bool imageOk = image != nullptr && image->initWithImageData(decoded, length);
    // Freed before the result is checked, so success and failure share one release.
    std::free(decoded);
    if (!imageOk) {
        TS_SAFE_RELEASE(image);
        return nullptr;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    const bool textureOk = texture != nullptr && texture->initWithImage(image);
    image->release();
    if (!textureOk) {
        TS_SAFE_RELEASE(texture);
        return nullptr;
    }
    texture->setAliasTexParameters();
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();  // the sprite holds it now
    return sprite;
}

std::vector<Node*> findChildren(const Node& node, const std::string& name) {
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* child) {
        found.push_back(child);
        // False lets the enumeration go on, so later matches are collected too. The pointers are
        // not retained.
        return false;
    });
    return found;
}

} // namespace utils
} // namespace tessera
