#pragma once
#include <list>

#include "tessera/events/TSIMEDelegate.h"

namespace tessera {

// Routes typed text to at most one delegate, the attached one. The GL view feeds it;
// it decides nothing about showing the keyboard. Main thread only.
class IMEDispatcher {
public:
    // Created on first use, destroyed at program exit.
    static IMEDispatcher* getInstance();

    // Both ignore null; adding twice keeps one entry.
    void addDelegate(IMEDelegate* delegate);
    // Removing the attached delegate clears the attachment without didDetachWithIME.
    void removeDelegate(IMEDelegate* delegate);

    // Attaching a second delegate first detaches the current one, with its consent.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

    void dispatchInsertText(const char* text, size_t len);
    void dispatchDeleteBackward();

    // Every registered delegate hears these, newest first, attached or not.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

private:
    IMEDispatcher();
    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

    bool isRegistered(IMEDelegate* delegate) const;
    template <class Notify>
    void notifyAll(Notify notify);

    std::list<IMEDelegate*> _delegates; // not owned
    IMEDelegate* _delegateWithIme;      // one of _delegates, or null
};

} // namespace tessera
