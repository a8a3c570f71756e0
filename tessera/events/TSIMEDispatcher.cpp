/*
 * Keeps a list of the living delegates and at most one attached delegate, which alone receives
 * typed text; keyboard notices go to the whole list. Delegates enter and leave the list in their
 * base constructor and destructor, so membership doubles as the test for whether a pointer is
 * still usable. Attaching and detaching ask the delegates first, change _delegateWithIme, then
 * notify.
 */
#include "tessera/events/TSIMEDispatcher.h"

#include <algorithm>

namespace tessera {

namespace {
const std::string kEmptyText;
}

IMEDelegate::IMEDelegate() { IMEDispatcher::getInstance()->addDelegate(this); }

// The derived part is already gone at this point, so removal must not make virtual calls on the
// delegate.
IMEDelegate::~IMEDelegate() { IMEDispatcher::getInstance()->removeDelegate(this); }

bool IMEDelegate::attachWithIME() { return IMEDispatcher::getInstance()->attachDelegateWithIME(this); }

bool IMEDelegate::detachWithIME() { return IMEDispatcher::getInstance()->detachDelegateWithIME(this); }

const std::string& IMEDelegate::getContentText() { return kEmptyText; }

IMEDispatcher::IMEDispatcher() : _delegateWithIme(nullptr) {}

IMEDispatcher* IMEDispatcher::getInstance() {
    static IMEDispatcher instance;
    return &instance;
}

bool IMEDispatcher::isRegistered(IMEDelegate* delegate) const {
    // Compares addresses without dereferencing, so it can be asked about a delegate that was just
    // deleted.
    return delegate != nullptr && std::find(_delegates.begin(), _delegates.end(), delegate) != _delegates.end();
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (delegate == nullptr || isRegistered(delegate)) return;
    _delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!isRegistered(delegate)) return;
    if (_delegateWithIme == delegate) _delegateWithIme = nullptr;
    _delegates.remove(delegate);
}

// Each question and notice may reach a script, which may delete either delegate (a field
// that closes) or attach another: every step asks again whether they are still there.
bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!isRegistered(delegate)) return false;

    // Attaching the delegate that is already attached takes this path too: if it agrees, it is
    // detached and attached again.
    if (IMEDelegate* attached = _delegateWithIme) {
        if (!attached->canDetachWithIME() || !isRegistered(delegate)) return false;
        if (!delegate->canAttachWithIME() || !isRegistered(delegate)) return false;
        // No longer equal if the old delegate was deleted while answering; removeDelegate has then
        // cleared the field, and attached must not be touched.
        if (_delegateWithIme == attached) {
            // Cleared before the notice, so a didDetachWithIME that calls detachWithIME gets false
            // instead of recursing.
            _delegateWithIme = nullptr;
            attached->didDetachWithIME();
            if (!isRegistered(delegate)) return false;
        }
        _delegateWithIme = delegate;
        delegate->didAttachWithIME();
        return true;
    }

    if (!delegate->canAttachWithIME() || !isRegistered(delegate)) return false;
    _delegateWithIme = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    // The null test matters when nothing is attached: null would equal _delegateWithIme and be
    // called through.
    if (delegate == nullptr || delegate != _delegateWithIme) return false;
    if (!delegate->canDetachWithIME() || delegate != _delegateWithIme) return false;
    _delegateWithIme = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t len) {
    if (text == nullptr || len == 0 || _delegateWithIme == nullptr) return;
    _delegateWithIme->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_delegateWithIme != nullptr) _delegateWithIme->deleteBackward();
}

// A delegate may go away from inside its own notification (a field that closes), so
// walk a copy and skip delegates that are no longer registered.
template <class Notify>
void IMEDispatcher::notifyAll(Notify notify) {
    // A delegate added during the walk is missing from the copy and first hears the next notice.
    const std::list<IMEDelegate*> delegates(_delegates);
    for (IMEDelegate* delegate : delegates) {
        if (isRegistered(delegate)) notify(delegate);
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* d) { d->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* d) { d->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* d) { d->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    notifyAll([&info](IMEDelegate* d) { d->keyboardDidHide(info); });
}

} // namespace tessera
