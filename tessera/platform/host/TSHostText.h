#pragma once
// The host's stand-in for the platform's own text controls: a single-line field and a
// multi-line view holding UTF-16 text with the caret at the end, one first responder at a
// time, and an on-screen keyboard that posts its show and hide notices while a control is
// first responder. Each control records what it was asked; typed text, deletions, pastes
// and the return key reach the first responder with the delegate calls in the platform's
// order. Main thread only.

#include <cstddef>
#include <string>

#include "tessera/core/TSGeometry.h"

namespace tessera {
namespace host {

class TextControl;

enum class TextControlKind { SINGLE_LINE, MULTI_LINE };

// A range of UTF-16 code units.
struct TextRange {
    size_t location = 0;
    size_t length = 0;
};

// What a control asks and tells its delegate, as the platform does.
class TextControlDelegate {
public:
    virtual ~TextControlDelegate() = default;
    virtual bool textControlShouldBeginEditing(TextControl* control) = 0;
    virtual bool textControlShouldEndEditing(TextControl* control) = 0;
    virtual bool textControlShouldChange(TextControl* control, TextRange range, const std::u16string& replacement) = 0;
    // After every accepted change: the field's editing-changed action, the view's did-change.
    virtual void textControlDidChange(TextControl* control) = 0;
    // The return key on a single-line field; a multi-line view inserts a line break instead.
    virtual bool textControlShouldReturn(TextControl* control) = 0;
};

struct TextColor {
    float r = 0, g = 0, b = 0, a = 1;
};

struct TextFont {
    std::string name;  // empty: the system font
    float pointSize = 0;
};

// Keyboard type, autocorrection, autocapitalisation and return key values are the
// platform's numbers.
class TextControl {
public:
    TextControl(TextControlKind kind, const Rect& frame);
    ~TextControl();  // resigns and leaves its superview
    TextControl(const TextControl&) = delete;
    TextControl& operator=(const TextControl&) = delete;

    TextControlKind kind() const { return _kind; }
    const std::u16string& text() const { return _text; }
    void setText(const std::u16string& text);  // from code: no delegate calls
    const std::u16string& placeholder() const { return _placeholder; }
    void setPlaceholder(const std::u16string& placeholder) { _placeholder = placeholder; }
    bool hasTextColor() const { return _hasTextColor; }
    const TextColor& textColor() const { return _textColor; }
    void setTextColor(const TextColor& color) {
        _textColor = color;
        _hasTextColor = true;
    }
    bool hasFont() const { return _hasFont; }
    const TextFont& font() const { return _font; }
    void setFont(const TextFont& font) {
        _font = font;
        _hasFont = true;
    }
    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }
    bool hasClearBackground() const { return _clearBackground; }
    void setClearBackground(bool clear) { _clearBackground = clear; }
    // The view this control was added to, null while detached.
    const void* superview() const { return _superview; }
    void addToSuperview(const void* view) { _superview = view; }
    void removeFromSuperview();

    int keyboardType() const { return _keyboardType; }
    void setKeyboardType(int type) { _keyboardType = type; }
    bool isSecureTextEntry() const { return _secure; }
    void setSecureTextEntry(bool secure) { _secure = secure; }
    int autocorrectionType() const { return _autocorrection; }
    void setAutocorrectionType(int type) { _autocorrection = type; }
    int autocapitalizationType() const { return _autocapitalization; }
    void setAutocapitalizationType(int type) { _autocapitalization = type; }
    int returnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(int type) { _returnKeyType = type; }

    void setDelegate(TextControlDelegate* delegate) { _delegate = delegate; }  // not owned
    TextControlDelegate* delegate() const { return _delegate; }

    // Asks the delegate; the keyboard shows when it was hidden. False when refused.
    bool becomeFirstResponder();
    // Asks the delegate; the keyboard hides. False when refused or not first responder.
    bool resignFirstResponder();
    bool isFirstResponder() const;

    // Keyboard input as it reaches the first responder: one replacement at the caret.
    void replaceAtCaret(const std::u16string& replacement);
    void deleteBackward();
    void pressReturn();

private:
    void replace(TextRange range, const std::u16string& replacement);

    TextControlKind _kind;
    std::u16string _text;
    std::u16string _placeholder;
    TextColor _textColor;
    bool _hasTextColor = false;
    TextFont _font;
    bool _hasFont = false;
    Rect _frame;
    bool _hidden = false;
    bool _clearBackground = false;
    const void* _superview = nullptr;
    int _keyboardType = 0;
    bool _secure = false;
    int _autocorrection = 0;
    int _autocapitalization = 0;
    int _returnKeyType = 0;
    TextControlDelegate* _delegate = nullptr;
};

// The control that takes keyboard input, null when none.
TextControl* firstResponderTextControl();

// The on-screen keyboard: its height in points and its animation time, host settings.
struct KeyboardSettings {
    float height = 162.0f;
    float duration = 0.25f;
};
KeyboardSettings& keyboardSettings();
bool isKeyboardVisible();

// Input for the first responder control; each returns false when there is none. Typed
// text arrives one character per key press, "\n" pressing return; a paste is one
// replacement of all its characters.
bool typeIntoFirstResponder(const std::string& utf8);
bool pasteIntoFirstResponder(const std::string& utf8);
bool deleteBackwardInFirstResponder();

std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);

} // namespace host
} // namespace tessera
