// The console's 15 built-in commands. Each runs on the console thread; whatever reads
// or changes the scene, the director, the view, the texture cache or the file
// utilities is posted to the main thread, and an answer made there ends with its own
// prompt (the parser's prompt has usually gone out before it).

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "tessera/platform/TSConfiguration.h"
#include "tessera/director/TSConsole.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSUtils.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {

namespace {

// Same text as the parser's kConsolePrompt, which is local to TSConsole.cpp; change both together.
const char kConsoleCommandPrompt[] = "> ";

const char kConsoleDirectorHelp[] =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";

const char kConsoleTouchHelp[] =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";

// A swipe is delivered one moved event per point of travel; more than this would
// queue an unbounded number of events.
constexpr double kConsoleMaxSwipeMoves = 65536;

// The whole word is one finite number: no leading blank, nothing after it.
bool isConsoleFloatText(const std::string& text) {
    // strtod would skip a leading blank by itself, hence the explicit test. An empty text would
    // also pass below, because end would equal both its start and its finish.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end test refuses "12px"; the finite test refuses "inf", "nan" and an overflowing
    // "1e999".
    return end == text.c_str() + text.size() && std::isfinite(value);
}

// Blanks in a row, or one at the end, produce empty words: "tap 1 2 " gives four words, the last
// one empty. commandTouch counts on this, as the extra word makes the arguments invalid.
std::vector<std::string> splitConsoleWords(const std::string& text) {
    std::vector<std::string> words;
    if (text.empty()) return words;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type blank = text.find(' ', start);
        words.push_back(text.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) return words;
        start = blank + 1;
    }
}

// Depth first, a node before its children, with one dash per level, so a grandchild of the root is
// printed with "--". Returns the number of nodes printed, this one included: a root with two
// children gives 1 + 1 + 1 = 3. The node must not be null.
int printConsoleSceneGraph(Node* node, int depth, const std::function<void(const std::string&)>& out) {
    out(std::string(static_cast<size_t>(depth), '-') + " " + node->getDescription() + "\n");
    int count = 1;
    for (Node* child : node->getChildren()) count += printConsoleSceneGraph(child, depth + 1, out);
    return count;
}

} // namespace

// Runs in the constructor, before any thread serves. The order of the table does not matter, since
// the registry is a map sorted by name, but a repeated name would replace the earlier entry.
void Console::registerBuiltins() {
    using namespace std::placeholders;
    const struct {
        const char* name;
        const char* help;
        // One signature for all handlers, so that a single loop can bind them; a handler without
        // arguments still has to accept the string.
        void (Console::*handler)(int, const std::string&);
    } builtins[] = {
        {"allocator", "Display allocator diagnostics for all allocators", &Console::commandAllocator},
        {"config", "Print the Configuration object", &Console::commandConfig},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
         &Console::commandDebugMsg},
        {"exit", "Close connection to the console", &Console::commandExit},
        {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ", &Console::commandFileUtils},
        {"fps", "Turn on / off the FPS. Args: [on | off] ", &Console::commandFps},
        {"help", "Print this message", &Console::commandHelp},
        {"projection", "Change or print the current projection. Args: [2d | 3d]", &Console::commandProjection},
        {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
         &Console::commandResolution},
        {"scenegraph", "Print the scene graph", &Console::commandSceneGraph},
        {"texture", "Flush or print the TextureCache info. Args: [flush | ] ", &Console::commandTextures},
        {"director", "director commands, type -h or [director help] to list supported directives",
         &Console::commandDirector},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
         &Console::commandTouch},
        {"upload", "upload file. Args: [filename base64_encoded_data]", &Console::commandUpload},
        {"version", "print version string ", &Console::commandVersion},
    };
    for (const auto& builtin : builtins) {
        // Binds this console and leaves the socket and the argument text open, which matches
        // Command::callback.
        addCommand({builtin.name, builtin.help, std::bind(builtin.handler, this, _1, _2)});
    }
}

void Console::commandAllocator(int fd, const std::string&) {
    // The text has no line feed, so the parser's prompt follows it on the same line.
    sendText(fd,
             "allocator diagnostics not available. TS_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in tsConfig");
}

void Console::commandConfig(int fd, const std::string&) {
    // The lambda keeps the descriptor number, not the client. sendRaw looks the number up when the
    // answer is ready and drops the answer if no client holds it any more.
    postToMainThread([this, fd]() {
        // The information goes through "%s" so that a percent sign inside it is not taken for a
        // format. sendFormatted cuts the text at 16385 characters, the size of its buffer less the
        // final zero.
        sendFormatted(fd, "%s", Configuration::getInstance()->getInfo().c_str());
        sendText(fd, kConsoleCommandPrompt);
    });
}

void Console::commandDebugMsg(int fd, const std::string& args) {
    // Only the exact lower-case words switch; anything else, an empty argument included, prints
    // the current state.
    if (args == "on" || args == "off") {
        // The switch belongs to the console, not to the client that typed it: forwarded lines go
        // to every connected client. "off" only stops new lines from being queued, so those
        // already waiting are still sent.
        setForwardLog(args == "on");
    } else {
        sendFormatted(fd, "Debug message is: %s\n", _sendDebugStrings.load() ? "on" : "off");
    }
}

void Console::commandFileUtils(int fd, const std::string& args) {
    if (args == "flush") {
        postToMainThread([]() {
            if (FileUtils* fileUtils = FileUtils::getInstance()) fileUtils->purgeCachedEntries();
        });
    } else if (args.empty()) {
        // Each sendFormatted is a separate send that takes the client lock anew, so a forwarded
        // log line can land between two lines of this listing.
        postToMainThread([this, fd]() {
            FileUtils* fileUtils = FileUtils::getInstance();
            if (fileUtils == nullptr) return;
            sendFormatted(fd, "\nSearch Paths:\n");
            for (const std::string& path : fileUtils->getSearchPaths()) sendFormatted(fd, "%s\n", path.c_str());
            sendFormatted(fd, "\nResolution Order:\n");
            for (const std::string& order : fileUtils->getSearchResolutionsOrder()) {
                sendFormatted(fd, "%s\n", order.c_str());
            }
            sendFormatted(fd, "\nWritable Path:\n");
            sendFormatted(fd, "%s\n", fileUtils->getWritablePath().c_str());
            sendFormatted(fd, "\nFull Path Cache:\n");
            for (const auto& entry : fileUtils->getFullPathCache()) {
                sendFormatted(fd, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
            }
            sendFormatted(fd, "%s", kConsoleCommandPrompt);
        });
    } else {
        // Also without a line feed: the prompt appears right behind the message.
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandFps(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        // Copied into a flag because args refers to a string local to runCommandLine, which may be
        // gone when the posted function runs.
        const bool on = args == "on";
        postToMainThread([on]() { Director::getInstance()->setDisplayStats(on); });
    } else {
        sendFormatted(fd, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
    }
}

void Console::commandHelp(int fd, const std::string&) {
    sendText(fd, "\nAvailable commands:\n", true);
    std::vector<std::pair<std::string, std::string>> listing;
    {
        // Taking this lock works only because runCommandLine releases it before it calls the
        // handler; the mutex is not recursive. The entries are copied so that a slow client does
        // not hold up addCommand on another thread while the list is sent.
        std::lock_guard<std::mutex> lock(_commandsMutex);
        for (const auto& entry : _commands) listing.emplace_back(entry.first, entry.second.help);
    }
    for (const auto& entry : listing) {
        std::string line = "\t" + entry.first;
        // Aligns the help texts at column 32, assuming tab stops of 8. "fps" gets 3 - 0 = 3 tabs
        // and "allocator" gets 3 - 1 = 2. A name of 24 or more characters gets none, and its help
        // follows directly.
        const int tabs = 3 - static_cast<int>(entry.first.size() / 8);
        if (tabs > 0) line.append(static_cast<size_t>(tabs), '\t');
        line += entry.second + "\n";
        // Sent raw, so a registered help text longer than sendFormatted's buffer still goes out
        // whole.
        sendRaw(fd, line.data(), line.size());
    }
}

void Console::commandProjection(int fd, const std::string& args) {
    if (args == "2d" || args == "3d") {
        const Director::Projection projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        postToMainThread([projection]() { Director::getInstance()->setProjection(projection); });
    } else if (args.empty()) {
        // Stays when the value matches none of the three cases.
        const char* name = "unknown";
        switch (Director::getInstance()->getProjection()) {
        case Director::Projection::_2D: name = "2d"; break;
        case Director::Projection::_3D: name = "3d"; break;
        case Director::Projection::CUSTOM: name = "custom"; break;
        }
        sendFormatted(fd, "Current projection: %s\n", name);
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    if (!args.empty()) {
        int width = 0;
        int height = 0;
        int policy = 0;
        // Values that are absent stay 0: "960 640" gives policy 0. Reading stops at the first word
        // that is not a number, and the values after it keep their 0 too.
        std::istringstream stream(args);
        stream >> width;
        stream >> height;
        stream >> policy;
        postToMainThread([width, height, policy]() {
            if (GLView* view = Director::getInstance()->getOpenGLView()) {
                view->setDesignResolutionSize(float(width), float(height), static_cast<ResolutionPolicy>(policy));
            }
        });
        return;
    }
    Director* director = Director::getInstance();
    const Size winSize = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    GLView* view = director->getOpenGLView();
    // Without a view the design size, the policy and the visible rectangle are reported as zeros;
    // the window sizes come from the director and are still printed.
    const Size design = view != nullptr ? view->getDesignResolutionSize() : Size::ZERO;
    const int policy = view != nullptr ? static_cast<int>(view->getResolutionPolicy()) : 0;
    const Rect visible = view != nullptr ? view->getVisibleRect() : Rect::ZERO;
    // The casts drop fractions, so a width of 1136.5 is shown as 1136.
    sendFormatted(fd,
                  "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                  "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                  int(winSize.width), int(winSize.height), int(pixels.width), int(pixels.height),
                  int(design.width), int(design.height), policy, int(visible.origin.x), int(visible.origin.y),
                  int(visible.size.width), int(visible.size.height));
}

void Console::commandSceneGraph(int fd, const std::string&) {
    // The tree is walked on the main thread, where the scene is changed, so the child lists stay
    // still during the recursion.
    postToMainThread([this, fd]() {
        // Moves the listing off the line on which the parser's prompt usually already stands.
        sendText(fd, "\n");
        // Stays 0 when no scene is running, and the total is still reported.
        int count = 0;
        if (Scene* scene = Director::getInstance()->getRunningScene()) {
            count = printConsoleSceneGraph(scene, 0, [this, fd](const std::string& line) {
                sendRaw(fd, line.data(), line.size());
            });
        }
        sendFormatted(fd, "Total Nodes: %d\n", count);
        sendText(fd, kConsoleCommandPrompt);
    });
}

void Console::commandTextures(int fd, const std::string& args) {
    if (args == "flush") {
        postToMainThread([]() {
            if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
        });
    } else if (args.empty()) {
        postToMainThread([this, fd]() {
            TextureCache* cache = Director::getInstance()->getTextureCache();
            // Without a cache the text is empty and the client sees only the second prompt. A long
            // listing is cut at the buffer size of sendFormatted.
            sendFormatted(fd, "%s", cache != nullptr ? cache->getCachedTextureInfo().c_str() : "");
            sendText(fd, kConsoleCommandPrompt);
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

// The whole argument text must match one directive. Any other text, or none, does nothing, and the
// client gets just the parser's prompt.
void Console::commandDirector(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendText(fd, kConsoleDirectorHelp);
    } else if (args == "pause") {
        postToMainThread([]() { Director::getInstance()->pause(); });
    } else if (args == "resume") {
        postToMainThread([]() { Director::getInstance()->resume(); });
    } else if (args == "stop") {
        postToMainThread([]() { Director::getInstance()->stopAnimation(); });
    } else if (args == "start") {
        postToMainThread([]() { Director::getInstance()->startAnimation(); });
    } else if (args == "end") {
        postToMainThread([]() { Director::getInstance()->end(); });
    }
}

void Console::commandTouch(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendText(fd, kConsoleTouchHelp);
        return;
    }
    const std::vector<std::string> words = splitConsoleWords(args);
    // An unknown directive ends silently; only a malformed tap or swipe is answered with an error.
    if (words.empty() || (words[0] != "tap" && words[0] != "swipe")) return;
    // Counts the directive itself: "tap x y" is 3 words, "swipe x1 y1 x2 y2" is 5. The number also
    // tells the two apart further down.
    const size_t wanted = words[0] == "tap" ? 3 : 5;
    bool valid = words.size() == wanted;
    // Does not run at all when the count is wrong, and stops at the first word that is not a
    // number.
    for (size_t i = 1; valid && i < words.size(); ++i) valid = isConsoleFloatText(words[i]);
    if (valid && wanted == 5) {
        // simulateSwipe posts one event per point along the longer axis, so the larger difference
        // is what has to be limited. "swipe 0 0 300 100" is measured as 300; exactly 65536 is
        // still accepted.
        const double dx = std::fabs(utils::atof(words[1].c_str()) - utils::atof(words[3].c_str()));
        const double dy = std::fabs(utils::atof(words[2].c_str()) - utils::atof(words[4].c_str()));
        valid = std::max(dx, dy) <= kConsoleMaxSwipeMoves;
    }
    if (!valid) {
        sendText(fd, "touch: invalid arguments.\n");
        return;
    }
    // Our own counter, not the C generator: reseeding it would change the sequence
    // the game draws from.
    ++_touchId;
    if (wanted == 3) {
        simulateTap(float(utils::atof(words[1].c_str())), float(utils::atof(words[2].c_str())));
    } else {
        simulateSwipe(float(utils::atof(words[1].c_str())), float(utils::atof(words[2].c_str())),
                      float(utils::atof(words[3].c_str())), float(utils::atof(words[4].c_str())));
    }
}

namespace {

enum class ConsoleTouchPhase { BEGIN, MOVE, END };

// Meant for the main thread. The view is fetched at delivery, not when the command is parsed, so a
// touch that finds no view is dropped. The handlers take a count with parallel arrays, hence the
// arrays of one element.
void sendConsoleTouch(ConsoleTouchPhase phase, intptr_t id, float x, float y) {
    GLView* view = Director::getInstance()->getOpenGLView();
    if (view == nullptr) return;
    intptr_t ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (phase) {
    case ConsoleTouchPhase::BEGIN: view->handleTouchesBegin(1, ids, xs, ys); break;
    case ConsoleTouchPhase::MOVE: view->handleTouchesMove(1, ids, xs, ys); break;
    case ConsoleTouchPhase::END: view->handleTouchesEnd(1, ids, xs, ys); break;
    }
}

} // namespace

void Console::simulateTap(float x, float y) {
    // Copied because the next touch command may raise _touchId before the posted function runs.
    const intptr_t id = _touchId;
    // Both phases share one posted function, so no other posted function can come between the
    // press and the release.
    postToMainThread([id, x, y]() {
        sendConsoleTouch(ConsoleTouchPhase::BEGIN, id, x, y);
        sendConsoleTouch(ConsoleTouchPhase::END, id, x, y);
    });
}

// Posts a begin, a series of moves and an end, all under one touch id. The gesture relies on the
// main thread running them in the order they were posted.
void Console::simulateSwipe(float x1, float y1, float x2, float y2) {
    const intptr_t id = _touchId;
    postToMainThread([id, x1, y1]() { sendConsoleTouch(ConsoleTouchPhase::BEGIN, id, x1, y1); });

    const float dx = std::fabs(x1 - x2);
    const float dy = std::fabs(y1 - y2);
    float x = x1;
    float y = y1;
    // Steps of one point along the longer axis; the other follows in proportion.
    const bool alongX = dx > dy;
    // From (0, 0) to (300, 100) the longer axis is x with 300, the ratio is 1/3 and there are 299
    // moves, the last at about (299, 99.67). Equal distances take the y branch with ratio 1. When
    // start and end coincide, the tests for zero avoid 0 / 0, and only the begin and the end are
    // sent.
    const float longer = alongX ? dx : dy;
    const float ratio = alongX ? (dx > 0 ? dy / dx : 0) : (dy > 0 ? dx / dy : 0);
    // Counted in whole steps: a float counter stops moving past 2^24.
    const long moves = longer > 1 ? long(std::ceil(double(longer) - 1.0)) : 0;
    // The moves stop short of the end point, which the final event delivers: a travel of 2.5 gives
    // ceil(1.5) = 2 moves, then the end half a point further on.
    for (long i = 0; i < moves; ++i) {
        const float along = 1.0f;
        if (alongX) {
            // Each axis takes its own sign: from (0, 100) to (300, 0), x grows by 1 while y falls
            // by 1/3 per step.
            x += x1 < x2 ? along : -along;
            if (y1 != y2) y += y1 < y2 ? ratio : -ratio;
        } else {
            y += y1 < y2 ? along : -along;
            if (x1 != x2) x += x1 < x2 ? ratio : -ratio;
        }
        // x and y are captured by value, so each event keeps the position of its own step.
        postToMainThread([id, x, y]() { sendConsoleTouch(ConsoleTouchPhase::MOVE, id, x, y); });
    }
    // Uses the requested end point rather than the running x and y, so rounding gathered from
    // adding the ratio does not shift where the finger lifts.
    postToMainThread([id, x2, y2]() { sendConsoleTouch(ConsoleTouchPhase::END, id, x2, y2); });
}

void Console::commandUpload(int, const std::string&) {
    // Lines beginning with "upload" never reach the registry: the parser runs the
    // upload itself. The entry serves the listing.
}

// Answered directly on the console thread, so the version precedes the parser's prompt and needs
// none of its own.
void Console::commandVersion(int fd, const std::string&) { sendFormatted(fd, "%s\n", tesseraVersion()); }

} // namespace tessera
