#pragma once
// The player's application delegate: until the Lua host lands it shows the sample
// scene built in C++ from the bundle.

#include "tessera/platform/TSApplication.h"

namespace player {

class AppDelegate : public tessera::Application {
public:
    bool didFinishLaunching() override;
    // Stops the director's animation, then tells listeners "APP_ENTER_BACKGROUND_EVENT".
    void didEnterBackground() override;
    // Restarts the animation, then tells listeners "APP_ENTER_FOREGROUND_EVENT".
    void willEnterForeground() override;
    // RGBA8 with a 24-bit depth and 8-bit stencil buffer.
    void initGLContextAttrs() override;

    bool launched() const { return _launched; }

private:
    bool _launched = false;
};

} // namespace player
