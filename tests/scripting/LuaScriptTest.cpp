// Runs every tests/scripting/lua/*.lua against the real engine: a Lua engine installed
// as the script engine and a headless view on the director. Each script is its own
// test case; a script passes when it reaches t.done() with no failure recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include <malloc.h>
// A sanitizer's allocator keeps its own count of the heap.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TS_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TS_SANITIZER_HEAP 1
#endif
#endif
#ifdef TS_SANITIZER_HEAP
#include <sanitizer/allocator_interface.h>
#endif

#include "LuaTestHost.h"
#include "NetworkScriptHost.h"
#include "ShellScriptHost.h"
#include "VoiceScriptHost.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventKeyboard.h"
#include "tessera/platform/host/TSHostInput.h"
#include "tessera/platform/host/TSHostWebView.h"
#include "tessera/scene2d/TSPolygonInfo.h"
#include "tessera/scripting/lua-bindings/manual/3d/TSLua3DManual.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {
namespace testing {
namespace {

const std::string kScriptDir = TESSERA_TEST_FIXTURES "/../lua";

std::vector<std::string> scriptNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kScriptDir, ec)) {
        const std::filesystem::path& path = entry.path();
        if (entry.is_regular_file() && path.extension() == ".lua") names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LuaScriptTest;
LuaScriptTest* s_current = nullptr;

Node* nodeArg(lua_State* L, int index, const char* function) {
    tolua_Error err;
    if (!tolua_isusertype(L, index, "ts.Node", 0, &err)) {
        tolua_error(L, (std::string("#ferror in function '") + function + "'.").c_str(), &err);
        return nullptr;
    }
    auto* node = static_cast<Node*>(tolua_tousertype(L, index, nullptr));
    if (node == nullptr) luaL_error(L, "invalid 'node' in function '%s'", function);
    return node;
}

void pushNode(lua_State*, Node* node) {
    LuaEngine::getInstance()->getLuaStack()->pushObject(node, "ts.Node");
}

int host_newNode(lua_State* L) {
    pushNode(L, Node::create());
    return 1;
}

int host_newScene(lua_State* L) {
    pushNode(L, Scene::create());
    return 1;
}

int host_addChild(lua_State* L) {
    Node* parent = nodeArg(L, 1, "addChild");
    parent->addChild(nodeArg(L, 2, "addChild"));
    return 0;
}

int host_removeFromParent(lua_State* L) {
    nodeArg(L, 1, "removeFromParent")->removeFromParentAndCleanup(true);
    return 0;
}

int host_tag(lua_State* L) {
    lua_pushinteger(L, nodeArg(L, 1, "tag")->getTag());
    return 1;
}

int host_children(lua_State* L) {
    Node* parent = nodeArg(L, 1, "children");
    lua_newtable(L);
    int key = 1;
    for (Node* child : parent->getChildren()) {
        pushNode(L, child);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int host_asRef(lua_State* L) {
    LuaEngine::getInstance()->getLuaStack()->pushObject(nodeArg(L, 1, "asRef"), "ts.Ref");
    return 1;
}

int host_engineAssert(lua_State* L) {
    LuaEngine::getInstance()->handleAssert(luaL_checkstring(L, 1));
    return 0;
}

int host_runFrame(lua_State* L);

// touch(phase, x1, y1[, x2, y2 ...]): one host touch event, positions in view points
// (origin top left); finger k has id k. Phases: "began", "moved", "ended", "cancelled".
int host_touch(lua_State* L) {
    static const char* const kPhases[] = {"began", "moved", "ended", "cancelled", nullptr};
    const int phase = luaL_checkoption(L, 1, nullptr, kPhases);
    std::vector<host::HostTouch> touches;
    for (int i = 2; i + 1 <= lua_gettop(L); i += 2) {
        host::HostTouch touch;
        touch.id = static_cast<intptr_t>(touches.size() + 1);
        touch.x = static_cast<float>(luaL_checknumber(L, i));
        touch.y = static_cast<float>(luaL_checknumber(L, i + 1));
        touches.push_back(touch);
    }
    lua_pushboolean(L, host::injectTouches(static_cast<host::TouchPhase>(phase), touches));
    return 1;
}

// key(code, pressed): a key event as the platform dispatches it.
// type(text): keyboard typing through the host ("\n" presses return); whether it was taken.
int host_type(lua_State* L) {
    lua_pushboolean(L, host::injectText(luaL_checkstring(L, 1)));
    return 1;
}

// mainTurn(): one turn of the host's main loop (web view and movie notices); how many ran.
int host_mainTurn(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(host::runMainTurn()));
    return 1;
}

int host_key(lua_State* L) {
    EventKeyboard event(static_cast<EventKeyboard::KeyCode>(luaL_checkinteger(L, 1)), lua_toboolean(L, 2) != 0);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    return 0;
}

// accelerate(x, y, z, timestamp): one accelerometer sample through the host.
int host_accelerate(lua_State* L) {
    host::AccelerometerSample sample;
    sample.x = luaL_checknumber(L, 1);
    sample.y = luaL_checknumber(L, 2);
    sample.z = luaL_checknumber(L, 3);
    sample.timestamp = luaL_checknumber(L, 4);
    lua_pushboolean(L, host::injectAccelerometerSample(sample));
    return 1;
}

// A polygon made from a rectangle of `file`, owned by Lua as scripts get them.
int host_newPolygonInfo(lua_State* L) {
    auto* info = new PolygonInfo();
    info->filename = luaL_checkstring(L, 1);
    info->rect = Rect(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)),
                      static_cast<float>(luaL_checknumber(L, 4)), static_cast<float>(luaL_checknumber(L, 5)));
    tolua_pushusertype_and_takeownership(L, info, "ts.PolygonInfo");
    return 1;
}

// pixel(x, y): r, g, b, a of the last frame, y from the bottom.
int host_pixel(lua_State* L);

// uniformf(program name, location, n) / uniformi(...): the first n values GL holds.
int host_uniformf(lua_State* L) {
    GLfloat values[16] = {};
    glGetUniformfv(static_cast<GLuint>(luaL_checkinteger(L, 1)), static_cast<GLint>(luaL_checkinteger(L, 2)), values);
    const int n = static_cast<int>(luaL_checkinteger(L, 3));
    for (int i = 0; i < n && i < 16; ++i) lua_pushnumber(L, values[i]);
    return n < 16 ? n : 16;
}

int host_uniformi(lua_State* L) {
    GLint values[16] = {};
    glGetUniformiv(static_cast<GLuint>(luaL_checkinteger(L, 1)), static_cast<GLint>(luaL_checkinteger(L, 2)), values);
    const int n = static_cast<int>(luaL_checkinteger(L, 3));
    for (int i = 0; i < n && i < 16; ++i) lua_pushinteger(L, values[i]);
    return n < 16 ? n : 16;
}

// pumpUntil(fn): runs scheduler updates until fn() is true; false after 30 s, a bound
// that only a failing test reaches (a loaded 2-core machine can take seconds for an
// upload). The function is kept in the registry: engine callbacks empty this frame's stack.
int host_pumpUntil(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushvalue(L, 1);
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool done = false;
    for (;;) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_call(L, 0, 1);
        done = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (done || std::chrono::steady_clock::now() > deadline) break;
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        std::this_thread::yield();
    }
    luaL_unref(L, LUA_REGISTRYINDEX, ref);
    lua_settop(L, 0);
    lua_pushboolean(L, done ? 1 : 0);
    return 1;
}

// customEvent(name): a custom event of that name through the director's dispatcher.
int host_customEvent(lua_State* L) {
    Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(luaL_checkstring(L, 1), nullptr);
    return 0;
}

// bindArrayBuffer(on): binds a fresh GL array buffer, or none.
int host_bindArrayBuffer(lua_State* L) {
    static GLuint s_buffer = 0;
    if (lua_toboolean(L, 1)) {
        if (s_buffer == 0) glGenBuffers(1, &s_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, s_buffer);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    return 0;
}

// logged(text): whether the engine log has a line containing the text, and how many.
int host_logged(lua_State* L);

// registeredTypes(): every Lua type name the class registrations recorded, sorted.
int host_registeredTypes(lua_State* L) {
    std::vector<std::string> names;
    for (const auto& entry : luaTypeNameByNativeType) names.push_back(entry.second);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// exactType(object): the Lua type registered for the object's own (dynamic) class, nil
// when that class has none. An object reaches scripts under its most derived registered
// type; when its own class is registered, that is this name.
int host_exactType(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ts.Ref", 0, &err)) return luaL_error(L, "exactType: not a ts.Ref");
    auto* object = static_cast<Ref*>(tolua_tousertype(L, 1, nullptr));
    if (object == nullptr) return luaL_error(L, "exactType: a released object");
    const char* name = luaTypeNameOf(object, nullptr);
    if (name == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushstring(L, name);
    }
    return 1;
}

// heapBytes(): the bytes the C++ heap holds now (small blocks and mapped ones): what a script's
// objects cost, to tell freed objects from leaked ones.
int host_heapBytes(lua_State* L) {
#ifdef TS_SANITIZER_HEAP
    lua_pushnumber(L, static_cast<lua_Number>(__sanitizer_get_current_allocated_bytes()));
#else
    const struct mallinfo2 info = mallinfo2();
    lua_pushnumber(L, static_cast<lua_Number>(info.uordblks + info.hblkhd));
#endif
    return 1;
}

// scriptErrors(): the script errors the Lua host has counted so far.
int host_scriptErrors(lua_State* L) {
    lua_pushinteger(L, LuaEngine::getInstance()->getLuaStack()->getScriptErrorCount());
    return 1;
}


const luaL_Reg kHostFunctions[] = {
    {"newNode", host_newNode},
    {"newScene", host_newScene},
    {"addChild", host_addChild},
    {"removeFromParent", host_removeFromParent},
    {"tag", host_tag},
    {"children", host_children},
    {"asRef", host_asRef},
    {"engineAssert", host_engineAssert},
    {"runFrame", host_runFrame},
    {"touch", host_touch},
    {"key", host_key},
    {"type", host_type},
    {"mainTurn", host_mainTurn},
    {"accelerate", host_accelerate},
    {"newPolygonInfo", host_newPolygonInfo},
    {"pixel", host_pixel},
    {"uniformf", host_uniformf},
    {"uniformi", host_uniformi},
    {"pumpUntil", host_pumpUntil},
    {"logged", host_logged},
    {"scriptErrors", host_scriptErrors},
    {"bindArrayBuffer", host_bindArrayBuffer},
    {"customEvent", host_customEvent},
    {"registeredTypes", host_registeredTypes},
    {"exactType", host_exactType},
    {"heapBytes", host_heapBytes},
    {nullptr, nullptr},
};

class LuaScriptTest : public SceneFrame, public ::testing::WithParamInterface<std::string> {
public:
    void frame(Scene* scene) {
        if (scene != nullptr && Director::getInstance()->getRunningScene() != scene) {
            runOneFrame(scene);
        } else {
            Director::getInstance()->mainLoop();
        }
    }

    std::array<uint8_t, 4> framePixel(int x, int y) const { return pixel(x, y); }
    int loggedLines(const std::string& text) const { return _log.count(text); }

protected:
    void SetUp() override {
        SceneFrame::SetUp();
        s_current = this;
        _engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(_engine);
        L = _engine->getLuaStack()->getLuaState();
        ensureHostTestTypes(L);
        // The launch's optional modules; their sound goes to no device.
        setenv("ALSOFT_DRIVERS", "null", 0);
        register_script_modules(L);
        luaL_register(L, "testhost", kHostFunctions);
        // The launch opens the optional modules this host's scripts use.
        open_3d_bindings(L);
        lua_settop(L, 0);
        registerNetworkTestHost(L);
        registerShellTestHost(L);
        registerVoiceTestHost(L);
        lua_pushstring(L, TESSERA_TEST_FIXTURES);
        lua_setglobal(L, "TEST_FIXTURES");
        _engine->addSearchPath((kScriptDir + "/lib").c_str());
        // Fixtures (images, shaders, scripts) by relative name.
        _savedSearchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(TESSERA_TEST_FIXTURES);
        // Errors nobody expected land among the failures with their traceback.
        _engine->executeString(
            "function __G__TRACKBACK__(message)\n"
            "  __test_failures = __test_failures or {}\n"
            "  __test_failures[#__test_failures + 1] = debug.traceback(tostring(message), 2)\n"
            "end");
    }

    void TearDown() override {
        // A voice message may still be playing: its end notice goes through the director.
        stopVoiceTestHost();
        // The director's purge frees the scenes while the engine still tracks them.
        SceneFrame::TearDown();
        FileUtils::getInstance()->setSearchPaths(_savedSearchPaths);
        stopShellTestHost();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptHandlerMgr::destroyInstance();
        stopNetworkTestHost();
        s_current = nullptr;
    }

    LuaEngine* _engine = nullptr;
    lua_State* L = nullptr;
    std::vector<std::string> _savedSearchPaths;
    LogCapture _log;
};

int host_pixel(lua_State* L) {
    auto px = s_current->framePixel(static_cast<int>(luaL_checkinteger(L, 1)), static_cast<int>(luaL_checkinteger(L, 2)));
    for (uint8_t c : px) lua_pushinteger(L, c);
    return 4;
}

int host_logged(lua_State* L) {
    const int lines = s_current->loggedLines(luaL_checkstring(L, 1));
    lua_pushboolean(L, lines > 0);
    lua_pushinteger(L, lines);
    return 2;
}

int host_runFrame(lua_State* L) {
    Scene* scene = nullptr;
    if (!lua_isnoneornil(L, 1)) scene = static_cast<Scene*>(nodeArg(L, 1, "runFrame"));
    s_current->frame(scene);
    return 0;
}

TEST_P(LuaScriptTest, Runs) {
    std::string path = kScriptDir + "/" + GetParam() + ".lua";
    _engine->executeScriptFile(path.c_str());

    lua_getglobal(L, "__test_failures");
    std::vector<std::string> failures;
    if (lua_istable(L, -1)) {
        for (int i = 1;; ++i) {
            lua_rawgeti(L, -1, i);
            if (lua_isnil(L, -1)) break;
            failures.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, 0);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    lua_getglobal(L, "__test_done");
    EXPECT_TRUE(lua_toboolean(L, -1)) << GetParam() << ".lua did not reach t.done()";
    lua_settop(L, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaScriptTest, ::testing::ValuesIn(scriptNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

} // namespace
} // namespace testing
} // namespace tessera
