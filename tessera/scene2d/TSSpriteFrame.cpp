/*
 * Describes one rectangular piece of a texture, with its offset, original size and rotation flag,
 * and optionally a polygon. The measures are stored both in points and in pixels, and the setters
 * convert from one to the other with the engine's content scale factor. The short create and init
 * overloads take points and forward to the full ones, which take pixels. The texture is either
 * held directly or named by a file, in which case getTexture asks the texture cache for it.
 */
#include "tessera/scene2d/TSSpriteFrame.h"

#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSPolygonInfo.h"

namespace tessera {

namespace {

// Read anew for each conversion. Values already stored in a frame are not converted again if the
// factor changes later.
float frameContentScale() { return EngineServices::getInstance()->getContentScaleFactor(); }

// With a factor of 2, a rectangle at (10, 20) of size 30 x 40 becomes (20, 40) of size 60 x 80.
Rect rectPointsToPixels(const Rect& rect) {
    const float s = frameContentScale();
    return Rect(rect.origin.x * s, rect.origin.y * s, rect.size.width * s, rect.size.height * s);
}

Rect rectPixelsToPoints(const Rect& rect) {
    const float s = frameContentScale();
    return Rect(rect.origin.x / s, rect.origin.y / s, rect.size.width / s, rect.size.height / s);
}

} // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) return nullptr;
    // Only the name is recorded here; the image is requested when getTexture is called, so a bad
    // file name does not show up at this point.
    frame->initWithTextureFilename(filename, rect);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) return nullptr;
    // Rectangle, offset and original size are in pixels here, unlike the rectangle of the
    // two-argument create.
    frame->initWithTextureFilename(filename, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) return nullptr;
    frame->initWithTexture(texture, rect);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) return nullptr;
    frame->initWithTexture(texture, rect, rotated, offset, originalSize);
    frame->autorelease();
    return frame;
}

// The polygon object exists from the start, so the accessors below dereference it without a null
// check.
SpriteFrame::SpriteFrame()
    : _rotated(false), _texture(nullptr), _polygonInfo(new PolygonInfo()) {}

SpriteFrame::~SpriteFrame() { TS_SAFE_RELEASE(_texture); }

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect) {
    const Rect rectInPixels = rectPointsToPixels(rect);
    // The conversion has to happen first because the full overload expects pixels. The frame
    // counts as untrimmed: no offset, and an original size equal to the rectangle's.
    return initWithTexture(texture, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect) {
    const Rect rectInPixels = rectPointsToPixels(rect);
    return initWithTextureFilename(filename, rectInPixels, false, Vec2::ZERO, rectInPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize) {
    setTexture(texture);
    const float s = frameContentScale();
    _rectInPixels = rect;
    _rect = rectPixelsToPoints(rect);
    _offsetInPixels = offset;
    // Points are derived from the pixel values: with a factor of 2, an offset of (6, 4) pixels is
    // stored as (3, 2) points.
    _offset = offset / s;
    _originalSizeInPixels = originalSize;
    _originalSize = Size(originalSize.width / s, originalSize.height / s);
    _rotated = rotated;
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize) {
    // A held texture would take precedence over the file name in getTexture, so it is dropped
    // before the new name is set.
    TS_SAFE_RELEASE_NULL(_texture);
    _textureFilename = filename;
    return initWithTexture(nullptr, rect, rotated, offset, originalSize);
}

SpriteFrame* SpriteFrame::clone() const {
    auto* copy = new (std::nothrow) SpriteFrame();
    if (copy == nullptr) return nullptr;
    // Passes the pixel values, which the full overload expects; the copy's point values are worked
    // out again with the current factor.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _originalSizeInPixels);
    // Must follow the init call, which leaves the copy without a texture. Both frames then hold
    // their own reference to the same one.
    copy->setTexture(_texture);
    copy->autorelease();
    return copy;
}

// Each setter writes both units, so the pair stays in step whichever one the caller uses.
void SpriteFrame::setRect(const Rect& rect) {
    _rect = rect;
    _rectInPixels = rectPointsToPixels(rect);
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels) {
    _rectInPixels = rectInPixels;
    _rect = rectPixelsToPoints(rectInPixels);
}

void SpriteFrame::setOffset(const Vec2& offset) {
    _offset = offset;
    _offsetInPixels = offset * frameContentScale();
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels) {
    _offsetInPixels = offsetInPixels;
    _offset = offsetInPixels / frameContentScale();
}

Texture2D* SpriteFrame::getTexture() {
    if (_texture != nullptr) return _texture;
    if (!_textureFilename.empty()) {
        TextureCache* cache = EngineServices::getInstance()->getTextureCache();
        // The result is not stored in _texture, so the frame takes no reference and the next call
        // asks the cache again.
        return cache != nullptr ? cache->addImage(_textureFilename) : nullptr;
    }
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    if (_texture == texture) return;
    // The new texture is retained before the old one is released, so it stays alive even if the
    // old one held the last reference to it. Null is accepted and leaves the frame without a held
    // texture.
    TS_SAFE_RETAIN(texture);
    TS_SAFE_RELEASE(_texture);
    _texture = texture;
}

// A polygon without vertices counts as none.
bool SpriteFrame::hasPolygonInfo() const { return _polygonInfo->triangles.vertCount != 0; }

const PolygonInfo& SpriteFrame::getPolygonInfo() const { return *_polygonInfo; }

// Assigns into the existing object, so a reference obtained from getPolygonInfo stays valid and
// shows the new values.
void SpriteFrame::setPolygonInfo(const PolygonInfo& info) { *_polygonInfo = info; }

} // namespace tessera
