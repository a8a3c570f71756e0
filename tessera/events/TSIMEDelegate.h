#pragma once
#include <string>

#include "tessera/core/TSGeometry.h"

namespace tessera {

// Keyboard animation data; frames are in design coordinates.
struct IMEKeyboardNotificationInfo {
    Rect begin;      // the keyboard's frame before the animation
    Rect end;        // the keyboard's frame after the animation
    float duration;  // seconds
};

// Something that can receive typed text. Every object of a delegate class is known to
// the text input dispatcher for its whole life; a class that wants to attach must
// answer canAttachWithIME (and canDetachWithIME to let go) itself.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    virtual bool attachWithIME();
    virtual bool detachWithIME();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // UTF-8 bytes and their count.
    virtual void insertText(const char* text, size_t len) { (void)text; (void)len; }
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) { (void)info; }

protected:
    IMEDelegate();
};

} // namespace tessera
