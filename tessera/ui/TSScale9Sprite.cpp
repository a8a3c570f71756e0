/*
 * Draws one image either as a plain sprite or as a stretchable three by three grid whose corner
 * cells keep their size while the node grows. The factories and init overloads lead to
 * updateWithSprite, which keeps the image and records its region, untrimmed size, trim offset and
 * cap insets. Setters then mark the slices dirty, and visit rebuilds them from that record just
 * before draw hands them to the renderer. With slicing off, visit draws the image itself as if it
 * were a child. The image is held outside the child list, so colour, opacity, z order and camera
 * mask have to be passed on to it by hand.
 */
#include "tessera/ui/TSScale9Sprite.h"

#include <cmath>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"

namespace tessera {
namespace ui {

namespace {

// Takes the sprite the caller allocated, so that it is a real Scale9Sprite: scripts see
// an object under its most derived class.
template <typename Init>
Scale9Sprite* scale9Make(Scale9Sprite* sprite, Init init) {
    // The result is autoreleased, so a caller that wants to hold it must retain it or add it to a
    // parent. When init fails the half-built sprite is deleted and the caller gets null; after a
    // failed allocation the delete sees null and does nothing.
    if (sprite != nullptr && init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// A rect of all zeros stands for "not given" here: as a region it means the whole texture, as
// insets it means equal thirds or the insets recorded in the texture. The comparison is exact, so
// a rect with any non-zero field counts as given.
bool scale9IsZero(const Rect& r) {
    return r.origin.x == 0 && r.origin.y == 0 && r.size.width == 0 && r.size.height == 0;
}

} // namespace

Scale9Sprite::Scale9Sprite() {
    countKeepers(1);
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scale9Sprite::~Scale9Sprite() {
    // Balances the countKeepers(1) of the constructor.
    countKeepers(-1);
    TS_SAFE_RELEASE(_scale9Image);
}

void Scale9Sprite::appendKeptNodes(std::vector<Node*>& kept) const {
    Node::appendKeptNodes(kept);
    // The image is not a child, so Node's own list lacks it. It is pushed even when null, so code
    // that walks the list must accept null entries.
    kept.push_back(_scale9Image);
}

Scale9Sprite* Scale9Sprite::create() {
    return scale9Make(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return scale9Make(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) {
    return scale9Make(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file, rect); });
}
Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return scale9Make(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}
Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return scale9Make(new (std::nothrow) Scale9Sprite(), [&](Scale9Sprite* s) { return s->initWithFile(file); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return scale9Make(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return scale9Make(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrame(frame); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return scale9Make(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}
Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
    Scale9Sprite* sprite = scale9Make(new (std::nothrow) Scale9Sprite(),
                                      [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name); });
    // Logged for any failure, including a name the frame cache does not hold.
    if (sprite == nullptr) log("Could not allocate Scale9Sprite()");
    return sprite;
}

bool Scale9Sprite::init() { return init(nullptr, Rect::ZERO, Rect::ZERO); }

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return init(Sprite::create(file), rect, capInsets);
}
bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}
bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}
bool Scale9Sprite::initWithFile(const std::string& file) { return initWithFile(file, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (frame == nullptr) return false;
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    if (sprite == nullptr) return false;
    // The frame's rect is the trimmed region in the texture, while its offset and original size
    // say where that region sat in the untrimmed picture. All are needed for the insets, which are
    // measured on the untrimmed picture.
    return init(sprite, frame->getRect(), frame->isRotated(), frame->getOffset(), frame->getOriginalSize(), capInsets);
}
bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame) { return initWithSpriteFrame(frame, Rect::ZERO); }

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    if (frame == nullptr) return false;
    return initWithSpriteFrame(frame, capInsets);
}
bool Scale9Sprite::initWithSpriteFrameName(const std::string& name) {
    return initWithSpriteFrameName(name, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // Treats the region as untrimmed: no offset, and an original size equal to the region's. If
    // rect is zero, both are replaced by the whole texture's size in updateWithSprite.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}
bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets) {
    if (!Node::init()) return false;
    // Having no image is a success: the plain init() depends on it to make an empty node that can
    // be given an image later.
    if (sprite == nullptr) return true;
    Rect insets = capInsets;
    Texture2D* texture = sprite->getTexture();
    if (texture != nullptr && texture->isContain9PatchInfo()) {
        const Rect& recorded = texture->getSpriteFrameCapInset(sprite->getSpriteFrame());
        if (!scale9IsZero(recorded)) {
            // The flag is set even when the caller's own insets win over the recorded ones,
            // because the border must be cut from the picture either way. It must be set before
            // updateWithSprite, which reads it to work out the content size.
            _isPatch9 = true;
            if (scale9IsZero(insets)) insets = recorded;
        }
    }
    return updateWithSprite(sprite, rect, rotated, offset, originalSize, insets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

// Replaces the picture and everything recorded about it, and resets the content size to the
// picture's own. Callers that must keep a stretched size save it first and restore it afterwards.
// False means there is nothing to draw: no sprite, no frame, no texture, or a refused sprite.
bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& textureRect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets) {
    // The first sprite given is kept: one that holds this node would be held by it for good.
    if (sprite != nullptr && _scale9Image == nullptr && !mayKeepNode(sprite, "Scale9Sprite::updateWithSprite")) {
        return false;
    }
    _sliceVertices.clear();
    _sliceIndices.clear();
    if (sprite != nullptr) {
        Texture2D* texture = sprite->getTexture();
        const bool premultiplied = texture != nullptr && texture->hasPremultipliedAlpha();
        // Blend function and opacity mode must agree with the texture: premultiplied texels need
        // vertex colours multiplied by alpha as well, which buildSlices does.
        _blendFunc = premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(premultiplied);
        SpriteFrame* frame = sprite->getSpriteFrame();
        if (frame == nullptr) return false;
        if (_scale9Image != nullptr && _scale9Image != sprite) {
            // Once an image is held, a different sprite only lends its frame and is not kept.
            // Passing the held image itself, as setCapInsets does, touches neither branch, so
            // there is no extra retain.
            _scale9Image->setSpriteFrame(frame);
        } else if (_scale9Image == nullptr) {
            _scale9Image = sprite;
            _scale9Image->retain();
        }
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
        // A null sprite is the way to drop the picture. It still returns false, since nothing is
        // left to lay out.
        TS_SAFE_RELEASE_NULL(_scale9Image);
        return false;
    }
    if (_scale9Image == nullptr || _scale9Image->getTexture() == nullptr) return false;

    Rect rect = textureRect;
    Size untrimmed = originalSize;
    // The region goes first because the untrimmed size may be taken from it. For a 64 by 32
    // texture with neither given, both end up as 64 by 32.
    if (scale9IsZero(rect)) rect = Rect(Vec2::ZERO, _scale9Image->getTexture()->getContentSize());
    if (untrimmed.equals(Size::ZERO)) untrimmed = rect.size;

    _spriteRect = rect;
    _spriteFrameRotated = rotated;
    _originalSize = untrimmed;
    _preferredSize = untrimmed;
    _offset = offset;
    _capInsetsInternal = capInsets;
    if (_scale9Enabled) {
        _scale9Image->setAnchorPoint(Vec2::ZERO);
        _scale9Image->setPosition(Vec2::ZERO);
        _sliceSpriteDirty = true;
    }
    _scale9Image->setBlendFunc(_blendFunc);
    // The image may have only just arrived, so the normal or grey program chosen earlier has to be
    // applied to it now.
    applyState();
    Size size = untrimmed;
    // A 9-patch picture carries a border that is not shown, so 50 by 30 gives a content size of 48
    // by 28.
    if (_isPatch9) size = Size(size.width - 2, size.height - 2);
    Scale9Sprite::setContentSize(size);
    // setContentSize returns early when the size has not changed, so the image is placed here as
    // well.
    placeNonSliceSprite();
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (frame == nullptr) return;
    Sprite* sprite = Sprite::createWithTexture(frame->getTexture());
    // This also resets the content size to that of the new frame; a stretched size has to be set
    // again afterwards.
    updateWithSprite(sprite, frame->getRect(), frame->isRotated(), frame->getOffset(), frame->getOriginalSize(),
                     capInsets);
    updateCapInsets(frame->getOriginalSize(), capInsets);
}

// Turns the centre rect into distances from the four edges. With an original size of 60 by 40 and
// a centre of (10, 8, 30, 20), left is 10, top 8, right 60 - 10 - 30 = 20 and bottom 40 - 8 - 20 =
// 12.
void Scale9Sprite::updateCapInsets(const Size& originalSize, const Rect& capInsets) {
    _insetLeft = capInsets.origin.x;
    _insetTop = capInsets.origin.y;
    _insetRight = originalSize.width - _insetLeft - capInsets.size.width;
    _insetBottom = originalSize.height - _insetTop - capInsets.size.height;
}

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // updateWithSprite shrinks or grows the node to the picture's size, so the current size is
    // copied first and put back last. Without this, changing insets on a 60 wide picture stretched
    // to 200 would leave the node 60 wide.
    const Size content = _contentSize;
    updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, _offset, _originalSize, capInsets);
    updateCapInsets(_originalSize, capInsets);
    Scale9Sprite::setContentSize(content);
}

void Scale9Sprite::setInsetLeft(float value) {
    _insetLeft = value;
    // Rebuilds the centre rect from all four distances: with a width of 60, left 10 and right 20,
    // the centre starts at 10 and is 30 wide. The other inset setters store their value and come
    // through here with the left one unchanged.
    setCapInsets(Rect(_insetLeft, _insetTop, _originalSize.width - _insetLeft - _insetRight,
                      _originalSize.height - _insetTop - _insetBottom));
}
void Scale9Sprite::setInsetTop(float value) {
    _insetTop = value;
    setInsetLeft(_insetLeft);
}
void Scale9Sprite::setInsetRight(float value) {
    _insetRight = value;
    setInsetLeft(_insetLeft);
}
void Scale9Sprite::setInsetBottom(float value) {
    _insetBottom = value;
    setInsetLeft(_insetLeft);
}

void Scale9Sprite::setContentSize(const Size& size) {
    if (size.equals(_contentSize)) return;
    Node::setContentSize(size);
    // The preferred size is what buildSlices stretches the grid to, so it has to follow the
    // content size.
    _preferredSize = size;
    _sliceSpriteDirty = true;
    placeNonSliceSprite();
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled) return;
    _scale9Enabled = enabled;
    _sliceVertices.clear();
    _sliceIndices.clear();
    setTransformDirty();
    if (enabled && _scale9Image != nullptr) {
        // As in setCapInsets, the size is saved because refreshing the image resets it.
        const Size content = _contentSize;
        updateWithSprite(_scale9Image, _spriteRect, _spriteFrameRotated, Vec2::ZERO, _originalSize,
                         _capInsetsInternal);
        Scale9Sprite::setContentSize(content);
    }
    placeNonSliceSprite();
}

// Puts the image's anchor on the same relative point of the content box without stretching it:
// with a 200 by 100 box and an anchor of (0.5, 0.5) it is centred at (100, 50). While slicing is
// on, the image stays at the origin.
void Scale9Sprite::placeNonSliceSprite() {
    if (_scale9Enabled || _scale9Image == nullptr) return;
    _scale9Image->setAnchorPoint(_nonSliceSpriteAnchor);
    _scale9Image->setPosition(_contentSize.width * _nonSliceSpriteAnchor.x,
                              _contentSize.height * _nonSliceSpriteAnchor.y);
}

void Scale9Sprite::setAnchorPoint(const Vec2& anchor) {
    Node::setAnchorPoint(anchor);
    if (!_scale9Enabled && _scale9Image != nullptr) {
        _nonSliceSpriteAnchor = anchor;
        placeNonSliceSprite();
    }
}

void Scale9Sprite::setRenderingType(RenderingType type) {
    if (_renderingType == type) return;
    _renderingType = type;
    _sliceSpriteDirty = true;
}

void Scale9Sprite::setState(State state) { setState(static_cast<int>(state)); }

bool Scale9Sprite::setState(int state) {
    // Checked before the cast, so _brightState can only hold one of the two known states; a
    // refused value leaves the current state as it was.
    if (state != 0 && state != 1) {
        log("Scale9Sprite: state %d refused, only 0 (normal) and 1 (grey) exist", state);
        return false;
    }
    _brightState = static_cast<State>(state);
    applyState();
    return true;
}

void Scale9Sprite::applyState() {
    // With no image the state is just remembered, and updateWithSprite applies it when one
    // arrives.
    if (_scale9Image == nullptr) return;
    const char* program = _brightState == State::GRAY ? GLProgram::SHADER_NAME_POSITION_GRAYSCALE
                                                       : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    if (GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(program)) {
        _scale9Image->setGLProgramState(state);
    }
}

void Scale9Sprite::resetRender() {
    _sliceVertices.clear();
    _sliceIndices.clear();
    // Only the image and the slices go. The recorded region, sizes and insets stay, and draw does
    // nothing until another image is given.
    TS_SAFE_RELEASE_NULL(_scale9Image);
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const {
    Sprite* image = _scale9Image;
    const Rect rect = _spriteRect;
    const bool rotated = _spriteFrameRotated;
    const Size original = _originalSize;
    // The new sprite retains this one's image instead of a copy, so a state, colour or z order
    // passed on to the image by either node affects both. If there is no image, the result is an
    // empty node.
    return scale9Make(new (std::nothrow) Scale9Sprite(),
                      [&](Scale9Sprite* s) { return s->init(image, rect, rotated, Vec2::ZERO, original, capInsets); });
}

// ---- Flip and scale ----

void Scale9Sprite::setFlippedX(bool flippedX) {
    // The scale must be read before the flag changes, because getScaleX undoes the flip with the
    // current flag. At scale 2, flipping stores -2 in Node while getScaleX still answers 2;
    // reading after the change would give -2 and store 2 again, with no flip.
    const float scale = getScaleX();
    _flippedX = flippedX;
    setScaleX(scale);
}
void Scale9Sprite::setFlippedY(bool flippedY) {
    const float scale = getScaleY();
    _flippedY = flippedY;
    setScaleY(scale);
}
void Scale9Sprite::setScaleX(float scaleX) { Node::setScaleX(_flippedX ? -scaleX : scaleX); }
void Scale9Sprite::setScaleY(float scaleY) { Node::setScaleY(_flippedY ? -scaleY : scaleY); }
// Goes through the per-axis setters so that the flip signs are kept.
void Scale9Sprite::setScale(float scale) {
    setScaleX(scale);
    setScaleY(scale);
    setScaleZ(scale);
}
void Scale9Sprite::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}
float Scale9Sprite::getScaleX() const {
    const float scale = Node::getScaleX();
    return _flippedX ? -scale : scale;
}
float Scale9Sprite::getScaleY() const {
    const float scale = Node::getScaleY();
    return _flippedY ? -scale : scale;
}
float Scale9Sprite::getScale() const { return getScaleX(); }

void Scale9Sprite::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    // draw queues the slices under the image's global z order, so the image must carry it in slice
    // mode too.
    if (_scale9Image != nullptr) _scale9Image->setGlobalZOrder(globalZOrder);
}

void Scale9Sprite::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_scale9Image != nullptr) _scale9Image->setCameraMask(mask, applyChildren);
}

// ---- Colour ----

void Scale9Sprite::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_scale9Image != nullptr) _scale9Image->updateDisplayedColor(_displayedColor);
    // The slices carry the colour in their vertices, so a new tint shows only after they are
    // rebuilt. The same holds for opacity below.
    _sliceSpriteDirty = true;
}

void Scale9Sprite::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_scale9Image != nullptr) _scale9Image->updateDisplayedOpacity(_displayedOpacity);
    _sliceSpriteDirty = true;
}

void Scale9Sprite::disableCascadeColor() {
    Node::disableCascadeColor();
    if (_scale9Image != nullptr) _scale9Image->updateDisplayedColor(Color3B::WHITE);
}

void Scale9Sprite::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    if (_scale9Image != nullptr) _scale9Image->updateDisplayedOpacity(255);
}

// ---- Slicing ----

void Scale9Sprite::updateSlicesIfNeeded() {
    // The dirty flag is left set while slicing is off, so changes made in the meantime are picked
    // up once it is turned on.
    if (!_scale9Enabled || !_sliceSpriteDirty) return;
    buildSlices();
    _sliceSpriteDirty = false;
}

void Scale9Sprite::buildSlices() {
    _sliceVertices.clear();
    _sliceIndices.clear();
    if (_scale9Image == nullptr || _scale9Image->getTexture() == nullptr) return;
    Texture2D* texture = _scale9Image->getTexture();
    if (_renderingType == RenderingType::SIMPLE) {
        // Simple rendering has no caps. This overwrites the stored insets, so a later switch to
        // another rendering type starts from a centre that covers the whole picture until insets
        // are set again.
        _insetLeft = _insetTop = _insetRight = _insetBottom = 0;
        _capInsetsInternal = Rect(0, 0, _originalSize.width, _originalSize.height);
    }
    // Everything below in pixels until the vertices.
    const float F = EngineServices::getInstance()->getContentScaleFactor();
    Rect c(_capInsetsInternal.origin.x * F, _capInsetsInternal.origin.y * F, _capInsetsInternal.size.width * F,
           _capInsetsInternal.size.height * F);
    Rect T(_spriteRect.origin.x * F, _spriteRect.origin.y * F, _spriteRect.size.width * F,
           _spriteRect.size.height * F);
    Size O(_originalSize.width * F, _originalSize.height * F);
    // The offset runs from the centre of the untrimmed picture to the centre of the trimmed
    // region. With an untrimmed width of 100, a region of 80 and an offset of 5, the left margin
    // is 5 + 10 = 15 and the right one 100 - 80 - 15 = 5.
    const float leftOffset = _offset.x * F + (O.width - T.size.width) / 2;
    const float bottomOffset = _offset.y * F + (O.height - T.size.height) / 2;
    const float rightOffset = O.width - T.size.width - leftOffset;
    const float topOffset = O.height - T.size.height - bottomOffset;
    // The border comes off only after the margins are known, since both sizes still include it
    // there. Shrinking this one first would make each margin of an untrimmed picture -1 instead of
    // 0.
    if (_isPatch9) O = Size(O.width - 2, O.height - 2);
    if (scale9IsZero(c)) c = Rect(O.width / 3, O.height / 3, O.width / 3, O.height / 3);

    const bool simple = _renderingType == RenderingType::SIMPLE;
    float leftW, centerW, rightW, topH, centerH, bottomH;
    if (!_spriteFrameRotated) {
        // Margins are not stored in the texture, so each cap loses its margin. With a width of
        // 100, margins 15 and 5, and a centre from 20 to 80, the parts are 5, 60 and 15, which add
        // up to the region's 80.
        leftW = c.origin.x - leftOffset;
        centerW = c.size.width;
        rightW = O.width - (c.origin.x + c.size.width) - rightOffset;
        topH = c.origin.y - topOffset;
        centerH = c.size.height;
        bottomH = O.height - (c.origin.y + c.size.height) - bottomOffset;
    } else {
        // A rotated frame lies on its side in the texture: its horizontal axis there runs from the
        // picture's bottom to its top, and its vertical axis from left to right. So the widths
        // come from the bottom and top caps, and the heights from the left and right ones.
        rightW = c.origin.y - topOffset;
        centerW = c.size.height;
        leftW = O.height - c.size.height - c.origin.y - bottomOffset;
        topH = c.origin.x - leftOffset;
        centerH = c.size.width;
        bottomH = O.width - (c.origin.x + c.size.width) - rightOffset;
    }
    for (float* part : {&leftW, &rightW}) {
        // A cap narrower than its margin has no texels, and the margin reaches into the centre. A
        // cap of 10 with a margin of 15 gives -5, so the centre loses 5 and the cap becomes 0.
        if (*part < 0) {
            centerW += *part;
            *part = 0;
        }
    }
    for (float* part : {&topH, &bottomH}) {
        if (*part < 0) {
            centerH += *part;
            *part = 0;
        }
    }
    if (_isPatch9) T = Rect(T.origin.x + 1.3f, T.origin.y + 1.3f, T.size.width - 2, T.size.height - 2);
    const float A = static_cast<float>(texture->getPixelsWide());
    const float B = static_cast<float>(texture->getPixelsHigh());
    float u[4], t[4];
    u[0] = T.origin.x / A;
    u[1] = (leftW + T.origin.x) / A;
    u[2] = (leftW + centerW + T.origin.x) / A;
    u[3] = (T.origin.x + (_spriteFrameRotated ? T.size.height : T.size.width)) / A;
    if (!_spriteFrameRotated) {
        t[0] = T.origin.y / B;
        t[1] = (topH + T.origin.y) / B;
        t[2] = (topH + centerH + T.origin.y) / B;
        t[3] = (T.origin.y + T.size.height) / B;
    } else {
        // Filled in reverse so that index 3 is the picture's left edge, which pairs with the first
        // column of vertices.
        t[3] = T.origin.y / B;
        t[2] = (topH + T.origin.y) / B;
        t[1] = (topH + centerH + T.origin.y) / B;
        t[0] = (T.origin.y + T.size.width) / B;
    }
    std::vector<Vec2> uv;
    if (simple) {
        uv = {Vec2(u[0], t[3]), Vec2(u[3], t[0])};
    } else {
        // Index 0 pairs the left edge with the bottom one, because vertices run upwards while
        // texture rows run downwards.
        uv = {Vec2(u[0], t[3]), Vec2(u[1], t[2]), Vec2(u[2], t[1]), Vec2(u[3], t[0])};
    }

    // Vertices in points.
    const Size P = _preferredSize;
    const float lo = leftOffset / F, bo = bottomOffset / F, ro = rightOffset / F, to = topOffset / F;
    std::vector<Vec2> xy;
    if (simple) {
        // The margins scale with the picture. For a 100 wide picture shown at 200 with margins 15
        // and 5, the quad spans 30 to 190.
        const float sx = P.width / (O.width / F);
        const float sy = P.height / (O.height / F);
        xy = {Vec2(lo * sx, bo * sy), Vec2(P.width - ro * sx, P.height - to * sy)};
    } else {
        const float leftCap = c.origin.x / F;
        const float rightCap = (O.width - c.origin.x - c.size.width) / F;
        const float centreWidth = c.size.width / F;
        const float topCap = c.origin.y / F;
        const float bottomCap = (O.height - c.origin.y - c.size.height) / F;
        const float centreHeight = c.size.height / F;
        // What remains for the centre once both caps keep their size. At a width of 200 with caps
        // of 20, margins 15 and 5, and a centre of 60, 160 remains, and the columns lie at 15, 20,
        // 180 and 195.
        float sizableW = P.width - leftCap - rightCap;
        float sizableH = P.height - topCap - bottomCap;
        float leftPart = leftCap - lo, rightPart = rightCap - ro, topPart = topCap - to, bottomPart = bottomCap - bo;
        // A centre of zero size has no scale; 1 keeps the negative-part fix-ups finite.
        const float hScale = centreWidth != 0 ? sizableW / centreWidth : 1.0f;
        const float vScale = centreHeight != 0 ? sizableH / centreHeight : 1.0f;
        float x0 = lo;
        if (leftPart < 0) {
            // The part of the margin that lies in the centre must stretch with it. With caps of
            // 10, a left margin of 15, a centre of 80 and a width of 200, the scale is 180 / 80 =
            // 2.25, so x0 becomes 15 + 5 * 1.25 = 21.25 and the centre 168.75, still ending at
            // 190.
            x0 -= leftPart * (hScale - 1);
            sizableW += leftPart * hScale;
            leftPart = 0;
        }
        if (rightPart < 0) {
            sizableW += rightPart * hScale;
            rightPart = 0;
        }
        if (topPart < 0) {
            sizableH += topPart * vScale;
            topPart = 0;
        }
        float y0 = bo;
        if (bottomPart < 0) {
            y0 -= bottomPart * (vScale - 1);
            sizableH += bottomPart * vScale;
            bottomPart = 0;
        }
        float x1, x2, x3, y1, y2, y3;
        if (sizableW < 0) {
            // The node is narrower than its two caps, so the centre collapses and the caps shrink
            // in proportion. Untrimmed caps of 20 and 20 in a width of 30 get a ratio of 0.75,
            // giving columns at 0, 15, 15 and 30. The zero test avoids a division by zero.
            const float ratio = (leftPart + rightPart) != 0 ? P.width / (leftPart + rightPart) : 0.0f;
            x1 = x0 + leftPart * ratio;
            x2 = x1;
            x3 = x1 + rightPart * ratio;
        } else {
            x1 = x0 + leftPart;
            x2 = x1 + sizableW;
            x3 = x2 + rightPart;
        }
        if (sizableH < 0) {
            const float ratio = (bottomPart + topPart) != 0 ? P.height / (bottomPart + topPart) : 0.0f;
            y1 = y0 + bottomPart * ratio;
            y2 = y1;
            y3 = y1 + topPart * ratio;
        } else {
            y1 = y0 + bottomPart;
            y2 = y1 + sizableH;
            y3 = y2 + topPart;
        }
        xy = {Vec2(x0, y0), Vec2(x1, y1), Vec2(x2, y2), Vec2(x3, y3)};
    }

    Color4B colour(_scale9Image->getDisplayedColor(), _scale9Image->getDisplayedOpacity());
    if (_scale9Image->isOpacityModifyRGB()) {
        // Matches the premultiplied blend function: a channel of 200 at alpha 128 becomes 100.
        colour.r = static_cast<GLubyte>(colour.r * colour.a / 255.0f);
        colour.g = static_cast<GLubyte>(colour.g * colour.a / 255.0f);
        colour.b = static_cast<GLubyte>(colour.b * colour.a / 255.0f);
    }
    const size_t n = xy.size();
    // The diagonal points expand into a grid stored row by row from the bottom: 4 vertices for
    // simple rendering, 16 for slices.
    _sliceVertices.resize(n * n);
    for (size_t j = 0; j < n; ++j) {
        for (size_t i = 0; i < n; ++i) {
            V3F_C4B_T2F& v = _sliceVertices[j * n + i];
            v.vertices = Vec3(xy[i].x, xy[j].y, 0);
            v.colors = colour;
            // For a rotated frame the row picks the horizontal texture coordinate and the column
            // the vertical one, which turns the picture upright.
            v.texCoords = _spriteFrameRotated ? Tex2F(uv[j].x, uv[i].y) : Tex2F(uv[i].x, uv[j].y);
        }
    }
    if (simple) {
        _sliceIndices = {0, 1, 2, 3, 2, 1};
    } else {
        for (unsigned short j = 0; j < 3; ++j) {
            for (unsigned short i = 0; i < 3; ++i) {
                // The cell's lower left vertex; adding 4 moves up one row. Cell i = 2, j = 1 has b
                // = 6 and yields the triangles 10, 6, 11 and 7, 11, 6. Both loops stop at 3
                // because four points enclose three cells.
                const unsigned short b = static_cast<unsigned short>(i + 4 * j);
                _sliceIndices.insert(_sliceIndices.end(), {static_cast<unsigned short>(b + 4), b,
                                                           static_cast<unsigned short>(b + 5),
                                                           static_cast<unsigned short>(b + 1),
                                                           static_cast<unsigned short>(b + 5), b});
            }
        }
    }
}

void Scale9Sprite::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    // Done before draw, which skips a node with no slices.
    updateSlicesIfNeeded();
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    _director->pushMatrix(MatrixStackType::MODELVIEW);
    _director->loadMatrix(MatrixStackType::MODELVIEW, _modelViewTransform);
    sortAllChildren();
    ssize_t i = 0;
    // Children with a negative local z go behind this node's picture and the rest in front. The
    // index carries on into the last loop, so each child is visited once.
    for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }
    // Slicing on means draw produces the picture; off means the image is visited here, before or
    // after draw by its own local z. The two never both happen.
    const bool imageAsChild = !_scale9Enabled && _scale9Image != nullptr;
    if (imageAsChild && _scale9Image->getLocalZOrder() < 0) _scale9Image->visit(renderer, _modelViewTransform, flags);
    if (isVisitableByVisitingCamera()) draw(renderer, _modelViewTransform, flags);
    if (imageAsChild && _scale9Image->getLocalZOrder() >= 0) _scale9Image->visit(renderer, _modelViewTransform, flags);
    for (; i < _children.size(); ++i) _children.at(i)->visit(renderer, _modelViewTransform, flags);
    _director->popMatrix(MatrixStackType::MODELVIEW);
}

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_scale9Image == nullptr || !_scale9Enabled || _sliceVertices.empty()) return;
    _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds) return;
    TrianglesCommand::Triangles triangles;
    // The command receives pointers into the slice vectors, so these must not be cleared or
    // resized while the renderer may still read them.
    triangles.verts = _sliceVertices.data();
    triangles.indices = _sliceIndices.data();
    triangles.vertCount = static_cast<ssize_t>(_sliceVertices.size());
    triangles.indexCount = static_cast<ssize_t>(_sliceIndices.size());
    _trianglesCommand.init(_scale9Image->getGlobalZOrder(), _scale9Image->getTexture()->getName(),
                           _scale9Image->getGLProgramState(), _blendFunc, triangles, transform, flags);
    renderer->addCommand(&_trianglesCommand);
}

} // namespace ui
} // namespace tessera
