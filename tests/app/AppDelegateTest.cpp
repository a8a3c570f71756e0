/*
 * Launches the real AppDelegate against a scratch bundle and checks what the launch leaves behind:
 * Lua globals, log lines, the script error count, the display link and the frame loop. The fixture
 * points the file lookup at an empty temporary directory, and a test then writes an entry script
 * there, may encipher or damage it, and calls run() or didFinishLaunching(). The application
 * object, Director, FileUtils and LuaEngine are process-wide, so what a test changes in them has
 * to be undone in TearDown or inside the test. Scripts report back through globals, which
 * luaGlobal reads as text.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "support/LogCapture.h"
#include "support/SceneFrame.h"
#include "support/TempDir.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

using namespace tessera;

namespace {

// One application per process, as on the device: its destructor ends the autorelease
// pools, so it lives until exit.
AppDelegate& theApp() {
    // The static is only a pointer, so program exit runs no destructor for the object. Tests in
    // the same process share it, and state kept in it carries over from one test to the next.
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
        // The scratch bundle is the application's bundle: the build's sample bundle, found
        // by default above the program, must not answer for a file the test left out.
        _savedBundle = host::getBundleDirectory();
        host::setBundleDirectory(_bundle.path());
        // Dropped after the bundle directory changes, so that the instance made by the next
        // getInstance() starts out with the scratch bundle. TearDown keeps the same order when it
        // puts the old directory back.
        FileUtils::destroyInstance();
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
        host::setBundleDirectory(_savedBundle);
        FileUtils::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        SceneFrame::TearDown();
    }

    // The stream is a temporary, closed at the end of its statement, so the whole script is on
    // disk before encipherEntry or the launch reads it. A second call replaces the earlier script.
    void writeEntry(const std::string& code) {
        std::filesystem::create_directories(_bundle.path() + "/src_et");
        std::ofstream(_bundle.path() + "/src_et/main.lua") << code;
    }

    // Enciphers src_et/main.lua in place with the build's key and sign, through the
    // same tool the build uses for the sample bundle.
    bool encipherEntry() {
        const std::string file = _bundle.path() + "/src_et/main.lua";
        // The shell sees the key, the sign and the path inside single quotes, so none of them may
        // contain a single quote. Input and output name the same file, which is how the script is
        // replaced in place.
        const std::string command = std::string("TESSERA_SCRIPT_KEY='") + TESSERA_SCRIPT_CIPHER_KEY +
                                    "' TESSERA_SCRIPT_SIGN='" + TESSERA_SCRIPT_CIPHER_SIGN + "' /usr/bin/python3 " +
                                    TESSERA_SOURCE_DIR "/tools/encipher-scripts '" + file + "' '" + file + "' >/dev/null";
        return std::system(command.c_str()) == 0;
    }

    // Gives the text of a global string or number; nil, tables and other types come back as "", so
    // an unset global can't be told from an empty one. The text is copied before lua_settop clears
    // the stack, because Lua's pointer is only good while the value is still referenced there.
    std::string luaGlobal(const char* name) {
        lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return text;
    }

    tessera::testing::TempDir _bundle{"appdelegate"};
    std::string _savedBundle;
    std::vector<std::string> _savedPaths;
    // Held by pointer so that TearDown can end the pool first, ahead of the engine and the
    // director state it resets.
    std::unique_ptr<AutoreleasePool> _pool;
};

TEST_F(AppDelegateTest, EncipheredEntryScriptRunsAndTheMainLoopStarts) {
    writeEntry("LAUNCHED = 'yes'\n");
    ASSERT_TRUE(encipherEntry());
    {
        std::ifstream in(_bundle.path() + "/src_et/main.lua", std::ios::binary);
        // Sized to the sign and filled with zero bytes, so a file shorter than the sign fails the
        // comparison. Without this check a script left in plain text could set LAUNCHED as well
        // and the test would prove nothing about deciphering.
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
    // Searched for rather than compared whole, because Lua's error() puts the chunk name and line
    // in front of the message.
    EXPECT_NE(luaGlobal("TRACED").find("entry failed"), std::string::npos) << luaGlobal("TRACED");
    app.run();
    EXPECT_NE(TSDirectorCaller::sharedDirectorCaller()->getDisplayLink(), nullptr);
}

TEST_F(AppDelegateTest, MissingEntryScriptStillLaunches) {
    AppDelegate& app = theApp();
    EXPECT_TRUE(app.didFinishLaunching());
}

TEST_F(AppDelegateTest, AnEntryScriptThatCannotLoadIsNamedInOneLine) {
    // Missing writes no file, and its code is null, so it must not reach writeEntry, which would
    // build a std::string from it. Deciphers enciphers the script first and then spoils it.
    enum Damage { None, Missing, Deciphers };
    struct Case {
        const char* code;
        Damage damage;
        std::string line;
    } cases[] = {
        {nullptr, Missing, "[LUA-error] entry script src_et/main.luac or src_et/main.lua: not found"},
        {"local x = = 1\n", None,
         "[LUA-error] entry script src_et/main.lua: [string \"src_et/main.lua\"]:1: unexpected symbol near '='"},
        {"LAUNCHED = 'yes'\n", Deciphers,
         "[LUA-error] entry script src_et/main.lua: cannot decipher (wrong key or damaged file)"},
        {"", None, "[LUA-error] entry script src_et/main.lua: empty or unreadable"},
    };
    AppDelegate& app = theApp();
    for (const Case& c : cases) {
        std::filesystem::remove_all(_bundle.path() + "/src_et");
        if (c.damage != Missing) writeEntry(c.code);
        if (c.damage == Deciphers) {
            ASSERT_TRUE(encipherEntry());
            // A flipped last byte spoils the length word the decipher checks.
            std::fstream file(_bundle.path() + "/src_et/main.lua", std::ios::in | std::ios::out | std::ios::binary);
            // The get moves the position past the last byte, so a second seek is needed to write
            // over that same byte; a seek is also required when a file stream turns from reading
            // to writing. XOR with a non-zero value changes the byte whatever it was: 0x00 becomes
            // 0x5a.
            file.seekg(-1, std::ios::end);
            const char last = char(file.get());
            file.seekp(-1, std::ios::end);
            file.put(char(last ^ 0x5a));
        }
        // The script appears, vanishes and changes between cases, so lookups remembered from the
        // previous one must not answer here.
        FileUtils::getInstance()->purgeCachedEntries();
        // Made anew for each case, so the counts of 1 below cover this launch alone. One
        // "[LUA-error]" in total and one match of the expected line together mean nothing else was
        // reported.
        tessera::testing::LogCapture log;
        EXPECT_TRUE(app.didFinishLaunching()) << c.line;
        EXPECT_EQ(log.count("[LUA-error]"), 1) << c.line;
        EXPECT_EQ(log.count(c.line), 1) << c.line;
        EXPECT_EQ(log.count("stack traceback"), 0) << c.line;
        EXPECT_EQ(LuaEngine::getInstance()->getLuaStack()->getScriptErrorCount(), 1) << c.line;
        EXPECT_EQ(luaGlobal("LAUNCHED"), "") << c.line;
        // The next case then starts with a new engine and an error count of zero; otherwise the
        // second case would find 2 where 1 is expected.
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

TEST_F(AppDelegateTest, AHandlerDefinedBeforeTheLaunchGetsTheLoadErrorAndTheLogToo) {
    writeEntry("local x = = 1\n");
    LuaEngine::getInstance()->executeString("function __G__TRACKBACK__(message) TRACED = tostring(message) end");
    tessera::testing::LogCapture log;
    AppDelegate& app = theApp();
    EXPECT_TRUE(app.didFinishLaunching());
    EXPECT_NE(luaGlobal("TRACED").find("unexpected symbol near '='"), std::string::npos) << luaGlobal("TRACED");
    // The text is what plain Lua gives for the same code string.
    LuaEngine::getInstance()->executeString("_, DIRECT = pcall(loadstring(\"require('src_et/main')\"))");
    EXPECT_EQ(luaGlobal("TRACED"), luaGlobal("DIRECT"));
    EXPECT_EQ(log.count("[LUA-error] entry script src_et/main.lua: [string \"src_et/main.lua\"]:1: unexpected symbol "
                        "near '='"),
              1);
    EXPECT_EQ(log.count("[LUA-error]"), 1);
    EXPECT_EQ(LuaEngine::getInstance()->getLuaStack()->getScriptErrorCount(), 1);
}

TEST_F(AppDelegateTest, AnEntryScriptErrorWithoutAHandlerIsLoggedWithItsTraceback) {
    writeEntry("STARTED = 'yes'\nmissingGlobal()\n");
    tessera::testing::LogCapture log;
    AppDelegate& app = theApp();
    EXPECT_TRUE(app.didFinishLaunching());
    EXPECT_EQ(luaGlobal("STARTED"), "yes");
    ASSERT_EQ(log.count("[LUA-error]"), 1);
    EXPECT_EQ(log.count("src_et/main.lua\"]:2: attempt to call global 'missingGlobal' (a nil value)"), 1);
    EXPECT_EQ(log.count("stack traceback:"), 1);
    EXPECT_EQ(LuaEngine::getInstance()->getLuaStack()->getScriptErrorCount(), 1);
    app.run();
    EXPECT_NE(TSDirectorCaller::sharedDirectorCaller()->getDisplayLink(), nullptr);
}

// The events come after the frame loop stopped, and after it restarted.
TEST_F(AppDelegateTest, BackgroundAndForegroundEventsFollowTheAnimation) {
    writeEntry("");
    AppDelegate& app = theApp();
    app.run();
    Director* director = Director::getInstance();
    std::vector<std::string> seen;
    // Runs one main loop pass and tells whether it counted a frame. Called from inside the
    // listeners, it shows whether the director was running at the moment the event arrived, not
    // after the delegate call returned.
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
    // Two rounds show that stopping and restarting can be repeated. Each call should add one entry
    // to seen, four in all, in the order compared below.
    app.didEnterBackground();
    app.willEnterForeground();
    app.didEnterBackground();
    app.willEnterForeground();
    // Both listeners capture locals of this test by reference, so they must be gone before it
    // returns.
    dispatcher->removeEventListener(background);
    dispatcher->removeEventListener(foreground);
    EXPECT_EQ(seen, (std::vector<std::string>{"background after stop", "foreground after start",
                                              "background after stop", "foreground after start"}));
}

TEST_F(AppDelegateTest, ContextAttributesAreRgba8Depth24Stencil8) {
    AppDelegate& app = theApp();
    // No launch is needed: the attributes are read back through a static GLView call.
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
