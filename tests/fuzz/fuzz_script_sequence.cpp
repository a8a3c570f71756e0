// libFuzzer entry: bytes played as a game script's calls, one after another, over a few slots
// of live objects (scenes and the scene stack, nodes with handlers that call back into the
// tree, actions, the scheduler, event listeners, caches, reset/restart/end, retain/release,
// asynchronous texture and model loads), with frames of the director's main loop stepped
// between them. tests/fuzz/script_sequence/driver.lua decodes and plays the bytes through the
// bindings and the Lua host; tools/fuzz-sequence turns inputs into text and back.
//
// The engine is launched once (a headless view on the director, a Lua engine with the
// launch's modules); each input starts with a running empty scene, and after it the loads it
// started are waited for, the director is restarted, and the script's references are given
// back, so no input leaves state to the next. A Lua error is an input's ordinary outcome; a
// crash, a sanitizer report, a hang or a leak is a find.
// The driver checks the engine as it goes (each node's events, the tree, the dispatcher, what
// keeps what), and this file checks at the input's end that every object it made is gone; a
// broken rule aborts like a crash, naming the node. The driver's CHECKS say which rules are on.
// TESSERA_FUZZ_VERBOSE=1 prints each call (and its Lua error) as it runs, and keeps the
// engine's log lines, which are otherwise sent to /dev/null. TESSERA_FUZZ_SEQUENCE_SKIP=a,b
// leaves the ops named out (they do nothing), for a run that looks past a known fault;
// TESSERA_FUZZ_SEQUENCE_CHECKS=+name,-name turns the driver's checks on and off (all, none).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "FuzzGL.h"
#include "FuzzSetUp.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/actions/TSTransition.h"
#include "tessera/core/TSRef.h"
#include "tessera/director/TSDirector.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSBone.h"
#include "tessera/editor-support/armature/TSDisplayManager.h"
#include "tessera/editor-support/studio/timeline/TSBoneNode.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/scene2d/TSClippingNode.h"
#include "tessera/scene2d/TSNodeGrid.h"
#include "tessera/scene2d/TSProtectedNode.h"
#include "tessera/scene2d/TSRenderTexture.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/text/TSMenuItem.h"
#include "tessera/ui/TSTextField.h"
#include "tessera/scripting/lua-bindings/manual/3d/TSLua3DManual.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"
#include "SweepReach.h"

namespace {

using namespace tessera;

lua_State* g_L = nullptr;
int g_driver = LUA_NOREF;  // the table driver.lua returned
bool g_verbose = false;

// Frames are 1/60 s apart whatever the wall clock says, so an input plays the same each time.
bool frameClock(long* seconds, long* microseconds)
{
    static long s_us = 0;
    s_us += 16667;
    *seconds = s_us / 1000000;
    *microseconds = s_us % 1000000;
    return true;
}

// host.frame(): one pass of the director's main loop, as the display link makes it.
int host_frame(lua_State*)
{
    Director::getInstance()->mainLoop();
    return 0;
}

// host.pump(): one scheduler step, which hands finished loads to the main thread even when
// the director has stopped drawing (after a reset). It ends as a frame does, with the
// autorelease pool emptied: a handler scheduled every step would otherwise pile up what it
// makes over the hundreds of steps a drain may take (an input made 588 physics scenes, 1.3 GB).
int host_pump(lua_State*)
{
    Director::getInstance()->getScheduler()->update(1.0f / 60);
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

// host.nap(): a loader thread's turn.
int host_nap(lua_State*)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}

// host.touch(phase, x, y): one finger through the view's touch entry, as the touch screen
// reports it (phase 0 began, 1 moved, 2 ended, 3 cancelled; points, origin top left).
int host_touch(lua_State* L)
{
    host::HostTouch touch;
    touch.id = 1;
    touch.x = static_cast<float>(luaL_checknumber(L, 2));
    touch.y = static_cast<float>(luaL_checknumber(L, 3));
    const int phase = static_cast<int>(luaL_checkinteger(L, 1)) & 3;
    host::injectTouches(static_cast<host::TouchPhase>(phase), {touch});
    return 0;
}

// host.type(text): keyboard typing through the view ("\b" deletes backward).
int host_type(lua_State* L)
{
    const std::string text = luaL_checkstring(L, 1);
    if (text == "\b") {
        host::injectDeleteBackward();
    } else {
        host::injectText(text);
    }
    return 0;
}

// What the engine's classes keep of other nodes beyond their children, read from their members:
// the oracle checks the engine's bookkeeping of these, so it must not ask that bookkeeping.
struct KeptPeek : ProtectedNode, NodeGrid, TransitionScene {
    static constexpr auto protectedChildren = &KeptPeek::_protectedChildren;
    static constexpr auto gridTarget = &KeptPeek::_gridTarget;
    static constexpr auto inScene = &KeptPeek::_inScene;
    static constexpr auto outScene = &KeptPeek::_outScene;
    static constexpr auto scenesEntered = &KeptPeek::_scenesEntered;
};

struct Kept {
    Node* node;
    const char* how;
};

// With `entered`, only what a node's enter enters (children, protected children, a stencil,
// an entered transition's scenes); otherwise all it keeps or draws beyond them too: a grid's
// target, a render texture's sprite, an armature bone's displays, a timeline bone's skins, a
// menu item's label and images (children while all goes well: kept here in case it does not).
void keptBy(Node* node, bool entered, std::vector<Kept>& out)
{
    out.clear();
    for (Node* child : node->getChildren()) out.push_back({child, "child"});
    if (auto* p = dynamic_cast<ProtectedNode*>(node)) {
        for (Node* child : p->*KeptPeek::protectedChildren) out.push_back({child, "protected child"});
    }
    if (auto* c = dynamic_cast<ClippingNode*>(node)) {
        if (c->getStencil() != nullptr) out.push_back({c->getStencil(), "stencil"});
    }
    if (auto* g = dynamic_cast<NodeGrid*>(node)) {
        if (!entered && g->*KeptPeek::gridTarget != nullptr) out.push_back({g->*KeptPeek::gridTarget, "grid target"});
    }
    if (auto* t = dynamic_cast<TransitionScene*>(node)) {
        if (!entered || t->*KeptPeek::scenesEntered) {
            if (t->*KeptPeek::inScene != nullptr) out.push_back({t->*KeptPeek::inScene, "incoming scene"});
            if (t->*KeptPeek::outScene != nullptr) out.push_back({t->*KeptPeek::outScene, "outgoing scene"});
        }
    }
    if (entered) return;
    auto add = [&out](Node* kept, const char* how) {
        if (kept != nullptr) out.push_back({kept, how});
    };
    if (auto* r = dynamic_cast<RenderTexture*>(node)) add(r->getSprite(), "sprite");
    if (auto* b = dynamic_cast<studio::Bone*>(node)) {
        if (studio::DisplayManager* displays = b->getDisplayManager()) {
            for (studio::DecorativeDisplay* d : displays->getDecorativeDisplayList()) add(d->getDisplay(), "display");
            add(displays->getDisplayRenderNode(), "shown display");
        }
    }
    if (auto* b = dynamic_cast<studio::timeline::BoneNode*>(node)) {
        for (Node* skin : b->getSkins()) add(skin, "skin");
    }
    if (auto* m = dynamic_cast<MenuItemLabel*>(node)) add(m->getLabel(), "label");
    if (auto* m = dynamic_cast<MenuItemSprite*>(node)) {
        add(m->getNormalImage(), "normal image");
        add(m->getSelectedImage(), "selected image");
        add(m->getDisabledImage(), "disabled image");
    }
}

// The nodes of a Lua array (dead ones are null), in order.
std::vector<Node*> nodeList(lua_State* L, int index)
{
    std::vector<Node*> nodes;
    const int count = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, index, i);
        nodes.push_back(lua_isuserdata(L, -1) ? static_cast<Node*>(tolua_tousertype(L, -1, nullptr)) : nullptr);
        lua_pop(L, 1);
    }
    return nodes;
}

// host.underRunning(nodes): for each node, whether the running scene's enter (or the
// notification node's) reaches it.
int host_underRunning(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const std::vector<Node*> nodes = nodeList(L, 1);
    std::unordered_set<Node*> reached;
    std::vector<Node*> pending;
    if (Scene* running = Director::getInstance()->getRunningScene()) pending.push_back(running);
    // The director enters its notification node as it does the running scene.
    if (Node* notification = Director::getInstance()->getNotificationNode()) pending.push_back(notification);
    std::vector<Kept> kept;
    while (!pending.empty()) {
        Node* at = pending.back();
        pending.pop_back();
        // A text field's inner field does not run the enter step, by design: it never runs.
        if (dynamic_cast<ui::UITSTextField*>(at) != nullptr) continue;
        if (!reached.insert(at).second) continue;
        keptBy(at, true, kept);
        for (const Kept& k : kept) pending.push_back(k.node);
    }
    lua_createtable(L, static_cast<int>(nodes.size()), 0);
    for (size_t i = 0; i < nodes.size(); ++i) {
        lua_pushboolean(L, nodes[i] != nullptr && reached.count(nodes[i]) != 0);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// host.keptNodes(roots, withRunning): the nodes the roots (and the running scene and the
// notification node, with withRunning) keep, through children and all they keep beyond them, each once, the roots
// included: a list of {node, how, keeper} (no keeper for a root or the running scene). The
// driver tracks every one: a widget's own parts, a menu item's label, a bone's displays.
int host_keptNodes(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    std::vector<Kept> pending;
    for (Node* root : nodeList(L, 1)) {
        if (root != nullptr) pending.push_back({root, nullptr});
    }
    if (lua_toboolean(L, 2)) {
        if (Scene* running = Director::getInstance()->getRunningScene()) pending.push_back({running, nullptr});
        if (Node* notification = Director::getInstance()->getNotificationNode()) pending.push_back({notification, nullptr});
    }
    std::unordered_set<Node*> seen;
    std::vector<Kept> kept;
    lua_newtable(L);
    int count = 0;
    std::vector<Node*> keepers(pending.size(), nullptr);
    while (!pending.empty()) {
        const Kept at = pending.back();
        Node* keeper = keepers.back();
        pending.pop_back();
        keepers.pop_back();
        if (!seen.insert(at.node).second) continue;
        lua_createtable(L, 3, 0);
        luamanual::pushObject(L, at.node, "ts.Node");
        lua_rawseti(L, -2, 1);
        lua_pushstring(L, at.how != nullptr ? at.how : "root");
        lua_rawseti(L, -2, 2);
        if (keeper != nullptr) {
            luamanual::pushObject(L, keeper, "ts.Node");
            lua_rawseti(L, -2, 3);
        }
        lua_rawseti(L, -2, ++count);
        keptBy(at.node, false, kept);
        for (const Kept& k : kept) {
            pending.push_back(k);
            keepers.push_back(at.node);
        }
    }
    return 1;
}

// host.keepCycle(nodes): nil, or a text naming a node that keeps (through children and what
// it keeps beyond them) one of its own keepers, the path written with @k@ for the k-th node
// given and the class of the others.
int host_keepCycle(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    const std::vector<Node*> roots = nodeList(L, 1);
    std::unordered_map<Node*, size_t> named;
    for (size_t i = 0; i < roots.size(); ++i) {
        if (roots[i] != nullptr) named.emplace(roots[i], i + 1);
    }
    auto name = [&](Node* node) {
        auto it = named.find(node);
        if (it != named.end()) return "@" + std::to_string(it->second) + "@";
        return node->getDescription();
    };
    enum { WALKING = 1, DONE = 2 };
    std::unordered_map<Node*, int> state;
    struct Frame {
        Node* node;
        std::vector<Kept> kept;
        size_t next;
    };
    for (Node* root : roots) {
        if (root == nullptr || state[root] != 0) continue;
        std::vector<Frame> path;
        path.push_back({root, {}, 0});
        keptBy(root, false, path.back().kept);
        state[root] = WALKING;
        while (!path.empty()) {
            Frame& top = path.back();
            if (top.next == top.kept.size()) {
                state[top.node] = DONE;
                path.pop_back();
                continue;
            }
            const Kept k = top.kept[top.next++];
            const int seen = state[k.node];
            if (seen == DONE) continue;
            if (seen == WALKING) {
                std::string text = name(k.node) + " keeps itself:";
                size_t from = 0;
                while (path[from].node != k.node) ++from;
                for (size_t i = from; i < path.size(); ++i) {
                    const Kept& step = path[i].kept[path[i].next - 1];
                    text += " " + name(path[i].node) + " has as " + step.how + " " + name(step.node) + ";";
                }
                lua_pushstring(L, text.c_str());
                return 1;
            }
            state[k.node] = WALKING;
            path.push_back({k.node, {}, 0});
            keptBy(k.node, false, path.back().kept);
        }
    }
    lua_pushnil(L);
    return 1;
}

// host.fail(text): a broken rule, a find like a crash.
int host_fail(lua_State* L)
{
    fuzzStop(std::string("fuzz_script_sequence: ") + luaL_checkstring(L, 1));
}

// The view on the director, as the launch gives it. One view (and GL context) serves the
// process: a director made anew after an input ended the last one gets it again, as making a
// context would take most of such an input's time. Ours is the reference kept between
// directors; each director's end gives back the one handed to it here.
GLViewImpl* g_view = nullptr;

void attachView()
{
    Director* director = Director::getInstance();
    if (director->getOpenGLView() != nullptr) return;
    if (g_view == nullptr) {
        AutoreleasePool pool("fuzz script sequence view");
        g_view = GLViewImpl::createWithRect("fuzz script sequence", Rect(0, 0, 32, 32));
        if (g_view == nullptr) fuzzSetUpFailed("no GL view (GLViewImpl::createWithRect failed)");
        g_view->retain();
    }
    g_view->retain();
    g_view->setDesignResolutionSize(32, 32, ResolutionPolicy::EXACT_FIT);
    director->setOpenGLView(g_view);
}

void callDriver(const char* name, const uint8_t* data = nullptr, size_t size = 0)
{
    lua_settop(g_L, 0);
    lua_rawgeti(g_L, LUA_REGISTRYINDEX, g_driver);
    lua_getfield(g_L, -1, name);
    int args = 0;
    if (data != nullptr) {
        lua_pushlstring(g_L, reinterpret_cast<const char*>(data), size);
        args = 1;
    }
    // The driver protects every call it makes: an error here is the driver's own fault.
    if (lua_pcall(g_L, args, 0, 0) != 0) fuzzStop(std::string("fuzz target: driver.") + name + ": " + lua_tostring(g_L, -1));
    lua_settop(g_L, 0);
}

// The run's scratch directory (tests/sweep/SweepReach.h): the application's folders, and the
// working directory while an input plays, so that what a call writes or removes stays in it. One per process,
// $TMPDIR/tessera-fuzz-sequence/<pid>, gone at exit; a find ends the process without its exit
// handlers, so a launch first removes the directories of processes no longer alive.
std::string g_scratch;

void removeScratch()
{
    std::error_code ec;
    if (!g_scratch.empty()) std::filesystem::remove_all(g_scratch, ec);
}

std::string makeScratch()
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    const std::string parent = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tessera-fuzz-sequence";
    std::error_code ec;
    fs::create_directories(parent, ec);
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") == std::string::npos && !fs::exists("/proc/" + name)) {
            fs::remove_all(entry.path(), ec);
        }
    }
    const std::string dir = parent + "/" + std::to_string(getpid());
    fs::remove_all(dir, ec);
    return sweepreach::useScratch(dir) ? dir : std::string();
}

void launch()
{
    g_scratch = makeScratch();
    if (g_scratch.empty()) fuzzSetUpFailedErrno("a scratch directory under $TMPDIR");
    std::atexit(removeScratch);
    fuzzGLContext();
    setenv("ALSOFT_DRIVERS", "null", 0);
    g_verbose = std::getenv("TESSERA_FUZZ_VERBOSE") != nullptr;
    if (!g_verbose) {
        // The engine logs every refused call on standard output: thousands of lines a second.
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0) fuzzSetUpFailedErrno("/dev/null for standard output");
        close(null);
    }
    Director::setWallClock(&frameClock);
    attachView();

    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    g_L = engine->getLuaStack()->getLuaState();
    register_script_modules(g_L);
    open_3d_bindings(g_L);
    lua_settop(g_L, 0);

    const std::string driver = TESSERA_SOURCE_DIR "/tests/fuzz/script_sequence/driver.lua";
    if (luaL_loadfile(g_L, driver.c_str()) != 0) fuzzSetUpFailed(lua_tostring(g_L, -1));
    lua_newtable(g_L);
    static const luaL_Reg kHost[] = {{"frame", host_frame},
                                     {"pump", host_pump},
                                     {"nap", host_nap},
                                     {"touch", host_touch},
                                     {"type", host_type},
                                     {"underRunning", host_underRunning},
                                     {"keepCycle", host_keepCycle},
                                     {"keptNodes", host_keptNodes},
                                     {"fail", host_fail},
                                     {nullptr, nullptr}};
    for (const luaL_Reg* r = kHost; r->name != nullptr; ++r) {
        lua_pushcfunction(g_L, r->func);
        lua_setfield(g_L, -2, r->name);
    }
    lua_pushboolean(g_L, g_verbose);
    lua_setfield(g_L, -2, "verbose");
    lua_pushstring(g_L, TESSERA_SOURCE_DIR "/tests");
    lua_setfield(g_L, -2, "fixtures");
    // What the binding sweep finds a script can reach (tests/sweep/reach.lua): the `call` ops.
    lua_newtable(g_L);
    if (!sweepreach::setReachFacts(g_L, TESSERA_SOURCE_DIR, TESSERA_SIGNATURES_DIR)) {
        fuzzSetUpFailed("no signature lists of the bindings in " TESSERA_SIGNATURES_DIR);
    }
    lua_setfield(g_L, -2, "reach");
    // Ops to leave out, by name, comma-separated: a run that should look past a known fault
    // not mended yet.
    lua_newtable(g_L);
    std::string skip = std::getenv("TESSERA_FUZZ_SEQUENCE_SKIP") ? std::getenv("TESSERA_FUZZ_SEQUENCE_SKIP") : "";
    for (size_t start = 0; start < skip.size();) {
        size_t comma = skip.find(',', start);
        if (comma == std::string::npos) comma = skip.size();
        if (comma > start) {
            lua_pushboolean(g_L, 1);
            lua_setfield(g_L, -2, skip.substr(start, comma - start).c_str());
        }
        start = comma + 1;
    }
    lua_setfield(g_L, -2, "skip");
    lua_pushstring(g_L, std::getenv("TESSERA_FUZZ_SEQUENCE_CHECKS") ? std::getenv("TESSERA_FUZZ_SEQUENCE_CHECKS") : "");
    lua_setfield(g_L, -2, "checks");
    if (lua_pcall(g_L, 1, 1, 0) != 0) fuzzSetUpFailed(lua_tostring(g_L, -1));
    g_driver = luaL_ref(g_L, LUA_REGISTRYINDEX);
}

// Whether the driver's check `name` is on.
bool checkOn(const char* name)
{
    lua_rawgeti(g_L, LUA_REGISTRYINDEX, g_driver);
    lua_getfield(g_L, -1, "checks");
    lua_getfield(g_L, -1, name);
    const bool on = lua_toboolean(g_L, -1) != 0;
    lua_pop(g_L, 3);
    return on;
}

// What the engine keeps from one input to the next beyond the director's reset: caches of
// data read from files. Emptied, so that what an input leaves behind is the input's.
void dropCaches()
{
    FontAtlasCache::purgeCachedData();
    studio::ArmatureDataManager::destroyInstance();
    studio::timeline::ActionTimelineCache::destroyInstance();
}

// One input played, and the engine brought back for the next.
void play(const uint8_t* data, size_t size)
{
    const std::string launchDir = std::filesystem::current_path().string();
    if (chdir(g_scratch.c_str()) != 0) fuzzSetUpFailedErrno("the scratch directory " + g_scratch);
    attachView();
    // The last input's restart left the matrix stacks at identity (the state cache's reset
    // clears them) and nothing sets the projection again: touches would all land at the
    // view's centre. Each input starts with the projection a launch gives.
    Director* director = Director::getInstance();
    director->setProjection(director->getProjection());
    // A restart keeps a pause: the last input's would carry into this one.
    director->resume();
    const unsigned int liveBefore = getLiveRefObjectCount();
    callDriver("start");
    static const uint8_t kEmpty = 0;
    callDriver("run", data != nullptr ? data : &kEmpty, size);
    callDriver("settle");
    // The engine brought back by a restart, which empties the scene stack, the scheduler,
    // the listeners and the caches but keeps the view and the renderer (making those anew
    // for each input would take most of its time). Actions hold their targets, and the
    // targets the action manager, so they go first. An input that ended the director gets a
    // new one, on the same view, at the next input.
    auto restart = [] {
        Director* director = Director::getInstance();
        director->getActionManager()->removeAllActions();
        director->restart();
        director->mainLoop();
    };
    restart();
    // The restart's own exit and cleanup handlers may have run actions or started loads,
    // which fill the caches anew: those are the input's too. The loads answer, and a second
    // restart, with the input's handlers quiet, takes what they left.
    callDriver("drain");
    callDriver("clear");
    auto count = [&restart] {
        restart();
        PoolManager::getInstance()->getCurrentPool()->clear();
        dropCaches();
        // An input that ended the director left a new one without a view: given it now, as
        // the next input would, so that the two counts are of the same engine.
        attachView();
        return getLiveRefObjectCount();
    };
    unsigned int liveAfter = count();
    // Work a call started on another thread (a request, a load the driver did not start) holds
    // its objects until its answer comes on a scheduler step: a few more steps, each followed
    // by a restart, before what is left is counted as left.
    for (int turn = 0; liveAfter != liveBefore && turn < 100; ++turn) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        liveAfter = count();
    }
    if (liveAfter != liveBefore && checkOn("freed")) {
        fuzzStop("fuzz_script_sequence: " + std::to_string(liveBefore) + " objects were alive before the input and " +
                 std::to_string(liveAfter) + " after it, the engine restarted and the pool emptied (check \"freed\")");
    }
    if (chdir(launchDir.c_str()) != 0) fuzzSetUpFailedErrno("the launch directory " + launchDir);
}

// An input plays in the scratch directory (the working directory while it plays): libFuzzer's
// own paths, read and written between inputs, stay the launch directory's, but a find's input
// is written from inside the play, so the artifacts' paths are made absolute first (libFuzzer
// reads its arguments after this initialisation; its default prefix is the working directory).
void absoluteArtifactPaths(int* argc, char*** argv)
{
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    const std::string here = std::filesystem::current_path().string() + "/";
    bool prefixed = false;
    for (int i = 0; i < *argc; ++i) {
        std::string arg = (*argv)[i];
        for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            const size_t length = std::strlen(flag);
            if (arg.compare(0, length, flag) != 0) continue;
            if (arg.size() == length || arg[length] != '/') arg.insert(length, here);
            prefixed = prefixed || flag[1] == 'a';
        }
        args.push_back(arg);
    }
    if (!prefixed && *argc > 0) args.push_back("-artifact_prefix=" + here);
    *argc = static_cast<int>(args.size());
    for (std::string& arg : args) pointers.push_back(&arg[0]);
    pointers.push_back(nullptr);
    *argv = pointers.data();
}

} // namespace

// The launch takes seconds (a GL context, every binding registered): it is done before the
// first input, so that libFuzzer's per-input timeout never counts it. An empty input follows,
// so that the first input starts from an engine brought back as every later one does.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    absoluteArtifactPaths(argc, argv);
    launch();
    callDriver("prime");
    // The device's accelerometer dispatcher is made on first use and kept for the process, with
    // its last reading (an object the freed check counts): made here, not by the first input
    // that reaches it (a controller component's end turns the accelerometer off).
    Device::setAccelerometerEnabled(false);
    PoolManager::getInstance()->getCurrentPool()->clear();
    play(nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    play(data, size);
    return 0;
}
