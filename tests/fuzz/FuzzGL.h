#pragma once
// A headless GL context (Mesa's software renderer) made once for the process, for the fuzz
// targets whose readers compile shaders and upload textures. Rasterising stays on the
// calling thread, as in the tests.
#include <cstdlib>

#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/renderer/TSGLStateCache.h"

inline bool fuzzGLContext() {
    static const bool made = [] {
        setenv("LP_NUM_THREADS", "0", 0);
        tessera::host::HostScreen::Settings settings;
        settings.width = 32;
        settings.height = 32;
        tessera::host::HostScreen* screen = tessera::host::HostScreen::create(settings);
        if (screen == nullptr) return false;
        screen->retain();  // lives as long as the process
        tessera::GL::resetStateCache();
        return true;
    }();
    return made;
}
