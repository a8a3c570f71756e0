#pragma once
// A web page in the platform's web view, laid over the game view at the widget's place.
// The widget draws nothing; navigation events come back as callbacks, and a page the game
// loaded can call into it by navigating to a URL of the interface scheme.

#include <functional>
#include <memory>
#include <string>

#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace experimental {
namespace ui {

class WebViewImpl;

class WebView : public tessera::ui::Widget {
public:
    using ccWebViewCallback = std::function<void(WebView* sender, const std::string& url)>;
    using ShouldStartLoadingCallback = std::function<bool(WebView* sender, const std::string& url)>;

    static WebView* create();
    ~WebView() override;

    std::string getDescription() const override { return "WebView"; }

    void setJavascriptInterfaceScheme(const std::string& scheme);
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void loadHTMLString(const std::string& string, const std::string& baseURL = "");
    void loadURL(const std::string& url);
    void loadFile(const std::string& fileName);
    void stopLoading();
    void reload();
    bool canGoBack();
    bool canGoForward();
    void goBack();
    void goForward();
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scalesPageToFit);

    void setOnShouldStartLoading(const ShouldStartLoadingCallback& callback) { _onShouldStartLoading = callback; }
    void setOnDidFinishLoading(const ccWebViewCallback& callback) { _onDidFinishLoading = callback; }
    void setOnDidFailLoading(const ccWebViewCallback& callback) { _onDidFailLoading = callback; }
    // Scripts cannot set this one; the game's code does.
    void setOnJSCallback(const ccWebViewCallback& callback) { _onJSCallback = callback; }
    ShouldStartLoadingCallback getOnShouldStartLoading() const { return _onShouldStartLoading; }
    ccWebViewCallback getOnDidFinishLoading() const { return _onDidFinishLoading; }
    ccWebViewCallback getOnDidFailLoading() const { return _onDidFailLoading; }
    ccWebViewCallback getOnJSCallback() const { return _onJSCallback; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void setVisible(bool visible) override;

    WebViewImpl* getImplementation() const { return _impl.get(); }

protected:
    WebView();
    Widget* createCloneInstance() override;
    void copyClassSpecificProperties(Widget* model) override;

    ShouldStartLoadingCallback _onShouldStartLoading;
    ccWebViewCallback _onDidFinishLoading;
    ccWebViewCallback _onDidFailLoading;
    ccWebViewCallback _onJSCallback;
    std::unique_ptr<WebViewImpl> _impl;
};

} // namespace ui
} // namespace experimental
} // namespace tessera
