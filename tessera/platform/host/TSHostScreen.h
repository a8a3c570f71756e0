#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tessera/core/TSRef.h"

// The host's stand-in for the device screen and its GL context: an EGL display on
// Mesa without a window system (surfaceless platform), a pbuffer surface of the
// configured size and an OpenGL ES 2 context with RGBA8 colour, 24-bit depth and
// 8-bit stencil. Needs no X server and no GPU (llvmpipe renders in software).
// The screen and its context belong to the thread that created them (the main thread).
namespace tessera {
namespace host {

class HostScreen : public Ref {
public:
    struct Settings {
        int width = 480;   // pixels
        int height = 320;  // pixels
    };

    // Creates the display connection (shared by every screen of the process), the
    // surface and the context, and makes the context current. Null on failure,
    // with a log line naming the EGL step that failed.
    static HostScreen* create(const Settings& settings);
    static HostScreen* create() { return create(Settings()); }

    bool initWithSettings(const Settings& settings);

    ~HostScreen() override;

    bool isValid() const { return _context != nullptr; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }

    // Makes this screen's context current on the calling thread.
    bool makeCurrent();
    // Presents the frame; for a pbuffer this only finishes the pending drawing.
    bool swapBuffers();

    // Reads the framebuffer bound now (normally this screen's) as RGBA8, rows top-down:
    // GL returns the bottom row first, so the rows are flipped here. Pixel (x, y) of the
    // result starts at byte ((y * width) + x) * 4, with y = 0 the top row.
    std::vector<uint8_t> readPixels() const;
    // One pixel at (x, y), y = 0 the top row, packed 0xRRGGBBAA; 0 outside the screen.
    uint32_t readPixel(int x, int y) const;

    // Entry point of a GL or EGL function (extensions included), null when unknown.
    static void* getProcAddress(const char* name);
    // True when the context's GL_EXTENSIONS names the extension.
    bool hasExtension(const std::string& name) const;

private:
    HostScreen();

    void* _display;  // EGLDisplay, shared by every screen
    void* _surface;  // EGLSurface, owned
    void* _context;  // EGLContext, owned
    int _width;
    int _height;
};

} // namespace host
} // namespace tessera
