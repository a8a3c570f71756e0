/*
 * Draws two kinds of widget through one Scale9Sprite each: a picture that fills the widget, and a
 * bar that reveals a share of its picture from the left or right edge. Loading a texture records
 * the picture's natural size, which then drives the widget's size, the cap insets and the scaling.
 * A load or a size change marks the renderer dirty, and adaptRenderers() later fits it to the
 * content size. initRenderer() has to run before a texture can be loaded.
 */
#include "tessera/ui/TSImageView.h"

#include <algorithm>
#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/ui/TSScale9Sprite.h"
#include "tessera/ui/TSUIHelper.h"

namespace tessera {
namespace ui {

namespace {
// Namespace-scope objects, so their constructors run during static initialisation; each one pairs
// a type name with the function that makes such a widget.
const ObjectFactory::TypeEntry kImageViewTypeEntry("ImageView", &ImageView::createInstance);
const ObjectFactory::TypeEntry kLoadingBarTypeEntry("LoadingBar", &LoadingBar::createInstance);
// Below zero, so the picture sorts beneath protected children of order zero or more.
constexpr int kImageViewRendererZ = -1;
constexpr int kImageViewRendererTag = -1;

// Loads a file or a sprite frame into a nine-slice renderer.
void imageViewLoad(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type) {
    // A type other than LOCAL or PLIST leaves the renderer's current picture in place.
    if (type == Widget::TextureResType::LOCAL) {
        renderer->initWithFile(name);
    } else if (type == Widget::TextureResType::PLIST) {
        renderer->initWithSpriteFrameName(name);
    }
}
// A widget made by new() without init has no image: what needs it does nothing, and a setter
// says so once per call.
bool imageViewHasRenderer(const Scale9Sprite* renderer, const char* widget, const char* call) {
    if (renderer != nullptr) return true;
    if (call != nullptr) log("%s: %s ignored, the widget was not initialised (no init after new)", widget, call);
    return false;
}
} // namespace

// ---- ImageView ----

ImageView* ImageView::create() {
    // The nothrow form gives null when memory runs out, so the test below covers both that and a
    // failed init, and deleting null does nothing. On success the widget is autoreleased: a caller
    // that wants to keep it must retain it or add it to a parent.
    auto* view = new (std::nothrow) ImageView();
    if (view != nullptr && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

ImageView* ImageView::create(const std::string& fileName, TextureResType type) {
    auto* view = new (std::nothrow) ImageView();
    // Fails only when the base init fails. An empty file name still yields a widget, just one
    // without a picture.
    if (view != nullptr && view->init(fileName, type)) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

Ref* ImageView::createInstance() { return ImageView::create(); }

bool ImageView::init() {
    if (!Widget::init()) return false;
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& fileName, TextureResType type) {
    // The base init comes first because loadTexture() does nothing until the renderer exists.
    if (!Widget::init()) return false;
    loadTexture(fileName, type);
    return true;
}

void ImageView::initRenderer() {
    _imageRenderer = Scale9Sprite::create();
    _imageRenderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    // As a protected child the renderer stays out of the public child list, so code that walks or
    // clears the ordinary children does not meet it.
    addProtectedChild(_imageRenderer, kImageViewRendererZ, kImageViewRendererTag);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType type) {
    // The empty name is tested first, so it is ignored without a log line even when there is no
    // renderer.
    if (fileName.empty() || !imageViewHasRenderer(_imageRenderer, "ImageView", "loadTexture")) return;
    _textureFile = fileName;
    _imageTexType = type;
    imageViewLoad(_imageRenderer, fileName, type);
    // A widget with a fixed size that nobody has set yet takes the picture's natural size. With a
    // 64x32 picture a zero _customSize becomes 64x32, while a _customSize of 100x100 is kept.
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _imageRenderer->getContentSize();
    setupTexture();
}

void ImageView::setupTexture() {
    // The natural size is read first because adaptSizeToRenderer() needs it. Colour and opacity
    // are applied again for the newly loaded picture, and the dirty flag makes the next
    // adaptRenderers() refit the renderer even if the widget's size did not change.
    _imageTextureSize = _imageRenderer->getContentSize();
    reapplyColorAndOpacity();
    adaptSizeToRenderer(_imageTextureSize);
    _imageRendererAdaptDirty = true;
}

void ImageView::setTextureRect(const Rect& rect) {
    // While slicing is on the call is dropped without a log line.
    if (_scale9Enabled || !imageViewHasRenderer(_imageRenderer, "ImageView", "setTextureRect")) return;
    if (Sprite* sprite = _imageRenderer->getSprite()) sprite->setTextureRect(rect);
}

void ImageView::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled || !imageViewHasRenderer(_imageRenderer, "ImageView", "setScale9Enabled")) return;
    // The flag must change before setCapInsets() below, which passes the insets to the renderer
    // only while slicing is on. Insets set earlier in plain mode were merely stored and reach the
    // renderer through that call.
    _scale9Enabled = enabled;
    _imageRenderer->setRenderingType(enabled ? Scale9Sprite::RenderingType::SLICE
                                             : Scale9Sprite::RenderingType::SIMPLE);
    swapIgnoreSizeForScale9(enabled, _prevIgnoreSize);
    setCapInsets(_capInsets);
    _imageRendererAdaptDirty = true;
}

void ImageView::setCapInsets(const Rect& capInsets) {
    if (!imageViewHasRenderer(_imageRenderer, "ImageView", "setCapInsets")) return;
    // Keeps the insets within the picture's natural size, so getCapInsets() can return a different
    // rectangle from the one passed in.
    _capInsets = Helper::restrictCapInsetRect(capInsets, _imageTextureSize);
    if (_scale9Enabled) _imageRenderer->setCapInsets(_capInsets);
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    // A sliced image refuses to follow its natural size, though a request to stop following it is
    // accepted. An accepted value is also kept in _prevIgnoreSize, which setScale9Enabled() hands
    // on when the mode switches; a refused one changes nothing.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* ImageView::getVirtualRenderer() { return _imageRenderer; }

RenderFile ImageView::getRenderFile() const { return RenderFile(_imageTexType, _textureFile); }

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    // Only marks the work, so several size changes before the next adaptRenderers() cost a single
    // refit.
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    if (!_imageRendererAdaptDirty || _imageRenderer == nullptr) return;
    // The picture fills the whole content size in both modes and sits at its centre: a 200x100
    // widget puts it at (100, 50). Without a renderer the flag stays set, so the fit is still
    // pending when one appears.
    _imageRenderer->setPreferredSize(_contentSize);
    _imageRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    _imageRendererAdaptDirty = false;
}

Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::copyClassSpecificProperties(Widget* model) {
    auto* view = dynamic_cast<ImageView*>(model);
    // A model of another class gives a null cast, and nothing is copied.
    if (view == nullptr || view->_imageRenderer == nullptr) return;
    _prevIgnoreSize = view->_prevIgnoreSize;
    setScale9Enabled(view->_scale9Enabled);
    if (Sprite* sprite = view->_imageRenderer->getSprite()) {
        // Takes the model's sprite frame directly, so the clone needs no lookup by file or frame
        // name.
        _imageRenderer->initWithSpriteFrame(sprite->getSpriteFrame());
        setupTexture();
    }
    // Comes after setupTexture(), which fills in _imageTextureSize; before that the insets would
    // be limited against the clone's old picture size.
    setCapInsets(view->_capInsets);
}

// ---- LoadingBar ----

LoadingBar* LoadingBar::create() {
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar != nullptr && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

LoadingBar* LoadingBar::create(const std::string& textureName, float percentage) {
    return create(textureName, TextureResType::LOCAL, percentage);
}

LoadingBar* LoadingBar::create(const std::string& textureName, TextureResType type, float percentage) {
    LoadingBar* bar = create();
    if (bar == nullptr) return nullptr;
    // The texture goes before the percentage, because loading it is what can give the bar its
    // length; setPercent() redraws only once that length is above zero. A bar made by name starts
    // at 0 by default, while one from the plain create() starts at 100.
    bar->loadTexture(textureName, type);
    bar->setPercent(percentage);
    return bar;
}

Ref* LoadingBar::createInstance() { return LoadingBar::create(); }

void LoadingBar::initRenderer() {
    _barRenderer = Scale9Sprite::create();
    _barRenderer->setScale9Enabled(false);
    addProtectedChild(_barRenderer, kImageViewRendererZ, kImageViewRendererTag);
    // The left-middle anchor matches the default direction, LEFT, so the bar grows rightwards from
    // its left edge.
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType type) {
    if (texture.empty() || !imageViewHasRenderer(_barRenderer, "LoadingBar", "loadTexture")) return;
    _textureFile = texture;
    _renderBarTexType = type;
    imageViewLoad(_barRenderer, texture, type);
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _barRenderer->getContentSize();
    setupTexture();
}

void LoadingBar::setupTexture() {
    // Taken while the new picture is still whole, since updateProgressBar() measures the visible
    // share against this full width.
    _barRendererTextureSize = _barRenderer->getContentSize();
    _barRenderer->setAnchorPoint(_direction == Direction::LEFT ? Vec2(0.0f, 0.5f) : Vec2(1.0f, 0.5f));
    applyFlip();
    _barRenderer->setCapInsets(_capInsets);
    reapplyColorAndOpacity();
    // Runs before updateProgressBar() because it settles _totalLength, from which a sliced bar
    // takes its width.
    barRendererScaleChangedWithSize();
    adaptSizeToRenderer(_barRendererTextureSize);
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

// A right-to-left bar mirrors its image, so the revealed part sits at the right edge.
void LoadingBar::applyFlip() {
    if (_scale9Enabled || _barRenderer == nullptr) return;
    if (Sprite* sprite = _barRenderer->getSprite()) sprite->setFlippedX(_direction != Direction::LEFT);
}

void LoadingBar::setDirection(Direction direction) {
    if (_direction == direction) return;
    // Stored even without a renderer, so that a later setupTexture() picks the right anchor.
    _direction = direction;
    if (_barRenderer == nullptr) return;
    // Anchor and position change together so that the fixed edge stays put while the width varies.
    // With a length of 200 at 25 percent, a RIGHT bar covers 150 to 200 and a LEFT bar covers 0 to
    // 50.
    if (direction == Direction::RIGHT) {
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
        _barRenderer->setPosition(_totalLength, _contentSize.height / 2.0f);
    } else if (direction == Direction::LEFT) {
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
        _barRenderer->setPosition(0.0f, _contentSize.height / 2.0f);
    }
    applyFlip();
}

void LoadingBar::setPercent(float percent) {
    // Clamps to 0..100: 130 becomes 100 and -5 becomes 0. The argument order matters for a NaN,
    // which fails the comparison inside std::max and so becomes 0.
    percent = std::min(100.0f, std::max(0.0f, percent));
    if (_percent == percent) return;
    _percent = percent;
    // With no length yet the value is only stored, and the next updateProgressBar() uses it.
    if (_totalLength > 0) updateProgressBar();
}

void LoadingBar::updateProgressBar() {
    if (_barRenderer == nullptr) return;
    if (_scale9Enabled) {
        // A sliced bar is resized rather than cut, so its end caps keep their shape: 40 percent of
        // a length of 200 gives a width of 80.
        _barRenderer->setPreferredSize(Size(_percent / 100.0f * _totalLength, _contentSize.height));
        return;
    }
    Sprite* sprite = _barRenderer->getSprite();
    if (sprite == nullptr) return;
    Rect rect = sprite->getTextureRect();
    // A plain bar shows part of its texture instead of squeezing it: a 300 wide picture at 40
    // percent keeps its first 120 units. The rotated flag is passed back unchanged so that a frame
    // stored turned in its sheet is still read the right way.
    rect.size.width = _barRendererTextureSize.width * (_percent / 100.0f);
    sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (_scale9Enabled == enabled || !imageViewHasRenderer(_barRenderer, "LoadingBar", "setScale9Enabled")) return;
    _scale9Enabled = enabled;
    _barRenderer->setScale9Enabled(enabled);
    swapIgnoreSizeForScale9(enabled, _prevIgnoreSize);
    setCapInsets(_capInsets);
    // The two modes show progress by different means, preferred size or texture rectangle, so the
    // current percentage has to be applied again after a switch.
    updateProgressBar();
    _barRendererAdaptDirty = true;
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    if (!imageViewHasRenderer(_barRenderer, "LoadingBar", "setCapInsets")) return;
    _capInsets = Helper::restrictCapInsetRect(capInsets, _barRendererTextureSize);
    if (_scale9Enabled) _barRenderer->setCapInsets(_capInsets);
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    // Slicing needs an explicit size, so only a request to leave natural sizing gets through while
    // it is on.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* LoadingBar::getVirtualRenderer() { return _barRenderer; }

RenderFile LoadingBar::getRenderFile() const { return RenderFile(_renderBarTexType, _textureFile); }

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (!_barRendererAdaptDirty || _barRenderer == nullptr) return;
    barRendererScaleChangedWithSize();
    _barRendererAdaptDirty = false;
}

void LoadingBar::barRendererScaleChangedWithSize() {
    if (_barRenderer == nullptr) return;
    if (_unifySize) {
        _totalLength = _contentSize.width;
        setPercent(_percent);
    } else if (_ignoreSize) {
        // At natural size a plain bar is as long as its picture and is not scaled.
        if (!_scale9Enabled) {
            _totalLength = _barRendererTextureSize.width;
            _barRenderer->setScale(1.0f);
        }
    } else {
        _totalLength = _contentSize.width;
        // A sliced bar gets its size from the preferred size alone, so the scale goes back to 1; a
        // scale left over from plain mode would multiply it.
        if (_scale9Enabled) {
            _barRenderer->setPreferredSize(Size(_percent / 100.0f * _totalLength, _contentSize.height));
            _barRenderer->setScale(1.0f);
        } else {
            const Size& texture = _barRendererTextureSize;
            // Avoids a division by zero while there is no picture, or one without area.
            if (texture.width <= 0 || texture.height <= 0) {
                _barRenderer->setScale(1.0f);
                return;
            }
            // The scale is measured against the full picture, not the visible part. A 100x20
            // picture in a 200x40 bar gets a scale of 2 both ways, and at 50 percent the 50 units
            // left by the cut cover 100 of the 200.
            _barRenderer->setScaleX(_contentSize.width / texture.width);
            _barRenderer->setScaleY(_contentSize.height / texture.height);
        }
    }
    // The bar is placed at its fixed edge, which for a right-to-left bar depends on the
    // _totalLength chosen above.
    if (_direction == Direction::LEFT) {
        _barRenderer->setPosition(0.0f, _contentSize.height / 2.0f);
    } else {
        _barRenderer->setPosition(_totalLength, _contentSize.height / 2.0f);
    }
}

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

void LoadingBar::copyClassSpecificProperties(Widget* model) {
    auto* bar = dynamic_cast<LoadingBar*>(model);
    if (bar == nullptr || bar->_barRenderer == nullptr) return;
    _prevIgnoreSize = bar->_prevIgnoreSize;
    setScale9Enabled(bar->_scale9Enabled);
    if (Sprite* sprite = bar->_barRenderer->getSprite()) {
        // Only the frame is taken over; setupTexture() then measures the whole picture, and the
        // percentage is applied to it afterwards.
        _barRenderer->initWithSpriteFrame(sprite->getSpriteFrame());
        setupTexture();
    }
    setCapInsets(bar->_capInsets);
    setPercent(bar->_percent);
    // Placed after setupTexture() because a RIGHT bar is positioned at _totalLength, which that
    // call brings up to date.
    setDirection(bar->_direction);
}

} // namespace ui
} // namespace tessera
