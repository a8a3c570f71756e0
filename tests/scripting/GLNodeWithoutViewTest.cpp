// A script-drawn node drawn by a director that has no view yet (one made anew after an end,
// before the view is given to it): its renderer runs no command, so the node queues none,
// and a node the script lets go of meanwhile is freed like any other.

#include <gtest/gtest.h>

#include <string>

#include "LuaTestHost.h"
#include "support/SceneFrame.h"
#include "tessera/core/TSRef.h"
#include "tessera/renderer/TSRenderer.h"

namespace tessera {
namespace testing {
namespace {

class GLNodeWithoutViewTest : public SceneFrame {
protected:
    void SetUp() override
    {
        SceneFrame::SetUp();
        _engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(_engine);
        L = _engine->getLuaStack()->getLuaState();
        ensureHostTestTypes(L);
        register_script_modules(L);
        lua_settop(L, 0);
    }

    void TearDown() override
    {
        SceneFrame::TearDown();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptHandlerMgr::destroyInstance();
    }

    void run(const std::string& code)
    {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    int globalInt(const char* name)
    {
        lua_getglobal(L, name);
        const int value = static_cast<int>(lua_tointeger(L, -1));
        lua_pop(L, 1);
        return value;
    }

    static void frame()
    {
        Director::getInstance()->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    LuaEngine* _engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(GLNodeWithoutViewTest, ANodeDrawnBeforeTheViewComesIsFreedWithItsScene)
{
    // A game drawing with a script-drawn node ends its director.
    run("draws = 0\n"
        "local scene = ts.Scene:create()\n"
        "local node = ts.GLNode:create()\n"
        "node:registerScriptDrawHandler(function() draws = draws + 1 end)\n"
        "scene:addChild(node)\n"
        "ts.Director:getInstance():runWithScene(scene)\n");
    frame();
    ASSERT_EQ(globalInt("draws"), 1);
    _view->retain();  // given to the next director; the end gives back the view's own reference
    run("local director = ts.Director:getInstance()\n"
        "director[\"end\"](director)\n");
    frame();

    // The next director, made by the script before its view is given: the drawing goes on
    // with a new node, which the script lets go of before the view comes.
    Director* director = Director::getInstance();
    ASSERT_EQ(director->getOpenGLView(), nullptr);
    ASSERT_FALSE(director->getRenderer()->runsCommands());
    run("empty = ts.Scene:create()\n"
        "empty:retain()\n"
        "ts.Director:getInstance():runWithScene(empty)\n");
    frame();
    const unsigned int liveBefore = getLiveRefObjectCount();
    run("local scene = ts.Scene:create()\n"
        "local node = ts.GLNode:create()\n"
        "node:registerScriptDrawHandler(function() draws = draws + 1 end)\n"
        "scene:addChild(node)\n"
        "ts.Director:getInstance():replaceScene(scene)\n");
    frame();
    run("ts.Director:getInstance():replaceScene(empty)\n");
    frame();
    EXPECT_EQ(globalInt("draws"), 1) << "no frame was drawn without a view";
    EXPECT_EQ(getLiveRefObjectCount(), liveBefore) << "the node went with its scene";

    // The view given, the same game draws its script-drawn nodes again.
    director->setOpenGLView(_view);
    run("local node = ts.GLNode:create()\n"
        "node:registerScriptDrawHandler(function() draws = draws + 1 end)\n"
        "empty:addChild(node)\n"
        "empty:release()\n");
    frame();
    EXPECT_EQ(globalInt("draws"), 2);
}

TEST_F(GLNodeWithoutViewTest, ANodeDrawnBetweenFramesThenARestartIsFreed)
{
    // The old game draws a script-drawn node into a render texture between frames and lets go
    // of it; the restart drops what it queued unrun, and the node goes with the old game.
    run("draws = 0\n"
        "texture = ts.RenderTexture:create(8, 8)\n"
        "texture:retain()\n");
    auto restartWith = [this](const std::string& code) {
        run("ts.Director:getInstance():runWithScene(ts.Scene:create())\n");
        frame();
        run(code);
        Director::getInstance()->restart();
        frame();
        return getLiveRefObjectCount();
    };
    const unsigned int plain = restartWith("");
    EXPECT_EQ(restartWith("local node = ts.GLNode:create()\n"
                          "node:registerScriptDrawHandler(function() draws = draws + 1 end)\n"
                          "texture:begin()\n"
                          "node:visit()\n"
                          "texture[\"end\"](texture)\n"),
              plain)
        << "the node went with the old game";
    EXPECT_EQ(globalInt("draws"), 0) << "what the old game queued is dropped";
    run("texture:release()\n");
}

} // namespace
} // namespace testing
} // namespace tessera
