/*
 * Imitates a web view's navigation by bookkeeping alone. The load methods first put the URL to the
 * delegate through ask(), then start() records the load and posts its ending to the main-turn
 * queue. A later runMainTurn() calls finish(), which decides the outcome and tells the delegate,
 * so no load ends inside the call that began it. Serial numbers tie a posted ending to its load,
 * so endings of stopped or replaced loads are dropped.
 */
#include "tessera/platform/host/TSHostWebView.h"

#include <sys/stat.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>

namespace tessera {
namespace host {

namespace {

std::deque<std::function<void()>>& hostMainTurnQueue() {
    static std::deque<std::function<void()>> s_queue;
    return s_queue;
}

bool hostWebViewFileExists(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool hostWebViewStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// "%41" and the like in a file URL's path.
std::string hostWebViewPercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Needs two characters after the percent sign, so a cut-off "%4" at the end is copied as
        // it stands, as is "%zz". Decoded output is not scanned again: "%2520" gives "%20", not a
        // space.
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string hex = text.substr(i + 1, 2);
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Whether a request to `url` ends in success.
bool hostWebViewRequestSucceeds(const std::string& url) {
    if (hostWebViewStartsWith(url, "file://")) {
        std::string path = url.substr(7);
        const size_t cut = path.find_first_of("?#");
        if (cut != std::string::npos) path.resize(cut);
        return hostWebViewFileExists(hostWebViewPercentDecode(path));
    }
    if (hostWebViewStartsWith(url, "http://") || hostWebViewStartsWith(url, "https://")) {
        const auto& answers = webViewSettings().answers;
        // The whole URL is the key, query included; there is no prefix matching.
        const auto found = answers.find(url);
        return found != answers.end() && found->second;
    }
    return false;
}

} // namespace

void postToNextMainTurn(std::function<void()> work) { hostMainTurnQueue().push_back(std::move(work)); }

size_t runMainTurn() {
    // Work posted while this turn runs waits for the next one.
    std::deque<std::function<void()>> now;
    // Swapping empties the shared queue first, so work that posts more work appends to a different
    // deque than the one being iterated.
    now.swap(hostMainTurnQueue());
    for (auto& work : now) work();
    return now.size();
}

WebViewSettings& webViewSettings() {
    static WebViewSettings s_settings;
    return s_settings;
}

WebView::~WebView() { *_alive = false; }

void WebView::setFrame(const Rect& frame) {
    _frame = frame;
    ++_frameChanges;
}

// Without a delegate every navigation is allowed.
bool WebView::ask(const std::string& url) { return _delegate == nullptr || _delegate->webViewShouldStartLoad(this, url); }

void WebView::start(const WebLoad& load, bool addToHistory) {
    _loads.push_back(load);
    if (addToHistory) {
        // A new page discards the entries ahead of the current one: with A, B, C and _current at
        // 1, loading D leaves A, B, D and _current at 2. Before the first load _current is -1, so
        // this resizes to 0.
        _history.resize(static_cast<size_t>(_current + 1));
        _history.push_back(load);
        _current = static_cast<int>(_history.size()) - 1;
    }
    const unsigned serial = ++_serial;
    // Replaces the serial of a load still under way, which then ends without any delegate call.
    _pending = serial;
    std::weak_ptr<bool> alive = _alive;
    postToNextMainTurn([this, alive, serial, load]() {
        // The view holds the only strong reference, so expiry means it is gone; this test must
        // come before any use of the captured pointer.
        if (alive.expired()) return;
        finish(serial, load);
    });
}

void WebView::finish(unsigned serial, const WebLoad& load) {
    if (serial != _pending) return;  // stopped, or replaced by a later load
    // Cleared before the delegate is called, so isLoading() is already false there and a load
    // begun in the callback keeps its own serial.
    _pending = 0;
    // Only REQUEST loads can fail; HTML and DATA succeed whatever their content.
    const bool ok = load.kind != WebLoad::Kind::REQUEST || hostWebViewRequestSucceeds(load.url);
    if (_delegate == nullptr) return;
    if (ok) {
        _delegate->webViewDidFinishLoad(this);
    } else {
        _delegate->webViewDidFailLoad(this, load.url);
    }
}

void WebView::loadRequest(const std::string& url) {
    if (!ask(url)) return;
    WebLoad load;
    load.url = url;
    start(load, true);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    if (!ask(baseURL)) return;
    WebLoad load;
    load.kind = WebLoad::Kind::HTML;
    load.url = baseURL;
    load.content = html;
    start(load, true);
}

void WebView::loadData(const std::string& bytes, const std::string& mimeType, const std::string& encoding,
                       const std::string& baseURL) {
    if (!ask(baseURL)) return;
    WebLoad load;
    load.kind = WebLoad::Kind::DATA;
    load.url = baseURL;
    load.content = bytes;
    load.mimeType = mimeType;
    load.encoding = encoding;
    start(load, true);
}

void WebView::navigate(const std::string& url) { loadRequest(url); }

// The posted ending still runs but finds no match, so the delegate hears nothing. The history
// entry stays, and currentURL() still names the stopped page.
void WebView::stopLoading() { _pending = 0; }

void WebView::reload() {
    if (_current < 0) return;
    // Copied, because the delegate asked next may start another load and change the history.
    const WebLoad load = _history[static_cast<size_t>(_current)];
    if (!ask(load.url)) return;
    start(load, false);
}

void WebView::goBack() {
    if (!canGoBack()) return;
    const WebLoad load = _history[static_cast<size_t>(_current - 1)];
    if (!ask(load.url)) return;
    // Moves only after the delegate agrees, so a refusal keeps the current page. Entries ahead are
    // kept, which lets goForward() return to them.
    --_current;
    start(load, false);
}

void WebView::goForward() {
    if (!canGoForward()) return;
    const WebLoad load = _history[static_cast<size_t>(_current + 1)];
    if (!ask(load.url)) return;
    ++_current;
    start(load, false);
}

std::string WebView::evaluateJavaScript(const std::string& script) {
    _scripts.push_back(script);
    return std::string();
}

std::string WebView::currentURL() const {
    if (_current < 0) return std::string();
    return _history[static_cast<size_t>(_current)].url;
}

} // namespace host
} // namespace tessera
