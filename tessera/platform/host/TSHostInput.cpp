/*
 * Routes injected input to whoever is registered for it: the view responder, the application-state
 * handler or the accelerometer handler. Calls are delivered synchronously, and the result tells
 * whether something took the input. Typing and deleting are offered first to a native text
 * control, so they can succeed with no view responder set.
 */
#include "tessera/platform/host/TSHostInput.h"

#include "tessera/platform/host/TSHostText.h"

namespace tessera {
namespace host {

namespace {
// Dereferenced by the inject functions, so it must be detached before the responder is destroyed.
InputResponder* g_responder = nullptr;

struct Motion {
    AccelerometerHandler handler;
    bool active = false;
    double interval = 0.02;  // seconds
};
Motion& motion() {
    static Motion s_motion;
    return s_motion;
}
} // namespace

void setInputResponder(InputResponder* responder) { g_responder = responder; }
InputResponder* getInputResponder() { return g_responder; }

bool injectTouches(TouchPhase phase, const std::vector<HostTouch>& touches) {
    if (g_responder == nullptr) return false;
    g_responder->touches(phase, touches);
    return true;
}

bool injectText(const std::string& text) {
    // A native text control that has the keyboard takes the typing before the view does.
    if (typeIntoFirstResponder(text)) return true;
    if (g_responder == nullptr) return false;
    g_responder->insertText(text);
    return true;
}

bool injectDeleteBackward() {
    // Uses the same precedence as typing, so a deletion goes to the control that received the
    // text.
    if (deleteBackwardInFirstResponder()) return true;
    if (g_responder == nullptr) return false;
    g_responder->deleteBackward();
    return true;
}

bool injectMarkedText(const std::string& text) {
    if (g_responder == nullptr) return false;
    g_responder->setMarkedText(text);
    return true;
}

bool injectUnmarkText() {
    if (g_responder == nullptr) return false;
    g_responder->unmarkText();
    return true;
}

bool injectKeyboardNotification(KeyboardNotification kind, const Rect& begin, const Rect& end, float duration) {
    if (g_responder == nullptr) return false;
    g_responder->keyboardNotification(kind, begin, end, duration);
    return true;
}

namespace {
AppStateHandler& appStateHandler() {
    static AppStateHandler s_handler;
    return s_handler;
}
} // namespace

void setAppStateHandler(const AppStateHandler& handler) { appStateHandler() = handler; }

bool injectAppState(bool foreground) {
    if (!appStateHandler()) return false;
    // The call goes through a copy, because a handler that calls setAppStateHandler would
    // otherwise destroy itself while running.
    AppStateHandler handler = appStateHandler();
    handler(foreground);
    return true;
}

void startAccelerometerUpdates(const AccelerometerHandler& handler) {
    // Starting again replaces the handler; the interval is kept.
    motion().handler = handler;
    motion().active = true;
}

void stopAccelerometerUpdates() {
    motion().active = false;
    // Clearing the handler also releases whatever it captured.
    motion().handler = nullptr;
}

bool isAccelerometerActive() { return motion().active; }
// The value is only stored: injected samples are passed on at the pace they arrive.
void setAccelerometerUpdateInterval(double seconds) { motion().interval = seconds; }
double getAccelerometerUpdateInterval() { return motion().interval; }

bool injectAccelerometerSample(const AccelerometerSample& sample) {
    // Updates started with an empty handler count as active, yet their samples are refused.
    if (!motion().active || !motion().handler) return false;
    AccelerometerHandler handler = motion().handler;  // the handler may switch updates off
    handler(sample);
    return true;
}

} // namespace host
} // namespace tessera
