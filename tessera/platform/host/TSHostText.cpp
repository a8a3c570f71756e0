/*
 * Keeps the focused control and a keyboard-visible flag in two file-level variables, which the
 * focus methods change together. Keyboard input enters through the first-responder functions, goes
 * on to the focused control and ends in its private replace, where the delegate can refuse the
 * change. Gaining or losing focus runs through the keyboard helpers, which send their will and did
 * notices only when the visibility changes. No lock protects this state. The converters at the end
 * translate between UTF-8 input and the stored UTF-16.
 */
#include "tessera/platform/host/TSHostText.h"

#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostInput.h"

namespace tessera {
namespace host {

namespace {

TextControl* s_hostTextFirstResponder = nullptr;
bool s_hostTextKeyboardVisible = false;

// The keyboard's frame in view points, shown or below the screen.
Rect hostKeyboardFrame(bool shown) {
    const DeviceSettings& device = deviceSettings();
    const float h = keyboardSettings().height;
    return Rect(0, shown ? device.screenHeight - h : device.screenHeight, device.screenWidth, h);
}

void hostKeyboardShow() {
    if (s_hostTextKeyboardVisible) return;
    // The flag changes before the notices go out, so code that reads isKeyboardVisible while
    // handling them finds the new state.
    s_hostTextKeyboardVisible = true;
    const float duration = keyboardSettings().duration;
    injectKeyboardNotification(KeyboardNotification::WILL_SHOW, hostKeyboardFrame(false), hostKeyboardFrame(true),
                               duration);
    injectKeyboardNotification(KeyboardNotification::DID_SHOW, hostKeyboardFrame(false), hostKeyboardFrame(true),
                               duration);
}

void hostKeyboardHide() {
    if (!s_hostTextKeyboardVisible) return;
    s_hostTextKeyboardVisible = false;
    const float duration = keyboardSettings().duration;
    injectKeyboardNotification(KeyboardNotification::WILL_HIDE, hostKeyboardFrame(true), hostKeyboardFrame(false),
                               duration);
    injectKeyboardNotification(KeyboardNotification::DID_HIDE, hostKeyboardFrame(true), hostKeyboardFrame(false),
                               duration);
}

// The code units of the character before `end`: two for a surrogate pair.
size_t hostTextLastCharacterUnits(const std::u16string& text) {
    if (text.empty()) return 0;
    const char16_t last = text.back();
    // A low surrogate counts as half of a pair only behind a high one; an unpaired unit is one
    // character of its own.
    if (last >= 0xDC00 && last <= 0xDFFF && text.size() >= 2) {
        const char16_t first = text[text.size() - 2];
        if (first >= 0xD800 && first <= 0xDBFF) return 2;
    }
    return 1;
}

} // namespace

TextControl::TextControl(TextControlKind kind, const Rect& frame) : _kind(kind), _frame(frame) {}

TextControl::~TextControl() {
    // The pointer must not outlive the control, so it is cleared here without asking the delegate.
    if (s_hostTextFirstResponder == this) {
        s_hostTextFirstResponder = nullptr;
        hostKeyboardHide();
    }
}

void TextControl::setText(const std::u16string& text) { _text = text; }

void TextControl::removeFromSuperview() {
    // Cleared first, because becomeFirstResponder refuses a detached control: a keyboard listener
    // cannot give it the focus back during the hide notices.
    _superview = nullptr;
    // A control that leaves the window cannot keep the keyboard.
    if (s_hostTextFirstResponder == this) {
        s_hostTextFirstResponder = nullptr;
        hostKeyboardHide();
    }
}

bool TextControl::isFirstResponder() const { return s_hostTextFirstResponder == this; }

// Asks this control's delegate first and the current holder's delegate second; a refusal from
// either returns before the focus is assigned here.
bool TextControl::becomeFirstResponder() {
    if (s_hostTextFirstResponder == this) return true;
    if (_superview == nullptr) return false;  // only a control in a window takes input
    if (_delegate != nullptr && !_delegate->textControlShouldBeginEditing(this)) return false;
    if (s_hostTextFirstResponder != nullptr) {
        TextControl* previous = s_hostTextFirstResponder;
        if (previous->_delegate != nullptr && !previous->_delegate->textControlShouldEndEditing(previous)) {
            return false;
        }
    }
    // Moving the focus between two controls sends no notices, since hostKeyboardShow returns at
    // once while the keyboard is up.
    s_hostTextFirstResponder = this;
    hostKeyboardShow();
    return true;
}

bool TextControl::resignFirstResponder() {
    if (s_hostTextFirstResponder != this) return false;
    if (_delegate != nullptr && !_delegate->textControlShouldEndEditing(this)) return false;
    // The delegate may have handed the keyboard to another control meanwhile.
    if (s_hostTextFirstResponder == this) {
        s_hostTextFirstResponder = nullptr;
        hostKeyboardHide();
    }
    return true;
}

void TextControl::replace(TextRange range, const std::u16string& replacement) {
    if (_delegate != nullptr && !_delegate->textControlShouldChange(this, range, replacement)) return;
    // Checked after the delegate was asked, because it may have shortened the text with setText. A
    // start past the end would make std::u16string::replace throw, while an overlong length is cut
    // to fit.
    if (range.location > _text.size()) return;
    _text.replace(range.location, range.length, replacement);
    if (_delegate != nullptr) _delegate->textControlDidChange(this);
}

void TextControl::replaceAtCaret(const std::u16string& replacement) {
    if (replacement.empty()) return;
    replace(TextRange{_text.size(), 0}, replacement);
}

void TextControl::deleteBackward() {
    const size_t units = hostTextLastCharacterUnits(_text);
    if (units == 0) return;
    // For "a" followed by U+1F600 the text has three units, so the range is location 1, length 2.
    replace(TextRange{_text.size() - units, units}, std::u16string());
}

void TextControl::pressReturn() {
    if (_kind == TextControlKind::MULTI_LINE) {
        replaceAtCaret(u"\n");
        return;
    }
    if (_delegate != nullptr) _delegate->textControlShouldReturn(this);
}

TextControl* firstResponderTextControl() { return s_hostTextFirstResponder; }

KeyboardSettings& keyboardSettings() {
    static KeyboardSettings s_settings;
    return s_settings;
}

bool isKeyboardVisible() { return s_hostTextKeyboardVisible; }

bool typeIntoFirstResponder(const std::string& utf8) {
    if (s_hostTextFirstResponder == nullptr) return false;
    const std::u16string units = utf8ToUtf16(utf8);
    size_t i = 0;
    // The first responder is read again for each character, because a delegate call can move or
    // drop the focus. Characters left after a drop are discarded, and the result is still true.
    while (i < units.size() && s_hostTextFirstResponder != nullptr) {
        TextControl* control = s_hostTextFirstResponder;
        if (units[i] == u'\n') {
            control->pressReturn();
            ++i;
            continue;
        }
        // A high surrogate goes in together with the unit after it, so the delegate is asked once
        // for the pair.
        const size_t n = (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size()) ? 2 : 1;
        control->replaceAtCaret(units.substr(i, n));
        i += n;
    }
    return true;
}

bool pasteIntoFirstResponder(const std::string& utf8) {
    if (s_hostTextFirstResponder == nullptr) return false;
    s_hostTextFirstResponder->replaceAtCaret(utf8ToUtf16(utf8));
    return true;
}

bool deleteBackwardInFirstResponder() {
    if (s_hostTextFirstResponder == nullptr) return false;
    s_hostTextFirstResponder->deleteBackward();
    // Says that a control had the focus, even when there was nothing to delete or the delegate
    // refused.
    return true;
}

std::u16string utf8ToUtf16(const std::string& utf8) {
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Remains U+FFFD for a byte that cannot start a sequence; only that byte is consumed.
        char32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6) {
            n = 2;
        } else if ((c >> 4) == 0xE) {
            n = 3;
        } else if ((c >> 3) == 0x1E) {
            n = 4;
        }
        if (n > 1) {
            if (i + n > utf8.size()) break;
            // The mask keeps the payload bits of the lead byte: for n = 3 it is 0xFF >> 4 = 0x0F,
            // and each following byte adds six bits.
            cp = c & (0xFF >> (n + 1));
            for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600: the upper ten bits 0x3D give D83D, the lower ten 0x200 give
            // DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += n;
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string& utf16) {
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace host
} // namespace tessera
