#pragma once
// Second bases of nodes that blend, or blend and show one texture.

#include "tessera/core/TSTypes.h"

namespace tessera {

class Texture2D;

class BlendProtocol {
public:
    virtual ~BlendProtocol() {}
    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

class TextureProtocol : public BlendProtocol {
public:
    ~TextureProtocol() override {}
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace tessera
