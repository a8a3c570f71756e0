/*
 * Exercises the generated class bindings on a bare Lua state: registration, the type a pushed
 * object gets, and the errors raised for bad calls. Tests push native objects as Lua globals or
 * create them in script, then run() executes a chunk and returns any error as text to compare.
 * Nodes made by create() wait in the current autorelease pool, which is emptied only after the
 * state has been closed.
 */
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}
#include <tolua++.h>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

using namespace tessera;

namespace {

// A bare Lua state with the generated classes registered. The scripts
// tests/scripting/lua/bindings_*.lua run through the engine's script runner.
class BindingTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        // Opened before registration and before any push, because toluafix_remove_ref_object later
        // works on the records kept in these tables.
        toluafix_open_tables(L);
        ASSERT_EQ(1, register_all_tessera(L));
        // Registration has to leave the stack balanced.
        ASSERT_EQ(0, lua_gettop(L));
    }
    void TearDown() override {
        lua_close(L);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs a chunk; returns "" or the error text.
    std::string run(const std::string& code, const std::string& name) {
        std::string error;
        // A failed load and a failed call both leave their message on top of the stack, so one
        // read serves both.
        if (luaL_loadbuffer(L, code.data(), code.size(), name.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            error = lua_tostring(L, -1);
        }
        // The message has been copied into error by now, so dropping the Lua string is harmless.
        lua_settop(L, 0);
        return error;
    }

    lua_State* L = nullptr;
};


TEST_F(BindingTest, ClassesSitInTheRegistryUnderTheirLuaTypeNames) {
    for (const char* type : {"ts.Ref", "ts.Node", "ts.Scene", "ts.Director", "ts.Texture2D", "ts.FileUtils",
                             "ts.EventDispatcher", "ts.GLProgramState", "ts.Camera", "ts.Scheduler"}) {
        // An unknown name pushes nil here, so the table check tells registered types from missing
        // ones.
        luaL_getmetatable(L, type);
        EXPECT_TRUE(lua_istable(L, -1)) << type;
        lua_pop(L, 1);
    }
}

TEST_F(BindingTest, NativeObjectIsPushedAsItsMostDerivedType) {
    Node* node = Node::create();
    // The caller names only the base type; the object's dynamic type decides what Lua sees.
    luaconv_push_object(L, node, "ts.Ref");
    lua_setglobal(L, "pushed");
    EXPECT_EQ("", run("assert(tolua.type(pushed) == 'ts.Node')", "push"));
}

TEST_F(BindingTest, MethodOnAnObjectThatDiedRaisesAClearError) {
    Node* node = Node::create();
    luaconv_push_object(L, node, "ts.Node");
    lua_setglobal(L, "gone");
    // Cuts the Lua side loose while the pool still holds the node, so the call below finds no
    // native object behind self.
    ASSERT_EQ(0, toluafix_remove_ref_object(L, node->_luaID));
    // Called from a Lua line, the error carries that line's position first.
    EXPECT_EQ("[string \"dead\"]:1: invalid 'self' in function 'lua_ts_Node_getTag'", run("gone:getTag()", "dead"));
}

TEST_F(BindingTest, ObjectArgumentOfTheWrongTypeIsRejected) {
    EXPECT_EQ("[string \"wrong\"]:1: invalid arguments in function 'lua_ts_Node_addChild'",
              run("ts.Node:create():addChild(ts.Director:getInstance():getScheduler())", "wrong"));
    // A scene is a node, so the same argument check must let a derived type through.
    EXPECT_EQ("", run("local n = ts.Node:create(); n:addChild(ts.Scene:create()); "
                      "assert(#n:getChildren() == 1)", "derived"));
}

}  // namespace
