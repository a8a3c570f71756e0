#include "tessera/platform/host/TSHostWindow.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <cstdlib>

#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/host/TSHostLibrary.h"
#include "tessera/platform/host/TSHostScreen.h"

namespace tessera {
namespace host {

namespace {

bool g_windowMode = false;

// Headless: the screen's context; the view draws into its own frame buffer object, so
// the pbuffer behind the context stays small.
class HeadlessSurface : public HostSurface {
public:
    bool init(const SurfaceSettings& settings) {
        HostScreen::Settings screenSettings;
        screenSettings.width = 16;
        screenSettings.height = 16;
        _screen = HostScreen::create(screenSettings);
        if (_screen == nullptr) return false;
        _screen->retain();
        _width = settings.width;
        _height = settings.height;
        return true;
    }
    ~HeadlessSurface() override { TS_SAFE_RELEASE(_screen); }

    bool makeCurrent() override { return _screen->makeCurrent(); }
    // A pbuffer's swap leaves the rasteriser's threads drawing behind the caller: the
    // frame is finished here, so that a presented frame is drawn (a frame's time then
    // holds its drawing, as in a window) and unfinished frames never pile up.
    bool present() override {
        glFinish();
        return _screen->swapBuffers();
    }
    bool hasOwnFramebuffer() const override { return false; }
    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }

private:
    HostScreen* _screen = nullptr;  // retained
    int _width = 0;
    int _height = 0;
};

// SDL's functions, from the library opened with the first window: headless runs (the
// tests, the player's default) never load SDL and the window-system libraries under it.
#define TS_SDL_FUNCTIONS(X)                                                                          \
    X(SDL_InitSubSystem) X(SDL_QuitSubSystem) X(SDL_SetHint) X(SDL_SetHintWithPriority) X(SDL_GetError) \
    X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GL_SetAttribute) X(SDL_GL_CreateContext)             \
    X(SDL_GL_DeleteContext)                                                                              \
    X(SDL_GL_MakeCurrent) X(SDL_GL_SetSwapInterval) X(SDL_GL_SwapWindow) X(SDL_GL_GetDrawableSize)    \
    X(SDL_PollEvent) X(SDL_StartTextInput)

struct SdlFunctions {
#define TS_SDL_POINTER(name) decltype(&::name) name = nullptr;
    TS_SDL_FUNCTIONS(TS_SDL_POINTER)
#undef TS_SDL_POINTER
};

// Null (logged once) when SDL cannot be loaded: then no window can be made.
const SdlFunctions* sdl() {
    static const SdlFunctions* s_loaded = loadLibraryFunctions<SdlFunctions>(
        "HostSurface", {"libSDL2-2.0.so.0"}, [](const HostLibraries& libraries, SdlFunctions& f) {
            bool complete = true;
#define TS_SDL_LOOKUP(name) complete = libraries.find(#name, &f.name) && complete;
            TS_SDL_FUNCTIONS(TS_SDL_LOOKUP)
#undef TS_SDL_LOOKUP
            return complete;
        });
    return s_loaded;
}

// An X11 window with an OpenGL ES 2 context through SDL. The mouse stands in for
// one finger; typed text goes to the keyboard's text input.
class WindowSurface : public HostSurface {
public:
    bool init(const SurfaceSettings& settings) {
        if (_sdl == nullptr) return false;
        // GLX, not EGL: with Mesa's software rasteriser under X11, a frame presented
        // through EGL took 1.05 to 1.3 times as long as through GLX in every run measured
        // (10,000 sprites at 800x600: bench_lua_frame's window run with
        // SDL_VIDEO_X11_FORCE_EGL=1 against =0, as benchmarks/lua-frame-vs-love runs it).
        // That variable, when set, still chooses; an X server without GLX falls back to
        // EGL below.
        if (init(settings, "0")) return true;
        if (std::getenv("SDL_VIDEO_X11_FORCE_EGL") != nullptr) return false;  // the environment's choice stands
        log("HostSurface: no GL ES context through GLX; trying EGL");
        release();
        return init(settings, "1");
    }

    ~WindowSurface() override { release(); }

private:
    bool init(const SurfaceSettings& settings, const char* forceEGL) {
        _sdl->SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, forceEGL);
        _sdl->SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        _sdl->SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        // SIGINT and SIGTERM are the program's: SDL would put its own handler in place of a
        // default action (one the program gave back after a first signal, so that a second
        // one ends it) and turn the signal into a quit event nobody may be polling for.
        // Overriding, so that the environment cannot ask for SDL's handler either.
        _sdl->SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        if (_sdl->SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("HostSurface: SDL video init failed: %s", _sdl->SDL_GetError());
            return false;
        }
        _sdlStarted = true;
        _sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        _sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        _sdl->SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        _sdl->SDL_GL_SetAttribute(SDL_GL_RED_SIZE, settings.redBits);
        _sdl->SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, settings.greenBits);
        _sdl->SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, settings.blueBits);
        _sdl->SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, settings.alphaBits);
        _sdl->SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.depthBits);
        _sdl->SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, settings.stencilBits);
        _sdl->SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        _window = _sdl->SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   settings.width, settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (_window == nullptr) {
            log("HostSurface: SDL_CreateWindow failed: %s", _sdl->SDL_GetError());
            return false;
        }
        _context = _sdl->SDL_GL_CreateContext(_window);
        if (_context == nullptr) {
            log("HostSurface: SDL_GL_CreateContext failed: %s", _sdl->SDL_GetError());
            return false;
        }
        _sdl->SDL_GL_MakeCurrent(_window, _context);
        _sdl->SDL_GL_SetSwapInterval(0);  // the display link paces the frames
        _sdl->SDL_StartTextInput();
        return true;
    }

    void release() {
        if (_context) _sdl->SDL_GL_DeleteContext(_context);
        if (_window) _sdl->SDL_DestroyWindow(_window);
        if (_sdlStarted) _sdl->SDL_QuitSubSystem(SDL_INIT_VIDEO);
        _context = nullptr;
        _window = nullptr;
        _sdlStarted = false;
    }

public:
    bool makeCurrent() override { return _sdl->SDL_GL_MakeCurrent(_window, _context) == 0; }
    bool present() override {
        _sdl->SDL_GL_SwapWindow(_window);
        return true;
    }
    bool hasOwnFramebuffer() const override { return true; }
    int getWidth() const override {
        int w = 0, h = 0;
        _sdl->SDL_GL_GetDrawableSize(_window, &w, &h);
        return w;
    }
    int getHeight() const override {
        int w = 0, h = 0;
        _sdl->SDL_GL_GetDrawableSize(_window, &w, &h);
        return h;
    }

    bool pumpEvents() override {
        SDL_Event event;
        while (_sdl->SDL_PollEvent(&event)) handle(event);
        return !_closed;
    }
    bool shouldClose() const override { return _closed; }

private:
    void handle(const SDL_Event& event) {
        switch (event.type) {
        case SDL_QUIT:
            _closed = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            HostTouch touch;
            touch.id = 1;  // the mouse is one finger
            TouchPhase phase;
            if (event.type == SDL_MOUSEMOTION) {
                if (!_mouseDown) return;
                touch.x = float(event.motion.x);
                touch.y = float(event.motion.y);
                phase = TouchPhase::MOVED;
            } else {
                if (event.button.button != SDL_BUTTON_LEFT) return;
                touch.x = float(event.button.x);
                touch.y = float(event.button.y);
                _mouseDown = event.type == SDL_MOUSEBUTTONDOWN;
                phase = _mouseDown ? TouchPhase::BEGAN : TouchPhase::ENDED;
            }
            injectTouches(phase, {touch});
            break;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) injectAppState(false);
            if (event.window.event == SDL_WINDOWEVENT_RESTORED) injectAppState(true);
            break;
        case SDL_TEXTINPUT:
            injectText(event.text.text);
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_BACKSPACE) injectDeleteBackward();
            break;
        default:
            break;
        }
    }

    const SdlFunctions* _sdl = sdl();  // checked by init before any use
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    bool _sdlStarted = false;
    bool _closed = false;
    bool _mouseDown = false;
};

} // namespace

HostSurface* HostSurface::create(const SurfaceSettings& settings) {
    if (g_windowMode) {
        auto* surface = new WindowSurface();
        if (surface->init(settings)) {
            surface->autorelease();
            return surface;
        }
        delete surface;
        return nullptr;
    }
    auto* surface = new HeadlessSurface();
    if (surface->init(settings)) {
        surface->autorelease();
        return surface;
    }
    delete surface;
    return nullptr;
}

void setWindowMode(bool on) { g_windowMode = on; }
bool isWindowMode() { return g_windowMode; }

} // namespace host
} // namespace tessera
