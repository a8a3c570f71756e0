#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

using namespace tessera;

namespace {

// One application per process, as on the device: its destructor ends the autorelease
// pools, so it lives until exit.
AppDelegate& theApp() {
    static AppDelegate* app = new AppDelegate();
    return *app;
}

// A bundle in a scratch directory with the given entry script, launched through the
// real AppDelegate on a headless view.
class AppDelegateTest : public tessera::testing::SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        _pool.reset(new AutoreleasePool("app delegate test"));
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({_bundle.path() + "/"});
        FileUtils::getInstance()->purgeCachedEntries();
    }
    void TearDown() override {
        _pool.reset();  // what the launch autoreleased goes before its owners
        TSDirectorCaller::destroy();
        Director::getInstance()->startAnimation();  // undo a test's background
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptHandlerMgr::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        SceneFrame::TearDown();
    }

    void writeEntry(const std::string& code) {
        std::filesystem::create_directories(_bundle.path() + "/src_et");
        std::ofstream(_bundle.path() + "/src_et/main.lua") << code;
    }

    // Enciphers src_et/main.lua in place with the build's key and sign, through the
    // same tool the build uses for the sample bundle.
    bool encipherEntry() {
        const std::string file = _bundle.path() + "/src_et/main.lua";
        const std::string command = std::string("TESSERA_SCRIPT_KEY='") + TESSERA_SCRIPT_CIPHER_KEY +
                                    "' TESSERA_SCRIPT_SIGN='" + TESSERA_SCRIPT_CIPHER_SIGN + "' /usr/bin/python3 " +
                                    TESSERA_SOURCE_DIR "/tools/encipher-scripts '" + file + "' '" + file + "' >/dev/null";
        return std::system(command.c_str()) == 0;
    }

    std::string luaGlobal(const char* name) {
        lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return text;
    }

    tessera::testing::TempDir _bundle{"appdelegate"};
    std::vector<std::string> _savedPaths;
    std::unique_ptr<AutoreleasePool> _pool;
};

TEST_F(AppDelegateTest, EncipheredEntryScriptRunsAndTheMainLoopStarts) {
    writeEntry("LAUNCHED = 'yes'\n");
    ASSERT_TRUE(encipherEntry());
    {
        std::ifstream in(_bundle.path() + "/src_et/main.lua", std::ios::binary);
        std::string head(std::strlen(TESSERA_SCRIPT_CIPHER_SIGN), '\0');
        in.read(&head[0], std::streamsize(head.size()));
        ASSERT_EQ(head, TESSERA_SCRIPT_CIPHER_SIGN);  // really enciphered
    }
    AppDelegate& app = theApp();
    app.run();
    EXPECT_EQ(luaGlobal("LAUNCHED"), "yes");
    EXPECT_NE(TSDirectorCaller::sharedDirectorCaller()->getDisplayLink(), nullptr);
    EXPECT_FLOAT_EQ(float(Director::getInstance()->getAnimationInterval()), 1.0f / 60);
    EXPECT_EQ(ScriptEngineManager::getInstance()->getScriptEngine(), LuaEngine::getInstance());
}

TEST_F(AppDelegateTest, EntryScriptErrorGoesToTracebackAndTheMainLoopStillStarts) {
    writeEntry("error('entry failed')\n");
    // The handler must exist when the launch makes its call, as a game's earlier
    // scripts would have defined it.
    LuaEngine::getInstance()->executeString("function __G__TRACKBACK__(message) TRACED = tostring(message) end");
    AppDelegate& app = theApp();
    EXPECT_TRUE(app.didFinishLaunching());
    EXPECT_NE(luaGlobal("TRACED").find("entry failed"), std::string::npos) << luaGlobal("TRACED");
    app.run();
    EXPECT_NE(TSDirectorCaller::sharedDirectorCaller()->getDisplayLink(), nullptr);
}

TEST_F(AppDelegateTest, MissingEntryScriptStillLaunches) {
    AppDelegate& app = theApp();
    EXPECT_TRUE(app.didFinishLaunching());
}

// The events come after the frame loop stopped, and after it restarted.
TEST_F(AppDelegateTest, BackgroundAndForegroundEventsFollowTheAnimation) {
    writeEntry("");
    AppDelegate& app = theApp();
    app.run();
    Director* director = Director::getInstance();
    std::vector<std::string> seen;
    auto framesAdvance = [director] {
        const unsigned before = director->getTotalFrames();
        director->mainLoop();
        return director->getTotalFrames() != before;
    };
    EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* background = dispatcher->addCustomEventListener("APP_ENTER_BACKGROUND_EVENT", [&](EventCustom* e) {
        EXPECT_EQ(e->getUserData(), nullptr);
        seen.push_back(framesAdvance() ? "background while running" : "background after stop");
    });
    auto* foreground = dispatcher->addCustomEventListener("APP_ENTER_FOREGROUND_EVENT", [&](EventCustom* e) {
        EXPECT_EQ(e->getUserData(), nullptr);
        seen.push_back(framesAdvance() ? "foreground after start" : "foreground while stopped");
    });
    app.didEnterBackground();
    app.willEnterForeground();
    app.didEnterBackground();
    app.willEnterForeground();
    dispatcher->removeEventListener(background);
    dispatcher->removeEventListener(foreground);
    EXPECT_EQ(seen, (std::vector<std::string>{"background after stop", "foreground after start",
                                              "background after stop", "foreground after start"}));
}

TEST_F(AppDelegateTest, ContextAttributesAreRgba8Depth24Stencil8) {
    AppDelegate& app = theApp();
    app.initGLContextAttrs();
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    EXPECT_EQ(attrs.redBits, 8);
    EXPECT_EQ(attrs.greenBits, 8);
    EXPECT_EQ(attrs.blueBits, 8);
    EXPECT_EQ(attrs.alphaBits, 8);
    EXPECT_EQ(attrs.depthBits, 24);
    EXPECT_EQ(attrs.stencilBits, 8);
}

} // namespace
