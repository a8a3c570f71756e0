/*
 * Renders off screen through EGL and reads the result back as pixels. Creating a screen takes a
 * use of the process-wide display, then builds a pbuffer surface and a context on it and makes
 * that context current. Each handle is stored as soon as it exists, so the destructor can undo an
 * initialisation that stopped halfway. Drawing and reading go to whichever context is current, so
 * with several screens makeCurrent must come first.
 */
#include "tessera/platform/host/TSHostScreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

#include "tessera/core/TSLog.h"

namespace tessera {
namespace host {

namespace {

// One display for the process; each screen holds a use of it and the last one
// terminates it, so a test that makes a fresh screen starts from a clean display.
EGLDisplay s_display = EGL_NO_DISPLAY;
// Zero exactly while s_display is EGL_NO_DISPLAY; acquireDisplay and releaseDisplay change the two
// together.
int s_displayUsers = 0;

// Each successful call must be matched by one releaseDisplay. A failed call counts no use and must
// not be released.
EGLDisplay acquireDisplay() {
    if (s_display == EGL_NO_DISPLAY) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr) {
            log("HostScreen: eglGetPlatformDisplayEXT is not available");
            return EGL_NO_DISPLAY;
        }
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) {
            log("HostScreen: no surfaceless display (EGL error 0x%04X)", eglGetError());
            return EGL_NO_DISPLAY;
        }
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) {
            log("HostScreen: eglInitialize failed (EGL error 0x%04X)", eglGetError());
            return EGL_NO_DISPLAY;
        }
        // Stored only once initialised, so after a failure the next call tries again from the
        // beginning.
        s_display = display;
    }
    ++s_displayUsers;
    return s_display;
}

void releaseDisplay() {
    if (s_displayUsers > 0 && --s_displayUsers == 0) {
        // The context is unbound before the display is terminated, since a context that is still
        // current would outlive the termination.
        eglMakeCurrent(s_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglTerminate(s_display);
        eglReleaseThread();
        s_display = EGL_NO_DISPLAY;
    }
}

} // namespace

HostScreen::HostScreen() : _display(nullptr), _surface(nullptr), _context(nullptr), _width(0), _height(0) {}

HostScreen* HostScreen::create(const Settings& settings) {
    auto* screen = new HostScreen();
    if (screen->initWithSettings(settings)) {
        screen->autorelease();
        return screen;
    }
    // The destructor frees whatever initWithSettings had already made, including its use of the
    // display.
    delete screen;
    return nullptr;
}

bool HostScreen::initWithSettings(const Settings& settings) {
    if (settings.width <= 0 || settings.height <= 0) {
        log("HostScreen: invalid size %dx%d", settings.width, settings.height);
        return false;
    }
    EGLDisplay display = acquireDisplay();
    if (display == EGL_NO_DISPLAY) return false;
    // Set at once, because the destructor takes a non-null _display as the sign that a use must be
    // given back.
    _display = display;

    // The sizes are minimums to EGL, and only the first matching config is taken.
    const EGLint configAttribs[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        log("HostScreen: no RGBA8 D24S8 ES 2 pbuffer config (EGL error 0x%04X)", eglGetError());
        return false;
    }
    // eglCreateContext makes a context for the API bound to the thread, so this has to come before
    // it.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        log("HostScreen: eglBindAPI failed (EGL error 0x%04X)", eglGetError());
        return false;
    }
    const EGLint surfaceAttribs[] = {EGL_WIDTH, settings.width, EGL_HEIGHT, settings.height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    if (surface == EGL_NO_SURFACE) {
        log("HostScreen: eglCreatePbufferSurface failed (EGL error 0x%04X)", eglGetError());
        return false;
    }
    _surface = surface;
    // Without this attribute EGL would create a version 1 context.
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) {
        log("HostScreen: eglCreateContext failed (EGL error 0x%04X)", eglGetError());
        return false;
    }
    _context = context;
    _width = settings.width;
    _height = settings.height;
    // GL calls act on the current context, so the viewport below can only be set after this.
    if (!makeCurrent()) {
        return false;
    }
    glViewport(0, 0, _width, _height);
    return true;
}

HostScreen::~HostScreen() {
    if (_display == nullptr) return;
    // Unbinds only this screen's own context, leaving another screen's current one alone. EGL puts
    // off destroying a context while it is current.
    if (eglGetCurrentContext() == static_cast<EGLContext>(_context)) {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (_context != nullptr) eglDestroyContext(_display, static_cast<EGLContext>(_context));
    if (_surface != nullptr) eglDestroySurface(_display, static_cast<EGLSurface>(_surface));
    // Comes last because it may terminate the display on which the context and the surface were
    // made.
    releaseDisplay();
}

bool HostScreen::makeCurrent() {
    if (_context == nullptr) return false;
    if (!eglMakeCurrent(_display, _surface, _surface, static_cast<EGLContext>(_context))) {
        log("HostScreen: eglMakeCurrent failed (EGL error 0x%04X)", eglGetError());
        return false;
    }
    return true;
}

bool HostScreen::swapBuffers() {
    if (_context == nullptr) return false;
    return eglSwapBuffers(_display, _surface) == EGL_TRUE;
}

std::vector<uint8_t> HostScreen::readPixels() const {
    const size_t rowBytes = static_cast<size_t>(_width) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(_height));
    if (_context == nullptr || bottomUp.empty()) return {};
    // Asks for rows without padding, whatever alignment was set before: 8 would add 4 bytes to
    // each row of an odd width and break the row arithmetic below. The setting stays in the
    // context afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _width, _height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < _height; ++y) {
        // With a height of 320, output row 0 comes from GL row 319 and output row 319 from GL row
        // 0.
        std::memcpy(&topDown[static_cast<size_t>(y) * rowBytes],
                    &bottomUp[static_cast<size_t>(_height - 1 - y) * rowBytes], rowBytes);
    }
    return topDown;
}

// The 0 returned for a point outside is also the value of a fully transparent black pixel, so the
// result alone cannot tell them apart.
uint32_t HostScreen::readPixel(int x, int y) const {
    if (_context == nullptr || x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    uint8_t p[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, _height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    // Opaque red gives 0xFF0000FF. The bytes are widened to unsigned first, since shifting a
    // promoted int by 24 could run into its sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void* HostScreen::getProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

bool HostScreen::hasExtension(const std::string& name) const {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // An empty name would search for two spaces in a row, which a list that ends in a space would
    // contain once padded.
    if (all == nullptr || name.empty()) return false;
    // Whole words only: one extension name can be the prefix of another.
    const std::string list = std::string(" ") + all + " ";
    return list.find(" " + name + " ") != std::string::npos;
}

} // namespace host
} // namespace tessera
