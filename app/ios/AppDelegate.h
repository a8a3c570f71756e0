#pragma once
// The game's application object: sets the frame rate, starts the Lua host with its
// modules and script cipher, and runs the entry script "src_et/main", which builds
// and runs the first scene itself.

#include "tessera/platform/TSApplication.h"

class AppDelegate : public tessera::Application {
public:
    AppDelegate();
    ~AppDelegate() override;

    // RGBA8 colour, 24-bit depth, 8-bit stencil.
    void initGLContextAttrs() override;
    // True whenever the entry script was started: its own errors go to the script's
    // "__G__TRACKBACK__" (or, without one, to the engine log) and never stop the launch.
    // An entry script that cannot load is reported in one log line and not run.
    bool didFinishLaunching() override;
    // Stops the frame loop, then dispatches "APP_ENTER_BACKGROUND_EVENT".
    void didEnterBackground() override;
    // Restarts the frame loop, then dispatches "APP_ENTER_FOREGROUND_EVENT".
    void willEnterForeground() override;
};
