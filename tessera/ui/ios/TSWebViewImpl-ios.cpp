/*
 * Shows a platform web view over the game view and connects it to the WebView widget.
 * WebViewWrapper creates the platform view on first need; each of its load methods records the
 * origin being loaded before it starts the request. Navigations come back to
 * webViewShouldStartLoad(), which takes out calls on the interface scheme, checks them against the
 * recorded origins and leaves other URLs to the widget's handler. WebViewImpl installs the
 * functions that lead from the wrapper to the widget's callbacks, and its draw() turns the
 * widget's world rectangle into a view frame.
 */
#include "tessera/ui/ios/TSWebViewImpl-ios.h"

#include <cctype>
#include <vector>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/platform/host/TSHostPaths.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"

namespace tessera {
namespace experimental {
namespace ui {

namespace {

TSEAGLView* webViewEAGLView() {
    auto* view = dynamic_cast<GLViewImpl*>(EngineServices::getInstance()->getOpenGLView());
    return view != nullptr ? view->getTSEAGLView() : nullptr;
}

// Characters a URL path may hold as they are (unreserved, sub-delimiters, ':', '@', '/').
bool webViewPathCharacter(unsigned char c) {
    if (std::isalnum(c) != 0) return true;
    switch (c) {
    case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=': case ':': case '@': case '/':
        return true;
    default:
        return false;
    }
}

std::string webViewPercentEncodePath(const std::string& path) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Bytes are read as unsigned so that the shift gives an index from 0 to 15 for values above
    // 127 too. A space (0x20) becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9". '%'
    // itself is not a path character, so a path that is already encoded gets encoded again: "%20"
    // turns into "%2520".
    for (unsigned char c : path) {
        if (webViewPathCharacter(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The segments of a relative path with "." and ".." resolved; false when ".." climbs
// above the start.
bool webViewResolveRelative(const std::string& path, std::string* resolved) {
    // Works as a stack: names are pushed, ".." pops one, empty segments and "." are skipped.
    // "a/./b//../c" goes from [a] to [a, b], back to [a] and ends as "a/c". On failure *resolved
    // is left as it was.
    std::vector<std::string> segments;
    size_t start = 0;
    // The bound includes path.size(), so an empty path or a trailing '/' gives one last empty
    // segment, which is skipped; the step to end + 1 then ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty()) return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    resolved->clear();
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) *resolved += '/';
        *resolved += segments[i];
    }
    return true;
}

} // namespace

// ---- Wrapper ----

WebViewWrapper::~WebViewWrapper() {
    if (_uiWebView) {
        // The delegate goes first, so that the platform view cannot call into a wrapper that is
        // being destroyed.
        _uiWebView->setDelegate(nullptr);
        _uiWebView->removeFromSuperview();
    }
}

void WebViewWrapper::setupWebView() {
    if (!_uiWebView) {
        _uiWebView.reset(new host::WebView());
        _uiWebView->setDelegate(this);
    }
    // Tested on every call, not just at creation, so a view that has lost its parent is attached
    // again by the next load.
    if (_uiWebView->superview() == nullptr) _uiWebView->addToSuperview(webViewEAGLView());
}

void WebViewWrapper::setFrame(float x, float y, float width, float height) {
    if (!_uiWebView) setupWebView();
    const Rect frame(x, y, width, height);
    // draw() may come here often with the same numbers; an unchanged frame is not set again.
    if (!frame.equals(_uiWebView->frame())) _uiWebView->setFrame(frame);
}

void WebViewWrapper::setVisible(bool visible) {
    if (_uiWebView) _uiWebView->setHidden(!visible);
}

std::string WebViewWrapper::originOf(const std::string& url) {
    const size_t colon = url.find("://");
    if (colon == std::string::npos) return std::string();
    size_t end = url.find_first_of("/?#", colon + 3);
    if (end == std::string::npos) end = url.size();
    std::string origin = url.substr(0, end);
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return origin;
}

void WebViewWrapper::trust(const std::string& url) {
    const std::string origin = originOf(url);
    if (!origin.empty()) _trustedOrigins.insert(origin);
}

void WebViewWrapper::loadUrl(const std::string& url) {
    setupWebView();
    // Recorded before the request, so the origin is known by the time the page can call the
    // interface scheme. Pages the user reaches by links are not added.
    trust(url);
    _uiWebView->loadRequest(url);
}

void WebViewWrapper::loadFile(const std::string& path) {
    setupWebView();
    // The path must be absolute: "/x/y" gives a URL with an empty authority, while "x/y" would
    // turn x into the authority.
    const std::string url = "file://" + webViewPercentEncodePath(path);
    trust(url);
    _uiWebView->loadRequest(url);
}

std::string WebViewWrapper::fixBaseURL(const std::string& baseURL, const std::string& resourcePath) {
    std::string path;
    if (!baseURL.empty() && baseURL[0] == '/') {
        path = baseURL;
    } else {
        std::string relative;
        if (!webViewResolveRelative(baseURL, &relative)) {
            log("WebView: base URL %s leaves the resource path; the resource path is used", baseURL.c_str());
            relative.clear();
        }
        path = resourcePath + "/" + relative;
    }
    path = webViewPercentEncodePath(path);
    // Relative links resolve against the part of the base up to its last '/', so without this one
    // the last directory would be lost. With resource path "/app", the base "web/a b" becomes
    // "/app/web/a%20b/", and an empty base becomes "/app/", which needs no second slash.
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

void WebViewWrapper::loadHTMLString(const std::string& html, const std::string& baseURL) {
    setupWebView();
    const std::string base = "file://" + fixBaseURL(baseURL, host::getBundleDirectory());
    trust(base);
    _uiWebView->loadHTMLString(html, base);
}

void WebViewWrapper::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                              const std::string& baseURL) {
    setupWebView();
    const std::string base = "file://" + fixBaseURL(baseURL, host::getBundleDirectory());
    trust(base);
    _uiWebView->loadData(data, mimeType, encoding, base);
}

void WebViewWrapper::stopLoading() {
    if (_uiWebView) _uiWebView->stopLoading();
}

void WebViewWrapper::reload() {
    if (_uiWebView) _uiWebView->reload();
}

void WebViewWrapper::goBack() {
    if (_uiWebView) _uiWebView->goBack();
}

void WebViewWrapper::goForward() {
    if (_uiWebView) _uiWebView->goForward();
}

bool WebViewWrapper::canGoBack() const { return _uiWebView && _uiWebView->canGoBack(); }
bool WebViewWrapper::canGoForward() const { return _uiWebView && _uiWebView->canGoForward(); }

void WebViewWrapper::evaluateJS(const std::string& js) {
    setupWebView();
    _uiWebView->evaluateJavaScript(js);
}

void WebViewWrapper::setScalesPageToFit(bool scales) {
    setupWebView();
    _uiWebView->setScalesPageToFit(scales);
}

bool WebViewWrapper::webViewShouldStartLoad(host::WebView* view, const std::string& url) {
    const size_t colon = url.find(':');
    const std::string scheme = colon != std::string::npos ? url.substr(0, colon) : std::string();
    // Tested before the widget's handler, and false is returned on both paths below, so an
    // interface URL is never loaded as a page. _hasJsScheme keeps a URL without a colon, whose
    // scheme is empty here, from matching while no scheme has been set.
    if (_hasJsScheme && scheme == _jsScheme) {
        // Only a page from where the game itself loaded may call into it.
        const std::string page = view->currentURL();
        if (_trustedOrigins.count(originOf(page)) == 0) {
            log("WebView: interface call %s from %s refused", url.c_str(), page.empty() ? "no page" : page.c_str());
            return false;
        }
        if (onJsCallback) onJsCallback(url);
        return false;
    }
    // An empty URL, or one for which no handler is installed, is let through without asking.
    if (shouldStartLoading && !url.empty()) return shouldStartLoading(url);
    return true;
}

void WebViewWrapper::webViewDidFinishLoad(host::WebView* view) {
    if (didFinishLoading) didFinishLoading(view->currentURL());
}

void WebViewWrapper::webViewDidFailLoad(host::WebView* /*view*/, const std::string& failingURL) {
    if (failingURL.empty()) return;
    if (didFailLoading) didFailLoading(failingURL);
}

// ---- Implementation ----

WebViewImpl::WebViewImpl(WebView* webView) : _uiWebViewWrapper(new WebViewWrapper()), _webView(webView) {
    // The platform view goes on with the navigation after asking, and the handler may let
    // the web view (and with it the platform view) go: the web view is given back at the end
    // of the frame, not inside the platform's call.
    _uiWebViewWrapper->shouldStartLoading = [this](const std::string& url) {
        // The callback is copied, so a handler that replaces or clears itself on the widget does
        // not destroy the function being run.
        auto callback = _webView->getOnShouldStartLoading();
        if (!callback) return true;
        // The local pointer makes retain() and autorelease() act on the same object, whatever the
        // callback does.
        WebView* view = _webView;
        view->retain();
        const bool start = callback(view, url);
        view->autorelease();
        return start;
    };
    _uiWebViewWrapper->didFinishLoading = [this](const std::string& url) {
        auto callback = _webView->getOnDidFinishLoading();
        if (callback) callback(_webView, url);
    };
    _uiWebViewWrapper->didFailLoading = [this](const std::string& url) {
        auto callback = _webView->getOnDidFailLoading();
        if (callback) callback(_webView, url);
    };
    _uiWebViewWrapper->onJsCallback = [this](const std::string& url) {
        auto callback = _webView->getOnJSCallback();
        if (!callback) return;
        WebView* view = _webView;
        view->retain();
        callback(view, url);
        view->autorelease();
    };
}

WebViewImpl::~WebViewImpl() = default;

void WebViewImpl::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t flags) {
    if ((flags & 1u) == 0) return;
    EngineServices* director = EngineServices::getInstance();
    GLView* glView = director->getOpenGLView();
    TSEAGLView* eagl = webViewEAGLView();
    if (glView == nullptr) return;
    const Size& frameSize = glView->getFrameSize();
    const float sx = glView->getScaleX();
    const float sy = glView->getScaleY();
    // Falls back to 1 without a view or with a scale that is not positive, so the divisions below
    // never divide by zero.
    const float s = eagl != nullptr && eagl->getContentScaleFactor() > 0 ? eagl->getContentScaleFactor() : 1.0f;
    const Size& win = director->getWinSize();
    const Vec2 l = _webView->convertToWorldSpace(Vec2::ZERO);
    const Size& size = _webView->getContentSize();
    const Vec2 r = _webView->convertToWorldSpace(Vec2(size.width, size.height));
    // World offsets from the window's centre are scaled to frame pixels, then divided by s to get
    // view units. World y grows upward and view y downward, so the top edge comes from r.y with
    // the sign turned. With a 640x960 frame, a 320x480 window, scales of 2 and s = 2, l = (10, 20)
    // and r = (110, 70) give x = (320 - 300) / 2 = 10, y = (480 + 340) / 2 = 410 and a size of 100
    // by 50.
    const float x = (frameSize.width * 0.5f + sx * (l.x - win.width * 0.5f)) / s;
    const float y = (frameSize.height * 0.5f - sy * (r.y - win.height * 0.5f)) / s;
    _uiWebViewWrapper->setFrame(x, y, (r.x - l.x) * sx / s, (r.y - l.y) * sy / s);
}

void WebViewImpl::setVisible(bool visible) { _uiWebViewWrapper->setVisible(visible); }

} // namespace ui
} // namespace experimental
} // namespace tessera
