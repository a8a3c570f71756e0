#pragma once
// A headless GL context (Mesa's software renderer) made once for the process, for the fuzz
// targets whose readers compile shaders and upload textures. Rasterising stays on the
// calling thread, as in the tests. Without it every image would be refused, so a target
// that cannot have it stops the run.
#include <cstdlib>

#include <sanitizer/lsan_interface.h>

#include "FuzzSetUp.h"
#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/renderer/TSGLStateCache.h"

inline void fuzzGLContext() {
    static const bool made = [] {
        setenv("LP_NUM_THREADS", "0", 0);
        tessera::host::HostScreen::Settings settings;
        settings.width = 32;
        settings.height = 32;
        tessera::host::HostScreen* screen = nullptr;
        {
            // What the driver sets up for the process is its own: only this one-time set-up is
            // left out of the leak check (tests/fuzz/lsan.supp has no driver entry), so what the
            // driver or the engine allocates for an input is still checked.
            __lsan::ScopedDisabler driverSetUp;
            screen = tessera::host::HostScreen::create(settings);
        }
        if (screen == nullptr) fuzzSetUpFailed("no headless GL context (HostScreen::create failed)");
        screen->retain();  // lives as long as the process
        tessera::GL::resetStateCache();
        return true;
    }();
    (void)made;
}
