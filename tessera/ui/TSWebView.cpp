/*
 * Forwards page loading, history and script calls to the wrapper owned by a WebViewImpl, which
 * also gets the widget's draw and visibility calls. The widget itself stores the four navigation
 * callbacks, which are read back through its getters. Nothing is queued or checked on the way: a
 * request goes straight to the wrapper.
 */
#include "tessera/ui/TSWebView.h"

#include <new>

#include "tessera/platform/TSFileUtils.h"
#include "tessera/ui/ios/TSWebViewImpl-ios.h"

namespace tessera {
namespace experimental {
namespace ui {

WebView::WebView() : _impl(new WebViewImpl(this)) {}

// Defined here because unique_ptr needs the complete WebViewImpl type to delete it, and the header
// has just a forward declaration.
WebView::~WebView() = default;

WebView* WebView::create() {
    auto* view = new (std::nothrow) WebView();
    if (view != nullptr && view->init()) {
        view->autorelease();
        return view;
    }
    delete view;
    return nullptr;
}

void WebView::setJavascriptInterfaceScheme(const std::string& scheme) {
    _impl->wrapper()->setJavascriptInterfaceScheme(scheme);
}

void WebView::loadData(const std::string& data, const std::string& mimeType, const std::string& encoding,
                       const std::string& baseURL) {
    _impl->wrapper()->loadData(data, mimeType, encoding, baseURL);
}

void WebView::loadHTMLString(const std::string& string, const std::string& baseURL) {
    _impl->wrapper()->loadHTMLString(string, baseURL);
}

void WebView::loadURL(const std::string& url) { _impl->wrapper()->loadUrl(url); }

void WebView::loadFile(const std::string& fileName) {
    // Takes a name relative to the search paths and hands over the resolved path.
    _impl->wrapper()->loadFile(FileUtils::getInstance()->fullPathForFilename(fileName));
}

void WebView::stopLoading() { _impl->wrapper()->stopLoading(); }
void WebView::reload() { _impl->wrapper()->reload(); }
bool WebView::canGoBack() { return _impl->wrapper()->canGoBack(); }
bool WebView::canGoForward() { return _impl->wrapper()->canGoForward(); }
void WebView::goBack() { _impl->wrapper()->goBack(); }
void WebView::goForward() { _impl->wrapper()->goForward(); }
void WebView::evaluateJS(const std::string& js) { _impl->wrapper()->evaluateJS(js); }
void WebView::setScalesPageToFit(bool scalesPageToFit) { _impl->wrapper()->setScalesPageToFit(scalesPageToFit); }

void WebView::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Widget::draw(renderer, transform, flags);
    _impl->draw(renderer, transform, flags);
}

void WebView::setVisible(bool visible) {
    // Both are needed: the node's flag steers the scene's drawing, while the platform view lies
    // outside it and must be told separately.
    Node::setVisible(visible);
    _impl->setVisible(visible);
}

tessera::ui::Widget* WebView::createCloneInstance() { return WebView::create(); }

void WebView::copyClassSpecificProperties(tessera::ui::Widget* widget) {
    auto* model = dynamic_cast<WebView*>(widget);
    if (model == nullptr) return;
    // A clone takes over the callbacks but not the page, the interface scheme or the scaling
    // choice; those have to be set on it again.
    _onShouldStartLoading = model->_onShouldStartLoading;
    _onDidFinishLoading = model->_onDidFinishLoading;
    _onDidFailLoading = model->_onDidFailLoading;
    _onJSCallback = model->_onJSCallback;
}

} // namespace ui
} // namespace experimental
} // namespace tessera
