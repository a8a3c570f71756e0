// Runs every tests/scripting/lua/*.lua against the real engine: a Lua engine installed
// as the script engine and a headless view on the director. Each script is its own
// test case; a script passes when it reaches t.done() with no failure recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LuaTestHost.h"
#include "support/SceneFrame.h"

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
        lua_settop(L, 0);
        _engine->addSearchPath((kScriptDir + "/lib").c_str());
        // Errors nobody expected land among the failures with their traceback.
        _engine->executeString(
            "function __G__TRACKBACK__(message)\n"
            "  __test_failures = __test_failures or {}\n"
            "  __test_failures[#__test_failures + 1] = debug.traceback(tostring(message), 2)\n"
            "end");
    }

    void TearDown() override {
        // The director's purge frees the scenes while the engine still tracks them.
        SceneFrame::TearDown();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptHandlerMgr::destroyInstance();
        s_current = nullptr;
    }

    LuaEngine* _engine = nullptr;
    lua_State* L = nullptr;
};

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
