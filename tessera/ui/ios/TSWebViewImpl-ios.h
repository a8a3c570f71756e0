#pragma once
// The web view widget's native part: the wrapper that owns the platform web view, acts as
// its delegate and decides navigations, and the implementation that places it.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "tessera/core/math/TSMat4.h"
#include "tessera/platform/host/TSHostWebView.h"
#include "tessera/ui/TSWebView.h"

namespace tessera {

class Renderer;

namespace experimental {
namespace ui {

class WebViewWrapper : public host::WebViewDelegate {
public:
    WebViewWrapper() = default;
    ~WebViewWrapper() override;

    // Created on first need, then a subview of the game view.
    host::WebView* uiWebView() const { return _uiWebView.get(); }
    void setupWebView();
    void setFrame(float x, float y, float width, float height);
    void setVisible(bool visible);
    void setJavascriptInterfaceScheme(const std::string& scheme) {
        _jsScheme = scheme;
        _hasJsScheme = true;
    }
    void loadUrl(const std::string& url);
    void loadFile(const std::string& path);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    void evaluateJS(const std::string& js);
    void setScalesPageToFit(bool scales);

    std::function<bool(const std::string&)> shouldStartLoading;
    std::function<void(const std::string&)> didFinishLoading;
    std::function<void(const std::string&)> didFailLoading;
    std::function<void(const std::string&)> onJsCallback;

    bool webViewShouldStartLoad(host::WebView* view, const std::string& url) override;
    void webViewDidFinishLoad(host::WebView* view) override;
    void webViewDidFailLoad(host::WebView* view, const std::string& failingURL) override;

    // The base URL an HTML string or data is given: absolute paths kept, others under the
    // resource path; bytes outside the URL path characters are percent-encoded and a
    // relative base cannot climb out of the resource path.
    static std::string fixBaseURL(const std::string& baseURL, const std::string& resourcePath);
    // "scheme://authority" of a URL, lowercased; "" when it has none.
    static std::string originOf(const std::string& url);

private:
    void trust(const std::string& url);

    std::unique_ptr<host::WebView> _uiWebView;
    std::string _jsScheme;
    bool _hasJsScheme = false;
    // Origins of what the game itself loaded: only their pages reach the interface scheme.
    std::set<std::string> _trustedOrigins;
};

class WebViewImpl {
public:
    explicit WebViewImpl(WebView* webView);
    virtual ~WebViewImpl();

    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void setVisible(bool visible);

    WebViewWrapper* wrapper() const { return _uiWebViewWrapper.get(); }

private:
    std::unique_ptr<WebViewWrapper> _uiWebViewWrapper;
    WebView* _webView;
};

} // namespace ui
} // namespace experimental
} // namespace tessera
