// tessera_binding_sweep: calls every function a script can reach with missing, wrong and
// out-of-range arguments, on objects of every class, and fails when a call ends the program
// (a crash, an abort, a sanitizer report, a hang or an exit) instead of raising a Lua error.
//
//   tessera_binding_sweep [--shard K/N] [--unit NAME]... [--with-known] [--timeout SECONDS]
//                         [--survey FILE] [--list]
//
//   --shard K/N      only every N-th unit (a class, or a table of functions) from the K-th (0-based)
//   --unit NAME      only this unit (its Lua type name or table path); may be repeated
//   --with-known     make the calls of the known failures too (tests/sweep/skips.lua)
//   --timeout S      a step that makes no progress for S seconds is a hang (default 20)
//   --survey FILE    go on past every failure; check each one alone in a fresh process and
//                    write them all to FILE, one per line, tab-separated:
//                    unit, header, call index, kind, call, top of the stack, alone, and the
//                    call's function as the lists of tests/sweep/skips.lua name it
//   --list           print the units with their function counts and exit
//   --verbose        print the end of a failed child's output with each failure
//   --self-test      sweep only a table of the driver's own whose functions fail in each way
//                    the sweep tells apart when given true (a segfault, an abort, a hang, an
//                    exit, an exit with status 0 before the unit's end), and check that each is
//                    found, named and told apart
//   --keep-going     go on past every failure (without the survey's checks); by default the run
//                    stops after 30
//   --times          print the twenty units that took longest
//   --nil-notes FILE for every call that passes nil for an object, how the function took it
//                    (returned, or raised what), one line each: unit, call, argument, answer
//   --recipes        make the object of every recipe (tests/sweep/makers.lua) once, name those
//                    that make none and exit
//
// The program launches the engine as the player does (headless, with a bundle of its own in a
// scratch directory that is also the application's Documents, Caches and temporary folder),
// loads tests/sweep/sweep.lua and then forks one child per unit: every step the child takes is
// written to shared memory before it runs, so that when the child dies the parent names the
// step, reads the child's output for the kind of failure and the top of the stack, and goes on
// in a new child after it. Children are forked from the launched engine, which runs no thread
// of its own at that point, so each unit starts from the same state.
// Exit status: 0 when no call failed, 1 when one did, 2 for a bad command line or a launch
// that failed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TS_SWEEP_SANITIZED 1
#endif
#endif
#ifndef TS_SWEEP_SANITIZED
#define TS_SWEEP_SANITIZED 0
#endif
#if TS_SWEEP_SANITIZED
#include <sanitizer/common_interface_defs.h>
#else
#include <dlfcn.h>
#include <execinfo.h>
#endif

#include "AppController.h"
#include "AppDelegate.h"
#include "SweepReach.h"
#include "SweepReport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostDisplayLink.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostShell.h"
#include "tessera/platform/host/TSHostWindow.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

using namespace tessera;

namespace {

// Status of a child that the watchdog found making no progress, and of one whose script side
// raised (the sweep's own fault, not a call's).
constexpr int kHangStatus = 97;
constexpr int kHarnessStatus = 98;

// What a child shares with the parent: the step it is taking, and its counts.
struct Shared {
    std::atomic<uint64_t> marks;  // steps announced so far: the watchdog's sign of progress
    int32_t index;                // the call's index in the unit; 0 for a preparation
    int32_t next;                 // the next call's index: where a failed preparation goes on
    int32_t first;                // the first call of the function being swept
    int32_t objectMade;           // an object of the unit's class was made
    int32_t reachedEnd;           // the child came back from its unit's last step
    int64_t calls;                // calls made, collect-and-frame steps included
    int64_t skipped;              // calls left out by design
    int64_t known;                // calls left out as known failures
    int64_t noObject;             // calls not made for want of an object
    char key[512];                // the preparation's key
    char entry[512];              // the call's function as the lists name it
    char text[4096];              // the step as Lua text
    char lastCall[4096];          // the last call made (not a preparation, not a last step)
};
Shared* g_shared = nullptr;

struct Options {
    int shard = 0;
    int shards = 1;
    std::vector<std::string> units;
    bool withKnown = false;
    int timeout = 20;
    std::string survey;
    bool list = false;
    bool verbose = false;
    bool recipes = false;
    bool times = false;
    std::string nilNotes;
    bool keepGoing = false;
    bool selfTest = false;
};

Options g_options;

struct Unit {
    int index = 0;  // 1-based, in sweep.lua's list
    std::string name, kind, header;
    int functions = 0;
    int makers = 0;
    std::string names;     // its functions, space-separated
    std::string noObject;  // why no script holds an object of the class, when none does
};

// One child's work: a unit from a call on, or a single call (with its function's last step).
struct Task {
    int unit = 0;
    int from = 1;
    int single = 0;
    std::set<std::string> deadKeys;
    bool withKnown = false;
};

struct Failure {
    std::string unit, header, kind, text, stack, key, alone, entry;
    int index = 0;
    int first = 0;
};

struct Outcome {
    bool ok = false;
    Failure failure;
    int next = 0;  // where the unit goes on
};

#if TS_SWEEP_SANITIZED
// Children die by the thousand in a survey: their reports stay unsymbolized (the parent
// symbolizes the frames it shows), and an undefined-behaviour report carries its stack.
extern "C" const char* __asan_default_options() { return "symbolize=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1"; }
#endif

lua_State* g_L = nullptr;
int g_sweepRef = LUA_NOREF;
int g_logFd = -1;

// ---- the child's side ----

void writeAll(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}

// The stack as the sanitizer prints it unsymbolized ("#3 0x...  (module+0xoffset)"), which the
// parent symbolizes.
void printStack() {
#if TS_SWEEP_SANITIZED
    __sanitizer_print_stack_trace();
#else
    void* frames[64];
    const int n = backtrace(frames, 64);
    for (int i = 0; i < n; ++i) {
        Dl_info info = {};
        char line[1200];
        const uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]) - (i > 0 ? 1 : 0);
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr) {
            std::snprintf(line, sizeof line, "    #%d 0x%zx  (%s+0x%zx)\n", i, size_t(pc), info.dli_fname,
                          size_t(pc - reinterpret_cast<uintptr_t>(info.dli_fbase)));
        } else {
            std::snprintf(line, sizeof line, "    #%d 0x%zx\n", i, size_t(pc));
        }
        writeAll(2, line);
    }
#endif
}

extern "C" void onHangSignal(int) {
    writeAll(2, "\nsweep: no progress: the step hangs\n");
    printStack();
    _exit(kHangStatus);
}

// Signals the sanitizer runtime leaves to the default action: the stack first.
extern "C" void onFatalSignal(int signal) {
    char line[96];
    std::snprintf(line, sizeof line, "\nsweep: fatal signal %d (%s)\n", signal, strsignal(signal));
    writeAll(2, line);
    printStack();
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigaction(signal, &dfl, nullptr);
    raise(signal);
}

// A call that ends the process through exit() (the child itself ends with _exit): its stack, then
// the status at once, before a sanitizer's leak check can take long enough to look like a hang.
extern "C" void onChildExit(int status, void*) {
    writeAll(2, "\nsweep: the process exits\n");
    printStack();
    _exit(status);
}

void catchInChild() {
    on_exit(onChildExit, nullptr);
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onHangSignal;
    sigaction(SIGUSR2, &action, nullptr);
    action.sa_handler = onFatalSignal;
    action.sa_flags = SA_NODEFER | SA_RESETHAND;
    sigaction(SIGABRT, &action, nullptr);
#if !TS_SWEEP_SANITIZED
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
#endif
}

int host_mark(lua_State* L) {
    const int index = int(luaL_checkinteger(L, 1));
    size_t keyLength = 0, textLength = 0;
    const char* key = luaL_checklstring(L, 2, &keyLength);
    const char* text = luaL_checklstring(L, 3, &textLength);
    g_shared->index = index;
    g_shared->next = int(luaL_checkinteger(L, 4));
    g_shared->first = int(luaL_optinteger(L, 5, 0));
    size_t entryLength = 0;
    const char* entry = luaL_optlstring(L, 6, "", &entryLength);
    entryLength = std::min(entryLength, sizeof g_shared->entry - 1);
    std::memcpy(g_shared->entry, entry, entryLength);
    g_shared->entry[entryLength] = '\0';
    std::memcpy(g_shared->key, key, std::min(keyLength, sizeof g_shared->key - 1));
    g_shared->key[std::min(keyLength, sizeof g_shared->key - 1)] = '\0';
    std::memcpy(g_shared->text, text, std::min(textLength, sizeof g_shared->text - 1));
    g_shared->text[std::min(textLength, sizeof g_shared->text - 1)] = '\0';
    if (index > 0) ++g_shared->calls;
    if (index > 0 && std::strncmp(text, "-- after ", 9) != 0) {
        std::memcpy(g_shared->lastCall, g_shared->text, sizeof g_shared->text);
    }
    g_shared->marks.fetch_add(1, std::memory_order_release);
    return 0;
}

int host_leftOut(lua_State* L) {
    const std::string why = luaL_checkstring(L, 1);
    if (why == "skip") {
        ++g_shared->skipped;
    } else if (why == "known") {
        ++g_shared->known;
    } else {
        ++g_shared->noObject;
    }
    return 0;
}

// The self-test's functions: each fails its way when its first argument is true.
bool faultWanted(lua_State* L) { return lua_isboolean(L, 1) && lua_toboolean(L, 1); }
int fault_segv(lua_State* L) {
    if (faultWanted(L)) *static_cast<volatile int*>(nullptr) = 1;
    return 0;
}
int fault_abort(lua_State* L) {
    if (faultWanted(L)) std::abort();
    return 0;
}
int fault_hang(lua_State* L) {
    if (faultWanted(L)) {
        for (volatile unsigned spin = 0;; spin = spin + 1) {
        }
    }
    return 0;
}
int fault_exit(lua_State* L) {
    if (faultWanted(L)) std::exit(7);
    return 0;
}
// An exit with status 0: a success to the wait status alone.
int fault_quiet(lua_State* L) {
    if (faultWanted(L)) std::exit(0);
    return 0;
}
int fault_raise(lua_State* L) { return luaL_error(L, "a Lua error is no failure"); }

std::FILE* g_nilNotes = nullptr;

// noteNil(position, answer): the call just made passed nil for an object there.
int host_noteNil(lua_State* L) {
    if (g_nilNotes == nullptr) return 0;
    std::fprintf(g_nilNotes, "%s\t%d\t%s\n", g_shared->text, int(luaL_checkinteger(L, 1)), luaL_checkstring(L, 2));
    std::fflush(g_nilNotes);
    return 0;
}

int host_madeObject(lua_State*) {
    g_shared->objectMade = 1;
    return 0;
}

void runOneFrame() {
    host::HostRunLoop::getMain()->runOneRefresh();
}

int host_frame(lua_State*) {
    runOneFrame();
    return 0;
}

[[noreturn]] void childMain(const Task& task) {
    dup2(g_logFd, 1);
    dup2(g_logFd, 2);
    catchInChild();
    if (!g_options.nilNotes.empty()) g_nilNotes = std::fopen(g_options.nilNotes.c_str(), "a");
    lua_State* L = g_L;
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_sweepRef);
    lua_getfield(L, -1, "run");
    lua_pushinteger(L, task.unit);
    lua_pushinteger(L, task.from);
    lua_newtable(L);
    for (const std::string& key : task.deadKeys) {
        lua_pushboolean(L, 1);
        lua_setfield(L, -2, key.c_str());
    }
    if (task.single > 0) {
        lua_pushinteger(L, task.single);
    } else {
        lua_pushnil(L);
    }
    lua_pushboolean(L, task.withKnown ? 1 : 0);
    if (lua_pcall(L, 5, 1, 0) != 0) {
        std::fprintf(stderr, "\nsweep: the sweep script failed: %s\n", lua_tostring(L, -1));
        std::fflush(stderr);
        _exit(kHarnessStatus);
    }
    // Status 0 alone could come from a call that ended the process early.
    g_shared->reachedEnd = 1;
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);  // no leak check, no destructors: the parent's engine is the one that ends
}

// ---- the parent's side ----

std::string readLog() {
    std::string text;
    const off_t size = lseek(g_logFd, 0, SEEK_END);
    if (size <= 0) return text;
    // The end holds the report; a child that logged a lot keeps only its last megabyte.
    const off_t start = size > (1 << 20) ? size - (1 << 20) : 0;
    text.resize(size_t(size - start));
    ssize_t got = pread(g_logFd, &text[0], text.size(), start);
    text.resize(got > 0 ? size_t(got) : 0);
    return text;
}

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Forks a child for the task and watches it: no new step for the timeout makes it a hang, and
// a child that ends before its unit's last step fails, whatever its status.
Outcome runChild(const Task& task, const Unit& unit) {
    // The child's output starts at the beginning again (the offset is shared with the child).
    if (ftruncate(g_logFd, 0) != 0 || lseek(g_logFd, 0, SEEK_SET) != 0) std::perror("sweep: child log");
    std::memset(static_cast<void*>(g_shared), 0, sizeof(Shared));
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("sweep: fork");
        std::exit(2);
    }
    if (pid == 0) childMain(task);
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    uint64_t lastMarks = 0;
    long long lastChange = nowMs();
    long long signalled = 0;
    for (;;) {
        struct pollfd p = {pidfd, POLLIN, 0};
        if (pidfd >= 0 ? poll(&p, 1, 250) > 0 : waitpid(pid, nullptr, WNOHANG | WNOWAIT) != 0) break;
        if (pidfd < 0) poll(nullptr, 0, 50);
        const uint64_t marks = g_shared->marks.load(std::memory_order_acquire);
        const long long now = nowMs();
        if (marks != lastMarks) {
            lastMarks = marks;
            lastChange = now;
        } else if (signalled == 0 && now - lastChange > g_options.timeout * 1000LL) {
            kill(pid, SIGUSR2);
            signalled = now;
        } else if (signalled != 0 && now - signalled > 10000) {
            kill(pid, SIGKILL);
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);

    if (pidfd >= 0) close(pidfd);

    Outcome outcome;
    const bool exitedClean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (exitedClean && g_shared->reachedEnd != 0) {
        outcome.ok = true;
        return outcome;
    }
    const std::string log = readLog();
    size_t reportAt = 0;
    Failure& f = outcome.failure;
    f.unit = unit.name;
    f.header = unit.header;
    f.kind = sweep::failureKind(status, log, &reportAt);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kHangStatus) f.kind = "hang";
    if (exitedClean) f.kind += " before its unit's last call";
    f.stack = sweep::stackTop(log, reportAt);
    f.index = g_shared->index;
    f.first = g_shared->first;
    f.key = g_shared->key;
    f.text = g_shared->text;
    f.entry = g_shared->entry;
    outcome.next = f.index > 0 ? f.index + 1 : g_shared->next;
    return outcome;
}

struct Figures {
    int64_t calls = 0, skipped = 0, known = 0, noObject = 0;
    void add(const Shared& s) {
        calls += s.calls;
        skipped += s.skipped;
        known += s.known;
        noObject += s.noObject;
    }
};

std::string tsvField(std::string text) {
    for (char& c : text) {
        if (c == '\t' || c == '\n') c = ' ';
    }
    return text;
}

// Survey mode: the failing call alone, in a fresh child, with its function's last step.
std::string checkAlone(const Failure& f, const Unit& unit, const std::set<std::string>& deadKeys, Figures* scratch) {
    if (f.index == 0) return "a preparation";
    const bool lastStep = f.text.rfind("-- after ", 0) == 0;
    if (!lastStep) {
        Task task;
        task.unit = unit.index;
        task.single = f.index;
        task.deadKeys = deadKeys;
        task.withKnown = true;
        Outcome again = runChild(task, unit);
        scratch->add(*g_shared);
        if (again.ok) return "no";
        return again.failure.kind == f.kind ? "yes" : "yes, as " + again.failure.kind;
    }
    // A failure in the collection or the frame after a function: which of its calls leaves it.
    std::string culprits;
    int found = 0;
    for (int i = f.first; i < f.index && found < 3; ++i) {
        Task task;
        task.unit = unit.index;
        task.single = i;
        task.deadKeys = deadKeys;
        task.withKnown = true;
        Outcome again = runChild(task, unit);
        scratch->add(*g_shared);
        if (!again.ok && again.failure.index == f.index) {
            culprits += (culprits.empty() ? "" : " | ") + std::string(g_shared->lastCall);
            ++found;
        }
    }
    return culprits.empty() ? "no" : "after " + culprits;
}

bool parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--shard" && hasValue) {
            if (std::sscanf(argv[++i], "%d/%d", &o->shard, &o->shards) != 2 || o->shards < 1 || o->shard < 0 ||
                o->shard >= o->shards)
                return false;
        } else if (arg == "--unit" && hasValue) {
            o->units.push_back(argv[++i]);
        } else if (arg == "--with-known") {
            o->withKnown = true;
        } else if (arg == "--timeout" && hasValue) {
            o->timeout = std::atoi(argv[++i]);
            if (o->timeout < 1) return false;
        } else if (arg == "--survey" && hasValue) {
            o->survey = argv[++i];
        } else if (arg == "--list") {
            o->list = true;
        } else if (arg == "--nil-notes" && hasValue) {
            o->nilNotes = argv[++i];
        } else if (arg == "--self-test") {
            o->selfTest = true;
        } else if (arg == "--keep-going") {
            o->keepGoing = true;
        } else if (arg == "--times") {
            o->times = true;
        } else if (arg == "--recipes") {
            o->recipes = true;
        } else if (arg == "--verbose") {
            o->verbose = true;
        } else {
            return false;
        }
    }
    return true;
}

bool displayClock(long* seconds, long* microseconds) {
    const double now = host::HostRunLoop::getMain()->now();
    const double whole = std::floor(now);
    *seconds = long(whole);
    *microseconds = long(std::lround((now - whole) * 1e6));
    return true;
}

int threadCount() {
    std::error_code ec;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

// The launch as the device makes it, headless, in the scratch directory: the application object
// first, then the operating system's call to the application delegate, which runs the entry
// script. The Lua state, or null with a line on stderr.
lua_State* launch() {
    // Sound goes to no device; the software renderer draws on the calling thread.
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    host::setWindowMode(false);
    host::HostRunLoop::getMain()->setDeterministic(true);
    Director::setWallClock(&displayClock);
    host::deviceSettings().screenScale = 1.0f;
    host::deviceSettings().screenWidth = 96.0f;
    host::deviceSettings().screenHeight = 64.0f;

    new AppDelegate();  // lives as long as the process: children use it
    static AppController controller;
    host::application::setDelegate(&controller);
    host::application::deliverLaunch();
    Director* director = Director::getInstance();
    if (director->getOpenGLView() == nullptr) {
        std::fprintf(stderr, "sweep: the launch made no GL view\n");
        return nullptr;
    }
    director->getEventDispatcher()->setEnabled(true);
    runOneFrame();
    auto* engine = dynamic_cast<LuaEngine*>(ScriptEngineManager::currentEngine());
    if (engine == nullptr) {
        std::fprintf(stderr, "sweep: the launch installed no Lua engine\n");
        return nullptr;
    }
    return engine->getLuaStack()->getLuaState();
}

// Loads tests/sweep/sweep.lua with its host table (the driver's functions, the signature lists,
// the folders) and keeps what it returns in g_sweepRef; false with a line on stderr.
bool loadSweep(lua_State* L) {
    lua_settop(L, 0);
    const std::string sweepDir = TESSERA_SOURCE_DIR "/tests/sweep";
    if (luaL_loadfile(L, (sweepDir + "/sweep.lua").c_str()) != 0) {
        std::fprintf(stderr, "sweep: %s\n", lua_tostring(L, -1));
        return false;
    }
    lua_newtable(L);
    static const luaL_Reg kHost[] = {{"mark", host_mark},         {"leftOut", host_leftOut},
                                     {"madeObject", host_madeObject}, {"frame", host_frame},
                                     {"noteNil", host_noteNil},
                                     {nullptr, nullptr}};
    for (const luaL_Reg* r = kHost; r->name != nullptr; ++r) {
        lua_pushcfunction(L, r->func);
        lua_setfield(L, -2, r->name);
    }
    if (!sweepreach::setReachFacts(L, TESSERA_SOURCE_DIR, TESSERA_SIGNATURES_DIR)) return false;
    if (lua_pcall(L, 1, 1, 0) != 0) {
        std::fprintf(stderr, "sweep: %s\n", lua_tostring(L, -1));
        return false;
    }
    g_sweepRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return true;
}

// Calls sweep.<name>() and leaves its one result on the stack; false with a line on stderr.
bool callSweep(lua_State* L, const char* name) {
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, g_sweepRef);
    lua_getfield(L, -1, name);
    if (lua_pcall(L, 0, 1, 0) != 0) {
        std::fprintf(stderr, "sweep: %s\n", lua_tostring(L, -1));
        return false;
    }
    return true;
}

std::string stringField(lua_State* L, const char* name) {
    lua_getfield(L, -1, name);
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return value;
}

// Every unit sweep.lua found, in its order.
std::vector<Unit> planUnits(lua_State* L) {
    std::vector<Unit> all;
    if (!callSweep(L, "plan")) return all;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_isnil(L, -1)) break;
        Unit u;
        u.index = i;
        u.name = stringField(L, "name");
        u.kind = stringField(L, "kind");
        u.header = stringField(L, "header");
        u.functions = std::atoi(stringField(L, "functions").c_str());
        u.makers = std::atoi(stringField(L, "makers").c_str());
        u.names = stringField(L, "names");
        u.noObject = stringField(L, "noObject");
        lua_pop(L, 1);
        all.push_back(u);
    }
    lua_settop(L, 0);
    return all;
}

struct Run {
    Figures figures, scratchFigures;  // the units' calls; the survey's checks alone
    int failures = 0, functions = 0, classes = 0, tables = 0;
    std::vector<std::string> noObject;
    std::vector<std::pair<long long, std::string>> unitTimes;
    std::vector<Failure> found;
    std::FILE* survey = nullptr;
    int maxFailures = 30;
};

void reportFailure(Failure& f, const Unit& unit, const std::set<std::string>& deadKeys, Run* run,
                   std::map<std::string, std::string>* checkedWays, std::map<std::string, int>* checkedIndex) {
    if (run->survey == nullptr) {
        std::printf("FAILED: %s (call %d of %s): %s\n    %s\n    at %s\n    listed as \"%s\"\n", f.kind.c_str(),
                    f.index, f.unit.c_str(), f.header.c_str(), f.text.c_str(), f.stack.c_str(), f.entry.c_str());
        if (g_options.verbose || f.kind.rfind("sweep script error", 0) == 0) {
            const std::string log = readLog();
            std::printf("%s\n", log.substr(log.size() > 8000 ? log.size() - 8000 : 0).c_str());
        }
        return;
    }
    // One check for each way a function fails: its other calls that fail the same way are
    // taken to behave alike.
    const std::string way = std::to_string(f.first) + "\t" + f.kind + "\t" + f.stack;
    auto checked = checkedWays->find(way);
    if (checked != checkedWays->end() && f.text.rfind("-- after ", 0) != 0) {
        f.alone = checked->second + " (as call " + std::to_string((*checkedIndex)[way]) + ")";
    } else {
        f.alone = checkAlone(f, unit, deadKeys, &run->scratchFigures);
        (*checkedWays)[way] = f.alone;
        (*checkedIndex)[way] = f.index;
    }
    std::fprintf(run->survey, "%s\t%s\t%d\t%s\t%s\t%s\t%s\t%s\n", tsvField(f.unit).c_str(), f.header.c_str(),
                 f.index, tsvField(f.kind).c_str(), tsvField(f.text).c_str(), tsvField(f.stack).c_str(),
                 tsvField(f.alone).c_str(), tsvField(f.entry).c_str());
    std::fflush(run->survey);
    std::printf("%s: %s: %s\n", f.unit.c_str(), f.kind.c_str(), f.text.c_str());
}

// One unit, in as many children as it takes to get past its failures.
void sweepUnit(const Unit& unit, Run* run) {
    const long long unitStart = nowMs();
    run->functions += unit.functions;
    (unit.kind == "class" ? run->classes : run->tables) += 1;
    Task task;
    task.unit = unit.index;
    task.withKnown = g_options.withKnown;
    bool objectMade = false;
    std::map<std::string, std::string> checkedWays;
    std::map<std::string, int> checkedIndex;
    for (;;) {
        Outcome outcome = runChild(task, unit);
        run->figures.add(*g_shared);
        objectMade = objectMade || g_shared->objectMade != 0;
        if (outcome.ok) break;
        Failure& f = outcome.failure;
        ++run->failures;
        run->found.push_back(f);
        if (f.index == 0) task.deadKeys.insert(f.key);
        reportFailure(f, unit, task.deadKeys, run, &checkedWays, &checkedIndex);
        std::fflush(stdout);
        if (run->failures >= run->maxFailures) break;
        task.from = outcome.next;
    }
    if (unit.kind == "class" && !objectMade) run->noObject.push_back(unit.name);
    // A class without an object is listed with the reason, and a listed one has none.
    if (unit.kind == "class" && !objectMade && unit.noObject.empty()) {
        std::printf("FAILED: no object of %s was made: give it a recipe (tests/sweep/makers.lua) or list "
                    "why no script holds one (tests/sweep/skips.lua)\n", unit.name.c_str());
        ++run->failures;
    } else if (objectMade && !unit.noObject.empty()) {
        std::printf("FAILED: %s has objects now: take it off the list of classes without one\n", unit.name.c_str());
        ++run->failures;
    }
    run->unitTimes.emplace_back(nowMs() - unitStart, unit.name);
}

void printSummary(const Run& run, size_t units, long long started) {
    const std::string shard = g_options.shards > 1 ? " shard " + std::to_string(g_options.shard) + "/" +
                                                         std::to_string(g_options.shards)
                                                   : "";
    std::printf("binding sweep%s: %zu units (%d classes, %d tables), %d functions, %lld calls in %.0f s\n",
                shard.c_str(), units, run.classes, run.tables, run.functions,
                static_cast<long long>(run.figures.calls), double(nowMs() - started) / 1000.0);
    std::printf("  left out: %lld calls by design, %lld calls of known failures, %lld calls for want of an object\n",
                static_cast<long long>(run.figures.skipped), static_cast<long long>(run.figures.known),
                static_cast<long long>(run.figures.noObject));
    if (!run.noObject.empty()) {
        std::printf("  classes with no object (their functions were called with no argument and with the class only):");
        for (const std::string& name : run.noObject) std::printf(" %s", name.c_str());
        std::printf("\n");
    }
    std::printf("  %d call%s failed\n", run.failures, run.failures == 1 ? "" : "s");
    if (g_options.times) {
        auto times = run.unitTimes;
        std::sort(times.rbegin(), times.rend());
        if (times.size() > 20) times.resize(20);
        for (const auto& t : times) std::printf("  %6lld ms  %s\n", t.first, t.second.c_str());
    }
}

// The self-test: each fault once, by its call, told apart by its kind, with a stack; nothing else.
bool selfTestPassed(const Run& run) {
    const char* const kExpected[][2] = {
        {"sweepfaults.abort(true)", "abort"},
        {"sweepfaults.exit(true)", "the process exited with status 7"},
        {"sweepfaults.hang(true)", "hang"},
        {"sweepfaults.quiet(true)", "the process exited with status 0 before its unit's last call"},
        {"sweepfaults.segv(true)", TS_SWEEP_SANITIZED ? "SEGV (null pointer, WRITE)" : "Segmentation fault"}};
    constexpr size_t kFaults = sizeof kExpected / sizeof kExpected[0];
    bool ok = run.found.size() == kFaults;
    for (size_t i = 0; ok && i < kFaults; ++i) {
        ok = run.found[i].text == kExpected[i][0] && run.found[i].kind.rfind(kExpected[i][1], 0) == 0 &&
             !run.found[i].stack.empty();
    }
    std::printf("self-test: %s\n", ok ? "every fault found, named and told apart" : "FAILED");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (!parseOptions(argc, argv, &g_options)) {
        std::fprintf(stderr,
                     "usage: tessera_binding_sweep [--shard K/N] [--unit NAME]... [--with-known] [--timeout SECONDS]\n"
                     "                             [--survey FILE] [--list] [--verbose] [--recipes] [--times]\n"
                     "                             [--keep-going] [--nil-notes FILE] [--self-test]\n");
        return 2;
    }
    const long long started = nowMs();
    const std::string scratch = sweepreach::makeScratch("tessera-sweep");
    if (scratch.empty() || chdir(scratch.c_str()) != 0) {
        std::fprintf(stderr, "sweep: cannot make a scratch directory\n");
        return 2;
    }
    g_L = launch();
    if (g_L == nullptr) return 2;
    lua_State* L = g_L;
    if (g_options.selfTest) {
        static const luaL_Reg kFaults[] = {{"segv", fault_segv}, {"abort", fault_abort}, {"hang", fault_hang},
                                           {"exit", fault_exit}, {"quiet", fault_quiet}, {"raise", fault_raise},
                                           {nullptr, nullptr}};
        luaL_register(L, "sweepfaults", kFaults);
        lua_pop(L, 1);
        g_options.units = {"sweepfaults"};
        g_options.timeout = 5;  // long enough for a loaded machine, short for the hang it waits out
    }
    if (!loadSweep(L)) return 2;

    if (g_options.recipes) {
        if (!callSweep(L, "checkRecipes")) return 2;
        const std::string failed = lua_tostring(L, -1);
        std::printf("%s%s", failed.c_str(), failed.empty() ? "every recipe makes its object\n" : "\n");
        std::fflush(stdout);
        _exit(failed.empty() ? 0 : 1);
    }

    // The plan: every unit, then this run's share.
    const std::vector<Unit> all = planUnits(L);
    if (all.empty()) return 2;
    std::vector<Unit> mine;
    for (const Unit& u : all) {
        if (!g_options.units.empty()) {
            if (std::find(g_options.units.begin(), g_options.units.end(), u.name) != g_options.units.end())
                mine.push_back(u);
        } else if ((u.index - 1) % g_options.shards == g_options.shard) {
            mine.push_back(u);
        }
    }
    if (g_options.list) {
        for (const Unit& u : mine)
            std::printf("%s\t%s\t%d functions\t%d makers\t%s\t%s\n", u.name.c_str(), u.kind.c_str(), u.functions,
                        u.makers, u.header.c_str(), u.names.c_str());
        return 0;
    }
    if (!g_options.units.empty() && mine.size() != g_options.units.size()) {
        std::fprintf(stderr, "sweep: no unit of that name\n");
        return 2;
    }

    // Children are copies of this process: a thread running now would be missing in them.
    if (threadCount() != 1) {
        std::fprintf(stderr, "sweep: the launched engine runs %d threads; children would miss them\n",
                     threadCount());
        return 2;
    }
#if !TS_SWEEP_SANITIZED
    {
        // backtrace() loads its unwinder on first use: once here, not in every child.
        void* frame[2];
        backtrace(frame, 2);
    }
#endif
    g_shared = static_cast<Shared*>(
        mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    g_logFd = int(syscall(SYS_memfd_create, "sweep-child-log", 0));
    if (g_shared == MAP_FAILED || g_logFd < 0) {
        std::fprintf(stderr, "sweep: no shared memory\n");
        return 2;
    }

    Run run;
    if (!g_options.survey.empty()) {
        run.survey = std::fopen(g_options.survey.c_str(), "w");
        if (run.survey == nullptr) {
            std::fprintf(stderr, "sweep: cannot write %s\n", g_options.survey.c_str());
            return 2;
        }
    }
    if (run.survey != nullptr || g_options.keepGoing) run.maxFailures = 1 << 30;
    for (const Unit& unit : mine) {
        sweepUnit(unit, &run);
        if (run.failures >= run.maxFailures) {
            std::printf("sweep: stopped after %d failures\n", run.failures);
            break;
        }
    }
    if (run.survey != nullptr) std::fclose(run.survey);
    printSummary(run, mine.size(), started);

    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    const bool ok = g_options.selfTest ? selfTestPassed(run) : run.failures == 0;
    std::fflush(stdout);
    _exit(ok ? 0 : 1);  // the engine's own teardown is not what this program tests
}
