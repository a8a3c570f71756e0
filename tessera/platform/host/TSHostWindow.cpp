#include "tessera/platform/host/TSHostWindow.h"

#include <SDL2/SDL.h>

#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostInput.h"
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
    bool present() override { return _screen->swapBuffers(); }
    bool hasOwnFramebuffer() const override { return false; }
    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }

private:
    HostScreen* _screen = nullptr;  // retained
    int _width = 0;
    int _height = 0;
};

// An X11 window with an OpenGL ES 2 context through SDL. The mouse stands in for
// one finger; typed text goes to the keyboard's text input.
class WindowSurface : public HostSurface {
public:
    bool init(const SurfaceSettings& settings) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            log("HostSurface: SDL video init failed: %s", SDL_GetError());
            return false;
        }
        _sdlStarted = true;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, settings.redBits);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, settings.greenBits);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, settings.blueBits);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, settings.alphaBits);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, settings.depthBits);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, settings.stencilBits);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        _window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   settings.width, settings.height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
        if (_window == nullptr) {
            log("HostSurface: SDL_CreateWindow failed: %s", SDL_GetError());
            return false;
        }
        _context = SDL_GL_CreateContext(_window);
        if (_context == nullptr) {
            log("HostSurface: SDL_GL_CreateContext failed: %s", SDL_GetError());
            return false;
        }
        SDL_GL_MakeCurrent(_window, _context);
        SDL_GL_SetSwapInterval(0);  // the display link paces the frames
        SDL_StartTextInput();
        return true;
    }

    ~WindowSurface() override {
        if (_context) SDL_GL_DeleteContext(_context);
        if (_window) SDL_DestroyWindow(_window);
        if (_sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool makeCurrent() override { return SDL_GL_MakeCurrent(_window, _context) == 0; }
    bool present() override {
        SDL_GL_SwapWindow(_window);
        return true;
    }
    bool hasOwnFramebuffer() const override { return true; }
    int getWidth() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(_window, &w, &h);
        return w;
    }
    int getHeight() const override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(_window, &w, &h);
        return h;
    }

    bool pumpEvents() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event);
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
