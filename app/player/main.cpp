// tessera-player: the application shell on the host.
//   --bundle DIR        resources and scripts: a directory holding the entry script
//                       "src_et/main" (.luac or .lua) or "config.json" (default: the nearest
//                       samples/bundle above the program: the build's assembled bundle with
//                       the enciphered scripts)
//   --frames N          run N frames with a fixed 1/60 s step, as fast as possible, then exit
//   --screenshot FILE   write the last frame as PNG (as JPEG when FILE's name holds no ".png")
//   --window            draw in an X11 window (default: headless)
//   --size WxH          frame size in pixels (default 480x320, 320x480 when "config.json" asks
//                       for portrait)
//   --tap X,Y@N         a one-finger tap at view point X,Y (origin top left) before frame N
//   --drag X1,Y1,X2,Y2@N+K  a one-finger drag: down at X1,Y1 before frame N, K equal moves
//                       one before each following frame, lifted at X2,Y2 with the last move
//   --text TEXT@N       TEXT typed on the keyboard before frame N ("\n" in TEXT types return)
//   --cpp-scene         show the sample scene built in C++ instead of running the scripts
//   --audio-wave FILE   write what the sound device plays to FILE (16-bit stereo 44.1 kHz WAV,
//                       recorded in real time from the start, silence included); after the
//                       last frame the player lets sounds play on for half a second so that
//                       they reach the file
//   --stats             show the director's statistics (frame rate, draw calls, vertices)
//   --host FILE         host settings (battery, network, messaging answers...) from FILE
//                       instead of the bundle's "host.json"
//   --help, -h          print the usage and exit with 0
// A frame is a tick of the display link: while the director's animation is stopped
// (stopAnimation, reset, restart) its ticks draw nothing and still count for --frames.
// SIGINT or SIGTERM makes the next frame the last: the run then ends as after --frames,
// with the same lines and exit status; a second signal ends the program at once. The
// director's end (a script's end(), or popping its last scene) ends the run likewise.
// However the run ends (its frames, a signal, the window closed, the game's own end), the
// director ends before the program does, as the game's own end makes it: the scenes leave
// (their handlers run, and their script errors count), and the loads still pending are
// dropped with their loading threads, which must not outlive the engine.
// Exit status: 0 when the run went well; 1 when the launch failed or the screenshot or the
// sound recording could not be written (a recording's file is tried at the start, and a
// write that fails during the run ends the run after that frame); 2 for a
// bad command line (a bundle that is missing, is not a directory or holds neither an entry
// script nor "config.json"); 3 when the entry script did not load or a script error was
// reported during the run (checked after the last frame: an error never stops the frames).

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <limits>
#include <thread>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "PlayerEnd.h"
#include "PlayerScene.h"
#include "ShellConfiguration.h"
#include "tessera/audio/TSAudioEngine.h"
#include "tessera/audio/TSSimpleAudioEngine.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostDisplayLink.h"
#include "tessera/platform/host/TSHostWaveFile.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostShell.h"
#include "tessera/renderer/TSCustomCommand.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/platform/host/TSHostWindow.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/platform/TSGLMacros.h"
#include "tessera/scene2d/TSScene.h"

using namespace tessera;

namespace {

struct Options {
    std::string bundle;
    long frames = 0;  // 0: until the window closes or a signal ends the run
    std::string screenshot;
    bool window = false;
    int width = 0;  // 0: from the orientation
    int height = 0;
    bool cppScene = false;
    std::string audioWave;
    bool stats = false;
    std::string hostSettings;
    struct Tap {
        float x = 0, y = 0;
        long frame = 0;
    };
    std::vector<Tap> taps;
    struct Drag {
        float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        long frame = 0;
        long moves = 0;
    };
    std::vector<Drag> drags;
    struct Typing {
        std::string text;
        long frame = 0;
    };
    std::vector<Typing> typing;
};

void usage(FILE* out = stderr) {
    std::fprintf(out,
                 "usage: tessera-player [--help] [--bundle DIR] [--frames N] [--screenshot FILE] [--window] [--size WxH]\n"
                 "                      [--tap X,Y@N] [--drag X1,Y1,X2,Y2@N+K] [--text TEXT@N] [--cpp-scene] [--audio-wave FILE] [--stats]\n"
                 "                      [--host FILE]\n"
                 "exit status: 0 success; 1 the launch failed or the screenshot or sound could not be written;\n"
                 "             2 bad command line (a --bundle that is missing, is not a directory, or holds\n"
                 "             neither src_et/main(.luac|.lua) nor config.json); 3 the entry script did not\n"
                 "             load or a script error was reported during the run\n");
}

// Why DIR cannot be a bundle, or empty when it can.
std::string bundleProblem(const std::string& dir) {
    std::error_code ec;
    const std::filesystem::path path(dir);
    if (!std::filesystem::exists(path, ec)) return "no bundle at " + dir;
    if (!std::filesystem::is_directory(path, ec)) return dir + " is not a directory";
    for (const char* name : {"src_et/main.luac", "src_et/main.lua", "config.json"}) {
        if (std::filesystem::is_regular_file(path / name, ec)) return std::string();
    }
    return dir + " holds neither src_et/main.luac, src_et/main.lua nor config.json";
}

bool parsePositive(const char* text, long* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0 || value > 100000000) return false;
    *out = value;
    return true;
}

// "\n" (backslash, n) in a typed text is the return key; "\\" a backslash.
std::string unescapeTyping(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
            out += text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The options followed by an argument. The argument is never read as an option, so
// "--screenshot -h" names a file.
bool takesArgument(const std::string& option) {
    static const char* const kWithArgument[] = {"--bundle", "--frames", "--screenshot", "--size", "--tap",
                                                "--drag",   "--text",   "--audio-wave", "--host"};
    for (const char* name : kWithArgument) {
        if (option == name) return true;
    }
    return false;
}

bool wantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return true;
        if (takesArgument(arg)) ++i;
    }
    return false;
}

bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (takesArgument(arg) && i + 1 >= argc) {
            std::fprintf(stderr, "tessera-player: unknown or incomplete option %s\n", arg.c_str());
            return false;
        }
        if (arg == "--window") {
            o->window = true;
        } else if (arg == "--stats") {
            o->stats = true;
        } else if (arg == "--cpp-scene") {
            o->cppScene = true;
        } else if (arg == "--tap") {
            Options::Tap tap;
            char extra = 0;
            if (std::sscanf(argv[++i], "%f,%f@%ld%c", &tap.x, &tap.y, &tap.frame, &extra) != 3 || tap.frame <= 0 ||
                !std::isfinite(tap.x) || !std::isfinite(tap.y)) {
                std::fprintf(stderr, "tessera-player: --tap needs X,Y@N with a positive frame N\n");
                return false;
            }
            o->taps.push_back(tap);
        } else if (arg == "--drag") {
            Options::Drag drag;
            char extra = 0;
            if (std::sscanf(argv[++i], "%f,%f,%f,%f@%ld+%ld%c", &drag.x1, &drag.y1, &drag.x2, &drag.y2, &drag.frame,
                            &drag.moves, &extra) != 6 ||
                drag.frame <= 0 || drag.moves <= 0 || drag.moves > 100000 || !std::isfinite(drag.x1) ||
                !std::isfinite(drag.y1) || !std::isfinite(drag.x2) || !std::isfinite(drag.y2)) {
                std::fprintf(stderr, "tessera-player: --drag needs X1,Y1,X2,Y2@N+K with positive N and K\n");
                return false;
            }
            o->drags.push_back(drag);
        } else if (arg == "--text") {
            // The frame follows the last "@", so the text itself may hold one.
            const std::string value = argv[++i];
            const size_t at = value.rfind('@');
            Options::Typing typing;
            if (at == std::string::npos || !parsePositive(value.c_str() + at + 1, &typing.frame)) {
                std::fprintf(stderr, "tessera-player: --text needs TEXT@N with a positive frame N\n");
                return false;
            }
            typing.text = unescapeTyping(value.substr(0, at));
            o->typing.push_back(typing);
        } else if (arg == "--bundle") {
            o->bundle = argv[++i];
        } else if (arg == "--host") {
            o->hostSettings = argv[++i];
        } else if (arg == "--audio-wave") {
            o->audioWave = argv[++i];
        } else if (arg == "--frames") {
            if (!parsePositive(argv[++i], &o->frames)) {
                std::fprintf(stderr, "tessera-player: --frames needs a positive number\n");
                return false;
            }
        } else if (arg == "--screenshot") {
            o->screenshot = argv[++i];
        } else if (arg == "--size") {
            const std::string size = argv[++i];
            const size_t x = size.find('x');
            long w = 0, h = 0;
            if (x == std::string::npos || !parsePositive(size.substr(0, x).c_str(), &w) ||
                !parsePositive(size.substr(x + 1).c_str(), &h) || w > 8192 || h > 8192) {
                std::fprintf(stderr, "tessera-player: --size needs WxH, each 1 to 8192\n");
                return false;
            }
            o->width = int(w);
            o->height = int(h);
        } else {
            std::fprintf(stderr, "tessera-player: unknown or incomplete option %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// SIGINT and SIGTERM end the run as its last frame does. The handler only notes the
// signal for the frame loop and gives both signals back their default action, so that a
// second one ends the program at once, even when a script never returns to the loop.
std::atomic<int> g_endSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "read and written by a signal handler");
int g_caughtSignals[2];
int g_caughtSignalCount = 0;

extern "C" void noteEndSignal(int signal) {
    const int interruptedErrno = errno;  // the interrupted code may be about to read it
    int none = 0;
    g_endSignal.compare_exchange_strong(none, signal);
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    for (int i = 0; i < g_caughtSignalCount; ++i) sigaction(g_caughtSignals[i], &fallback, nullptr);
    errno = interruptedErrno;
}

// A signal that the player was started with ignored (a shell's background job) stays ignored.
void catchEndSignals() {
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        g_caughtSignals[g_caughtSignalCount++] = signal;
    }
    struct sigaction action = {};
    action.sa_handler = noteEndSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < g_caughtSignalCount; ++i) sigaddset(&action.sa_mask, g_caughtSignals[i]);
    for (int i = 0; i < g_caughtSignalCount; ++i) sigaction(g_caughtSignals[i], &action, nullptr);
}

// The director's clock in the deterministic mode: the display's stepped time.
bool displayClock(long* seconds, long* microseconds) {
    const double now = host::HostRunLoop::getMain()->now();
    const double whole = std::floor(now);
    *seconds = long(whole);
    *microseconds = long(std::lround((now - whole) * 1e6));
    return true;
}

// The frame bound now, RGBA8, rows top-down.
std::vector<unsigned char> readFrame(int width, int height) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<unsigned char> flipped(pixels.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(&flipped[size_t(y) * row], &pixels[size_t(height - 1 - y) * row], row);
    }
    return flipped;
}

// The director's notification node: its command runs after everything else of the frame
// is drawn and before it is shown. Unlike an event listener it also runs while a scene
// transition has the event dispatcher switched off.
class PlayerFrameCapture : public Node {
public:
    explicit PlayerFrameCapture(std::function<void()> onFrame) : _onFrame(std::move(onFrame)) {}

    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _command.init(_globalZOrder);
        _command.func = _onFrame;
        renderer->addCommand(&_command);
    }

private:
    std::function<void()> _onFrame;
    CustomCommand _command;
};

bool writeScreenshot(const std::string& path, const std::vector<unsigned char>& rgba, int width, int height) {
    Image* image = new Image();
    bool ok = image->initWithRawData(rgba.data(), ssize_t(rgba.size()), width, height, 8, false) &&
              image->saveToFile(path, true);
    image->release();
    if (!ok) log("player: cannot write the screenshot %s", path.c_str());
    return ok;
}

// The device held open on the wave writer for the whole run, with a context of the
// player's own: the writer mixes from the start, so a run that plays nothing still
// records its silence, and a file that cannot be opened fails the run before it starts.
// The writer writes through a pipe that the copy empties into the file: it would only
// drop the device when a write failed, the copy tells the failure and the system's reason.
class SoundRecording {
public:
    SoundRecording() = default;
    // A run that fails after the start still leaves a complete file.
    ~SoundRecording() { finish(nullptr); }
    SoundRecording(const SoundRecording&) = delete;
    SoundRecording& operator=(const SoundRecording&) = delete;

    bool start(const std::string& path, std::string* why) {
        if (!_copy.open(path, why)) return false;
        if (!host::al::useWaveWriter(_copy.writerPath(), why)) return false;
        const bool opened = host::al::openDevice();
        _copy.closeWriterEnd();  // the writer holds its own end once the device is open
        if (!opened) {
            *why = "the sound device did not open on it";
            return false;
        }
        _context = host::al::createContext();
        if (_context == nullptr) {
            host::al::closeDevice();
            *why = "no sound context on the device";
            return false;
        }
        return true;
    }

    // The system's reason for a write to the file that failed, or empty.
    std::string failure() const { return _copy.failure(); }

    // After the engines let go: the device closes, which ends the writer, and the file is
    // completed. False, with the reason, when any write failed.
    bool finish(std::string* why) {
        if (_context != nullptr) {
            host::al::destroyContext(_context);
            _context = nullptr;
            host::al::closeDevice();
        }
        return _copy.finish(why);
    }

private:
    host::WaveFileCopy _copy;
    host::al::Context* _context = nullptr;
};

// What the display link did in one refresh of the run loop. A link replaced during the
// frame (a new animation interval) fired before it went: it is held until it is read.
class FrameClockWatch {
public:
    FrameClockWatch() {
        _link = TSDirectorCaller::sharedDirectorCaller()->getDisplayLink();
        if (_link == nullptr) return;
        _link->retain();
        _fires = _link->getFireCount();
    }
    ~FrameClockWatch() { TS_SAFE_RELEASE(_link); }
    FrameClockWatch(const FrameClockWatch&) = delete;
    FrameClockWatch& operator=(const FrameClockWatch&) = delete;

    bool ticked() const { return _link != nullptr && _link->getFireCount() != _fires; }

    // The director's end ends the GL view, which destroys the frame clock, and the director
    // goes with them: nothing of either may be touched any more.
    static bool isGone() { return TSDirectorCaller::sharedDirectorCaller()->getDisplayLink() == nullptr; }

private:
    host::HostDisplayLink* _link = nullptr;  // retained
    uint64_t _fires = 0;
};

// The director's end as a script's end() makes it, at once: the scenes leave, the loading
// threads stop and their pending loads are dropped, the GL view ends. The director is gone
// afterwards.
void endDirector(Director* director) {
    director->end();
    director->mainLoop();
}

// The C++ sample scene in place of the scripts.
class CppSceneDelegate : public AppDelegate {
public:
    bool didFinishLaunching() override {
        Director* director = Director::getInstance();
        director->getOpenGLView()->setDesignResolutionSize(player::kDesignWidth, player::kDesignHeight,
                                                           ResolutionPolicy::SHOW_ALL);
        director->setAnimationInterval(1.0f / 60);
        Scene* scene = player::createPlayerScene();
        if (scene == nullptr) return false;
        director->runWithScene(scene);
        return true;
    }
};

// The drag's touch phase before frame `frame`, if it has one then.
void dragStep(const Options::Drag& drag, long frame) {
    const long step = frame - drag.frame;
    if (step < 0 || step > drag.moves) return;
    host::HostTouch touch;
    touch.id = 2;
    const float t = float(step) / float(drag.moves);
    touch.x = drag.x1 + (drag.x2 - drag.x1) * t;
    touch.y = drag.y1 + (drag.y2 - drag.y1) * t;
    if (step == 0) {
        host::injectTouches(host::TouchPhase::BEGAN, {touch});
        return;
    }
    host::injectTouches(host::TouchPhase::MOVED, {touch});
    if (step == drag.moves) host::injectTouches(host::TouchPhase::ENDED, {touch});
}

void tap(float x, float y) {
    host::HostTouch touch;
    touch.id = 1;
    touch.x = x;
    touch.y = y;
    host::injectTouches(host::TouchPhase::BEGAN, {touch});
    host::injectTouches(host::TouchPhase::ENDED, {touch});
}

} // namespace

int main(int argc, char** argv) {
    // Asked for, the usage is the answer, not a fault.
    if (wantsHelp(argc, argv)) {
        usage(stdout);
        return 0;
    }
    catchEndSignals();
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        usage();
        return 2;
    }
    if (!options.bundle.empty()) {
        const std::string problem = bundleProblem(options.bundle);
        if (!problem.empty()) {
            std::fprintf(stderr, "tessera-player: %s\n", problem.c_str());
            usage();
            return 2;
        }
        host::setBundleDirectory(options.bundle);
    }
    host::setWindowMode(options.window);
    SoundRecording recording;
    if (!options.audioWave.empty()) {
        std::string why;
        if (!recording.start(options.audioWave, &why)) {
            std::fprintf(stderr, "tessera-player: cannot record sound to %s: %s\n", options.audioWave.c_str(),
                         why.c_str());
            return 1;
        }
    }
    host::HostRunLoop* runLoop = host::HostRunLoop::getMain();
    if (options.frames > 0) {
        runLoop->setDeterministic(true);
        Director::setWallClock(&displayClock);
    }
    if (options.width == 0) {
        const bool landscape = ShellConfiguration::getInstance()->isLandscape();
        options.width = landscape ? 480 : 320;
        options.height = landscape ? 320 : 480;
    }
    host::deviceSettings().screenScale = 1.0f;
    host::deviceSettings().screenWidth = float(options.width);
    host::deviceSettings().screenHeight = float(options.height);

    // The device's services answer from the host settings: the bundle's "host.json" when
    // there is one, or the file --host names.
    const std::string hostFile =
        !options.hostSettings.empty() ? options.hostSettings : host::getBundleDirectory() + "/host.json";
    if (!options.hostSettings.empty() || host::fileExistsAtPath(hostFile)) {
        std::string why;
        if (!host::loadShellHostSettingsFromFile(hostFile, &why)) {
            std::fprintf(stderr, "tessera-player: cannot use the host settings %s: %s\n", hostFile.c_str(),
                         why.c_str());
            return 1;
        }
    }

    std::unique_ptr<AppDelegate> app(options.cppScene ? new CppSceneDelegate() : new AppDelegate());
    Director* director = Director::getInstance();
    // The last frame drawn, read after the scene is drawn and before it is shown. Every
    // frame is read: a script may end the run in any of them. The capture sits in the
    // director before the launch runs the first frames.
    std::vector<unsigned char> lastFrame;
    const int frameWidth = options.width;
    const int frameHeight = options.height;
    bool ending = false;  // a signal made the next frame the last
    auto* capture = new PlayerFrameCapture([&] {
        if (!options.screenshot.empty()) lastFrame = readFrame(frameWidth, frameHeight);
    });
    // Last in the frame's queue, after the statistics the director draws behind it.
    capture->setGlobalZOrder(std::numeric_limits<float>::max());
    // Held: the director's reset lets go of it, and the capture goes back in for the frames
    // a scene run after the reset draws.
    director->setNotificationNode(capture);

    // The launch as the device makes it: the operating system calls the application
    // delegate, which builds the window and the GL view and runs the application.
    AppController controller;
    host::application::setDelegate(&controller);
    host::setAppStateHandler([](bool foreground) {
        if (foreground) {
            host::application::deliverWillEnterForeground();
        } else {
            host::application::deliverDidEnterBackground();
        }
    });
    host::application::deliverLaunch();
    auto* view = static_cast<GLViewImpl*>(director->getOpenGLView());
    if (view == nullptr) {
        std::fprintf(stderr, "tessera-player: no GL surface\n");
        return 1;
    }
    director->getEventDispatcher()->setEnabled(true);
    if (options.stats) director->setDisplayStats(true);
    if (TSDirectorCaller::sharedDirectorCaller()->getDisplayLink() == nullptr) {
        std::fprintf(stderr, "tessera-player: the launch failed\n");
        // The entry script may have started loads.
        endDirector(director);
        capture->release();
        return 1;
    }

    // Held: the loop polls and shows this view even if a script gives the director another.
    view->retain();
    TSEAGLView* eagl = view->getTSEAGLView();
    // Frames as the frame clock ticks; the launch may have drawn some already.
    long frames = long(director->getTotalFrames());
    bool directorEnded = false;
    while (options.frames == 0 || frames < options.frames) {
        if (ending) break;
        if (const int signal = g_endSignal.load()) {
            std::fprintf(stderr, "tessera-player: %s: the next frame is the last\n",
                         signal == SIGINT ? "SIGINT" : "SIGTERM");
            ending = true;
        }
        view->pollEvents();
        if (view->windowShouldClose()) break;
        for (const Options::Tap& t : options.taps) {
            if (t.frame == frames) tap(t.x, t.y);
        }
        for (const Options::Drag& d : options.drags) dragStep(d, frames);
        for (const Options::Typing& t : options.typing) {
            if (t.frame == frames) host::injectText(t.text);
        }
        const unsigned int drawnBefore = director->getTotalFrames();
        const uint64_t presentsBefore = eagl->getPresentCount();
        const FrameClockWatch clock;
        runLoop->runOneRefresh();
        if (FrameClockWatch::isGone()) {
            directorEnded = true;
            break;
        }
        if (director->getNotificationNode() == nullptr) director->setNotificationNode(capture);
        const bool drew = director->getTotalFrames() != drawnBefore;
        if (drew || clock.ticked()) ++frames;
        // Show a frame the director drew but did not present.
        if (drew && eagl->getPresentCount() == presentsBefore) view->swapBuffers();
        // A recording that can no longer be written ends the run.
        if (!options.audioWave.empty() && !recording.failure().empty()) break;
    }
    if (!directorEnded) endDirector(director);

    int status = 0;
    if (!options.audioWave.empty()) {
        // Sounds started by the last frames play out into the file; the engines' end and
        // the recording's then close the device, which completes it.
        if (recording.failure().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(500));
        experimental::AudioEngine::end();
        simpleaudio::SimpleAudioEngine::end();
        std::string why;
        if (!recording.finish(&why)) {
            std::fprintf(stderr, "tessera-player: cannot record sound to %s: %s\n", options.audioWave.c_str(),
                         why.c_str());
            status = 1;
        }
    }
    if (!options.screenshot.empty()) {
        if (lastFrame.empty()) {
            std::fprintf(stderr, "tessera-player: no frame was drawn\n");
            status = 1;
        } else if (!writeScreenshot(options.screenshot, lastFrame, frameWidth, frameHeight)) {
            status = 1;
        }
    }
    status = player::reportScriptErrors(stderr, status);
    capture->release();
    view->release();
    TSDirectorCaller::destroy();
    host::application::setDelegate(nullptr);
    return status;
}
