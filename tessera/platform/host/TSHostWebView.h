#pragma once
// The host's stand-in for the platform's web view. There is no page engine: the view
// records what it is asked (loads, frame, visibility, scaling, evaluated scripts), asks
// its delegate before every navigation, keeps a history and ends each load on a later
// main-loop turn: a file URL finishes when the file exists and fails otherwise; an HTML
// string or data finishes with the fixed base URL as its request URL; http(s) loads are
// answered from the host settings (never fetched; unanswered ones fail). Also the main
// loop's queue of work for its next turn. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"

namespace tessera {
namespace host {

// Work for the next main-loop turn: each refresh of the run loop runs what was posted
// before it began.
void postToNextMainTurn(std::function<void()> work);
// Runs what is pending now; returns how many ran. Tests call it as a turn of the loop.
size_t runMainTurn();

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool webViewShouldStartLoad(WebView* view, const std::string& url) = 0;
    virtual void webViewDidFinishLoad(WebView* view) = 0;
    // `failingURL` is empty when the error names no URL.
    virtual void webViewDidFailLoad(WebView* view, const std::string& failingURL) = 0;
};

struct WebLoad {
    enum class Kind { REQUEST, HTML, DATA };
    Kind kind = Kind::REQUEST;
    std::string url;  // the request URL, or the base URL of an HTML string or data
    std::string content;
    std::string mimeType;
    std::string encoding;
};

// Answers for http(s) URLs: true finishes the load, false fails it; others fail.
struct WebViewSettings {
    std::map<std::string, bool> answers;
};
WebViewSettings& webViewSettings();

class WebView {
public:
    WebView() = default;
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    void setDelegate(WebViewDelegate* delegate) { _delegate = delegate; }  // not owned
    WebViewDelegate* delegate() const { return _delegate; }
    const Rect& frame() const { return _frame; }
    void setFrame(const Rect& frame);
    int frameChanges() const { return _frameChanges; }
    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }
    const void* superview() const { return _superview; }
    void addToSuperview(const void* view) { _superview = view; }
    void removeFromSuperview() { _superview = nullptr; }
    bool scalesPageToFit() const { return _scalesPageToFit; }
    void setScalesPageToFit(bool scales) { _scalesPageToFit = scales; }

    void loadRequest(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseURL);
    void loadData(const std::string& bytes, const std::string& mimeType, const std::string& encoding,
                  const std::string& baseURL);
    void stopLoading();
    void reload();
    bool canGoBack() const { return _current > 0; }
    bool canGoForward() const { return _current + 1 < static_cast<int>(_history.size()); }
    void goBack();
    void goForward();
    std::string evaluateJavaScript(const std::string& script);
    // A link followed or a script navigating the page: asks the delegate, then loads.
    void navigate(const std::string& url);

    // The URL of the page shown (or being loaded), "" before any.
    std::string currentURL() const;
    bool isLoading() const { return _pending != 0; }
    const std::vector<WebLoad>& loads() const { return _loads; }
    const std::vector<std::string>& evaluatedScripts() const { return _scripts; }

private:
    bool ask(const std::string& url);
    void start(const WebLoad& load, bool addToHistory);
    void finish(unsigned serial, const WebLoad& load);

    WebViewDelegate* _delegate = nullptr;
    Rect _frame;
    int _frameChanges = 0;
    bool _hidden = false;
    const void* _superview = nullptr;
    bool _scalesPageToFit = false;
    std::vector<WebLoad> _loads;
    std::vector<std::string> _scripts;
    std::vector<WebLoad> _history;
    int _current = -1;
    unsigned _serial = 0;   // the load that may still end
    unsigned _pending = 0;  // 0: nothing loading
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace host
} // namespace tessera
