/*
 * Keeps the typed text in _inputText apart from what the Label base draws, which is the
 * placeholder, the input or bullets. Typed text and backspace arrive through insertText and
 * deleteBackward, ask the delegate first, and end in setString, which stores the text, picks what
 * is shown and recounts the characters. The Label:: versions of the setters change the drawn text
 * and colour; the field's own overrides change the input. Calls to the delegate run under a
 * RefHold so that the rest of the method still has a live field.
 */
#include "tessera/text/TSTextFieldTTF.h"

#include <cstring>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSPlatformMacros.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {

namespace {

// UTF-8 continuation bytes have the bit form 10xxxxxx, so masking with 0xC0 leaves 0x80 for them
// and for no other byte.
bool textFieldIsContinuationByte(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Counts the bytes that start a character, without validating the sequence: "a\xc3\xa9" has three
// bytes, the last is a continuation, so the result is 2.
int textFieldCharCount(const char* text, size_t length) {
    int count = 0;
    for (size_t i = 0; i < length; ++i) {
        if (!textFieldIsContinuationByte(static_cast<unsigned char>(text[i]))) ++count;
    }
    return count;
}

const char kTextFieldBullet[] = "\xe2\x80\xa2";  // U+2022

} // namespace

TextFieldTTF::TextFieldTTF()
    : Label(TextHAlignment::LEFT, TextVAlignment::TOP), _delegate(nullptr), _charCount(0),
      _placeHolderColor(127, 127, 127, 255), _inputTextColor(Color4B::WHITE), _secureTextEntry(false) {}

TextFieldTTF::~TextFieldTTF() {}

TextFieldTTF* TextFieldTTF::textFieldWithPlaceHolder(const std::string& placeholder, const std::string& fontName,
                                                     float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field != nullptr && field->initWithPlaceHolder(placeholder, fontName, fontSize)) {
        field->autorelease();
        return field;
    }
    TS_SAFE_RELEASE(field);
    return nullptr;
}

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize) {
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    // The Label versions are named on purpose: the field's own setTextColor and setString would
    // record the placeholder's colour and text as the input's.
    Label::setTextColor(_placeHolderColor);
    Label::setString(_placeHolder);
    return true;
}

// --- input method -------------------------------------------------------------------------------

// Each delegate call may let the field go (take it off the scene): the field holds itself
// across it.

bool TextFieldTTF::attachWithIME() {
    RefHold self(this);
    const bool ret = IMEDelegate::attachWithIME();
    // The keyboard follows a successful attach; without a GL view the field is still attached and
    // the result is still true.
    if (ret) {
        GLView* view = EngineServices::getInstance()->getOpenGLView();
        if (view != nullptr) view->setIMEKeyboardState(true);
    }
    return ret;
}

bool TextFieldTTF::detachWithIME() {
    RefHold self(this);
    const bool ret = IMEDelegate::detachWithIME();
    if (ret) {
        GLView* view = EngineServices::getInstance()->getOpenGLView();
        if (view != nullptr) view->setIMEKeyboardState(false);
    }
    return ret;
}

bool TextFieldTTF::canAttachWithIME() {
    RefHold self(this);
    // The delegate returns true to refuse, so its answer is inverted here; with no delegate the
    // attach is allowed.
    return _delegate == nullptr || !_delegate->onTextFieldAttach(this);
}

bool TextFieldTTF::canDetachWithIME() {
    RefHold self(this);
    return _delegate == nullptr || !_delegate->onTextFieldDetach(this);
}

void TextFieldTTF::insertText(const char* text, size_t len) {
    if (text == nullptr) return;
    RefHold self(this);
    // The bytes are copied first, since the text is cut at the newline and the delegate is handed
    // a terminated string.
    std::string insert(text, len);
    // Only the text before the first newline is taken; the newline ends the input.
    const size_t newline = insert.find('\n');
    // For "ab\ncd", insert becomes "ab" and len 2, and "cd" is dropped. For a lone "\n", len
    // becomes 0, so the insert step is skipped and the newline is handled below.
    if (newline != std::string::npos) {
        insert.erase(newline);
        len = newline;
    }
    if (len > 0) {
        if (_delegate != nullptr && _delegate->onTextFieldInsert(this, insert.c_str(), len)) return;
        _charCount += textFieldCharCount(insert.data(), insert.size());
        // setString counts the whole stored text again, so the final _charCount comes from there.
        setString(_inputText + insert);
    }
    if (newline == std::string::npos) return;
    // The newline is offered to the delegate as an insert of its own; returning true keeps the
    // field attached.
    if (_delegate != nullptr && _delegate->onTextFieldInsert(this, "\n", 1)) return;
    detachWithIME();
}

void TextFieldTTF::deleteBackward() {
    const size_t length = _inputText.size();
    if (length == 0) return;
    RefHold self(this);
    size_t deleteLen = 1;
    // Walks back from the end to the byte that starts the last character. For "a\xc3\xa9" the last
    // byte is a continuation, so deleteLen grows to 2 and stops at 0xC3. The bound on length keeps
    // the index inside the text when it holds nothing but continuation bytes.
    while (deleteLen < length &&
           textFieldIsContinuationByte(static_cast<unsigned char>(_inputText[length - deleteLen]))) {
        ++deleteLen;
    }
    if (_delegate != nullptr) {
        // The delegate sees the bytes in place; it may change the text itself.
        if (_delegate->onTextFieldDelete(this, _inputText.c_str() + length - deleteLen, deleteLen)) return;
        // length and deleteLen were measured before the call, so once the delegate has resized the
        // text they no longer fit it and the default deletion is dropped.
        if (_inputText.size() != length) return;
    }
    // The last character is going, so the field returns to its placeholder.
    if (length <= deleteLen) {
        _inputText.clear();
        _charCount = 0;
        Label::setTextColor(_placeHolderColor);
        Label::setString(_placeHolder);
        return;
    }
    setString(_inputText.substr(0, length - deleteLen));
}

const std::string& TextFieldTTF::getContentText() {
    return _inputText;
}

// --- text and colours ---------------------------------------------------------------------------

void TextFieldTTF::showInputOrPlaceHolder(const std::string& shown) {
    // The choice depends on _inputText, not on the argument, so callers must update _inputText
    // before calling.
    if (_inputText.empty()) {
        Label::setTextColor(_placeHolderColor);
        Label::setString(_placeHolder);
    } else {
        Label::setTextColor(_inputTextColor);
        Label::setString(shown);
    }
}

void TextFieldTTF::setString(const std::string& text) {
    std::string shown;
    if (!text.empty()) {
        // setSecureTextEntry passes _inputText itself as the argument, which makes this a
        // self-assignment; std::string leaves the value intact.
        _inputText = text;
        if (_secureTextEntry) {
            // One bullet per byte, as the input was measured.
            shown.reserve(_inputText.size() * 3);
            for (size_t i = 0; i < _inputText.size(); ++i) shown += kTextFieldBullet;
        } else {
            shown = _inputText;
        }
    } else {
        _inputText.clear();
    }
    showInputOrPlaceHolder(shown);
    _charCount = textFieldCharCount(_inputText.data(), _inputText.size());
}

const std::string& TextFieldTTF::getString() const {
    return _inputText;
}

void TextFieldTTF::setTextColor(const Color4B& textColor) {
    _inputTextColor = textColor;
    // While the placeholder is showing, the colour is just stored; showInputOrPlaceHolder applies
    // it once there is input.
    if (!_inputText.empty()) Label::setTextColor(_inputTextColor);
}

void TextFieldTTF::setPlaceHolderColor(const Color3B& color) {
    setPlaceHolderColor(Color4B(color.r, color.g, color.b, 255));
}

void TextFieldTTF::setPlaceHolderColor(const Color4B& color) {
    _placeHolderColor = color;
    if (_inputText.empty()) Label::setTextColor(_placeHolderColor);
}

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_inputText.empty()) {
        Label::setTextColor(_placeHolderColor);
        Label::setString(_placeHolder);
    }
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    if (_secureTextEntry == value) return;
    _secureTextEntry = value;
    // The input stays the same; running it through setString rebuilds the shown text as bullets or
    // as plain characters.
    setString(_inputText);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    RefHold self(this);
    // A delegate that returns true has taken over drawing, so the label is not visited.
    if (_delegate != nullptr && _delegate->onTextFieldVisit(this, renderer, parentTransform, parentFlags)) return;
    Label::visit(renderer, parentTransform, parentFlags);
}

} // namespace tessera
