// The launch through AppController as the operating system drives it: steps 1 to 12 in
// the stand-ins' records, the life-cycle calls, the URL hand-over, the root view
// controller's orientation answers and the stand-alone feedback controller.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AppController.h"
#include "AppDelegate.h"
#include "RootViewController.h"
#include "ShellConfiguration.h"
#include "TWViewController.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostShell.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/scene2d/TSSpriteFrameCache.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaObjcBridge.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"

namespace tessera {
namespace {

// One application per process, as on the device.
AppDelegate& appControllerTestApp() {
    // Created on the first call and never deleted, so no destructor runs at process exit, when
    // other singletons may already be gone.
    static AppDelegate* app = new AppDelegate();
    return *app;
}

// Gives each test a small device, a temporary bundle and reset shared state. SetUp does not
// launch, because some tests change host settings first and others never launch at all.
class AppControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool comes first so that objects autoreleased during the rest of the setup and the
        // test have a pool of this test to land in.
        _pool.reset(new AutoreleasePool("app controller test"));
        appControllerTestApp();
        host::resetShellHost();
        host::resetDevice();
        // Must follow resetDevice, which would otherwise undo it. The launch test expects this
        // size again in createWindow(64,48).
        host::deviceSettings().screenWidth = 64;
        host::deviceSettings().screenHeight = 48;
        AppController::resetSharedState();
        // Saved before the next line replaces them, so that TearDown can put them back.
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({_bundle.path() + "/"});
        // Lookups cached by an earlier test could still point into that test's bundle. The
        // configuration is dropped for the same reason, so its next use starts from this bundle.
        FileUtils::getInstance()->purgeCachedEntries();
        ShellConfiguration::destroyInstance();
        std::filesystem::create_directories(_bundle.path() + "/src_et");
        // The script counts its own runs, so a test can tell one run from none or from two.
        std::ofstream(_bundle.path() + "/src_et/main.lua") << "LAUNCHED = (LAUNCHED or 0) + 1\n";
    }

    // Undoes SetUp and the launch in an order that matters: the host lets go of the controller
    // before it is destroyed, and the search paths leave the bundle before the fixture's members
    // are destroyed.
    void TearDown() override {
        host::application::setDelegate(nullptr);
        Director* director = Director::getInstance();
        // Tests that never launched have no view to end. After end(), one turn of the main loop is
        // needed, because the purge happens there.
        if (director->getOpenGLView() != nullptr) {
            director->end();
            director->mainLoop();  // the purge ends the view
        }
        TSDirectorCaller::destroy();
        // The director is shared between tests, so it is left animating whatever this test did to
        // it.
        Director::getInstance()->startAnimation();
        // The controller goes before the pool. Left to the member destructors it would be the
        // other way round, since members are destroyed in reverse order of declaration.
        _controller.reset();
        _pool.reset();
        // A launch registers this class with the bridge, and the registry would otherwise carry it
        // into the next test.
        BridgeRegistry::unregisterClass("AppController");
        ScriptEngineManager::getInstance()->removeScriptEngine();
        ScriptHandlerMgr::destroyInstance();
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        FileUtils::getInstance()->purgeCachedEntries();
        ShellConfiguration::destroyInstance();
        AppController::resetSharedState();
        host::resetShellHost();
        host::resetDevice();
    }

    // The host gets only a plain pointer while the fixture keeps ownership, which is why TearDown
    // clears the delegate first. Host settings that affect the launch must be set before this
    // call.
    bool launch() {
        _controller.reset(new AppController());
        host::application::setDelegate(_controller.get());
        return host::application::deliverLaunch();
    }

    // The records as "service.call(arg,arg)".
    static std::vector<std::string> recordTexts() {
        std::vector<std::string> texts;
        for (const host::ShellRecord& record : host::shellRecords()) {
            std::string text = record.service + "." + record.call + "(";
            // Empty arguments keep their comma, so "(key,1,)" means three arguments with the last
            // one empty.
            for (size_t i = 0; i < record.args.size(); ++i) text += (i ? "," : "") + record.args[i];
            texts.push_back(text + ")");
        }
        return texts;
    }

    std::unique_ptr<AppController> _controller;
    // Plays the part of the application bundle: SetUp writes the entry script here, and the
    // orientation test its config.json.
    tessera::testing::TempDir _bundle{"appcontroller"};
    std::vector<std::string> _savedPaths;
    std::unique_ptr<AutoreleasePool> _pool;
};

TEST_F(AppControllerTest, LaunchRunsTheStepsInOrder) {
    ASSERT_TRUE(launch());
    const std::vector<std::string> expected = {
        "application.createWindow(64,48)",
        "application.setRootViewController(RootViewController)",
        "application.makeKeyAndVisible()",
        "application.setStatusBarHidden(true)",
        std::string("messaging.registerApp(") + TESSERA_MESSAGING_APP_ID + ")",
        std::string("feedback.initWithAppKey(") + TESSERA_FEEDBACK_KEY + ")",
        std::string("analytics.startWithAppkey(") + TESSERA_ANALYTICS_KEY + ",1,)",
    };
    // Comparing the whole list means that an extra, missing or swapped call fails, not just a
    // wrong argument.
    EXPECT_EQ(recordTexts(), expected);
    // Then the GL view and Application::run: the entry script ran and the loop started.
    GLView* glView = Director::getInstance()->getOpenGLView();
    ASSERT_NE(glView, nullptr);
    // The cast checks nothing at run time, so the pointer is compared with the controller's own
    // view before anything is read through it.
    auto* eagl = static_cast<TSEAGLView*>(glView->getEAGLView());
    ASSERT_EQ(eagl, _controller->eaglView());
    EXPECT_EQ(eagl->pixelFormat(), "EAGLColorFormatRGBA8");
    EXPECT_FALSE(eagl->isMultiSampling());
    EXPECT_EQ(_controller->viewController()->view(), eagl);
    EXPECT_TRUE(_controller->viewController()->wantsFullScreenLayout());
    lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
    lua_getglobal(L, "LAUNCHED");
    // A Lua state left over from an earlier launch would give 2 here.
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_getglobal(L, "ts");
    lua_getfield(L, -1, "UtilityExtension");
    EXPECT_TRUE(lua_istable(L, -1)) << "registered after the optional modules";
    // Empties the Lua stack of the three values pushed above.
    lua_settop(L, 0);
    EXPECT_NE(TSDirectorCaller::sharedDirectorCaller()->getDisplayLink(), nullptr);
    // The class methods are reachable.
    EXPECT_TRUE(BridgeRegistry::hasClass("AppController"));
}

TEST_F(AppControllerTest, SystemsBelowVersion6TakeTheViewAsASubview) {
    // Has to be set before the launch, which chooses between the two ways of attaching the view.
    host::deviceSettings().systemVersion = "5.1";
    ASSERT_TRUE(launch());
    const std::vector<std::string> texts = recordTexts();
    ASSERT_GE(texts.size(), 2u);
    // Index 1 follows createWindow, the place where the default launch records
    // setRootViewController.
    EXPECT_EQ(texts[1], "application.addSubview(RootViewController.view)");
}

TEST_F(AppControllerTest, LifeCycleCallsReachTheDirectorAndTheApplication) {
    ASSERT_TRUE(launch());
    Director* director = Director::getInstance();
    host::application::deliverWillResignActive();
    EXPECT_TRUE(director->isPaused());
    host::application::deliverDidBecomeActive();
    EXPECT_FALSE(director->isPaused());

    // Runs one turn of the main loop by hand and reports whether it counted a frame. It compares
    // totals, since the launch may already have counted some.
    auto framesAdvance = [director] {
        const unsigned before = director->getTotalFrames();
        director->mainLoop();
        return director->getTotalFrames() != before;
    };
    host::application::deliverDidEnterBackground();
    EXPECT_FALSE(framesAdvance()) << "the frame loop stops in the background";
    host::application::deliverWillEnterForeground();
    EXPECT_TRUE(framesAdvance());

    // Termination must neither call a host service nor pause the director, so the record count and
    // the pause state are compared afterwards.
    const size_t before = host::shellRecords().size();
    host::application::deliverWillTerminate();
    EXPECT_EQ(host::shellRecords().size(), before);
    EXPECT_FALSE(director->isPaused());
}

// A memory warning purges the director's cached data and nothing else.
TEST_F(AppControllerTest, MemoryWarningPurgesUnusedSpriteFramesOnly) {
    ASSERT_TRUE(launch());
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    auto* unused = SpriteFrame::create("unused.png", Rect(0, 0, 4, 4));
    frames->addSpriteFrame(unused, "unused-frame");
    auto* held = SpriteFrame::create("held.png", Rect(0, 0, 4, 4));
    // This extra reference marks the frame as in use: it has an owner besides the cache.
    held->retain();
    frames->addSpriteFrame(held, "held-frame");
    // Until the pool is cleared, it too holds a reference to both frames, and "unused-frame" would
    // count as used. Afterwards only the cache holds that one.
    _pool->clear();
    Director* director = Director::getInstance();
    const bool paused = director->isPaused();

    host::application::deliverMemoryWarning();
    EXPECT_EQ(frames->getSpriteFrameByName("unused-frame"), nullptr);
    EXPECT_EQ(frames->getSpriteFrameByName("held-frame"), held);
    EXPECT_EQ(director->isPaused(), paused);
    const unsigned before = director->getTotalFrames();
    director->mainLoop();
    EXPECT_EQ(director->getTotalFrames(), before + 1) << "the frame loop keeps running";
    // The cache outlives this block, so the frame is taken out of it before the reference from
    // retain() is given back.
    frames->removeSpriteFrameByName("held-frame");
    held->release();
}

// A configured response comes back through the application's open-URL call.
TEST_F(AppControllerTest, URLHandOverReachesTheMessagingClientAndOnResp) {
    ASSERT_TRUE(launch());
    host::shellHostSettings().authResponse = {true, 0, "abc"};
    // Drops the records of the launch, so that index 0 below is the auth request.
    host::clearShellRecords();
    lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
    // The handler is registered before the request is sent, so it is in place when the answer
    // comes. luaL_dostring returns 0 when the script loads and runs without error.
    ASSERT_EQ(luaL_dostring(L,
                            "LuaObjcBridge.callStaticMethod('AppController', 'registerGetAuthCodeHandler',\n"
                            "  {scriptHandler = function(code) GOT = code end})\n"
                            "LuaObjcBridge.callStaticMethod('AppController', 'sendAuthRequest', nil)"),
              0);
    lua_settop(L, 0);
    // The answer arrives through the scheduler, and no frame loop runs by itself here, so one
    // frame of 1/60 second is stepped by hand.
    Director::getInstance()->getScheduler()->update(1.0f / 60);
    std::vector<std::string> texts = recordTexts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "messaging.sendAuthRequest(snsapi_userinfo,)");
    // rfind with position 0 can match only at the start, so this is a prefix test. The query after
    // "resp?" is left open.
    EXPECT_EQ(texts[1].rfind("messaging.handleOpenURL(" + std::string(TESSERA_MESSAGING_APP_ID) + "://resp?", 0), 0u);
    // onResp: registers the id again with "login" before it answers.
    EXPECT_EQ(texts[2], std::string("messaging.registerApp(") + TESSERA_MESSAGING_APP_ID + ",login)");
    lua_getglobal(L, "GOT");
    EXPECT_STREQ(lua_tostring(L, -1), "abc");
    lua_settop(L, 0);

    // Both open-URL calls answer what the messaging client answers.
    EXPECT_FALSE(host::application::deliverHandleOpenURL("https://example.org/"));
    // The URL scheme decides: the application's own messaging id is accepted, while https and
    // "other" are refused.
    EXPECT_TRUE(host::application::deliverHandleOpenURL(std::string(TESSERA_MESSAGING_APP_ID) + "://req?kind=launch"));
    EXPECT_FALSE(host::application::deliverOpenURL("other://x", "com.example"));
}

TEST_F(AppControllerTest, RootViewControllerFollowsIsLandscape) {
    // A null config means that no config.json exists. Only a JSON boolean false selects portrait;
    // a missing file or the string "false" leaves landscape.
    struct Case {
        const char* config;
        bool landscape;
    } cases[] = {
        {nullptr, true},
        {"{\"init_cfg\": {\"isLandscape\": false}}", false},
        {"{\"init_cfg\": {\"isLandscape\": \"false\"}}", true},
        {"{\"init_cfg\": {\"isLandscape\": true}}", true},
    };
    for (const Case& c : cases) {
        const std::string path = _bundle.path() + "/config.json";
        // Removes the file of the previous case, which the null case depends on.
        std::filesystem::remove(path);
        if (c.config != nullptr) std::ofstream(path) << c.config;
        // The configuration is held by a singleton and file lookups are cached, so without these
        // two calls a later case could still see the previous config.
        FileUtils::getInstance()->purgeCachedEntries();
        ShellConfiguration::destroyInstance();
        RootViewController controller;
        SCOPED_TRACE(c.config ? c.config : "no config.json");
        EXPECT_EQ(controller.shouldAutorotate(), c.landscape);
        // Each orientation n sets bit n of the mask: landscape 3 and 4 give 8 + 16 = 24, portrait
        // 1 gives 2. The portrait mask leaves out upside-down, although the older per-orientation
        // call below accepts both 1 and 2.
        EXPECT_EQ(controller.supportedInterfaceOrientations(), c.landscape ? 24u : 2u);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(1), !c.landscape);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(2), !c.landscape);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(3), c.landscape);
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(4), c.landscape);
        EXPECT_TRUE(controller.prefersStatusBarHidden());
    }
}

TEST_F(AppControllerTest, FeedbackViewControllerOpensItsPageOrABanner) {
    // Makes the host offer a feedback page; the settings reset further down takes it away again.
    host::shellHostSettings().feedbackController = true;
    {
        TWViewController controller;
        controller.viewDidLoad();
        EXPECT_EQ(controller.appKey(), TESSERA_FEEDBACK_KEY);
        ASSERT_NE(controller.feedbackKit(), nullptr);
        EXPECT_EQ(controller.feedbackKit()->appKey(), TESSERA_FEEDBACK_KEY);
        EXPECT_EQ(host::application::presentedViewController(), nullptr) << "on a later frame";
        // The kit's answer is delivered by the scheduler, so the page can appear only after this
        // step.
        Director::getInstance()->getScheduler()->update(1.0f / 60);
        host::HostViewControllerRef page = host::application::presentedViewController();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->title, "反馈界面");
        EXPECT_EQ(page->rightButtonTitle, "关闭");
        controller.viewWillAppear(true);
        EXPECT_TRUE(page->navigationBarShown);
        // The close button has to dismiss the page itself, since no other call in this block does
        // so.
        page->rightButtonAction();
        EXPECT_EQ(host::application::presentedViewController(), nullptr);
        EXPECT_FALSE(controller.shouldAutorotate());
        EXPECT_EQ(controller.supportedInterfaceOrientations(), 24u);
    }
    // Read after the controller is destroyed, so the dismissal being last also shows that the
    // destructor recorded nothing after it.
    std::vector<std::string> texts = recordTexts();
    EXPECT_EQ(texts.back(), "application.dismissViewController(TWViewController,true)");

    // Without a page: the banner.
    host::shellHostSettings() = host::ShellHostSettings();
    host::clearShellRecords();
    {
        TWViewController controller;
        controller.viewDidLoad();
        // The failure also arrives on a later frame, and the controller must still exist at that
        // point for the banner to show.
        Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    texts = recordTexts();
    EXPECT_EQ(texts.back(), "application.showMessageBar(接口调用失败，请保持网络通畅！,,0)");

    // A controller gone before the answer arrives is left alone.
    host::shellHostSettings().feedbackController = true;
    host::clearShellRecords();
    {
        TWViewController controller;
        controller.viewDidLoad();
    }
    // Delivers the pending answer after the scope above has destroyed its controller. The callback
    // must notice this and present nothing.
    Director::getInstance()->getScheduler()->update(1.0f / 60);
    EXPECT_EQ(host::application::presentedViewController(), nullptr);
}

} // namespace
} // namespace tessera
