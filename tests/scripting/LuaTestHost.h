#pragma once
// A fresh Lua engine installed as the script engine for each test, plus the few
// engine classes the host tests need as Lua user types when the generated bindings
// have not declared them.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/events/TSEvent.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {
namespace testing {

// Declares `luaName` with base `luaBase` unless a registration already did.
inline void ensureLuaClass(lua_State* L, const char* module, const char* className, const char* luaName,
                           const char* luaBase, const char* nativeTypeName) {
    luaL_getmetatable(L, luaName);
    bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    if (!known) {
        tolua_usertype(L, luaName);
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, module, 0);
        tolua_beginmodule(L, module);
        tolua_cclass(L, className, luaName, luaBase, nullptr);
        tolua_endmodule(L);
        tolua_endmodule(L);
    }
    if (luaTypeNameByNativeType.find(nativeTypeName) == luaTypeNameByNativeType.end()) {
        recordLuaTypeName(nativeTypeName, className, luaName);
    }
}

inline void ensureHostTestTypes(lua_State* L) {
    ensureLuaClass(L, "ts", "Ref", "ts.Ref", "", typeid(Ref).name());
    ensureLuaClass(L, "ts", "Node", "ts.Node", "ts.Ref", typeid(Node).name());
    ensureLuaClass(L, "ts", "Scene", "ts.Scene", "ts.Node", typeid(Scene).name());
    ensureLuaClass(L, "ts", "Touch", "ts.Touch", "ts.Ref", typeid(Touch).name());
    ensureLuaClass(L, "ts", "Event", "ts.Event", "ts.Ref", typeid(Event).name());
}

// Installs LuaEngine::getInstance() as the script engine; tears both down after.
class LuaEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        _pool = new AutoreleasePool("lua engine test");
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        ensureHostTestTypes(L);
    }

    void TearDown() override {
        delete _pool;  // objects made by the test die while the engine still tracks them
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptHandlerMgr::destroyInstance();
    }

    // Runs `code`; fails the test with the Lua message when it raises.
    void run(const std::string& code) {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    std::string globalString(const char* name) {
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<" + std::string(luaL_typename(L, -1)) + ">";
        lua_pop(L, 1);
        return text;
    }

    double globalNumber(const char* name) {
        lua_getglobal(L, name);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;

private:
    AutoreleasePool* _pool = nullptr;
};

} // namespace testing
} // namespace tessera
