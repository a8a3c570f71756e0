#pragma once
// A headless GL context (Mesa's software renderer) made once for the process, for every fuzz
// target whose code reaches GL: shaders, textures, buffers. Rasterising stays on the calling
// thread, as in the tests. Without it every texture would be refused as larger than the
// context's 0 x 0 limit and no shader would be built, so a target that cannot have it, or
// whose context answers no texture size, stops the run.
#include <cstdlib>
#include <string>

#include <sanitizer/lsan_interface.h>

#include "FuzzSetUp.h"
#include "tessera/platform/TSGLMacros.h"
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
        GLint maxTextureSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
        if (maxTextureSize <= 0)
            fuzzSetUpFailed("the headless GL context is not current (largest texture " +
                            std::to_string(maxTextureSize) + ")");
        screen->retain();  // lives as long as the process
        tessera::GL::resetStateCache();
        return true;
    }();
    (void)made;
}
