// The network classes for scripts are owned by Lua: closing the engine's state finalises
// them, handlers and all, without making another engine on the way.

#include <gtest/gtest.h>

#include "LuaTestHost.h"
#include "tessera/network/TSHttpClient.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

namespace tessera {
namespace testing {
namespace {

class NetworkBindingTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        register_script_modules(L);
    }
};

TEST_F(NetworkBindingTest, ClosingTheStateFinalisesScriptObjectsWithTheirHandlers) {
    run("request = ts.XMLHttpRequest:new()\n"
        "request:registerScriptHandler(function() end)\n"
        "socket = ts.WebSocket:create('ws://127.0.0.1:1/')\n"
        "socket:registerScriptHandler(function() end, 2)");
    ASSERT_EQ(ScriptHandlerMgr::getInstance()->handlers().size(), 2u);
    // The engine's own hold on its stack is then the last one.
    PoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned int refsBefore = getRefObjectCounter();
    ScriptEngineManager::getInstance()->removeScriptEngine();
    // Both destructors ran (their entries are gone) and no engine was made for them.
    EXPECT_TRUE(ScriptHandlerMgr::getInstance()->handlers().empty());
    EXPECT_EQ(getRefObjectCounter(), refsBefore);
}

} // namespace
} // namespace testing
} // namespace tessera
