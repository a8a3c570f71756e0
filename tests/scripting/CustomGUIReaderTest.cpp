// Widget types defined by scripts: the factory creates them through the script's
// creation function, and their custom properties reach its property function as JSON.

#include <gtest/gtest.h>

#include <string>

#include <rapidjson/document.h>

#include <tolua++.h>

#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/studio/TSCustomGUIReader.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/ui/TSLayout.h"

namespace tessera {
namespace testing {
namespace {

// Runs each test in a scene frame with the Lua engine installed as script engine. run, global and
// readerNamed clear the Lua stack at their end, so they mix in any order, but values a test left
// there are lost.
class CustomGUIReaderTest : public SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        _engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(_engine);
        L = _engine->getLuaStack()->getLuaState();
        register_script_modules(L);
        lua_settop(L, 0);
    }

    // The frame goes first, while the script engine and the handler manager still stand; the
    // handler manager is destroyed last.
    void TearDown() override {
        SceneFrame::TearDown();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptHandlerMgr::destroyInstance();
    }

    // Runs a chunk; its error, if any, fails the test.
    void run(const std::string& code) {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    std::string global(const char* name) {
        lua_getglobal(L, name);
        // A missing global reads as "nil", the same as one holding that string. The text is copied
        // before the stack is cleared, since Lua may free a string that nothing holds.
        std::string value = lua_isnil(L, -1) ? "nil" : luaL_tolstring_compat();
        lua_settop(L, 0);
        return value;
    }

    // Reads the top of the stack without popping it. lua_tostring gives null for types other than
    // string and number, which std::string cannot take, so a table comes back as "table".
    std::string luaL_tolstring_compat() {
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) return lua_tostring(L, -1);
        return lua_typename(L, lua_type(L, -1));
    }

    studio::CustomGUIReader* readerNamed(const char* global) {
        lua_getglobal(L, global);
        // The cast checks no type, so the global must hold a CustomGUIReader. The pointer is
        // borrowed, with no reference taken.
        auto* reader = static_cast<studio::CustomGUIReader*>(tolua_tousertype(L, -1, nullptr));
        lua_settop(L, 0);
        return reader;
    }

    LuaEngine* _engine = nullptr;
    lua_State* L = nullptr;
    LogCapture _log;
};

TEST_F(CustomGUIReaderTest, CreatesTheScriptsWidgetAndHandsItsPropertiesAsJson) {
    // The tag 77 marks the widget as the script's own work, and the property function keeps its
    // four arguments in `seen`, so each can be checked from C++.
    run("reader = tss.CustomGUIReader:create('ScriptPanel',\n"
        "  function() local w = tsui.Layout:create(); w:setTag(77); return w end,\n"
        "  function(classType, widget, json) seen = {classType, tolua.type(widget), widget:getTag(), json} end)\n"
        "readerType = tolua.type(reader)");
    EXPECT_EQ(global("readerType"), "tss.CustomGUIReader");

    Ref* made = ObjectFactory::getInstance()->createObject("ScriptPanel");
    auto* layout = dynamic_cast<ui::Layout*>(made);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getTag(), 77);

    rapidjson::Document options;
    // The script gets the options written out anew, not this source text: the spaces between
    // tokens go, the one inside "a b" stays.
    options.Parse("{ \"speed\" : 3, \"name\" : \"a b\" }");
    readerNamed("reader")->applyCustomProperties("ScriptPanel", layout, options);
    run("s1, s2, s3, s4 = seen[1], seen[2], seen[3], seen[4]");
    EXPECT_EQ(global("s1"), "ScriptPanel");
    EXPECT_EQ(global("s2"), "tsui.Layout");
    EXPECT_EQ(global("s3"), "77");
    EXPECT_EQ(global("s4"), "{\"speed\":3,\"name\":\"a b\"}");

    rapidjson::Document empty;
    empty.Parse("{}");
    // Options without members still reach the function, as "{}"; had it not been called, `seen`
    // would hold the longer text of the call before.
    readerNamed("reader")->applyCustomProperties("ScriptPanel", layout, empty);
    run("s4 = seen[4]");
    EXPECT_EQ(global("s4"), "{}");

    // Options nested 200,000 deep (a file's, parsed without recursion) are not written out
    // for the script: the function is not called, and nothing crashes.
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    rapidjson::Document nested;
    nested.Parse<rapidjson::kParseIterativeFlag>(deep.c_str());
    ASSERT_FALSE(nested.HasParseError());
    // Cleared so that a nil afterwards means no call, not a leftover of the two before.
    run("seen = nil");
    readerNamed("reader")->applyCustomProperties("ScriptPanel", layout, nested);
    EXPECT_EQ(global("seen"), "nil");
    EXPECT_TRUE(_log.contains("the options of ScriptPanel nest deeper than 64 levels"));
}

TEST_F(CustomGUIReaderTest, ACreationFunctionWithoutAWidgetGivesNone) {
    // Nothing, a number, a node that is no widget: no object, and a log line each.
    const char* const results[] = {"", "return 5", "return ts.Node:create()"};
    int index = 0;
    for (const char* result : results) {
        // Each case needs a class name of its own, NoWidget0 to NoWidget2, because a second create
        // for a name keeps the first creation function.
        const std::string name = "NoWidget" + std::to_string(index++);
        run("tss.CustomGUIReader:create('" + name + "', function() " + result + " end, nil)");
        EXPECT_EQ(ObjectFactory::getInstance()->createObject(name), nullptr) << result;
    }
    EXPECT_TRUE(_log.contains("CustomGUIReader: the creation function of NoWidget2 returned no widget"));
    // No creation function: the reader creates nothing.
    run("tss.CustomGUIReader:create('NoFunction', 1, 2)");
    EXPECT_EQ(ObjectFactory::getInstance()->createObject("NoFunction"), nullptr);
}

// Creating a class name's reader again leaves one reader and no function behind: the first
// creation function makes the widgets, the latest property function gets their options.
TEST_F(CustomGUIReaderTest, ACreateForAClassNameAgainGivesItsReaderBack) {
    // Counts the functions the bindings hold by id in the registry. The ids need not be
    // consecutive, hence pairs, and the empty table stands in if the mapping does not exist.
    const char* const countHandlers =
        "handlers = 0 for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) do "
        "handlers = handlers + 1 end";
    run("first = tss.CustomGUIReader:create('Again', function() local w = tsui.Layout:create(); w:setTag(1); return w end,"
        "  function() props = 'first' end)");
    run(countHandlers);
    const std::string handlersAfterFirst = global("handlers");
    // Three more creates bring six new functions; if they piled up, the count below would exceed
    // the one taken after the first create.
    for (int i = 2; i <= 4; ++i) {
        const std::string n = std::to_string(i);
        run("again = tss.CustomGUIReader:create('Again', function() local w = tsui.Layout:create(); w:setTag(" + n +
            "); return w end, function() props = '" + n + "' end)");
        EXPECT_EQ(readerNamed("again"), readerNamed("first"));
    }
    run(countHandlers);
    EXPECT_EQ(global("handlers"), handlersAfterFirst);

    auto* layout = dynamic_cast<ui::Layout*>(ObjectFactory::getInstance()->createObject("Again"));
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getTag(), 1);
    rapidjson::Document options;
    options.Parse("{}");
    readerNamed("first")->applyCustomProperties("Again", layout, options);
    EXPECT_EQ(global("props"), "4");
}

TEST_F(CustomGUIReaderTest, CreateChecksItsArguments) {
    // Called directly, as run() would fail the test on the error wanted here. The count in the
    // message leaves out the class that the colon passes first: the name and one function make 2.
    const int status = luaL_dostring(L, "tss.CustomGUIReader:create('Only', function() end)");
    ASSERT_NE(status, 0);
    EXPECT_NE(std::string(lua_tostring(L, -1))
                  .find("tss.CustomGUIReader:create has wrong number of arguments: 2, was expecting 3"),
              std::string::npos)
        << lua_tostring(L, -1);
    lua_settop(L, 0);
    ASSERT_NE(luaL_dostring(L, "tss.CustomGUIReader:create(5, function() end, function() end)"), 0);
    lua_settop(L, 0);
}

} // namespace
} // namespace testing
} // namespace tessera
