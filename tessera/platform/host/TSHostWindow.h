#pragma once
// The host's stand-in for the layer a view draws into: either headless (an EGL
// context on Mesa with no window system; the view draws into its own frame buffer
// object) or an X11 window made with SDL2, whose GL ES context draws into the
// window's own frame buffer. Headless is the default; window mode is a process-wide
// switch (the player's --window). Main thread only.

#include <string>

#include "tessera/core/TSRef.h"

namespace tessera {
namespace host {

struct SurfaceSettings {
    int width = 480;  // pixels
    int height = 320;
    // GL ES colour/depth/stencil bits of a window's frame buffer (headless views
    // choose their formats through their own render buffers).
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8;
    std::string title = "Tessera";
};

class HostSurface : public Ref {
public:
    // A window when window mode is on, else headless. Null on failure, with a log line.
    static HostSurface* create(const SurfaceSettings& settings);

    virtual bool makeCurrent() = 0;
    // Shows the frame (a window swaps; headless finishes the drawing).
    virtual bool present() = 0;
    // True when drawing goes to a frame buffer the surface owns (name 0), so the view
    // must not make its own.
    virtual bool hasOwnFramebuffer() const = 0;
    // Drawable size in pixels.
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    // Reads the window system's queued events into the host input. False once the
    // user asked to close the window. Headless: nothing to read, true.
    virtual bool pumpEvents() { return true; }
    virtual bool shouldClose() const { return false; }
};

void setWindowMode(bool on);
bool isWindowMode();

} // namespace host
} // namespace tessera
