#pragma once
// The host's stand-in for the platform's input: touches (as the touch screen reports
// them, positions in view points), the on-screen keyboard's text and its show/hide
// notifications, and accelerometer samples. The window feeds it from the window
// system; tests inject through the same functions. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"

namespace tessera {
namespace host {

enum class TouchPhase { BEGAN, MOVED, ENDED, CANCELLED };

struct HostTouch {
    intptr_t id = 0;  // stable for one finger from its begin to its end
    float x = 0;      // points in the view, origin top left, y down
    float y = 0;
    float force = 0;
    float maxForce = 0;
};

enum class KeyboardNotification { WILL_SHOW, DID_SHOW, WILL_HIDE, DID_HIDE };

// What the view that takes input implements (the EAGL view).
class InputResponder {
public:
    virtual ~InputResponder() = default;
    virtual void touches(TouchPhase phase, const std::vector<HostTouch>& touches) = 0;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    virtual void setMarkedText(const std::string& text) = 0;
    virtual void unmarkText() = 0;
    // Keyboard frames in view points; duration in seconds.
    virtual void keyboardNotification(KeyboardNotification kind, const Rect& begin, const Rect& end,
                                      float duration) = 0;
};

// The responder that receives input; null detaches. Not owned.
void setInputResponder(InputResponder* responder);
InputResponder* getInputResponder();

// Each returns false (and drops the input) when no responder is set.
bool injectTouches(TouchPhase phase, const std::vector<HostTouch>& touches);
bool injectText(const std::string& text);
bool injectDeleteBackward();
bool injectMarkedText(const std::string& text);
bool injectUnmarkText();
bool injectKeyboardNotification(KeyboardNotification kind, const Rect& begin, const Rect& end, float duration);

// The application moving to the background (false) or back to the foreground (true),
// as the window system reports it (a window minimised or restored).
using AppStateHandler = std::function<void(bool foreground)>;
void setAppStateHandler(const AppStateHandler& handler);
// False when no handler is set.
bool injectAppState(bool foreground);

// Accelerometer: samples reach the handler only while updates are on.
struct AccelerometerSample {
    double x = 0, y = 0, z = 0;  // g
    double timestamp = 0;        // seconds
};
using AccelerometerHandler = std::function<void(const AccelerometerSample&)>;
void startAccelerometerUpdates(const AccelerometerHandler& handler);
void stopAccelerometerUpdates();
bool isAccelerometerActive();
void setAccelerometerUpdateInterval(double seconds);
double getAccelerometerUpdateInterval();  // 0.02 s until set
bool injectAccelerometerSample(const AccelerometerSample& sample);

} // namespace host
} // namespace tessera
