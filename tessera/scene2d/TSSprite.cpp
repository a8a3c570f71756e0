/*
 * Keeps one textured quad or mesh up to date and gets it drawn in one of two ways. A sprite
 * outside a batch keeps its vertices in local space, and draw() hands them to the renderer with
 * the node's transform. A sprite inside a batch node has its corners computed in batch space by
 * updateTransform() and written to a slot of the shared atlas, so a change to it mostly just sets
 * dirty flags that updateTransform() later reads and clears. The initialisers all lead to the
 * three-argument initWithTexture(), and texture, rectangle and frame changes meet in
 * setTextureRect(), which needs the texture, the offset and the flip flags to be set first.
 */
#include "tessera/scene2d/TSSprite.h"

#include <cstdio>

#include "tessera/core/TSEngineServices.h"
#include "tessera/platform/TSImage.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSAnimation.h"
#include "tessera/scene2d/TSAnimationCache.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace tessera {

const char* const Sprite::WHITE_TEXTURE_KEY = "/ts_2x2_white_image";

namespace {

// The shared body of the creators: `init` runs one initialiser on a new sprite. Success hands the
// sprite to the autorelease pool; failure deletes it at once, and deleting the null left by a
// failed allocation does nothing.
template <typename Init>
Sprite* makeSprite(Init init) {
    Sprite* sprite = new (std::nothrow) Sprite();
    if (sprite != nullptr && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// Pixels per point: multiplying by it turns points into pixels, dividing turns pixels into points.
float spriteContentScale() { return EngineServices::getInstance()->getContentScaleFactor(); }

} // namespace

// --- creation ---------------------------------------------------------------------------------

Sprite* Sprite::create() {
    return makeSprite([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return makeSprite([&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return makeSprite([&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::create(const PolygonInfo& info) {
    return makeSprite([&](Sprite* s) { return s->initWithPolygon(info); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return makeSprite([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return makeSprite([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) return nullptr;
    return makeSprite([&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    // A name without a frame arrives as null and is turned away by the null test in
    // createWithSpriteFrame().
    return createWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

Sprite::Sprite()
    : _textureAtlas(nullptr),
      _atlasIndex(INDEX_NOT_INITIALIZED),
      _batchNode(nullptr),
      _dirty(false),
      _recursiveDirty(false),
      _shouldBeHidden(false),
      _transformToBatch(Mat4::IDENTITY),
      _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED),
      _texture(nullptr),
      _spriteFrame(nullptr),
      _rect(Rect::ZERO),
      _rectRotated(false),
      _offsetPosition(Vec2::ZERO),
      _unflippedOffsetPositionFromCenter(Vec2::ZERO),
      _quad(),
      _opacityModifyRGB(false),
      _flippedX(false),
      _flippedY(false),
      _insideBounds(true),
      _fileType(0) {}

Sprite::~Sprite() {
    TS_SAFE_RELEASE(_spriteFrame);
    TS_SAFE_RELEASE(_texture);
}

// --- initialisers -----------------------------------------------------------------------------

bool Sprite::init() { return initWithTexture(nullptr, Rect::ZERO); }

// Null is refused here because the rectangle is taken from the texture. The forms with a rectangle
// accept null and end up with the white texture, which is what init() relies on.
bool Sprite::initWithTexture(Texture2D* texture) {
    if (texture == nullptr) return false;
    Rect rect(Vec2::ZERO, texture->getContentSize());
    return initWithTexture(texture, rect);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        // The batch link is cleared first: setTexture() ignores its argument while one is set, and
        // setTextureRect() would put off computing the corners.
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;

        _quad = V3F_C4B_T2F_Quad();
        _quad.bl.colors = Color4B::WHITE;
        _quad.br.colors = Color4B::WHITE;
        _quad.tl.colors = Color4B::WHITE;
        _quad.tr.colors = Color4B::WHITE;

        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
        // The texture comes before the rectangle, because setTextureCoords() divides by the size
        // of the current texture.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        setBatchNode(nullptr);
        result = true;
    }
    // Set after setBatchNode(nullptr), which clears both flags. A sprite that joins a batch
    // afterwards is thus already dirty, and its first updateTransform() fills its atlas slot.
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info) {
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(info.filename);
    if (texture == nullptr || !initWithTexture(texture)) return false;
    // The mesh is copied after initWithTexture(), whose setTextureRect() call sets the mesh to the
    // plain quad.
    _polyInfo = info;
    const float scale = spriteContentScale();
    // The polygon's rectangle is in pixels and the content size in points: 200 pixels at a scale
    // factor of 2 give 100 points.
    setContentSize(Size(info.rect.size.width / scale, info.rect.size.height / scale));
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) return false;
    // This first pass sets up the node with the frame's texture and rectangle, unrotated and
    // untrimmed. setSpriteFrame() then adds the rotation, the trim offset and the original size,
    // so it has to come second.
    bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    // Name and type are stored before the lookup, so they stay set even when no such frame is
    // found and the call fails.
    _fileName = spriteFrameName;
    _fileType = 1;
    return initWithSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty()) return false;
    _fileName = filename;
    _fileType = 0;
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    _fileName = filename;
    _fileType = 0;
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(filename);
    if (texture == nullptr) return false;
    return initWithTexture(texture, rect);
}

// --- texture ----------------------------------------------------------------------------------

Texture2D* Sprite::whiteTexture() {
    // The cache is asked first, so the image is built once and sprites without a texture of their
    // own share the result for as long as the cache keeps it.
    TextureCache* cache = EngineServices::getInstance()->getTextureCache();
    Texture2D* texture = cache->getTextureForKey(WHITE_TEXTURE_KEY);
    if (texture != nullptr) return texture;
    static const unsigned char kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    Image* image = new (std::nothrow) Image();
    if (image == nullptr) return nullptr;
    // Two by two pixels of four bytes make the 16 bytes of kWhite; the 8 is the number of bits per
    // component.
    if (image->initWithRawData(kWhite, sizeof(kWhite), 2, 2, 8, false)) {
        texture = cache->addImage(image, WHITE_TEXTURE_KEY);
    }
    // Drops the reference held since the image was created. If the pixel data was not accepted,
    // `texture` is still null and null is returned.
    image->release();
    return texture;
}

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(filename);
    // A file that fails to load arrives as null and becomes the white texture; the rectangle below
    // is then empty, so the sprite has a texture but shows no area.
    setTexture(texture);
    // The trim offset of an earlier sprite frame does not apply to a whole image, and
    // setTextureRect() reads it, so it is cleared before that call.
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    Rect rect(Vec2::ZERO, texture != nullptr ? texture->getContentSize() : Size::ZERO);
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == nullptr) texture = whiteTexture();
    // In a batch the call has no effect, as the texture comes from the atlas. Otherwise the new
    // texture is retained before the old one is released.
    if (_batchNode == nullptr && _texture != texture) {
        TS_SAFE_RETAIN(texture);
        TS_SAFE_RELEASE(_texture);
        _texture = texture;
        // This replaces the blend function, so one chosen with setBlendFunc() has to be set again
        // after the texture changes.
        updateBlendFunc();
    }
}

Texture2D* Sprite::getTexture() const { return _texture; }

void Sprite::updateBlendFunc() {
    // Blend function and vertex colours have to agree: with premultiplied texels updateColor()
    // also multiplies the colour by the opacity, otherwise it leaves the colour alone.
    if (_texture != nullptr && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// --- rectangles and texture coordinates --------------------------------------------------------

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

// The order matters: the rotation flag is read by setTextureCoords(), and the content size and
// _rect feed the offset below. `untrimmedSize` is the size before transparent borders were cut
// off, `rect` the part that is left in the texture.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    setTextureCoords(rect);

    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) relativeOffset.x = -relativeOffset.x;
    if (_flippedY) relativeOffset.y = -relativeOffset.y;
    // Centres the trimmed part in the full size, then shifts it by the trim offset. With a content
    // size of 100 x 80, a rectangle of 60 x 40 and an offset of (5, 0), the lower left corner is
    // at (25, 20); flipped along x the offset becomes -5 and the corner moves to (15, 20).
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // Batched corners also depend on the ancestors' transforms, so they are left to
    // updateTransform(); local ones can be computed now.
    if (_batchNode != nullptr) {
        setDirty(true);
    } else {
        setQuadPositionsFromRect();
    }
    // This replaces a polygon mesh set earlier, so code that wants a mesh has to set it after this
    // call, as setSpriteFrame() does.
    _polyInfo.setQuad(&_quad);
}

void Sprite::setQuadPositionsFromRect() {
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0);
    _quad.br.vertices = Vec3(x2, y1, 0);
    _quad.tl.vertices = Vec3(x1, y2, 0);
    _quad.tr.vertices = Vec3(x2, y2, 0);
}

void Sprite::setVertexRect(const Rect& rect) { _rect = rect; }

// Turns a rectangle in points into texture fractions. At a scale factor of 1, the rectangle at
// (64, 32) of size 64 x 32 in a 256 x 128 texture gives left 0.25, right 0.5, top 0.25 and bottom
// 0.5. Without a texture the old coordinates stay.
void Sprite::setTextureCoords(const Rect& rectInPoints) {
    const float scale = spriteContentScale();
    const Rect rect(rectInPoints.origin.x * scale, rectInPoints.origin.y * scale, rectInPoints.size.width * scale,
                    rectInPoints.size.height * scale);

    // A batched sprite samples the atlas texture, so the fractions have to be relative to that
    // texture's size.
    Texture2D* texture = _batchNode != nullptr ? _textureAtlas->getTexture() : _texture;
    if (texture == nullptr) return;

    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    float left, right, top, bottom;
    // A rotated region lies on its side in the texture: a sprite part 100 wide and 40 high covers
    // 40 across and 100 down. Width and height therefore change places here, and moving right on
    // the sprite means moving down in the texture.
    if (_rectRotated) {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.height) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.width) / atlasHeight;
        // The sprite's horizontal axis runs along the texture's vertical one here, so a flip in x
        // swaps top and bottom, the reverse of the unrotated case.
        if (_flippedX) std::swap(top, bottom);
        if (_flippedY) std::swap(left, right);
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        left = rect.origin.x / atlasWidth;
        right = (rect.origin.x + rect.size.width) / atlasWidth;
        top = rect.origin.y / atlasHeight;
        bottom = (rect.origin.y + rect.size.height) / atlasHeight;
        if (_flippedX) std::swap(left, right);
        if (_flippedY) std::swap(top, bottom);
        // Image rows count from the top while sprite y grows upwards, so the lower corners take
        // the larger vertical coordinate.
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

// --- sprite frames ----------------------------------------------------------------------------

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    setSpriteFrame(SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName));
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    if (newFrame == nullptr) return;
    // Setting the same frame again leaves the references alone, but everything below is still
    // applied, which restores a rectangle or offset changed in between.
    if (_spriteFrame != newFrame) {
        newFrame->retain();
        TS_SAFE_RELEASE(_spriteFrame);
        _spriteFrame = newFrame;
    }
    // Offset and texture are set before setTextureRect(), which uses the offset for the corners
    // and the texture's size for the coordinates.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    if (texture != _texture) setTexture(texture);
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
    // Comes last, because setTextureRect() has just reset the mesh to the quad.
    if (newFrame->hasPolygonInfo()) _polyInfo = newFrame->getPolygonInfo();
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (animation == nullptr) return;
    const auto& frames = animation->getFrames();
    // Guards the access below: with three frames, the indices 0 to 2 pass.
    if (frameIndex < 0 || frameIndex >= frames.size()) return;
    AnimationFrame* frame = frames.at(frameIndex);
    if (frame != nullptr) setSpriteFrame(frame->getSpriteFrame());
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr) return false;
    Texture2D* texture = frame->getTexture();
    const GLuint frameName = texture != nullptr ? texture->getName() : 0;
    const GLuint ownName = _texture != nullptr ? _texture->getName() : 0;
    // Textures are compared by GL name, rectangle and offset by value, so a different frame object
    // with equal data counts as displayed. Rotation and original size are not compared.
    return frame->getRect().equals(_rect) && frameName == ownName &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    if (_spriteFrame != nullptr) return _spriteFrame;
    const float scale = spriteContentScale();
    // Rectangle, offset and size are kept in points, while the frame is created from pixels, so
    // all three are scaled up. The new frame is not stored in _spriteFrame, so each call without a
    // set frame builds another.
    const Rect rectInPixels(_rect.origin.x * scale, _rect.origin.y * scale, _rect.size.width * scale,
                            _rect.size.height * scale);
    return SpriteFrame::createWithTexture(_texture, rectInPixels, _rectRotated,
                                          _unflippedOffsetPositionFromCenter * scale,
                                          Size(_contentSize.width * scale, _contentSize.height * scale));
}

// --- flips, colour and polygon ------------------------------------------------------------------

void Sprite::flipVertices(bool alongX) {
    // Mirrors the positions about the middle of the content size and leaves the texture
    // coordinates alone: with a width of 100, x = 20 becomes 80. A later setTextureRect() starts
    // from unmirrored corners and expresses the flip through coordinates and offset instead.
    for (ssize_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        Vec3& v = _polyInfo.triangles.verts[i].vertices;
        if (alongX) {
            v.x = _contentSize.width - v.x;
        } else {
            v.y = _contentSize.height - v.y;
        }
    }
    // A sprite in an atlas gets its quad rebuilt by updateTransform(), where setTextureCoords()
    // reads the flip flags.
    if (_textureAtlas != nullptr) setDirty(true);
}

void Sprite::setFlippedX(bool flippedX) {
    // Mirroring twice restores the old positions, so repeating the current value has to stop here
    // or it would undo the flip.
    if (_flippedX == flippedX) return;
    _flippedX = flippedX;
    flipVertices(true);
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY == flippedY) return;
    _flippedY = flippedY;
    flipVertices(false);
}

void Sprite::setPolygonInfo(const PolygonInfo& info) { _polyInfo = info; }

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

bool Sprite::isOpacityModifyRGB() const { return _opacityModifyRGB; }

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // With opacity 128, a red of 200 is stored as 100 (200 * 128 / 255, truncated). The alpha byte
    // keeps the plain opacity.
    if (_opacityModifyRGB) {
        color.r = static_cast<GLubyte>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<GLubyte>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<GLubyte>(color.b * _displayedOpacity / 255.0f);
    }
    for (ssize_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        _polyInfo.triangles.verts[i].colors = color;
    }
    if (_batchNode != nullptr) {
        // A sprite that already owns a slot sends its quad to the atlas now, without waiting for
        // updateTransform(). Without a slot there is nowhere to write, so it is only marked.
        if (_atlasIndex != INDEX_NOT_INITIALIZED) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        } else {
            setDirty(true);
        }
    }
}

// --- batch relation and dirty flags --------------------------------------------------------------

SpriteBatchNode* Sprite::getBatchNode() const { return _batchNode; }

// Joining a batch sets the atlas and an identity transform but no slot index; that is assigned
// separately through setAtlasIndex().
void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    _batchNode = spriteBatchNode;
    if (_batchNode == nullptr) {
        _atlasIndex = INDEX_NOT_INITIALIZED;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        // The corners may still be in batch space from updateTransform(), so they are computed
        // again in local space before the sprite draws itself.
        setQuadPositionsFromRect();
    } else {
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
    }
}

// `value` applies to this sprite alone; child sprites are marked true whichever value is passed.
// The walk does not go through children that are not sprites.
void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child)) sprite->setDirtyRecursively(true);
    }
}

// A set _recursiveDirty means the marking has been done, so several setters called in a row walk
// the subtree once. updateTransform() clears the flag for a batched sprite; outside a batch it
// stays set and the setters stop at this test.
void Sprite::setDirtyAfterTransform() {
    if (_recursiveDirty) return;
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) setDirtyRecursively(true);
}

void Sprite::setReorderChildDirtyRecursively() {
    // A set flag ends the walk, which also keeps repeated additions from climbing the tree each
    // time.
    if (_reorderChildDirty) return;
    _reorderChildDirty = true;
    // Looks for the nearest sprite ancestor below the batch node; nodes of other kinds on the way
    // are passed over unmarked.
    for (Node* node = _parent; node != nullptr && node != _batchNode; node = node->getParent()) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(node)) {
            sprite->setReorderChildDirtyRecursively();
            break;  // that sprite walks on up itself
        }
    }
}

// --- transform setters ---------------------------------------------------------------------------

void Sprite::setPosition(const Vec2& position) {
    // This and the setters that follow let Node store the value first and then mark the sprite and
    // its child sprites, since a batched quad holds positions that include every sprite ancestor's
    // transform.
    Node::setPosition(position);
    setDirtyAfterTransform();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    setDirtyAfterTransform();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    setDirtyAfterTransform();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    setDirtyAfterTransform();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    setDirtyAfterTransform();
}

void Sprite::setSkewX(float sx) {
    Node::setSkewX(sx);
    setDirtyAfterTransform();
}

void Sprite::setSkewY(float sy) {
    Node::setSkewY(sy);
    setDirtyAfterTransform();
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    setDirtyAfterTransform();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    setDirtyAfterTransform();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    setDirtyAfterTransform();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    setDirtyAfterTransform();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    setDirtyAfterTransform();
}

void Sprite::setAnchorPoint(const Vec2& anchor) {
    Node::setAnchorPoint(anchor);
    setDirtyAfterTransform();
}

void Sprite::ignoreAnchorPointForPosition(bool value) { Node::ignoreAnchorPointForPosition(value); }

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    // Visibility counts as a transform change because updateTransform() hides a batched sprite by
    // collapsing its quad.
    setDirtyAfterTransform();
}

// --- children ------------------------------------------------------------------------------------

void Sprite::addChild(Node* child, int zOrder, int tag) {
    if (child == nullptr) return;
    if (_batchNode != nullptr) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        // Children of a batched sprite are drawn from the same atlas, so each must be a sprite
        // that can own a quad there.
        if (sprite == nullptr) {
            log("Sprite: only sprites can be added to a sprite inside a batch node");
            return;
        }
        // The atlas keeps the sprite unretained: only one addChild takes.
        if (!mayTakeChild(child, "Sprite::addChild")) return;
        _batchNode->appendChild(sprite);
        if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
    if (child == nullptr) return;
    if (_batchNode != nullptr) {
        Sprite* sprite = dynamic_cast<Sprite*>(child);
        if (sprite == nullptr) {
            log("Sprite: only sprites can be added to a sprite inside a batch node");
            return;
        }
        // The atlas keeps the sprite unretained: only one addChild takes.
        if (!mayTakeChild(child, "Sprite::addChild")) return;
        _batchNode->appendChild(sprite);
        if (!_reorderChildDirty) setReorderChildDirtyRecursively();
    }
    Node::addChild(child, zOrder, name);
}

void Sprite::reorderChild(Node* child, int zOrder) {
    if (child == nullptr) return;
    // A set flag means the request to reorder has already been made. Otherwise the sprites up the
    // tree are marked and the batch node is told to sort its quads.
    if (_batchNode != nullptr && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // A node that is not a child is ignored before the atlas is touched, so a sprite under another
    // parent keeps its quad.
    if (child == nullptr || _children.getIndex(child) < 0) return;
    if (_batchNode != nullptr) {
        // The quad is given back before Node::removeChild(), which can drop the last reference to
        // the child.
        if (Sprite* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_batchNode != nullptr) {
        // As in removeChild(), the quads go back while the children are still in the list.
        for (Node* child : _children) {
            if (Sprite* sprite = dynamic_cast<Sprite*>(child)) _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::setParent(Node* parent) {
    if (parent == nullptr && _batchNode != nullptr) _batchNode->removeSpriteFromAtlas(this);
    Node::setParent(parent);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) return;
    sortList(_children);
    // Quad order in a batch follows the whole subtree, so the sort goes down through the children
    // at once; outside a batch just the direct children are sorted.
    if (_batchNode != nullptr) {
        for (Node* child : _children) child->sortAllChildren();
    }
    _reorderChildDirty = false;
}

// --- drawing ---------------------------------------------------------------------------------------

void Sprite::updateTransform() {
    // Only a batched sprite keeps its quad in batch space; a sprite that draws itself
    // keeps its quad local whatever its dirty flag says.
    if (_batchNode != nullptr && isDirty()) {
        // Null for a sprite directly under the batch node, whose own transform is then already the
        // transform to batch space.
        Sprite* parentSprite = (_parent != nullptr && _parent != _batchNode) ? dynamic_cast<Sprite*>(_parent) : nullptr;
        // A hidden parent passes its state down through _shouldBeHidden, so a visible child of an
        // invisible sprite is hidden too.
        if (!_visible || (parentSprite != nullptr && parentSprite->_shouldBeHidden)) {
            // Four equal corners cover no area, so the slot stays in the atlas but draws nothing.
            _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = _quad.bl.vertices = Vec3(0, 0, 0);
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (parentSprite == nullptr) {
                _transformToBatch = getNodeToParentTransform();
            } else {
                // Relies on the parent having updated its own matrix first, which holds because
                // the call is passed on to the children last.
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            }

            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float* m = _transformToBatch.m;
            // The matrix is stored by columns. sr2 is negated here and subtracted in `map`, so x
            // becomes px * m[0] + py * m[4] + m[12]. With a scale of 2 and a translation of (10,
            // 5), the corner (3, 4) maps to (16, 13). Depth comes from _positionZ, not from the
            // matrix.
            const float cr = m[0], sr = m[1], cr2 = m[5], sr2 = -m[4], tx = m[12], ty = m[13];
            auto map = [&](float px, float py) {
                return Vec3(px * cr - py * sr2 + tx, px * sr + py * cr2 + ty, _positionZ);
            };
            _quad.bl.vertices = map(x1, y1);
            _quad.br.vertices = map(x2, y1);
            _quad.tr.vertices = map(x2, y2);
            _quad.tl.vertices = map(x1, y2);
            setTextureCoords(_rect);
        }
        if (_textureAtlas != nullptr) _textureAtlas->updateQuad(&_quad, _atlasIndex);
        // Clearing the flags lets the next transform setter mark this subtree again.
        _recursiveDirty = false;
        setDirty(false);
    }
    // Called even when this sprite is not dirty, since a descendant may be.
    Node::updateTransform();
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_texture == nullptr) return;
    Camera* visiting = Camera::getVisitingCamera();
    Camera* defaultCamera = Camera::getDefaultCamera();
    // For a camera other than the default one, visibility is tested on every draw. For the default
    // camera the last answer is reused until the node's transform or the camera's view projection
    // changes.
    if (visiting != defaultCamera) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    } else if ((flags & FLAGS_TRANSFORM_DIRTY) || (visiting != nullptr && visiting->isViewProjectionUpdated())) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) return;
    // The renderer receives the address of this member, so the sprite and its mesh have to stay
    // alive until the command has been carried out. A sprite out of view has returned above and
    // adds no command.
    _trianglesCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _polyInfo.triangles,
                           transform, flags);
    renderer->addCommand(&_trianglesCommand);
}

std::string Sprite::getDescription() const {
    GLuint textureId = 0;
    // For a batched sprite the atlas texture is reported, as that is the one it is drawn with.
    if (_batchNode != nullptr) {
        Texture2D* texture = _batchNode->getTextureAtlas()->getTexture();
        textureId = texture != nullptr ? texture->getName() : 0;
    } else if (_texture != nullptr) {
        textureId = _texture->getName();
    }
    // Two integers take at most 11 characters each, so the text fits with room to spare.
    char text[96];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %d>", _tag, static_cast<int>(textureId));
    return text;
}

} // namespace tessera
