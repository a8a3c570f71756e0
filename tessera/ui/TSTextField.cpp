/*
 * Connects a widget to an inner text field that does the editing and drawing. A touch attaches the
 * inner field to the input method; its delegate callbacks then raise flags, and TextField::update
 * turns these into events on the next frame, so listeners run outside the input callbacks. Text
 * set by code passes through TextField::setString, which applies the length limit and the password
 * display. Changes to text or font end in updateSize, which marks the renderer for adaptRenderers.
 * The inner field comes from initRenderer, so init must run before setters have an effect.
 */
#include "tessera/ui/TSTextField.h"

#include <new>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/ui/TSUIHelper.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {
namespace ui {

namespace {
// A namespace-scope object, constructed at program start, that pairs the type name with its
// creator. Renaming the string would break the lookup of the type by that name.
const ObjectFactory::TypeEntry kTextFieldTypeEntry("TextField", &TextField::createInstance);
constexpr int kTextFieldRendererZ = -1;
constexpr int kTextFieldRendererTag = -1;

// Length limits count characters, not bytes: "né" takes 3 bytes in UTF-8 but counts as 2.
int textFieldUtf8Count(const std::string& text) { return StringUtils::getCharacterCountInUTF8String(text); }

// What the getters of a field without its inner field give.
const std::string kTextFieldNoText;
// The getters return const references, so their fallback values need static storage; a local or
// temporary would dangle.
const Color4B kTextFieldNoColor = Color4B::WHITE;
} // namespace

// ---- UITSTextField ----

UITSTextField* UITSTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    auto* field = new (std::nothrow) UITSTextField();
    if (field == nullptr || !field->initWithPlaceHolder("", fontName, fontSize)) {
        delete field;
        return nullptr;
    }
    field->autorelease();
    if (!placeholder.empty()) field->setPlaceHolder(placeholder);
    return field;
}

// The field is its own delegate; entering does nothing else.
void UITSTextField::onEnter() { setDelegate(this); }

// Raises a flag instead of calling the widget's listener. TextField::update reads it on a later
// frame and fires the event from there; the other three delegate callbacks work the same way.
bool UITSTextField::onTextFieldAttach(TextFieldTTF* /*sender*/) {
    _attachWithIME = true;
    return false;
}

bool UITSTextField::onTextFieldDetach(TextFieldTTF* /*sender*/) {
    _detachWithIME = true;
    return false;
}

bool UITSTextField::onTextFieldInsert(TextFieldTTF* /*sender*/, const char* text, size_t nLen) {
    // A lone line feed is not text input: it raises no insert flag and is not held to the length
    // limit.
    if (nLen == 1 && text[0] == '\n') return false;
    _insertText = true;
    // Answers true only when the limit is on and already reached. With a limit of 5 and 5
    // characters present it gives true, with 4 present false.
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UITSTextField::onTextFieldDelete(TextFieldTTF* /*sender*/, const char* /*delText*/, size_t /*nLen*/) {
    _deleteBackward = true;
    return false;
}

// Cuts the input to the room left before passing it on, then redraws the password characters,
// since the base call works with the real text. With a limit of 5, "abc" present and "xyz" typed,
// 3 + 3 exceeds 5, so only the first 5 - 3 = 2 characters go in and the text becomes "abcxy".
void UITSTextField::insertText(const char* text, size_t len) {
    if (text == nullptr) return;
    std::string insert(text, len);
    if (insert != "\n" && _maxLengthEnabled) {
        const int current = textFieldUtf8Count(getString());
        if (current >= _maxLength) {
            // Nothing is inserted here, but the display is still rebuilt so that it shows style
            // characters rather than the real text.
            if (_passwordEnabled) setPasswordText(getString());
            return;
        }
        if (current + textFieldUtf8Count(insert) > _maxLength) {
            insert = Helper::getSubStringOfUTF8String(insert, 0, static_cast<size_t>(_maxLength - current));
            // len counts bytes while the cut was made in characters, so it has to be taken again
            // from the shortened string.
            len = insert.size();
        }
    }
    TextFieldTTF::insertText(insert.c_str(), len);
    if (_passwordEnabled && getCharCount() > 0) setPasswordText(getString());
}

void UITSTextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    // An emptied field is left alone: writing an empty password text through the label would
    // replace whatever the base class shows for an empty field, such as the placeholder.
    if (getCharCount() > 0 && _passwordEnabled) setPasswordText(getString());
}

void UITSTextField::setPasswordStyleText(const std::string& styleText) {
    if (styleText.size() != 1) return;
    // Read as signed, bytes from 0x80 up become negative and fail the first comparison, so one
    // test rejects them together with control characters and the space. Codes 33 to 126 remain.
    const signed char value = static_cast<signed char>(styleText[0]);
    if (value <= ' ' || value == 127) return;
    _passwordStyleText = styleText;
}

// Changes only what is drawn, with one style character for each character of text. With style "*",
// "abcd" shows as "****", or as "***" under an enabled limit of 3.
void UITSTextField::setPasswordText(const std::string& text) {
    int count = textFieldUtf8Count(text);
    if (_maxLengthEnabled && count > _maxLength) count = _maxLength;
    std::string shown;
    for (int i = 0; i < count; ++i) shown += _passwordStyleText;
    // The qualified call writes to the label layer alone. Going through TextFieldTTF::setString
    // would store the style characters as the field's real text.
    Label::setString(shown);
}

// ---- TextField ----

TextField* TextField::create() {
    auto* widget = new (std::nothrow) TextField();
    if (widget != nullptr && widget->init()) {
        widget->autorelease();
        return widget;
    }
    delete widget;
    return nullptr;
}

// The font name goes first because it decides between TrueType and system font, and setFontSize
// then takes the matching branch. The placeholder is set on the inner field directly, hence the
// explicit updateSize afterwards.
TextField* TextField::create(const std::string& placeholder, const std::string& fontName, int fontSize) {
    auto* widget = new (std::nothrow) TextField();
    if (widget == nullptr || !widget->init()) {
        delete widget;
        return nullptr;
    }
    widget->autorelease();
    widget->setFontName(fontName);
    widget->setFontSize(fontSize);
    widget->_textFieldRenderer->setPlaceHolder(placeholder);
    widget->updateSize();
    return widget;
}

Ref* TextField::createInstance() { return TextField::create(); }

bool TextField::init() {
    if (!Widget::init()) return false;
    // Without touch enabled, onTouchBegan would not get the touches that open the keyboard.
    setTouchEnabled(true);
    return true;
}

void TextField::initRenderer() {
    _textFieldRenderer = UITSTextField::create("input words here", "Thonburi", 10);
    // Added as a protected child, so the inner field stays out of getChildren() and of searches or
    // layouts that walk the ordinary children.
    addProtectedChild(_textFieldRenderer, kTextFieldRendererZ, kTextFieldRendererTag);
}

// A field made by new() without init has no inner field: what needs it does nothing, and a
// setter says so once per call (a getter gives a neutral value quietly).
bool TextField::hasRenderer(const char* call) const {
    if (_textFieldRenderer != nullptr) return true;
    if (call != nullptr) log("TextField: %s ignored, the field was not initialised (no init after new)", call);
    return false;
}

void TextField::onEnter() {
    Widget::onEnter();
    // The flags are read in update(), so without this no listener would hear of attaching, typing
    // or deleting.
    scheduleUpdate();
}

void TextField::updateSize() {
    if (!hasRenderer(nullptr)) return;
    _textFieldRendererAdaptDirty = true;
    // Takes the label's current size, so call it after the text or font has changed, not before.
    adaptSizeToRenderer(_textFieldRenderer->getContentSize());
}

void TextField::setTouchSize(const Size& size) {
    _touchWidth = size.width;
    _touchHeight = size.height;
}

// With the touch area on, tests a rectangle of the touch size placed by the anchor instead of the
// widget's own bounds. For anchor x 0.5, content width 100 and touch width 140, x is 0.5 * (100 -
// 140) = -20, so the area runs from -20 to 120 and reaches 20 beyond each side.
bool TextField::hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const {
    if (!_useTouchArea) return Widget::hitTest(pt, camera, p);
    const Vec2 anchor = getAnchorPoint();
    const Rect rect(anchor.x * (_contentSize.width - _touchWidth), anchor.y * (_contentSize.height - _touchHeight),
                    _touchWidth, _touchHeight);
    return isScreenPointInRect(pt, camera, getWorldToNodeTransform(), rect, p);
}

// Gives the base class the touch first, then opens the keyboard on a hit or closes it on a miss.
// The base result is returned either way, so attaching does not change who claims the touch.
bool TextField::onTouchBegan(Touch* touch, Event* event) {
    // The touch handler may remove the field: one no longer shown takes no keyboard.
    RefHold self(this);
    const bool wasRunning = _running;
    const bool claimed = Widget::onTouchBegan(touch, event);
    // Comparing with the state before the call singles out a field that left the scene during it;
    // one that was not running to begin with still goes on.
    if (!hasRenderer(nullptr) || (wasRunning && !_running)) return claimed;
    if (_hitted) {
        if (isFocusEnabled()) requestFocus();
        _textFieldRenderer->attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return claimed;
}

void TextField::didNotSelectSelf() {
    if (hasRenderer(nullptr)) _textFieldRenderer->detachWithIME();
}

void TextField::attachWithIME() {
    if (hasRenderer("attachWithIME")) _textFieldRenderer->attachWithIME();
}

void TextField::setPlaceHolder(const std::string& value) {
    if (!hasRenderer("setPlaceHolder")) return;
    _textFieldRenderer->setPlaceHolder(value);
    updateSize();
}

const std::string& TextField::getPlaceHolder() const {
    return hasRenderer(nullptr) ? _textFieldRenderer->getPlaceHolder() : kTextFieldNoText;
}
const Color4B& TextField::getPlaceHolderColor() const {
    return hasRenderer(nullptr) ? _textFieldRenderer->getPlaceHolderColor() : kTextFieldNoColor;
}
void TextField::setPlaceHolderColor(const Color3B& color) {
    if (hasRenderer("setPlaceHolderColor")) _textFieldRenderer->setPlaceHolderColor(color);
}
void TextField::setPlaceHolderColor(const Color4B& color) {
    if (hasRenderer("setPlaceHolderColor")) _textFieldRenderer->setPlaceHolderColor(color);
}
const Color4B& TextField::getTextColor() const {
    return hasRenderer(nullptr) ? _textFieldRenderer->Label::getTextColor() : kTextFieldNoColor;
}
void TextField::setTextColor(const Color4B& textColor) {
    if (hasRenderer("setTextColor")) _textFieldRenderer->setTextColor(textColor);
}

// The size has to reach the inner field by the route that fits the current font kind. The value is
// also kept in _fontSize, because setFontName needs it when it builds a TrueType configuration.
void TextField::setFontSize(int size) {
    if (!hasRenderer("setFontSize")) return;
    if (_fontType == FontType::TTF) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = static_cast<float>(size);
        _textFieldRenderer->setTTFConfig(config);
    } else {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    updateSize();
}

// A name that exists as a file is taken as a TrueType font, anything else as a system font name.
void TextField::setFontName(const std::string& name) {
    if (!hasRenderer("setFontName")) return;
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        // The configuration read from a field that used a system font need not hold the widget's
        // size, so the size is written along with the path.
        config.fontSize = static_cast<float>(_fontSize);
        _textFieldRenderer->setTTFConfig(config);
        _fontType = FontType::TTF;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        // Needed only when leaving TrueType, so the test must come before _fontType is
        // overwritten.
        if (_fontType == FontType::TTF) _textFieldRenderer->requestSystemFontRefresh();
        _fontType = FontType::SYSTEM;
    }
    _fontName = name;
    updateSize();
}

// Trims the text to the limit and stores it, and for a password field shows style characters
// instead. The callers that pass getString() use this to apply a changed limit or style to the
// present text.
void TextField::setString(const std::string& text) {
    if (!hasRenderer("setString")) return;
    // A copy is needed because text may refer to the inner field's own string, which the password
    // branch empties before inserting.
    std::string value = text;
    if (isMaxLengthEnabled() && textFieldUtf8Count(value) > getMaxLength()) {
        value = Helper::getSubStringOfUTF8String(value, 0, static_cast<size_t>(getMaxLength()));
    }
    if (isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(value);
        // Emptying first makes insertText count from zero; otherwise the old text would use up the
        // limit and the new text would be added to it.
        _textFieldRenderer->TextFieldTTF::setString("");
        _textFieldRenderer->insertText(value.c_str(), value.size());
    } else {
        _textFieldRenderer->TextFieldTTF::setString(value);
    }
    updateSize();
}

const std::string& TextField::getString() const {
    return hasRenderer(nullptr) ? _textFieldRenderer->getString() : kTextFieldNoText;
}

int TextField::getStringLength() const {
    return hasRenderer(nullptr) ? const_cast<UITSTextField*>(_textFieldRenderer)->getStringLength() : 0;
}

void TextField::setMaxLengthEnabled(bool enable) {
    if (hasRenderer("setMaxLengthEnabled")) _textFieldRenderer->setMaxLengthEnabled(enable);
}
bool TextField::isMaxLengthEnabled() const { return hasRenderer(nullptr) && _textFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length) {
    if (!hasRenderer("setMaxLength")) return;
    _textFieldRenderer->setMaxLength(length);
    // Storing a limit does not shorten the text, so the text is set again. With the limit enabled,
    // "hello" and a new limit of 3 leaves "hel".
    setString(getString());
}

int TextField::getMaxLength() const { return hasRenderer(nullptr) ? _textFieldRenderer->getMaxLength() : 0; }

void TextField::setPasswordEnabled(bool enable) {
    if (!hasRenderer("setPasswordEnabled")) return;
    _textFieldRenderer->setPasswordEnabled(enable);
    if (enable) {
        // Setting the style runs setString, which redraws the text already present as style
        // characters.
        setPasswordStyleText(_passwordStyleText);
    } else {
        // Otherwise the style characters stay on screen until the next edit.
        setString(getString());
    }
}

bool TextField::isPasswordEnabled() const { return hasRenderer(nullptr) && _textFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const std::string& styleText) {
    if (!hasRenderer("setPasswordStyleText")) return;
    _textFieldRenderer->setPasswordStyleText(styleText);
    _passwordStyleText = styleText;
    setString(getString());
}

bool TextField::getAttachWithIME() const { return hasRenderer(nullptr) && _textFieldRenderer->getAttachWithIME(); }
void TextField::setAttachWithIME(bool attach) {
    if (hasRenderer("setAttachWithIME")) _textFieldRenderer->setAttachWithIME(attach);
}
bool TextField::getDetachWithIME() const { return hasRenderer(nullptr) && _textFieldRenderer->getDetachWithIME(); }
void TextField::setDetachWithIME(bool detach) {
    if (hasRenderer("setDetachWithIME")) _textFieldRenderer->setDetachWithIME(detach);
}
bool TextField::getInsertText() const { return hasRenderer(nullptr) && _textFieldRenderer->getInsertText(); }
void TextField::setInsertText(bool insertText) {
    if (hasRenderer("setInsertText")) _textFieldRenderer->setInsertText(insertText);
}
bool TextField::getDeleteBackward() const { return hasRenderer(nullptr) && _textFieldRenderer->getDeleteBackward(); }
void TextField::setDeleteBackward(bool deleteBackward) {
    if (hasRenderer("setDeleteBackward")) _textFieldRenderer->setDeleteBackward(deleteBackward);
}

// Fires detach before attach, so a field that lost and regained the input within one frame reports
// them in that order. Several keystrokes between two updates give one INSERT_TEXT event, as the
// flag holds no count.
void TextField::update(float /*dt*/) {
    if (!hasRenderer(nullptr)) return;
    // The handlers may remove the field or clear the scene: the field stays until its flags
    // are down. Each flag is lowered after its event: a handler asking for the update again
    // would fire the same event again, without bound.
    const StepGuard step(this, _inUpdate, "TextField: update");
    if (!step.entered()) return;
    if (getDetachWithIME()) {
        fireEvent(EventType::DETACH_WITH_IME);
        setDetachWithIME(false);
    }
    if (getAttachWithIME()) {
        fireEvent(EventType::ATTACH_WITH_IME);
        setAttachWithIME(false);
    }
    if (getDeleteBackward()) {
        // The size is refreshed before the event, so a handler that reads it sees the size for the
        // edited text.
        updateSize();
        fireEvent(EventType::DELETE_BACKWARD);
        setDeleteBackward(false);
    }
    if (getInsertText()) {
        updateSize();
        fireEvent(EventType::INSERT_TEXT);
        setInsertText(false);
    }
}

void TextField::fireEvent(EventType type) {
    RefHold self(this);
    // Calls a copy, since a handler may install another listener and so destroy the function
    // object that is still running. The hold above keeps the widget alive for the second callback.
    const ccTextFieldCallback callback = _eventCallback;
    if (callback) callback(this, type);
    const ccWidgetEventCallback editorCallback = _ccEventCallback;
    // This callback gets the event as a number in enum order: attach 0, detach 1, insert 2, delete
    // 3.
    if (editorCallback) editorCallback(this, static_cast<int>(type));
}

void TextField::setTextAreaSize(const Size& size) { setContentSize(size); }

void TextField::setTextHorizontalAlignment(TextHAlignment alignment) {
    if (!hasRenderer("setTextHorizontalAlignment")) return;
    // The inner field takes both alignments together, so the current vertical one is read back and
    // passed along unchanged.
    _textFieldRenderer->setAlignment(alignment, _textFieldRenderer->getVerticalAlignment());
}
TextHAlignment TextField::getTextHorizontalAlignment() const {
    return hasRenderer(nullptr) ? _textFieldRenderer->getHorizontalAlignment() : TextHAlignment::LEFT;
}
void TextField::setTextVerticalAlignment(TextVAlignment alignment) {
    if (!hasRenderer("setTextVerticalAlignment")) return;
    _textFieldRenderer->setAlignment(_textFieldRenderer->getHorizontalAlignment(), alignment);
}
TextVAlignment TextField::getTextVerticalAlignment() const {
    return hasRenderer(nullptr) ? _textFieldRenderer->getVerticalAlignment() : TextVAlignment::TOP;
}

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

// Does nothing until updateSize or onSizeChanged marks the renderer. A fixed-size widget imposes
// its size on the inner field, while one that ignores size lets the text keep its own extent. The
// centre is set in both cases: content of 200 by 40 puts it at (100, 20).
void TextField::adaptRenderers() {
    if (!_textFieldRendererAdaptDirty || !hasRenderer(nullptr)) return;
    if (!_ignoreSize) _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    _textFieldRenderer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
    _textFieldRendererAdaptDirty = false;
}

Size TextField::getAutoRenderSize() {
    if (!hasRenderer(nullptr)) return Size::ZERO;
    const Size measured = _textFieldRenderer->getContentSize();
    if (_ignoreSize) return measured;
    // Lifts the fixed dimensions just long enough to measure the text. They must be put back
    // before returning, or the field would stay unfitted to the widget.
    _textFieldRenderer->setDimensions(0, 0);
    const Size natural = _textFieldRenderer->getContentSize();
    _textFieldRenderer->setDimensions(_contentSize.width, _contentSize.height);
    return natural;
}

Widget* TextField::createCloneInstance() { return TextField::create(); }

// Copies settings by way of the setters, so that each also reaches this widget's own inner field.
// A model of another class is ignored.
void TextField::copyClassSpecificProperties(Widget* model) {
    auto* field = dynamic_cast<TextField*>(model);
    if (field == nullptr) return;
    setString(field->getString());
    setPlaceHolder(field->getPlaceHolder());
    updateSize();
    // Size before name: setFontName puts _fontSize into the TrueType configuration, so the model's
    // size should already be there.
    setFontSize(field->_fontSize);
    setFontName(field->_fontName);
    // The limit is switched on before its value is set, because setMaxLength trims the text only
    // when the limit is enabled.
    setMaxLengthEnabled(field->isMaxLengthEnabled());
    setMaxLength(field->getMaxLength());
    _textFieldRenderer->setPasswordEnabled(field->isPasswordEnabled());
    if (field->isPasswordEnabled()) setPasswordStyleText(_passwordStyleText);
    setPasswordStyleText(field->_passwordStyleText);
    // The flags come after the text calls, because setting a password text goes through insertText
    // and may raise the insert flag. Copied last, they end up equal to the model's.
    setAttachWithIME(field->getAttachWithIME());
    setDetachWithIME(field->getDetachWithIME());
    setInsertText(field->getInsertText());
    setDeleteBackward(field->getDeleteBackward());
    _eventCallback = field->_eventCallback;
    _ccEventCallback = field->_ccEventCallback;
}

} // namespace ui
} // namespace tessera
