/*
 * Implements three text widgets, each of which wraps one protected child label: Text for TTF or
 * system fonts, TextAtlas for character maps and TextBMFont for bitmap fonts. A setter that can
 * change the measured size passes its value to the label, then calls updateSize, which reports the
 * label's size to the widget and sets a dirty flag. adaptRenderers later uses that flag to scale
 * and centre the label through textFitLabel, so several changes cost one fit. The label is made in
 * initRenderer, so init must run before setters have any effect. Cloning creates an empty widget
 * and replays the model's values through the same setters.
 */
#include "tessera/ui/TSText.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/platform/TSFileUtils.h"

namespace tessera {
namespace ui {

namespace {
// These are namespace-scope objects, so they are constructed during static initialisation, before
// any widget exists. The string is the type's lookup name and has to stay in step with whatever
// names the type by text.
const ObjectFactory::TypeEntry kTextTypeEntry("Text", &Text::createInstance);
const ObjectFactory::TypeEntry kTextAtlasTypeEntry("TextAtlas", &TextAtlas::createInstance);
const ObjectFactory::TypeEntry kTextBMFontTypeEntry("TextBMFont", &TextBMFont::createInstance);
constexpr int kTextRendererZ = -1;
constexpr int kTextRendererTag = -1;

// The widget is built by its own class (constructors are protected) so that its dynamic type,
// which scripts see, is the class itself.
template <class T>
T* textMake(T* widget) {
    // A null widget from the nothrow new and a failed init take the same way out: delete accepts
    // null, so both end in a null result. On success the autorelease pool holds the reference, and
    // a caller that keeps the widget must retain it or add it to a parent.
    if (widget != nullptr && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

// A widget made by new() without init has no label: what needs it does nothing, and a setter
// says so once per call (a getter gives a neutral value quietly).
bool textHasLabel(const Label* label, const char* widget, const char* call) {
    // Passing a null call name keeps the check silent; otherwise the log line names both the
    // widget and the refused method.
    if (label != nullptr) return true;
    if (call != nullptr) log("%s: %s ignored, the widget was not initialised (no init after new)", widget, call);
    return false;
}

// getString returns a reference, so the empty answer for a missing label must be an object that
// outlives the call; a temporary would dangle.
const std::string kTextNoText;

Color4B textColorOf(const Color4F& c) {
    return Color4B(static_cast<GLubyte>(c.r * 255), static_cast<GLubyte>(c.g * 255), static_cast<GLubyte>(c.b * 255),
                   static_cast<GLubyte>(c.a * 255));
}

// Fits a label to the widget's size: scaled to it unless the widget ignores its size, then
// centred. False when the label measures nothing (it keeps scale 1 and its place).
bool textFitLabel(Label* label, bool ignoreSize, const Size& size, float* scaleX, float* scaleY) {
    // An ignored size means the widget follows the label, so the label is drawn unscaled.
    if (ignoreSize) {
        label->setScale(1.0f);
        *scaleX = *scaleY = 1.0f;
    } else {
        // Scale is target over measured size, per axis, so the proportions may change: a label of
        // 50 x 20 in a widget of 100 x 30 gets 2.0 and 1.5 and is placed at (50, 15).
        const Size measured = label->getContentSize();
        // An empty string can measure zero, and dividing by it would give infinite or undefined
        // scales. The output scales are left as the caller passed them, so Text keeps its last
        // remembered ones.
        if (measured.width <= 0 || measured.height <= 0) {
            label->setScale(1.0f);
            return false;
        }
        *scaleX = size.width / measured.width;
        *scaleY = size.height / measured.height;
        label->setScaleX(*scaleX);
        label->setScaleY(*scaleY);
    }
    label->setPosition(size.width * 0.5f, size.height * 0.5f);
    return true;
}
} // namespace

// ---- Text ----

Text* Text::create() { return textMake(new (std::nothrow) Text()); }

// Does not go through textMake, because that helper calls init without arguments; ownership and
// failure are handled the same way.
Text* Text::create(const std::string& text, const std::string& fontName, float fontSize) {
    Text* widget = new (std::nothrow) Text();
    if (widget != nullptr && widget->init(text, fontName, fontSize)) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

Ref* Text::createInstance() { return Text::create(); }

bool Text::init() { return Widget::init(); }

// Base initialisation comes first because the setters need the label. setFontName then decides
// _type, which setFontSize branches on, and the text goes in last, once the font is settled.
bool Text::init(const std::string& text, const std::string& fontName, float fontSize) {
    if (!Widget::init()) return false;
    setFontName(fontName);
    setFontSize(fontSize);
    setString(text);
    return true;
}

// Added as a protected child, which keeps the label apart from the children that users add to the
// widget. The negative z order puts it behind those with z 0 or more.
void Text::initRenderer() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, kTextRendererZ, kTextRendererTag);
}

// Call this after any change that alters what the label measures. The dirty flag is set even if
// the widget's size comes out the same, since the label's scale and place may still need a new
// fit.
void Text::updateSize() {
    if (_labelRenderer == nullptr) return;
    adaptSizeToRenderer(_labelRenderer->getContentSize());
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text) {
    if (!textHasLabel(_labelRenderer, "Text", "setString")) return;
    // Compares with the label's own text, so setting an equal string costs no new layout and no
    // size update.
    if (text == _labelRenderer->getString()) return;
    _labelRenderer->setString(text);
    updateSize();
}

const std::string& Text::getString() const {
    return _labelRenderer != nullptr ? _labelRenderer->getString() : kTextNoText;
}

int Text::getStringLength() const {
    return _labelRenderer != nullptr ? const_cast<Label*>(_labelRenderer)->getStringLength() : 0;
}

// Picks the font kind by looking for a file: a name that exists as a file is loaded as TTF, and
// any other name is taken as a system font. The same name can therefore give a different _type
// depending on which files are present.
void Text::setFontName(const std::string& name) {
    if (!textHasLabel(_labelRenderer, "Text", "setFontName")) return;
    if (FileUtils::getInstance()->isFileExist(name)) {
        // Starts from the label's current config so that its other settings survive. The size
        // comes from _fontSize, because while a system font was active setFontSize did not write
        // to this config.
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        // Needed only when leaving TTF; a change from one system font to another relies on
        // setSystemFontName alone.
        if (_type == Type::TTF) _labelRenderer->requestSystemFontRefresh();
        _type = Type::SYSTEM;
    }
    _fontName = name;
    updateSize();
}

void Text::setFontSize(float size) {
    if (!textHasLabel(_labelRenderer, "Text", "setFontSize")) return;
    // The size lives in different places for the two font kinds, so _type must already be right
    // here. _fontSize is recorded for both, which lets a later setFontName carry it into a TTF
    // config.
    if (_type == Type::TTF) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(size);
    }
    _fontSize = size;
    updateSize();
}

void Text::setTextAreaSize(const Size& size) {
    if (!textHasLabel(_labelRenderer, "Text", "setTextAreaSize")) return;
    _labelRenderer->setDimensions(size.width, size.height);
    // With a fixed size, the text area also becomes the widget's custom size; when the size is
    // ignored, only the label is limited and the widget follows what it measures.
    if (!_ignoreSize) _customSize = size;
    updateSize();
}

const Size& Text::getTextAreaSize() const {
    return _labelRenderer != nullptr ? _labelRenderer->getDimensions() : Size::ZERO;
}

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (!textHasLabel(_labelRenderer, "Text", "setTextHorizontalAlignment")) return;
    // The label takes both alignments in one call, so the current vertical one is read back and
    // passed again; the vertical setter does the same with the horizontal one.
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
}
TextHAlignment Text::getTextHorizontalAlignment() const {
    return _labelRenderer != nullptr ? _labelRenderer->getHorizontalAlignment() : TextHAlignment::LEFT;
}
void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    if (!textHasLabel(_labelRenderer, "Text", "setTextVerticalAlignment")) return;
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
}
TextVAlignment Text::getTextVerticalAlignment() const {
    return _labelRenderer != nullptr ? _labelRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}
void Text::setTextColor(const Color4B& color) {
    if (textHasLabel(_labelRenderer, "Text", "setTextColor")) _labelRenderer->setTextColor(color);
}
const Color4B& Text::getTextColor() const {
    return _labelRenderer != nullptr ? _labelRenderer->getTextColor() : Color4B::WHITE;
}

void Text::enableShadow(const Color4B& color, const Size& offset, int blurRadius) {
    if (textHasLabel(_labelRenderer, "Text", "enableShadow")) _labelRenderer->enableShadow(color, offset, blurRadius);
}

void Text::enableOutline(const Color4B& color, int outlineSize) {
    if (!textHasLabel(_labelRenderer, "Text", "enableOutline")) return;
    _labelRenderer->enableOutline(color, outlineSize);
    // The outline counts towards the measured size, so the widget is measured again; enableShadow
    // and enableGlow skip this step.
    updateSize();
}

void Text::enableGlow(const Color4B& color) {
    if (!textHasLabel(_labelRenderer, "Text", "enableGlow")) return;
    // Glow is applied to TTF text only. With a system font the call does nothing and logs nothing,
    // so choose the font before asking for glow.
    if (_type == Type::TTF) _labelRenderer->enableGlow(color);
}

void Text::disableEffect() {
    if (!textHasLabel(_labelRenderer, "Text", "disableEffect")) return;
    _labelRenderer->disableEffect();
    updateSize();
}

void Text::disableEffect(LabelEffect effect) {
    if (!textHasLabel(_labelRenderer, "Text", "disableEffect")) return;
    _labelRenderer->disableEffect(effect);
    // Matches enableOutline: of the single effects, only the outline had changed the size when it
    // was enabled.
    if (effect == LabelEffect::OUTLINE) updateSize();
}

bool Text::isShadowEnabled() const { return _labelRenderer != nullptr && _labelRenderer->isShadowEnabled(); }
Size Text::getShadowOffset() const {
    return _labelRenderer != nullptr ? _labelRenderer->getShadowOffset() : Size::ZERO;
}
float Text::getShadowBlurRadius() const {
    return _labelRenderer != nullptr ? _labelRenderer->getShadowBlurRadius() : 0.0f;
}
Color4B Text::getShadowColor() const {
    // The label keeps this colour as floats, so it is converted to bytes; a colour that goes
    // through this getter is accurate to one step in 255.
    return _labelRenderer != nullptr ? textColorOf(_labelRenderer->getShadowColor()) : Color4B::BLACK;
}
Color4B Text::getEffectColor() const {
    return _labelRenderer != nullptr ? textColorOf(_labelRenderer->getEffectColor()) : Color4B::BLACK;
}
int Text::getOutlineSize() const {
    return _labelRenderer != nullptr ? static_cast<int>(_labelRenderer->getOutlineSize()) : 0;
}
LabelEffect Text::getLabelEffectType() const {
    return _labelRenderer != nullptr ? _labelRenderer->getLabelEffectType() : LabelEffect::NORMAL;
}

// Gives the size the text would take without a fixed area. It is not const because it has to lay
// the label out again for a moment to find out.
Size Text::getAutoRenderSize() {
    if (_labelRenderer == nullptr) return Size::ZERO;
    const Size measured = _labelRenderer->getContentSize();
    if (_ignoreSize) return measured;
    // Zero dimensions lift the limit so that the text can be measured freely. The next lines must
    // put the limit back before returning, or the label would stay unwrapped; they use the
    // widget's content size, as adaptRenderers does.
    _labelRenderer->setDimensions(0, 0);
    const Size natural = _labelRenderer->getContentSize();
    _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return natural;
}

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    // Only marks the label; the fit itself waits for adaptRenderers, so repeated resizes before
    // then lead to one fit.
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    if (!_labelRendererAdaptDirty || _labelRenderer == nullptr) return;
    // Must come before the fit, because the new dimensions change what textFitLabel measures. If a
    // widget of 200 x 50 then has a label measuring 200 x 40, the scales are 1.0 and 1.25. They
    // are stored in the normal scale fields, which the state handlers below start from.
    if (!_ignoreSize) _labelRenderer->setDimensions(_contentSize.width, _contentSize.height);
    textFitLabel(_labelRenderer, _ignoreSize, _contentSize, &_normalScaleValueX, &_normalScaleValueY);
    _labelRendererAdaptDirty = false;
}

void Text::onStateChangedToNormal() {
    // Sets the stored scales outright instead of subtracting the press offset, so repeated presses
    // cannot make the scale drift.
    if (!_touchScaleChangeEnabled || _labelRenderer == nullptr) return;
    _labelRenderer->setScaleX(_normalScaleValueX);
    _labelRenderer->setScaleY(_normalScaleValueY);
}

void Text::onStateChangedToPressed() {
    if (!_touchScaleChangeEnabled || _labelRenderer == nullptr) return;
    // The offset is added, not multiplied: normal scales of 1.0 and 1.25 with an offset of 0.5
    // become 1.5 and 1.75. Since the base is the stored normal scale, entering this state twice
    // gives the same result.
    _labelRenderer->setScaleX(_normalScaleValueX + _onSelectedScaleOffset);
    _labelRenderer->setScaleY(_normalScaleValueY + _onSelectedScaleOffset);
}

Widget* Text::createCloneInstance() { return Text::create(); }

// Replays the model through the public setters. A model of another type is left alone. The font
// goes first because it decides _type, which both the size setter and the glow branch below depend
// on.
void Text::copyClassSpecificProperties(Widget* model) {
    auto* text = dynamic_cast<Text*>(model);
    if (text == nullptr) return;
    setFontName(text->_fontName);
    setFontSize(text->_fontSize);
    setTextColor(text->getTextColor());
    setString(text->getString());
    setTouchScaleChangeEnabled(text->_touchScaleChangeEnabled);
    setTextHorizontalAlignment(text->getTextHorizontalAlignment());
    setTextVerticalAlignment(text->getTextVerticalAlignment());
    // The text area is set before the content size, so the model's final widget size has the last
    // word over the size updates made by the setters above.
    setTextAreaSize(text->getTextAreaSize());
    setContentSize(text->getContentSize());
    const LabelEffect effect = text->getLabelEffectType();
    if (effect == LabelEffect::OUTLINE) {
        // Here the label is used directly, without the null check of the setters, so this widget
        // must already be initialised, as one from createCloneInstance is. The size is updated
        // again because the outline adds to it.
        _labelRenderer->enableOutline(text->getEffectColor(), text->getOutlineSize());
        updateSize();
    } else if (effect == LabelEffect::GLOW && _type == Type::TTF) {
        _labelRenderer->enableGlow(text->getEffectColor());
    }
    // The shadow is tested on its own, since it can be present together with an outline or glow.
    // The blur radius is cut to a whole number, which is what enableShadow takes.
    if (text->isShadowEnabled()) {
        _labelRenderer->enableShadow(text->getShadowColor(), text->getShadowOffset(),
                                     static_cast<int>(text->getShadowBlurRadius()));
    }
}

// ---- TextAtlas ----

TextAtlas* TextAtlas::create() { return textMake(new (std::nothrow) TextAtlas()); }

TextAtlas* TextAtlas::create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap) {
    TextAtlas* widget = create();
    // The properties are applied after create has run init, because setProperty needs the label.
    if (widget != nullptr) widget->setProperty(stringValue, charMapFile, itemWidth, itemHeight, startCharMap);
    return widget;
}

Ref* TextAtlas::createInstance() { return TextAtlas::create(); }

void TextAtlas::initRenderer() {
    _labelAtlasRenderer = Label::create();
    // textFitLabel puts the label's anchor point at the middle of the widget, so the anchor has to
    // be the label's own middle for the digits to appear centred.
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, kTextRendererZ, kTextRendererTag);
}

void TextAtlas::updateSize() {
    if (_labelAtlasRenderer == nullptr) return;
    adaptSizeToRenderer(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    if (!textHasLabel(_labelAtlasRenderer, "TextAtlas", "setProperty")) return;
    // All five arguments are kept, because copyClassSpecificProperties rebuilds a clone from them
    // by calling this method again.
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // Only the first byte of startCharMap counts: "0" gives 48, the code of the first character in
    // the image, and an empty string gives 0. Going through signed char makes the result the same
    // on platforms where plain char is unsigned.
    const int first = startCharMap.empty() ? 0 : static_cast<int>(static_cast<signed char>(startCharMap[0]));
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, first);
    // Set without comparing, unlike in setString, because the same text has to be shown with the
    // new character map. The map is in place first, so the size update measures the new glyphs.
    _labelAtlasRenderer->setString(stringValue);
    updateSize();
}

void TextAtlas::setString(const std::string& text) {
    if (!textHasLabel(_labelAtlasRenderer, "TextAtlas", "setString")) return;
    if (text == _labelAtlasRenderer->getString()) return;
    // Kept in step with the label, since cloning reads this copy and not the label's text.
    _stringValue = text;
    _labelAtlasRenderer->setString(text);
    updateSize();
}

const std::string& TextAtlas::getString() const {
    return _labelAtlasRenderer != nullptr ? _labelAtlasRenderer->getString() : kTextNoText;
}
int TextAtlas::getStringLength() const {
    return _labelAtlasRenderer != nullptr ? const_cast<Label*>(_labelAtlasRenderer)->getStringLength() : 0;
}

RenderFile TextAtlas::getRenderFile() const { return RenderFile(TextureResType::LOCAL, _charMapFileName); }

void TextAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    if (!_labelAtlasRendererAdaptDirty || _labelAtlasRenderer == nullptr) return;
    // The scales are needed only as outputs for textFitLabel and are then dropped: this class has
    // no pressed or normal handler that would use them.
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    textFitLabel(_labelAtlasRenderer, _ignoreSize, _contentSize, &scaleX, &scaleY);
    _labelAtlasRendererAdaptDirty = false;
}

Widget* TextAtlas::createCloneInstance() { return TextAtlas::create(); }

void TextAtlas::copyClassSpecificProperties(Widget* model) {
    auto* atlas = dynamic_cast<TextAtlas*>(model);
    if (atlas == nullptr) return;
    setProperty(atlas->_stringValue, atlas->_charMapFileName, atlas->_itemWidth, atlas->_itemHeight,
                atlas->_startCharMap);
}

// ---- TextBMFont ----

TextBMFont* TextBMFont::create() { return textMake(new (std::nothrow) TextBMFont()); }

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fntFile) {
    TextBMFont* widget = create();
    if (widget != nullptr) {
        // The font is loaded before the text, so the text is laid out and measured with the right
        // glyphs.
        widget->setFntFile(fntFile);
        widget->setString(text);
    }
    return widget;
}

Ref* TextBMFont::createInstance() { return TextBMFont::create(); }

void TextBMFont::initRenderer() {
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, kTextRendererZ, kTextRendererTag);
}

void TextBMFont::updateSize() {
    if (_labelBMFontRenderer == nullptr) return;
    adaptSizeToRenderer(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::setFntFile(const std::string& fileName) {
    // An empty name is turned away first and without a log line, so the current font stays; the
    // label check logs only for a real name.
    if (fileName.empty() || !textHasLabel(_labelBMFontRenderer, "TextBMFont", "setFntFile")) return;
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO, 0);
    updateSize();
}

void TextBMFont::setString(const std::string& text) {
    if (!textHasLabel(_labelBMFontRenderer, "TextBMFont", "setString")) return;
    // The comparison is with the label's text and not with _stringValue, so text is applied
    // whenever the label itself does not show it yet, for example after resetRender.
    if (text == _labelBMFontRenderer->getString()) return;
    _stringValue = text;
    _labelBMFontRenderer->setString(text);
    updateSize();
}

int TextBMFont::getStringLength() const {
    return _labelBMFontRenderer != nullptr ? const_cast<Label*>(_labelBMFontRenderer)->getStringLength() : 0;
}

RenderFile TextBMFont::getRenderFile() const { return RenderFile(TextureResType::LOCAL, _fntFileName); }

void TextBMFont::resetRender() {
    if (!textHasLabel(_labelBMFontRenderer, "TextBMFont", "resetRender")) return;
    // The old label is removed with cleanup before initRenderer overwrites the pointer; in the
    // other order it would stay attached beside the new one. Pointers to the old label must not be
    // used afterwards. The new label starts without font or text, which are given again through
    // setFntFile and setString.
    removeProtectedChild(_labelBMFontRenderer, true);
    initRenderer();
}

void TextBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (!_labelBMFontRendererAdaptDirty || _labelBMFontRenderer == nullptr) return;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    textFitLabel(_labelBMFontRenderer, _ignoreSize, _contentSize, &scaleX, &scaleY);
    // Cleared even when the label measured nothing; the next font, text or size change sets the
    // flag again and brings a new fit.
    _labelBMFontRendererAdaptDirty = false;
}

Widget* TextBMFont::createCloneInstance() { return TextBMFont::create(); }

void TextBMFont::copyClassSpecificProperties(Widget* model) {
    auto* font = dynamic_cast<TextBMFont*>(model);
    if (font == nullptr) return;
    // A model without a font passes an empty name, which setFntFile ignores, so the clone then
    // keeps its initial font state. As in create, the font comes before the text.
    setFntFile(font->_fntFileName);
    setString(font->_stringValue);
}

} // namespace ui
} // namespace tessera
