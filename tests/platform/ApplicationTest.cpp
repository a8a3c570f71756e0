/*
 * Runs a small Application subclass against a simulated device and run loop. The tests write host
 * settings, call the application, then read back its answers, the recorded URLs or the number of
 * display links on the main run loop. Those settings, the run loop and the shared director caller
 * are process-wide, so the fixture clears them around each test. Application objects live on the
 * stack, because constructing one registers it as the shared instance and destroying it clears
 * that again.
 */
#include <gtest/gtest.h>

#include <string>

#include "tessera/platform/TSApplication.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostDisplayLink.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"

namespace tessera {
namespace {

class TestApp : public Application {
public:
    explicit TestApp(bool launchResult) : _launchResult(launchResult) {}
    bool didFinishLaunching() override {
        ++launches;
        // Setting the interval is enough to create a display link, even if the launch then reports
        // failure.
        setAnimationInterval(1.0f / 60);
        return _launchResult;
    }
    void didEnterBackground() override {}
    void willEnterForeground() override {}
    int launches = 0;

private:
    bool _launchResult;
};

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetDevice();
        host::HostRunLoop::getMain()->reset();
    }
    void TearDown() override {
        // The caller outlives the test body, unlike the application, so it is destroyed here and
        // not by scope.
        TSDirectorCaller::destroy();
        host::HostRunLoop::getMain()->reset();
        host::resetDevice();
    }
};

TEST_F(ApplicationTest, ConstructionMakesTheSharedApplication) {
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApp app(true);
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST_F(ApplicationTest, RunStartsOneClockOnlyWhenLaunchSucceeds) {
    {
        TestApp app(false);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launches, 1);
        // The launch's own setAnimationInterval made a link; run added none.
        EXPECT_EQ(host::HostRunLoop::getMain()->getDisplayLinkCount(), 1u);
        // The second block counts links again, so this block's loop must not still be running.
        TSDirectorCaller::sharedDirectorCaller()->stopMainLoop();
    }
    {
        TestApp app(true);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(host::HostRunLoop::getMain()->getDisplayLinkCount(), 1u) << "run replaces the launch's link";
        // The 1/60 second set at launch reads back as 1, not as a fraction of a second.
        EXPECT_EQ(TSDirectorCaller::sharedDirectorCaller()->getInterval(), 1);
    }
}

TEST_F(ApplicationTest, FailedLaunchWithoutIntervalStartsNoClock) {
    // Skips the base class's setAnimationInterval call, so any link counted here could only come
    // from run.
    struct Quiet : TestApp {
        Quiet() : TestApp(false) {}
        bool didFinishLaunching() override { return false; }
    } app;
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(host::HostRunLoop::getMain()->getDisplayLinkCount(), 0u);
}

TEST_F(ApplicationTest, LanguageFromFirstPreferredLocale) {
    // The code is the first two letters of the locale, so "haw" gives "ha". The enum falls back to
    // ENGLISH for unlisted languages, while the code still reports them, as with "sv".
    struct {
        const char* locale;
        LanguageType language;
        const char* code;
    } cases[] = {
        {"zh-Hans-CN", LanguageType::CHINESE, "zh"}, {"pt-BR", LanguageType::PORTUGUESE, "pt"},
        {"sv", LanguageType::ENGLISH, "sv"},         {"nb_NO", LanguageType::NORWEGIAN, "nb"},
        {"bg", LanguageType::BULGARIAN, "bg"},       {"en-GB", LanguageType::ENGLISH, "en"},
        {"haw", LanguageType::ENGLISH, "ha"},
    };
    TestApp app(true);
    for (const auto& c : cases) {
        // The second entry would show up as French if the lookup went past the first.
        host::deviceSettings().preferredLanguages = {c.locale, "fr"};
        EXPECT_EQ(app.getCurrentLanguage(), c.language) << c.locale;
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code) << c.locale;
    }
    host::deviceSettings().preferredLanguages = {};
    EXPECT_EQ(app.getCurrentLanguage(), LanguageType::ENGLISH);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "");
}

TEST_F(ApplicationTest, PlatformVersionAndURL) {
    TestApp app(true);
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
    // The same object changes its answer, so the idiom is read on each call.
    host::deviceSettings().idiom = host::InterfaceIdiom::PAD;
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPAD);
    host::deviceSettings().idiom = host::InterfaceIdiom::UNSPECIFIED;
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);

    EXPECT_STREQ(app.getVersion(), "");
    host::deviceSettings().bundleShortVersion = "1.4.2";
    EXPECT_STREQ(app.getVersion(), "1.4.2");

    EXPECT_TRUE(app.openURL("https://example.org/x"));
    host::deviceSettings().openURLAnswer = false;
    EXPECT_FALSE(app.openURL("mailto:a@b.c"));
    EXPECT_FALSE(app.openURL(nullptr));
    // Three calls leave two records: a URL the device refuses is still recorded, a null one never
    // reaches it.
    EXPECT_EQ(host::deviceRecords().openedURLs, (std::vector<std::string>{"https://example.org/x", "mailto:a@b.c"}));
}

} // namespace
} // namespace tessera
