#pragma once
// One rectangle of a texture (or of a texture file not loaded yet) with the trimming data
// a sprite needs to place it inside its untrimmed size, and an optional polygon mesh.

#include <memory>
#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec2.h"

namespace tessera {

class PolygonInfo;
class Texture2D;

// Every value exists in points and in pixels: points = pixels / the director's content
// scale factor at the time the value was set.
class SpriteFrame : public Ref, public Clonable {
public:
    // `rect` in points; not rotated, no offset, untrimmed size = rect size. Autoreleased.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    // Every value in pixels. Autoreleased.
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    SpriteFrame();
    ~SpriteFrame() override;

    // `rect` in points.
    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    // Pixel values; the texture (when not null) is retained.
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize);

    // Same file name, pixel values and texture; the polygon mesh is not copied.
    SpriteFrame* clone() const override;

    const Rect& getRectInPixels() const { return _rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);
    const Rect& getRect() const { return _rect; }
    void setRect(const Rect& rect);

    bool isRotated() const { return _rotated; }
    void setRotated(bool rotated) { _rotated = rotated; }

    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    void setOffsetInPixels(const Vec2& offsetInPixels);
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset);

    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    void setOriginalSizeInPixels(const Size& sizeInPixels) { _originalSizeInPixels = sizeInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }
    void setOriginalSize(const Size& sizeInPoints) { _originalSize = sizeInPoints; }

    // The texture when set; else the texture cache's image of the file name (not kept
    // here); else null.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return _textureFilename; }

    bool hasPolygonInfo() const;
    const PolygonInfo& getPolygonInfo() const;
    // Deep copy: the frame owns its vertices and indices.
    void setPolygonInfo(const PolygonInfo& info);

protected:
    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture;  // retained; null for a frame made from a file name
    std::string _textureFilename;
    std::unique_ptr<PolygonInfo> _polygonInfo;  // never null after construction
};

} // namespace tessera
