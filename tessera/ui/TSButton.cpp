/*
 * A touchable widget that draws itself with three Scale9Sprite images, for the normal, pressed and
 * disabled states, and an optional title label made on first use. Loading an image records its
 * name, type, natural size and a loaded flag, then marks it dirty; adaptRenderers later fits the
 * dirty images to the content size. The state callbacks read the loaded flags to choose between
 * swapping images and zooming or greying the normal one. The button's own size comes from the
 * image, the title or a custom size, depending on _unifySize, _ignoreSize and _scale9Enabled. The
 * images must exist before they are loaded or sliced, which hasRenderers checks.
 */
#include "tessera/ui/TSButton.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteFrame.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSScale9Sprite.h"
#include "tessera/ui/TSUIHelper.h"

namespace tessera {
namespace ui {

namespace {
// Built with the program's static objects, this gives the factory the name "Button" together with
// the function that creates one.
const ObjectFactory::TypeEntry kButtonTypeEntry("Button", &Button::createInstance);
// The title's z is one above the images', so the text is drawn over whichever image is showing.
constexpr int kButtonRendererZ = -2;
constexpr int kButtonTitleZ = -1;
constexpr int kButtonRendererTag = -1;
constexpr float kButtonZoomDuration = 0.05f;
} // namespace

Button::Button() { setTouchEnabled(true); }

Button::~Button() = default;

// A button made by new() without init has no images: what needs them does nothing, and a
// setter says so once per call. Its title is made on demand and works either way.
bool Button::hasRenderers(const char* call) const {
    // Testing one image is enough, since initRenderer makes the three together. Internal callers
    // pass a null name to make the same check without logging.
    if (_buttonNormalRenderer != nullptr) return true;
    if (call != nullptr) log("Button: %s ignored, the button was not initialised (no init after new)", call);
    return false;
}

Button* Button::create() {
    auto* button = new (std::nothrow) Button();
    if (button != nullptr && button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    auto* button = new (std::nothrow) Button();
    if (button != nullptr && button->init(normalImage, selectedImage, disableImage, texType)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

Ref* Button::createInstance() { return Button::create(); }

bool Button::init() { return Widget::init(); }

// The base init has to succeed before the images are loaded, because loadTextures ignores the call
// when there are no renderers.
bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureResType texType) {
    if (!Widget::init()) return false;
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

// All three images start in simple, unsliced mode; setScale9Enabled switches them together later.
// They are protected children, which keeps them apart from the children a user adds.
void Button::initRenderer() {
    _buttonNormalRenderer = Scale9Sprite::create();
    _buttonClickedRenderer = Scale9Sprite::create();
    _buttonDisabledRenderer = Scale9Sprite::create();
    for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        renderer->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        addProtectedChild(renderer, kButtonRendererZ, kButtonRendererTag);
    }
}

// An empty name empties the image instead of loading one. LOCAL takes the name as a file, PLIST as
// the name of a sprite frame.
void Button::buttonLoad(Scale9Sprite* renderer, const std::string& name, TextureResType type) {
    if (name.empty()) {
        renderer->resetRender();
        return;
    }
    if (type == TextureResType::LOCAL) {
        renderer->initWithFile(name);
    } else if (type == TextureResType::PLIST) {
        renderer->initWithSpriteFrameName(name);
    }
}

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    if (!hasRenderers("loadTextures")) return;
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

// The normal image is the one that can change the button's size. The order matters: the sprite is
// loaded first, then its size is read for _customSize and by setupNormalTexture.
void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    if (!hasRenderers("loadTextureNormal")) return;
    _normalFileName = normal;
    _normalTexType = texType;
    buttonLoad(_buttonNormalRenderer, normal, texType);
    // A button with a fixed size but none chosen yet takes the size of its first image: 120 by 40
    // with a zero _customSize makes it 120 by 40. A later image leaves that size alone, as it is
    // no longer zero.
    if (!_ignoreSize && _customSize.equals(Size::ZERO)) _customSize = _buttonNormalRenderer->getContentSize();
    setupNormalTexture(!normal.empty());
}

// Shared by loading and cloning: call it once the normal sprite has its new content, since it
// records the natural size from there.
void Button::setupNormalTexture(bool loaded) {
    if (!hasRenderers(nullptr)) return;
    _normalTextureSize = _buttonNormalRenderer->getContentSize();
    reapplyColorAndOpacity();
    // With _unifySize the button must hold both title and image, so the larger extents are used; a
    // sliced button keeps its custom size instead. Without _unifySize the image alone is passed
    // on.
    if (_unifySize) {
        if (!_scale9Enabled) adaptSizeToRenderer(getTitleOrImageSize());
    } else {
        adaptSizeToRenderer(_normalTextureSize);
    }
    _normalTextureLoaded = loaded;
    _normalTextureAdaptDirty = true;
}

// Unlike the normal image, this one does not affect the button's size; its natural size is kept to
// limit its cap insets. The loaded flag later decides whether a press swaps images or zooms the
// normal one.
void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    if (!hasRenderers("loadTexturePressed")) return;
    _clickedFileName = selected;
    _pressedTexType = texType;
    buttonLoad(_buttonClickedRenderer, selected, texType);
    _pressedTextureSize = _buttonClickedRenderer->getContentSize();
    reapplyColorAndOpacity();
    _pressedTextureLoaded = !selected.empty();
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (!hasRenderers("loadTextureDisabled")) return;
    _disabledFileName = disabled;
    _disabledTexType = texType;
    buttonLoad(_buttonDisabledRenderer, disabled, texType);
    _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
    reapplyColorAndOpacity();
    // onStateChangedToDisabled reads this flag: without a disabled image it greys the normal one.
    _disabledTextureLoaded = !disabled.empty();
    _disabledTextureAdaptDirty = true;
}

// Puts the record back to an empty LOCAL name with zero size, and clears the dirty flag because
// there is no image left to fit. With the loaded flag off, getVirtualRendererSize can use the
// title's size.
void Button::resetNormalRender() {
    if (!hasRenderers("resetNormalRender")) return;
    _normalFileName.clear();
    _normalTexType = TextureResType::LOCAL;
    _normalTextureSize = Size::ZERO;
    _normalTextureLoaded = false;
    _normalTextureAdaptDirty = false;
    _buttonNormalRenderer->resetRender();
}

void Button::resetPressedRender() {
    if (!hasRenderers("resetPressedRender")) return;
    _clickedFileName.clear();
    _pressedTexType = TextureResType::LOCAL;
    _pressedTextureSize = Size::ZERO;
    _pressedTextureLoaded = false;
    _pressedTextureAdaptDirty = false;
    _buttonClickedRenderer->resetRender();
}

void Button::resetDisabledRender() {
    if (!hasRenderers("resetDisabledRender")) return;
    _disabledFileName.clear();
    _disabledTexType = TextureResType::LOCAL;
    _disabledTextureSize = Size::ZERO;
    _disabledTextureLoaded = false;
    _disabledTextureAdaptDirty = false;
    _buttonDisabledRenderer->resetRender();
}

RenderFile Button::getNormalFile() const { return RenderFile(_normalTexType, _normalFileName); }
RenderFile Button::getPressedFile() const { return RenderFile(_pressedTexType, _clickedFileName); }
RenderFile Button::getDisabledFile() const { return RenderFile(_disabledTexType, _disabledFileName); }

// ---- Nine-slicing ----

void Button::setScale9Enabled(bool enabled) {
    // The comparison comes first, so asking for the current mode on a button without images
    // returns without a log line.
    if (_scale9Enabled == enabled || !hasRenderers("setScale9Enabled")) return;
    _scale9Enabled = enabled;
    const auto type = enabled ? Scale9Sprite::RenderingType::SLICE : Scale9Sprite::RenderingType::SIMPLE;
    for (Scale9Sprite* renderer : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisabledRenderer}) {
        renderer->setRenderingType(type);
    }
    swapIgnoreSizeForScale9(enabled, _prevIgnoreSize);
    // The inset setters pass the insets to the sprites just while slicing is on, so the stored
    // ones are applied again here, after _scale9Enabled and the rendering type have changed.
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    // The remembered style is dropped before the unchanged bright flag is set again, so the state
    // display starts from no style.
    _brightStyle = BrightStyle::NONE;
    setBright(_bright);
    _normalTextureAdaptDirty = _pressedTextureAdaptDirty = _disabledTextureAdaptDirty = true;
}

// The same rectangle goes to the three images, but each limits it to its own texture size, so the
// stored insets can differ.
void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    if (!hasRenderers("setCapInsetsNormalRenderer")) return;
    // The limit is the size recorded when the image was loaded, so load the image before setting
    // its insets. The result is stored even with slicing off, ready for setScale9Enabled.
    _capInsetsNormal = Helper::restrictCapInsetRect(capInsets, _normalTextureSize);
    if (_scale9Enabled) _buttonNormalRenderer->setCapInsets(_capInsetsNormal);
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    if (!hasRenderers("setCapInsetsPressedRenderer")) return;
    _capInsetsPressed = Helper::restrictCapInsetRect(capInsets, _pressedTextureSize);
    if (_scale9Enabled) _buttonClickedRenderer->setCapInsets(_capInsetsPressed);
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    if (!hasRenderers("setCapInsetsDisabledRenderer")) return;
    _capInsetsDisabled = Helper::restrictCapInsetRect(capInsets, _disabledTextureSize);
    if (_scale9Enabled) _buttonDisabledRenderer->setCapInsets(_capInsetsDisabled);
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // A unified button works out its size from its content, so the flag is not stored and the size
    // is just brought up to date.
    if (_unifySize) {
        updateContentSize();
        return;
    }
    // A sliced button is meant to be stretched, so a request to follow the image's natural size is
    // turned down.
    if (_scale9Enabled && ignore) return;
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void Button::updateContentSize() {
    if (_unifySize) {
        // This calls Node's setContentSize directly, past the Widget level, so onSizeChanged is
        // called by hand; without it the title would not be centred again and the images would not
        // be marked for fitting.
        Node::setContentSize(_scale9Enabled ? _customSize : getTitleOrImageSize());
        onSizeChanged();
        return;
    }
    // A button that does not ignore its custom size keeps it, whatever the title or image
    // measures.
    if (_ignoreSize) setContentSize(getVirtualRendererSize());
}

// ---- State display ----

void Button::onStateChangedToNormal() {
    if (!hasRenderers(nullptr)) return;
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisabledRenderer->setVisible(false);
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    if (_pressedTextureLoaded) {
        // With a pressed image and no pressed action, the press changed visibility alone, so there
        // is no scale to restore.
        if (!_pressedActionEnabled) return;
        _buttonNormalRenderer->stopAllActions();
        _buttonClickedRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(1.0f);
        _buttonClickedRenderer->setScale(1.0f);
        if (_titleRenderer != nullptr) {
            _titleRenderer->stopAllActions();
            // A unified button eases its title back to full size over kButtonZoomDuration;
            // otherwise the title returns at once.
            if (_unifySize) {
                _titleRenderer->runAction(ScaleTo::create(kButtonZoomDuration, 1.0f, 1.0f));
            } else {
                _titleRenderer->setScaleX(1.0f);
                _titleRenderer->setScaleY(1.0f);
            }
        }
    } else {
        // Without a pressed image the press enlarged the normal image and title directly, so both
        // are put back here. Running actions are stopped first, or they would go on changing the
        // scale.
        _buttonNormalRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(1.0f);
        if (_titleRenderer != nullptr) {
            _titleRenderer->stopAllActions();
            _titleRenderer->setScaleX(1.0f);
            _titleRenderer->setScaleY(1.0f);
        }
    }
}

void Button::onStateChangedToPressed() {
    if (!hasRenderers(nullptr)) return;
    _buttonNormalRenderer->setState(Scale9Sprite::State::NORMAL);
    // _zoomScale is the extra part, not the whole factor: 0.1 gives a scale of 1.1.
    const float zoomed = 1.0f + _zoomScale;
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            // The visible pressed image grows over kButtonZoomDuration, while the hidden normal
            // image is set to the final scale at once.
            _buttonClickedRenderer->runAction(ScaleTo::create(kButtonZoomDuration, zoomed, zoomed));
            _buttonNormalRenderer->setScale(zoomed, zoomed);
            if (_titleRenderer != nullptr) {
                _titleRenderer->stopAllActions();
                _titleRenderer->runAction(ScaleTo::create(kButtonZoomDuration, zoomed, zoomed));
            }
        }
    } else {
        // With no pressed image the normal one stays visible and stands in for it, enlarged at
        // once with no action.
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisabledRenderer->setVisible(false);
        _buttonNormalRenderer->stopAllActions();
        _buttonNormalRenderer->setScale(zoomed, zoomed);
        if (_titleRenderer != nullptr) {
            _titleRenderer->stopAllActions();
            _titleRenderer->setScaleX(zoomed);
            _titleRenderer->setScaleY(zoomed);
        }
    }
}

void Button::onStateChangedToDisabled() {
    if (!hasRenderers(nullptr)) return;
    // Without a disabled image the normal one stays in use and is greyed if it was loaded. The
    // grey ends when either of the other two callbacks sets State::NORMAL.
    if (!_disabledTextureLoaded) {
        if (_normalTextureLoaded) _buttonNormalRenderer->setState(Scale9Sprite::State::GRAY);
    } else {
        _buttonNormalRenderer->setVisible(false);
        _buttonDisabledRenderer->setVisible(true);
    }
    _buttonClickedRenderer->setVisible(false);
    // Undoes the zoom in case the button was disabled while pressed.
    _buttonNormalRenderer->setScale(1.0f);
    _buttonClickedRenderer->setScale(1.0f);
}

Node* Button::getVirtualRenderer() {
    // A button that is not bright reports the disabled image whatever its style. A style other
    // than NORMAL or HIGHLIGHT gives null, so callers must allow for that.
    if (!_bright) return _buttonDisabledRenderer;
    switch (_brightStyle) {
    case BrightStyle::NORMAL:
        return _buttonNormalRenderer;
    case BrightStyle::HIGHLIGHT:
        return _buttonClickedRenderer;
    default:
        return nullptr;
    }
}

Size Button::getVirtualRendererSize() const {
    if (_unifySize) return getTitleOrImageSize();
    // A button with text and no normal image takes the title's size; once an image is loaded, the
    // image's natural size wins.
    if (_titleRenderer != nullptr && !_titleRenderer->getString().empty() && !_normalTextureLoaded) {
        return _titleRenderer->getContentSize();
    }
    return _normalTextureSize;
}

Size Button::getTitleOrImageSize() const {
    Size title;
    if (_titleRenderer != nullptr) title = _titleRenderer->getContentSize();
    Size image;
    if (_buttonNormalRenderer != nullptr) image = _buttonNormalRenderer->getContentSize();
    // Width and height are chosen separately: a title of 80 by 20 over an image of 60 by 30 gives
    // 80 by 30.
    return Size(std::max(title.width, image.width), std::max(title.height, image.height));
}

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    // The title is centred at once, while the images are marked here and fitted later by
    // adaptRenderers.
    if (_titleRenderer != nullptr) _titleRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    _normalTextureAdaptDirty = _pressedTextureAdaptDirty = _disabledTextureAdaptDirty = true;
}

// Stretches and centres the images whose dirty flag is set, then clears the flag so that unchanged
// images are not fitted again. For a content size of 100 by 40 the centre is (50, 20).
void Button::adaptRenderers() {
    if (!hasRenderers(nullptr)) return;
    const Vec2 centre(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    if (_normalTextureAdaptDirty) {
        _buttonNormalRenderer->setPreferredSize(_contentSize);
        _buttonNormalRenderer->setPosition(centre);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        _buttonClickedRenderer->setPreferredSize(_contentSize);
        _buttonClickedRenderer->setPosition(centre);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        _buttonDisabledRenderer->setPreferredSize(_contentSize);
        _buttonDisabledRenderer->setPosition(centre);
        _disabledTextureAdaptDirty = false;
    }
}

// ---- Title ----

void Button::createTitleRendererIfNeeded() {
    if (_titleRenderer != nullptr) return;
    _titleRenderer = Label::create();
    // With the anchor in the middle, placing the label at the button's centre centres the text
    // whatever its length.
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_titleRenderer, kButtonTitleZ, kButtonRendererTag);
}

void Button::setTitleText(const std::string& text) {
    // Setting an empty text on a button with no title returns here, so no label is made for it.
    if (text == getTitleText()) return;
    createTitleRendererIfNeeded();
    _titleRenderer->setString(text);
    // The label may be new, so the stored font size is applied to it before it is measured.
    setTitleFontSize(static_cast<float>(_fontSize));
    // setTitleFontSize skips this update for a bitmap font, so it is repeated here to cover that
    // case.
    updateContentSize();
    // A button with a fixed size may not have gone through onSizeChanged, which would otherwise
    // place the title.
    _titleRenderer->setPosition(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
}

std::string Button::getTitleText() const { return _titleRenderer != nullptr ? _titleRenderer->getString() : ""; }

void Button::setTitleColor(const Color3B& color) {
    createTitleRendererIfNeeded();
    _titleRenderer->setTextColor(Color4B(color, 255));
}

Color3B Button::getTitleColor() const {
    if (_titleRenderer == nullptr) return Color3B::WHITE;
    const Color4B& c = _titleRenderer->getTextColor();
    return Color3B(c.r, c.g, c.b);
}

void Button::setTitleFontSize(float size) {
    createTitleRendererIfNeeded();
    // The size is kept as an int, so a fractional part is not preserved. For a bitmap font it is
    // just remembered, and a later change to another font kind uses it.
    _fontSize = utils::clampToInt(size);
    if (_type == FontType::SYSTEM) {
        _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
    } else if (_type == FontType::TTF) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = static_cast<float>(_fontSize);
        _titleRenderer->setTTFConfig(config);
    }
    if (_type != FontType::BMFONT) updateContentSize();
}

void Button::setTitleFontName(const std::string& fontName) {
    createTitleRendererIfNeeded();
    // A name that exists as a file is loaded as a font file; any other name is taken as a system
    // font's.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        std::string lower = fontName;
        // Lower-casing lets "Title.FNT" match ".fnt" as well. The lambda takes unsigned char
        // because std::tolower is undefined for negative values other than EOF.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (lower.find(".fnt") != std::string::npos) {
            _titleRenderer->setBMFontFilePath(fontName, Vec2::ZERO, 0);
            _type = FontType::BMFONT;
        } else {
            TTFConfig config = _titleRenderer->getTTFConfig();
            config.fontFilePath = fontName;
            config.fontSize = static_cast<float>(_fontSize);
            _titleRenderer->setTTFConfig(config);
            _type = FontType::TTF;
        }
    } else {
        _titleRenderer->setSystemFontName(fontName);
        // _type still holds the previous kind here, which is how a change from a font file to a
        // system font is noticed; it must be updated after this test.
        if (_type == FontType::TTF) _titleRenderer->requestSystemFontRefresh();
        _titleRenderer->setSystemFontSize(static_cast<float>(_fontSize));
        _type = FontType::SYSTEM;
    }
    _fontName = fontName;
    updateContentSize();
}

std::string Button::getTitleFontName() const {
    // With no label the stored name is returned; otherwise the label is asked, through the getter
    // that fits the current font kind.
    if (_titleRenderer == nullptr) return _fontName;
    switch (_type) {
    case FontType::SYSTEM:
        return _titleRenderer->getSystemFontName();
    case FontType::TTF:
        return _titleRenderer->getTTFConfig().fontFilePath;
    default:
        return _titleRenderer->getBMFontFilePath();
    }
}

void Button::setTitleAlignment(TextHAlignment hAlignment) {
    createTitleRendererIfNeeded();
    _titleRenderer->setAlignment(hAlignment);
}

void Button::setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    createTitleRendererIfNeeded();
    _titleRenderer->setAlignment(hAlignment, vAlignment);
}

// ---- Cloning ----

Widget* Button::createCloneInstance() { return Button::create(); }

// Copies nothing when the model is not a Button or has no images. The steps run in order of
// dependence: slicing mode, images with their sizes, cap insets, title, then the press settings.
void Button::copyClassSpecificProperties(Widget* model) {
    auto* button = dynamic_cast<Button*>(model);
    if (button == nullptr || !button->hasRenderers(nullptr)) return;
    _prevIgnoreSize = button->_prevIgnoreSize;
    setScale9Enabled(button->_scale9Enabled);
    if (Sprite* sprite = button->_buttonNormalRenderer->getSprite()) {
        SpriteFrame* frame = sprite->getSpriteFrame();
        // The clone's sprite is set up from the model's sprite frame, so nothing is looked up by
        // name again. A null frame leaves the image marked as not loaded.
        _buttonNormalRenderer->initWithSpriteFrame(frame);
        setupNormalTexture(frame != nullptr);
    }
    if (Sprite* sprite = button->_buttonClickedRenderer->getSprite()) {
        SpriteFrame* frame = sprite->getSpriteFrame();
        _buttonClickedRenderer->initWithSpriteFrame(frame);
        _pressedTextureSize = _buttonClickedRenderer->getContentSize();
        reapplyColorAndOpacity();
        _pressedTextureLoaded = frame != nullptr;
        _pressedTextureAdaptDirty = true;
    }
    if (Sprite* sprite = button->_buttonDisabledRenderer->getSprite()) {
        SpriteFrame* frame = sprite->getSpriteFrame();
        _buttonDisabledRenderer->initWithSpriteFrame(frame);
        _disabledTextureSize = _buttonDisabledRenderer->getContentSize();
        reapplyColorAndOpacity();
        _disabledTextureLoaded = frame != nullptr;
        _disabledTextureAdaptDirty = true;
    }
    // The insets come after the images, since their setters limit them to the texture sizes
    // recorded just above.
    setCapInsetsNormalRenderer(button->_capInsetsNormal);
    setCapInsetsPressedRenderer(button->_capInsetsPressed);
    setCapInsetsDisabledRenderer(button->_capInsetsDisabled);
    // The title setters create a label on demand, so they are skipped for a model without one.
    if (button->_titleRenderer != nullptr) {
        setTitleText(button->getTitleText());
        // The font name goes before the size, because it sets the font kind on which
        // setTitleFontSize branches.
        setTitleFontName(button->getTitleFontName());
        setTitleFontSize(button->getTitleFontSize());
        setTitleColor(button->getTitleColor());
    }
    setPressedActionEnabled(button->_pressedActionEnabled);
    setZoomScale(button->_zoomScale);
}

} // namespace ui
} // namespace tessera
