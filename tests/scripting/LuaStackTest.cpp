/*
 * Drives the script engine and its Lua stack through C++ calls and checks return values, globals,
 * log entries and the height of the Lua stack. A test usually sets up script state with run(),
 * which goes straight to the Lua library, so an error there fails the test instead of reaching the
 * engine's error reporting. It then calls the stack or engine method under test and reads the
 * outcome back from globals. Defining the global __G__TRACKBACK__ switches errors from the log to
 * the script's own function, so tests that count error entries leave it undefined or expect none.
 * Both paths raise the same error count.
 */
#include <gtest/gtest.h>

#include <cstring>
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

// Standard Lua 5.1 has four loaders, so a length of 5 means exactly one was added. Adding a null
// loader must leave the length at 5.
TEST_F(LuaStackTest, ScriptLoaderSitsAheadOfTheStandardLoaders) {
    run("loaders = #package.loaders");
    EXPECT_EQ(globalNumber("loaders"), 5);  // preload, ours, Lua files, C, C root
    stack->addLoader(nullptr);
    run("after = #package.loaders");
    EXPECT_EQ(globalNumber("after"), 5);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    // Lua counts from 1, so slot 2 comes right after preload: a preloaded module wins over the
    // script loader, which in turn wins over the standard file search.
    lua_rawgeti(L, -1, 2);
    EXPECT_EQ(lua_tocfunction(L, -1), &luahost_script_loader);
    lua_settop(L, 0);
}

// The new entry is joined with a semicolon and completed with the file pattern: 'p' plus "a" gives
// "p;a/?.lua". Existing entries keep their priority because the new one goes last.
TEST_F(LuaStackTest, AddSearchPathAppendsAnEntry) {
    run("package.path = 'p'");
    stack->addSearchPath("a");
    run("result = package.path");
    EXPECT_EQ(globalString("result"), "p;a/?.lua");
    EXPECT_EQ(lua_gettop(L), 0);
}

// The chunk's result is squeezed into an int: numbers lose their fraction (3.9 gives 3), booleans
// become 1 or 0, and everything else gives 0. A failed chunk also gives 0, so the return value
// alone cannot tell an error from false, nil or text.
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

// The two failures arrive by different routes, a string and a global function, and both must land
// in seen, giving a count of 2.
TEST_F(LuaStackTest, TracebackReceivesEveryErrorAndIsPoppedAfterwards) {
    run("seen = {} function __G__TRACKBACK__(msg) seen[#seen + 1] = tostring(msg) end");
    EXPECT_EQ(engine->executeString("error('first')"), 0);
    run("function f() error('second') end");
    EXPECT_EQ(engine->executeGlobalFunction("f"), 0);
    run("count = #seen; last = seen[#seen]");
    EXPECT_EQ(globalNumber("count"), 2);
    // Searched for rather than compared, since error() puts the chunk name and line in front of
    // the text.
    EXPECT_NE(globalString("last").find("second"), std::string::npos);
    EXPECT_EQ(lua_gettop(L), 0);
    // A successful call with the handler installed leaves nothing behind either.
    EXPECT_EQ(stack->executeString("return 4"), 4);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, WithoutAHandlerTheEngineLogsTheErrorWhereAndTraceback) {
    struct Case {
        const char* code;
        const char* logged;  // the message, with the place when the message lacks it
        bool traceback;
    } cases[] = {
        {"\nlocal t = nil\nreturn t.x", "[LUA-error] errors.lua:3: attempt to index local 't' (a nil value)", true},
        // A message without a position gets the line that raised it.
        {"\n\nerror('no place', 0)", "[LUA-error] no place (at errors.lua:3)", true},
        {"error({})", "[LUA-error] (error object is a table value) (at errors.lua:1)", true},
        {"error(setmetatable({}, {__tostring = function() return 'custom' end}))", "[LUA-error] custom (at errors.lua:1)",
         true},
        // Out of stack, LuaJIT may leave no room for a message handler (the message alone), or
        // give the place and a traceback: CI's runs have seen both.
        {"local function f() return 1 + f() end\nf()", "stack overflow", false},
    };
    // The error count belongs to the stack and keeps growing across the rows, while each row's
    // LogCapture starts empty. Row three therefore expects a count of 3 but still a single log
    // entry.
    int expectedCount = 0;
    for (const Case& c : cases) {
        LogCapture log;
        // The leading @ makes Lua show the rest as a file name, errors.lua:3, instead of quoting
        // the source. The loaded chunk stays on the stack as the function that executeFunction(0)
        // then calls and removes.
        ASSERT_EQ(luaL_loadbuffer(L, c.code, std::strlen(c.code), "@errors.lua"), 0) << c.code;
        EXPECT_EQ(stack->executeFunction(0), 0) << c.code;
        EXPECT_EQ(lua_gettop(L), 0) << c.code;
        EXPECT_EQ(stack->getScriptErrorCount(), ++expectedCount) << c.code;
        ASSERT_EQ(log.all().size(), 1u) << c.code;  // one entry: message and traceback together
        const std::string& entry = log.all()[0];
        // Finding the prefix at position 0 while searching backwards from 0 is a starts-with test.
        EXPECT_EQ(entry.rfind("[LUA-error] ", 0), 0u) << entry;
        EXPECT_NE(entry.find(c.logged), std::string::npos) << entry;
        if (!c.traceback) continue;
        EXPECT_NE(entry.find("\nstack traceback:\n"), std::string::npos) << entry;
        // The first and last occurrence differ only when the name appears at least twice, once in
        // the message line and once more in the traceback.
        EXPECT_NE(entry.find("errors.lua:"), entry.rfind("errors.lua:")) << "the traceback names the chunk: " << entry;
    }
    // The state is still sound for the next call.
    EXPECT_EQ(stack->executeString("return 6"), 6);
}

// Sends one failing function through four ways of calling it. Each must return 0, leave the stack
// empty and add one to the error count.
TEST_F(LuaStackTest, EveryCallPathReportsAndCounts) {
    run("function failing(...) error('path failed') end");
    lua_getglobal(L, "failing");
    // The store call turns the function on top of the stack into an integer id, which the handler
    // calls use from then on. The stack is cleared next so that only real arguments lie on it when
    // the handler runs.
    const int handler = toluafix_store_function(L, -1);
    lua_settop(L, 0);
    LogCapture log;
    stack->pushInt(1);
    EXPECT_EQ(stack->executeHandler(handler, 1), 0);
    __Array* results = __Array::create();
    EXPECT_EQ(stack->executeHandlerCollectResults(handler, 0, 1, *results), 0);
    EXPECT_EQ(stack->executeHandlerWithResults(handler, 0, 1, [](lua_State*, int) {}), 0);
    EXPECT_EQ(engine->executeGlobalFunction("failing"), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(stack->getScriptErrorCount(), 4);
    // The same error four times: written once, then only counted.
    EXPECT_EQ(log.count("[LUA-error]"), 1);
    EXPECT_EQ(log.count("path failed"), 1);
}

TEST_F(LuaStackTest, AHandlerGetsTheTextUnchangedAndTheEngineAddsNothing) {
    LogCapture log;
    // pcall catches the error inside the script, so direct holds Lua's raw message without
    // involving the handler. That is the reference for what the handler must receive, and it is
    // why seen ends up with two entries, not three.
    run("function failing() local t = nil return t.x end "
        "seen = {} function __G__TRACKBACK__(m) seen[#seen + 1] = m end "
        "_, direct = pcall(failing)");
    EXPECT_EQ(engine->executeGlobalFunction("failing"), 0);
    // Level 0 keeps Lua from adding a position, so the handler's text can be compared exactly.
    EXPECT_EQ(engine->executeString("error('plain', 0)"), 0);
    run("received, plain, count = seen[1], seen[2], #seen");
    EXPECT_EQ(globalString("received"), globalString("direct"));
    EXPECT_EQ(globalString("plain"), "plain");
    EXPECT_EQ(globalNumber("count"), 2);
    EXPECT_EQ(log.count("[LUA-error]"), 0);
    EXPECT_EQ(stack->getScriptErrorCount(), 2);
}

TEST_F(LuaStackTest, AnErrorRepeatedEveryFrameIsWrittenOnceThenCounted) {
    LogCapture log;
    run("function tick() error('every frame') end function other() error('another') end");
    // One written error and 100 repeats: the full entry, the notice at 10 and the notice at 100
    // make the three log entries expected below.
    for (int i = 0; i < 101; ++i) engine->executeGlobalFunction("tick");
    // Spans the end of the message and the start of the traceback, so it matches full error
    // entries and not the repeat notices.
    const std::string everyFrame = ": every frame\nstack traceback:";
    EXPECT_EQ(log.count(everyFrame), 1);
    EXPECT_EQ(log.count("[LUA-error] the same error again (10 times)"), 1);
    EXPECT_EQ(log.count("[LUA-error] the same error again (100 times)"), 1);
    EXPECT_EQ(log.all().size(), 3u);
    // Another error is written; the first, back after it, is still only counted.
    engine->executeGlobalFunction("other");
    engine->executeGlobalFunction("tick");
    EXPECT_EQ(log.count(": another\nstack traceback:"), 1);
    EXPECT_EQ(log.count(everyFrame), 1);
    EXPECT_EQ(log.all().size(), 4u);
    // 101 ticks, one call of other and one more tick make 103 errors, although only four entries
    // were logged.
    EXPECT_EQ(stack->getScriptErrorCount(), 103);
}

// Text that does not compile, a file that does not compile and a file that does not exist each
// give 0, one log entry and one counted error.
TEST_F(LuaStackTest, CodeAndFilesThatDoNotLoadAreReported) {
    TempDir dir("lua-stack-load");
    writeAll(dir.path() + "/bad.lua", "local x = = 1");
    LogCapture log;
    EXPECT_EQ(engine->executeString("local x = = 1"), 0);
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/bad.lua").c_str()), 0);
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/missing.lua").c_str()), 0);
    ASSERT_EQ(log.all().size(), 3u);
    EXPECT_NE(log.all()[0].find("[LUA-error] [string \"local x = = 1\"]:1: unexpected symbol near '='"),
              std::string::npos)
        << log.all()[0];
    EXPECT_NE(log.all()[1].find("bad.lua\"]:1: unexpected symbol near '='"), std::string::npos) << log.all()[1];
    // The report names the path without its extension, since a script may be found as either .lua
    // or .luac.
    EXPECT_NE(log.all()[2].find("[LUA-error] cannot run the script " + dir.path() + "/missing: not found"),
              std::string::npos)
        << log.all()[2];
    EXPECT_EQ(stack->getScriptErrorCount(), 3);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaStackTest, ExecuteHandlerEmptiesTheStackEvenWithoutAFunction) {
    stack->pushInt(1);
    stack->pushString("two");
    // No function is stored under this id. The two pushed arguments must still be removed, or they
    // would lie under the values of the next call.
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
    // The return value 1 reports that the call went through, not what the function returned; the
    // results go into the array. They are taken from the top of the stack down, so 'three' comes
    // first and true last.
    EXPECT_EQ(stack->executeHandlerCollectResults(handler, 0, 3, *results), 1);
    // Must stop the test on a wrong count, because the casts below are unchecked and rely on both
    // position and type.
    ASSERT_EQ(results->count(), 3);
    EXPECT_STREQ(static_cast<__String*>(results->objectAtIndex(0))->getCString(), "three");
    EXPECT_DOUBLE_EQ(static_cast<__Double*>(results->objectAtIndex(1))->getValue(), 2.5);
    EXPECT_TRUE(static_cast<__Bool*>(results->objectAtIndex(2))->getValue());
    EXPECT_EQ(lua_gettop(L), 0);

    EXPECT_EQ(stack->executeHandlerCollectResults(123456, 0, 1, *results), 1);  // no function: nothing called

    int seen = -1;
    double first = 0;
    // Asking for two of three results makes Lua drop 'three', leaving true at -2 and 2.5 at -1.
    // The callback pops what it was given.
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
    // Removing the original must not touch the copy: the old id now runs nothing and cannot be
    // duplicated again (-1), while the copy still returns 5.
    engine->removeScriptHandler(handler);
    EXPECT_EQ(stack->executeHandler(handler, 0), 0);
    EXPECT_EQ(stack->executeHandler(copy, 0), 5);
    EXPECT_EQ(engine->duplicateScriptHandler(handler), -1);
}

TEST_F(LuaStackTest, PrintIsSilentAndReleasePrintLogsTabJoinedTexts) {
    LogCapture log;
    run("print(1, nil, {})");
    EXPECT_TRUE(log.all().empty());
    // Tables and functions are logged by type name rather than by address, which keeps the
    // expected text the same on every run.
    run("release_print(1, nil, {}, true, 'x', print)");
    ASSERT_EQ(log.all().size(), 1u);
    EXPECT_NE(log.all()[0].find("[LUA-print] 1\tnil\ttable\ttrue\tx\tfunction"), std::string::npos) << log.all()[0];
}

TEST_F(LuaStackTest, HandleAssertOutsideScriptsReportsFalse) {
    EXPECT_FALSE(engine->handleAssert("outside"));
}

TEST_F(LuaStackTest, CipherNeedsBothKeyAndSign) {
    const char key[] = "0123456789abcdef01234567";
    // The key has 24 characters, passed explicitly because the array also holds a terminator. A
    // sign of length 0 counts as no sign.
    stack->setCipherKeyAndSign(key, 24, "SIGN", 0);
    EXPECT_FALSE(stack->isCipherEnabled());
    stack->setCipherKeyAndSign(key, 24, "SIGN", 4);
    EXPECT_TRUE(stack->isCipherEnabled());
    // A null key switches off the cipher that the previous call enabled.
    stack->setCipherKeyAndSign(nullptr, 24, "SIGN", 4);
    EXPECT_FALSE(stack->isCipherEnabled());
}

TEST_F(LuaStackTest, ReloadModuleRunsTheRequireAgain) {
    EXPECT_EQ(engine->reloadModule(""), 1);
    EXPECT_EQ(engine->reloadModule(nullptr), 1);
    run("loads = 0 package.preload['counted'] = function() loads = loads + 1 return loads end");
    run("require 'counted'");
    // A plain second require would return the cached module and leave loads at 1. Reaching 2 shows
    // that the reload ran the module's loader again.
    engine->reloadModule("counted");
    EXPECT_EQ(globalNumber("loads"), 2);
}

TEST_F(LuaStackTest, ExecuteScriptFilePrefersSourceWhenRunByName) {
    TempDir dir("lua-stack");
    writeAll(dir.path() + "/m.lua", "ran = 'lua' return 3");
    writeAll(dir.path() + "/m.luac", "ran = 'luac' return 4");
    writeAll(dir.path() + "/only.luac", "ran = 'only luac' return 5");
    // Both m files exist and the compiled name is asked for, yet 3 and 'lua' show that the source
    // ran. With only.luac the fallback goes the other way.
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/m.luac").c_str()), 3);
    EXPECT_EQ(globalString("ran"), "lua");
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/only.lua").c_str()), 5);
    EXPECT_EQ(globalString("ran"), "only luac");
    EXPECT_EQ(engine->executeScriptFile((dir.path() + "/missing.lua").c_str()), 0);

    // The full path is the chunk name, so errors name the file.
    writeAll(dir.path() + "/bad.lua", "local x = = 1");
    run("errors = {} function __G__TRACKBACK__(m) errors[#errors + 1] = m end");
    EXPECT_EQ(stack->executeScriptFile((dir.path() + "/bad.lua").c_str()), 0);
    // Has to hold before the next line, since lua_tostring gives null on an empty stack and a
    // std::string cannot be built from null.
    ASSERT_GE(lua_gettop(L), 1);
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("bad.lua"), std::string::npos);
    stack->clearStack();
}

TEST_F(LuaStackTest, VariantsArriveAsLuaValues) {
    LuaVariantDict dict;
    dict["n"] = LuaVariant::fromInt(3);
    // A null C string must reach the script as an empty string, not as nil.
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
    // The function is already on the stack, so the variant becomes its single argument. inspect
    // returns true only if every field matches, which executeFunction turns into 1.
    stack->pushVariant(copy);
    EXPECT_EQ(stack->executeFunction(1), 1);
    // Pushing the node also marks it with its own id, which ties the C++ object to its Lua value.
    EXPECT_EQ(node->_luaID, static_cast<int>(node->_ID));
}

} // namespace
} // namespace testing
} // namespace tessera
