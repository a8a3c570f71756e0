/*
 * Exercises WebView against a simulated native view: where it is placed, how loads begin and end,
 * calls from page script, and base URLs for HTML strings. A load asks the should-start callback at
 * once and reports its finish or failure on a later main turn, so tests read the log both before
 * and after running one. The settings decide which web addresses answer, and file addresses depend
 * on whether the file exists. makeView() writes every callback to one log as a prefix and the URL,
 * which makes order and content checkable together.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UITestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/host/TSHostWebView.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSWebView.h"
#include "tessera/ui/ios/TSWebViewImpl-ios.h"

namespace tessera {
namespace {

using experimental::ui::WebView;
using experimental::ui::WebViewWrapper;

class WebViewTest : public testing::UIScene {
protected:
    void SetUp() override {
        UIScene::SetUp();
        host::runMainTurn();  // nothing left over from other tests
    }
    // The settings are reset first, then loads still pending are run out while the scene and its
    // views exist, and only then is the base torn down.
    void TearDown() override {
        host::webViewSettings() = host::WebViewSettings();
        host::runMainTurn();
        UIScene::TearDown();
    }

    // A 40 x 20 web view at (10, 5) with every callback logged.
    WebView* makeView() {
        // The scene is only created here, not run. Tests that need a placed frame pass it to
        // runOneFrame themselves.
        _scene = Scene::create();
        WebView* view = WebView::create();
        view->setAnchorPoint(Vec2::ZERO);
        view->setContentSize(Size(40, 20));
        view->setPosition(Vec2(10, 5));
        view->setOnShouldStartLoading([this](WebView*, const std::string& url) {
            _log.push_back("start:" + url);
            // Read at the time of each navigation, so a test can change _allow between loads
            // without setting the callback again.
            return _allow;
        });
        view->setOnDidFinishLoading([this](WebView*, const std::string& url) { _log.push_back("finish:" + url); });
        view->setOnDidFailLoading([this](WebView*, const std::string& url) { _log.push_back("fail:" + url); });
        view->setOnJSCallback([this](WebView*, const std::string& url) { _log.push_back("js:" + url); });
        _scene->addChild(view);
        return view;
    }
    // Null until something needs the native view, such as the first frame or a load.
    static host::WebView* native(WebView* view) { return view->getImplementation()->wrapper()->uiWebView(); }

    Scene* _scene = nullptr;
    std::vector<std::string> _log;
    bool _allow = true;
};

TEST_F(WebViewTest, FrameIsPlacedOnlyWhenTheTransformChanged) {
    WebView* view = makeView();
    EXPECT_EQ(native(view), nullptr);  // no native view before it is needed
    EXPECT_FALSE(view->canGoBack());
    runOneFrame(_scene);
    ASSERT_NE(native(view), nullptr);
    EXPECT_NE(native(view)->superview(), nullptr);
    // 64 x 48 window: corners (10, 5) and (50, 25) with y up; the frame is y down.
    EXPECT_TRUE(native(view)->frame().equals(Rect(10, 23, 40, 20)));
    // Taken after the first placement. A further frame with the same transform must leave the
    // count alone, while moving the view by 2 must shift the frame from x 10 to x 12.
    const int changes = native(view)->frameChanges();
    Director::getInstance()->mainLoop();
    EXPECT_EQ(native(view)->frameChanges(), changes);
    view->setPosition(Vec2(12, 5));
    Director::getInstance()->mainLoop();
    EXPECT_TRUE(native(view)->frame().equals(Rect(12, 23, 40, 20)));
    view->setVisible(false);
    // Hiding is passed on immediately; no frame is run in between.
    EXPECT_TRUE(native(view)->isHidden());
}

TEST_F(WebViewTest, LoadsEndOnALaterTurnAsTheirSourceAllows) {
    WebView* view = makeView();
    testing::TempDir dir("webview-test");
    // The space in the file name has to be written as %20 in the URL, so the file is found only if
    // the path is unescaped before the lookup.
    const std::string page = dir.path() + "/page one.html";
    testing::writeAll(page, "<p>hi</p>");
    // Only this address gets an answer; the other web address in the table has none and therefore
    // fails.
    host::webViewSettings().answers["https://example.test/ok"] = true;
    struct Case {
        std::string url;
        std::string expected;
    };
    const Case cases[] = {
        {"https://example.test/ok", "finish:https://example.test/ok"},
        {"https://example.test/missing", "fail:https://example.test/missing"},
        {"file://" + dir.path() + "/page%20one.html", "finish:file://" + dir.path() + "/page%20one.html"},
        {"file://" + dir.path() + "/none.html", "fail:file://" + dir.path() + "/none.html"},
    };
    for (const Case& c : cases) {
        _log.clear();
        view->loadURL(c.url);
        // The start is logged within loadURL itself, and the outcome must not be there until a
        // turn has run.
        EXPECT_EQ(_log, std::vector<std::string>{"start:" + c.url}) << c.url;
        host::runMainTurn();
        EXPECT_EQ(_log, (std::vector<std::string>{"start:" + c.url, c.expected})) << c.url;
    }
    EXPECT_TRUE(view->canGoBack());
    _log.clear();
    // The last load was the missing file. Going back from it reaches the page with the space, so a
    // failed load takes a place in the history too.
    view->goBack();
    host::runMainTurn();
    EXPECT_EQ(_log.back(), "finish:file://" + dir.path() + "/page%20one.html");
    EXPECT_TRUE(view->canGoForward());

    // A refused navigation neither loads nor ends.
    _allow = false;
    _log.clear();
    view->loadURL("https://example.test/ok");
    // A result of 0 means that the refusal left nothing queued, so no finish or failure can follow
    // later.
    EXPECT_EQ(host::runMainTurn(), 0u);
    EXPECT_EQ(_log, std::vector<std::string>{"start:https://example.test/ok"});
    // A stopped load never ends.
    _allow = true;
    _log.clear();
    view->loadURL("https://example.test/ok");
    // Called before the turn that would have ended the load, so the queued ending must be dropped
    // although the address has an answer.
    view->stopLoading();
    host::runMainTurn();
    EXPECT_EQ(_log, std::vector<std::string>{"start:https://example.test/ok"});
}

TEST_F(WebViewTest, InterfaceSchemeCallsComeOnlyFromPagesTheGameLoaded) {
    WebView* view = makeView();
    // Both pages load successfully, so what separates them below is who started the navigation:
    // the game through loadURL, or the page through a link.
    host::webViewSettings().answers["https://game.test/menu"] = true;
    host::webViewSettings().answers["https://elsewhere.test/ad"] = true;
    view->loadURL("https://game.test/menu");
    host::runMainTurn();
    _log.clear();
    // Before a scheme is set, nothing counts as a call.
    native(view)->navigate("game:buy?item=3");
    EXPECT_EQ(_log, std::vector<std::string>{"start:game:buy?item=3"});
    host::runMainTurn();

    // The navigation above moved the view away, so the game's page is loaded again to be the
    // current one when the scheme is set.
    view->loadURL("https://game.test/menu");
    host::runMainTurn();
    view->setJavascriptInterfaceScheme("game");
    _log.clear();
    native(view)->navigate("game://buy/sword?count=2&x=y");
    // With the scheme set, the URL goes to the script callback whole, query included, and skips
    // the should-start callback, so there is no start entry.
    EXPECT_EQ(_log, std::vector<std::string>{"js:game://buy/sword?count=2&x=y"});
    EXPECT_EQ(host::runMainTurn(), 0u);  // no navigation
    EXPECT_EQ(native(view)->currentURL(), "https://game.test/menu");

    // A link to a page the game did not load: its calls are refused.
    native(view)->navigate("https://elsewhere.test/ad");
    host::runMainTurn();
    _log.clear();
    // Capturing begins just before the call, as the refusal shows only in the program's log and
    // not through a callback.
    testing::LogCapture log;
    native(view)->navigate("game://buy/everything");
    EXPECT_TRUE(_log.empty());
    EXPECT_TRUE(log.contains("interface call game://buy/everything from https://elsewhere.test/ad refused"));
    EXPECT_EQ(host::runMainTurn(), 0u);
}

TEST_F(WebViewTest, BaseURLsAreEscapedAndStayInTheResourcePath) {
    const std::string res = "/app/Res";
    struct Case {
        const char* base;
        std::string expected;
    };
    // Relative bases are joined to the resource path, escaped and given a closing slash. Dot
    // segments are resolved first, so "pages/../other" becomes "other", and a base that would
    // climb above the resource path falls back to its root. A base that is already absolute stands
    // as given.
    const Case cases[] = {
        {"", "/app/Res/"},
        {"pages/my page", "/app/Res/pages/my%20page/"},
        {"/abs/dir/", "/abs/dir/"},
        {"a\"b<c>#?%", "/app/Res/a%22b%3Cc%3E%23%3F%25/"},
        {"pages/../other", "/app/Res/other/"},
        {"../../etc", "/app/Res/"},
    };
    for (const Case& c : cases) EXPECT_EQ(WebViewWrapper::fixBaseURL(c.base, res), c.expected) << c.base;

    WebView* view = makeView();
    // The relative base "docs" is resolved against the bundle directory and becomes a file URL,
    // and that URL is also what the finish callback reports.
    view->loadHTMLString("<b>x</b>", "docs");
    ASSERT_EQ(native(view)->loads().size(), 1u);
    const host::WebLoad& load = native(view)->loads()[0];
    EXPECT_EQ(load.kind, host::WebLoad::Kind::HTML);
    EXPECT_EQ(load.content, "<b>x</b>");
    EXPECT_EQ(load.url, "file://" + host::getBundleDirectory() + "/docs/");
    host::runMainTurn();
    EXPECT_EQ(_log.back(), "finish:" + load.url);
    view->evaluateJS("go()");
    view->setScalesPageToFit(true);
    EXPECT_EQ(native(view)->evaluatedScripts(), std::vector<std::string>{"go()"});
    EXPECT_TRUE(native(view)->scalesPageToFit());
}

TEST_F(WebViewTest, AFailureWithoutAURLCallsNothing) {
    WebView* view = makeView();
    view->loadURL("https://example.test/x");
    _log.clear();
    // Calls the wrapper's failure handler directly with an empty URL. The log was cleared after
    // the start entry and no turn has run, so an entry could only come from this call.
    view->getImplementation()->wrapper()->webViewDidFailLoad(native(view), "");
    EXPECT_TRUE(_log.empty());
    // The clone takes the callbacks along but gets its own implementation, and with it a separate
    // native view.
    auto* copy = dynamic_cast<WebView*>(view->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(static_cast<bool>(copy->getOnJSCallback()));
    EXPECT_NE(copy->getImplementation(), view->getImplementation());
}

} // namespace
} // namespace tessera
