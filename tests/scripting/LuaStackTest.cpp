#include <gtest/gtest.h>

#include <string>

#include "LuaTestHost.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptLoader.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSBool.h"
#include "tessera/core/deprecated/TSDouble.h"
#include "tessera/core/deprecated/TSString.h"

namespace tessera {
namespace testing {
namespace {

using LuaStackTest = LuaEngineTest;

TEST_F(LuaStackTest, ScriptLoaderSitsAheadOfTheStandardLoaders) {
    run("loaders = #package.loaders");
    EXPECT_EQ(globalNumber("loaders"), 5);  // preload, ours, Lua files, C, C root
    stack->addLoader(nullptr);
    run("after = #package.loaders");
    EXPECT_EQ(globalNumber("after"), 5);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), &luahost_script_loader);
    lua_settop(L, 0);
}

TEST_F(LuaStackTest, AddSearchPathAppendsAnEntry) {
    run("package.path = 'p'");
    stack->addSearchPath("a");
    run("result = package.path");
    EXPECT_EQ(globalString("result"), "p;a/?.lua");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, ExecuteStringResults) {
    struct Case {
        const char* code;
        int expected;
    } cases[] = {
        {"return 7", 7}, {"return 3.9", 3}, {"return true", 1}, {"return false", 0},
        {"return 'text'", 0}, {"return nil", 0}, {"x = 1", 0},
        {"error('boom')", 0}, {"this is not lua", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine->executeString(c.code), c.expected) << c.code;
        EXPECT_EQ(lua_gettop(L), 0) << c.code;
    }
}

TEST_F(LuaStackTest, TracebackReceivesEveryErrorAndIsPoppedAfterwards) {
    run("seen = {} function __G__TRACKBACK__(msg) seen[#seen + 1] = tostring(msg) end");
    EXPECT_EQ(engine->executeString("error('first')"), 0);
    run("function f() error('second') end");
    EXPECT_EQ(engine->executeGlobalFunction("f"), 0);
    run("count = #seen; last = seen[#seen]");
    EXPECT_EQ(globalNumber("count"), 2);
    EXPECT_NE(globalString("last").find("second"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
    // A successful call with the handler installed leaves nothing behind either.
    EXPECT_EQ(stack->executeString("return 4"), 4);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, ExecuteHandlerEmptiesTheStackEvenWithoutAFunction) {
    stack->pushInt(1);
    stack->pushString("two");
    EXPECT_EQ(stack->executeHandler(987654, 2), 0);
    EXPECT_EQ(lua_gettop(L), 0);

    run("function add(a, b) return a + b end");
    lua_getglobal(L, "add");
    int handler = toluafix_store_function(L, -1);
    lua_settop(L, 0);
    stack->pushInt(40);
    stack->pushInt(2);
    EXPECT_EQ(stack->executeHandler(handler, 2), 42);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, HandlerResultsAreCollectedLastFirst) {
    run("function multi() return true, 2.5, 'three' end");
    lua_getglobal(L, "multi");
    int handler = toluafix_store_function(L, -1);
    lua_settop(L, 0);

    __Array* results = __Array::create();
    EXPECT_EQ(stack->executeHandlerCollectResults(handler, 0, 3, *results), 1);
    ASSERT_EQ(results->count(), 3);
    EXPECT_STREQ(static_cast<__String*>(results->objectAtIndex(0))->getCString(), "three");
    EXPECT_DOUBLE_EQ(static_cast<__Double*>(results->objectAtIndex(1))->getValue(), 2.5);
    EXPECT_TRUE(static_cast<__Bool*>(results->objectAtIndex(2))->getValue());
    EXPECT_EQ(lua_gettop(L), 0);

    EXPECT_EQ(stack->executeHandlerCollectResults(123456, 0, 1, *results), 1);  // no function: nothing called

    int seen = -1;
    double first = 0;
    EXPECT_EQ(stack->executeHandlerWithResults(handler, 0, 2,
                                               [&](lua_State* state, int count) {
                                                   seen = count;
                                                   first = lua_toboolean(state, -2);
                                                   lua_pop(state, count);
                                               }),
              1);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, DuplicatedHandlerIsANewIdForTheSameFunction) {
    run("function f() return 5 end");
    lua_getglobal(L, "f");
    int handler = toluafix_store_function(L, -1);
    lua_settop(L, 0);
    int copy = engine->duplicateScriptHandler(handler);
    EXPECT_GT(copy, handler);
    engine->removeScriptHandler(handler);
    EXPECT_EQ(stack->executeHandler(handler, 0), 0);
    EXPECT_EQ(stack->executeHandler(copy, 0), 5);
    EXPECT_EQ(engine->duplicateScriptHandler(handler), -1);
}

TEST_F(LuaStackTest, PrintIsSilentAndReleasePrintLogsTabJoinedTexts) {
    LogCapture log;
    run("print(1, nil, {})");
    EXPECT_TRUE(log.all().empty());
    run("release_print(1, nil, {}, true, 'x', print)");
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("[LUA-print] 1\tnil\ttable\ttrue\tx\tfunction"), std::string::npos) << log.all()[0];
}

TEST_F(LuaStackTest, HandleAssertOutsideScriptsReportsFalse) {
    EXPECT_FALSE(engine->handleAssert("outside"));
}

TEST_F(LuaStackTest, CipherNeedsBothKeyAndSign) {
    const char key[] = "0123456789abcdef01234567";
    stack->setCipherKeyAndSign(key, 24, "SIGN", 0);
    EXPECT_FALSE(stack->isCipherEnabled());
    stack->setCipherKeyAndSign(key, 24, "SIGN", 4);
    EXPECT_TRUE(stack->isCipherEnabled());
    stack->setCipherKeyAndSign(nullptr, 24, "SIGN", 4);
    EXPECT_FALSE(stack->isCipherEnabled());
}

TEST_F(LuaStackTest, ReloadModuleRunsTheRequireAgain) {
    EXPECT_EQ(engine->reloadModule(""), 1);
    EXPECT_EQ(engine->reloadModule(nullptr), 1);
    run("loads = 0 package.preload['counted'] = function() loads = loads + 1 return loads end");
    run("require 'counted'");
    engine->reloadModule("counted");
    EXPECT_EQ(globalNumber("loads"), 2);
}

TEST_F(LuaStackTest, ExecuteScriptFilePrefersSourceWhenRunByName) {
    TempDir dir("lua-stack");
    writeAll(dir.path() + "/m.lua", "ran = 'lua' return 3");
    writeAll(dir.path() + "/m.luac", "ran = 'luac' return 4");
    writeAll(dir.path() + "/only.luac", "ran = 'only luac' return 5");
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/m.luac").c_str()), 3);
    EXPECT_EQ(globalString("ran"), "lua");
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/only.lua").c_str()), 5);
    EXPECT_EQ(globalString("ran"), "only luac");
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/missing.lua").c_str()), 0);

    // The full path is the chunk name, so errors name the file.
    writeAll(dir.path() + "/bad.lua", "local x = = 1");
    run("errors = {} function __G__TRACKBACK__(m) errors[#errors + 1] = m end");
    EXPECT_EQ(stack->executeScriptFile((dir.path() + "/bad.lua").c_str()), 0);
    ASSERT_GE(lua_gettop(L), 1);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad.lua"), std::string::npos);
    stack->clearStack();
}

TEST_F(LuaStackTest, VariantsArriveAsLuaValues) {
    LuaVariantDict dict;
    dict["n"] = LuaVariant::fromInt(3);
    dict["s"] = LuaVariant::fromCString(nullptr);
    LuaVariantArray array;
    array.push_back(LuaVariant::fromFloat(1.5f));
    array.push_back(LuaVariant::fromBool(true));
    dict["list"] = LuaVariant::fromArray(array);
    Node* node = Node::create();
    dict["node"] = LuaVariant::fromObject(node, "ts.Node");
    LuaVariant copy = LuaVariant::fromDict(dict);  // deep copy, the node retained again

    run("function inspect(v) return v.n == 3 and v.s == '' and v.list[1] == 1.5 and v.list[2] == true "
        "and tolua.type(v.node) == 'ts.Node' end");
    lua_getglobal(L, "inspect");
    stack->pushVariant(copy);
    EXPECT_EQ(stack->executeFunction(1), 1);
    EXPECT_EQ(node->_luaID, static_cast<int>(node->_ID));
}

} // namespace
} // namespace testing
} // namespace tessera
