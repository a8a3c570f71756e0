/*
 * Carries a request from the main thread to a thread of its own and back. sendOnDetachedThread
 * starts the work, processResponse runs the exchange through an HttpAsynConnection and fills the
 * response, and deliverResponse calls back and lets go of both objects. `_threadCount` keeps the
 * client alive: the singleton holds one count and each request in progress another, and whoever
 * gives up the last one deletes the client. Settings and the cookie store are shared between
 * threads under mutexes, while a request and its response pass from one thread to the next without
 * a lock.
 */
#include "tessera/network/TSHttpClient.h"

#include <ctime>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSThreadHandOff.h"
#include "tessera/network/TSHttpAsynConnection.h"
#include "tessera/network/TSHttpCookieStorage.h"

namespace tessera {
namespace network {

namespace {
// Read and written without a lock, which is why getInstance and destroyInstance belong on the main
// thread.
HttpClient* s_httpClient = nullptr;

const char* httpMethodText(HttpRequest::Type type) {
    switch (type) {
    case HttpRequest::Type::GET: return "GET";
    case HttpRequest::Type::POST: return "POST";
    case HttpRequest::Type::PUT: return "PUT";
    case HttpRequest::Type::DELETE: return "DELETE";
    default: return "";
    }
}
} // namespace

HttpClient* HttpClient::getInstance() {
    if (s_httpClient == nullptr) {
        s_httpClient = new (std::nothrow) HttpClient();
    }
    return s_httpClient;
}

void HttpClient::destroyInstance() {
    HttpClient* client = s_httpClient;
    if (client == nullptr) return;
    // Cleared before the hold is given up: requests still running keep the old client, while the
    // next getInstance makes a new one.
    s_httpClient = nullptr;
    client->decreaseThreadCountAndMayDeleteThis();
}

HttpClient::HttpClient() {
    // The singleton is its own first holder.
    _threadCount = 1;
    _scheduler = EngineServices::getInstance()->getScheduler();
    if (_scheduler != nullptr) _scheduler->retain();
}

HttpClient::~HttpClient() {
    {
        // getCookieFilename takes `_cookieFileMutex` while this lock is held, so the order is
        // store first, then file name. setCookieFilename lets go of the file name's mutex before
        // it takes this one; holding both there would allow a deadlock.
        std::lock_guard<std::mutex> lock(_cookieStoreMutex);
        if (_cookieStore != nullptr) {
            if (!getCookieFilename().empty()) _cookieStore->writeFile();
            delete _cookieStore;
            _cookieStore = nullptr;
        }
    }
    if (_scheduler != nullptr) _scheduler->release();
}

// A request reads this once, while it is being built, so a new value leaves exchanges already
// under way as they are.
void HttpClient::setTimeoutForConnect(int seconds) {
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    _timeoutForConnect = seconds;
}

int HttpClient::getTimeoutForConnect() {
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    return _timeoutForConnect;
}

void HttpClient::setTimeoutForRead(int seconds) {
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    _timeoutForRead = seconds;
}

int HttpClient::getTimeoutForRead() {
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    return _timeoutForRead;
}

// An empty name keeps a store that already exists, but processResponse then no longer uses it and
// the destructor does not write it.
void HttpClient::setCookieFilename(const std::string& filename) {
    {
        std::lock_guard<std::mutex> lock(_cookieFileMutex);
        _cookieFilename = filename;
    }
    std::lock_guard<std::mutex> lock(_cookieStoreMutex);
    if (!filename.empty() && _cookieStore == nullptr) _cookieStore = new HttpCookieStore(filename);
}

std::string HttpClient::getCookieFilename() {
    std::lock_guard<std::mutex> lock(_cookieFileMutex);
    return _cookieFilename;
}

std::vector<CookieEntry> HttpClient::getCookies() {
    std::lock_guard<std::mutex> lock(_cookieStoreMutex);
    // The result is built before the lock guard is destroyed, so a request thread cannot change
    // the store during the copy.
    return _cookieStore != nullptr ? _cookieStore->getCookies() : std::vector<CookieEntry>();
}

void HttpClient::setSSLVerification(const std::string& caFile) {
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    _sslCaFilename = caFile;
}

std::string HttpClient::getSSLVerification() {
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    return _sslCaFilename;
}

void HttpClient::increaseThreadCount() {
    std::lock_guard<std::mutex> lock(_threadCountMutex);
    ++_threadCount;
}

void HttpClient::decreaseThreadCountAndMayDeleteThis() {
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(_threadCountMutex);
        last = --_threadCount == 0;
    }
    // Outside the lock's scope because the mutex is a member: deleted inside it, the guard would
    // unlock a mutex that is gone. A caller must not touch the client afterwards unless it holds
    // another count.
    if (last) delete this;
}

void HttpClient::sendOnDetachedThread(HttpRequest* request) {
    if (request == nullptr) return;
    // This hold and the new response are given up in deliverResponse, or at the end of this method
    // when there is no scheduler. Each path must release both and drop the count exactly once.
    request->retain();
    auto* response = new HttpResponse(request);
    // Counted before the thread starts, so that destroyInstance cannot end the client
    // under a thread that has not yet counted itself.
    increaseThreadCount();
    // The thread is joined before its response is delivered: none is left ending when the
    // game (or a test) goes on, or exits, after the callback.
    const bool started = runOnThreadThenOnMainThread(
        _scheduler,
        [this, request, response]() -> std::function<void()> {
            networkThreadAlone(request, response);
            return [this, response] { deliverResponse(response); };
        },
        [this, response] {
            response->setSucceed(false);
            response->setResponseCode(-1);
            response->setErrorBuffer("cannot start a request thread");
            deliverResponse(response);
        });
    // Without a scheduler nothing runs and nothing is queued: the request ends here.
    if (!started && _scheduler == nullptr) {
        response->release();
        request->release();
        decreaseThreadCountAndMayDeleteThis();
    }
}

void HttpClient::networkThreadAlone(HttpRequest*, HttpResponse* response) {
    std::string errorText;
    processResponse(response, errorText);
}

void HttpClient::deliverResponse(HttpResponse* response) {
    HttpRequest* request = response->getHttpRequest();
    // A copy: the callback may set the request's callback anew (or clear it) while it runs.
    if (const auto callback = request->getCallback()) {
        callback(this, response);
    } else if (request->getTarget() != nullptr && request->getSelector() != nullptr) {
        (request->getTarget()->*request->getSelector())(this, response);
    }
    response->release();
    request->release();
    // Comes last, as it may delete the client. With one request running the count is 2; a callback
    // that calls destroyInstance lowers it to 1, so the client outlives the callback and ends here
    // at 0.
    decreaseThreadCountAndMayDeleteThis();
}

void HttpClient::processResponse(HttpResponse* response, std::string& errorText) {
    HttpRequest* request = response->getHttpRequest();
    const HttpRequest::Type type = request->getRequestType();
    const std::string url = request->getUrl();

    host::UrlRequest platformRequest;
    platformRequest.url = url;
    platformRequest.method = httpMethodText(type);
    platformRequest.timeoutInterval = getTimeoutForConnect();
    for (const std::string& header : request->getHeaders()) {
        // Only the first colon splits, and the space after it stays in the value: "Time: 12:30"
        // gives "Time" and " 12:30". The values set in code, such as the content type below, start
        // with a space in the same way.
        const size_t colon = header.find(':');
        if (colon == std::string::npos) {
            platformRequest.setHeaderField(header, header);
        } else {
            platformRequest.setHeaderField(header.substr(0, colon), header.substr(colon + 1));
        }
    }
    // Data attached to a GET or DELETE request is not sent.
    if (type == HttpRequest::Type::POST || type == HttpRequest::Type::PUT) {
        if (type == HttpRequest::Type::PUT) {
            platformRequest.setHeaderField("Content-Type", " application/x-www-form-urlencoded");
        }
        if (request->getRequestDataSize() > 0) {
            platformRequest.body.assign(request->getRequestData(),
                                        request->getRequestData() + request->getRequestDataSize());
            platformRequest.hasBody = true;
        }
    }

    // Read once, so that sending and storing cookies follow the same decision even if the file
    // name changes during the exchange.
    const bool cookiesOn = !getCookieFilename().empty();
    if (cookiesOn) {
        // Held for as long as `entry` is read, since it points at the store's data and another
        // request thread may be in updateOrAdd. The scope ends before startRequest, so a slow
        // server does not block other users of the store.
        std::lock_guard<std::mutex> lock(_cookieStoreMutex);
        const CookieEntry* entry = _cookieStore != nullptr ? _cookieStore->findMatch(url) : nullptr;
        if (entry != nullptr) {
            HttpPlatformCookie cookie;
            cookie.name = entry->name;
            cookie.value = entry->value;
            cookie.path = entry->path;
            cookie.domain = entry->domain;
            // Must come before startRequest, which builds the Cookie field from this shared
            // storage.
            HttpCookieStorage::shared().setCookie(cookie, static_cast<long long>(std::time(nullptr)));
        }
    }

    HttpAsynConnection connection;
    connection.srcURL = url;
    const std::string caFile = getSSLVerification();
    if (!caFile.empty()) {
        // The connection appends ".der" itself, so the extension is cut at the last dot:
        // "my.server.der" becomes "my.server".
        const size_t dot = caFile.rfind('.');
        connection.sslFile = dot == std::string::npos ? caFile : caFile.substr(0, dot);
    }
    connection.startRequest(platformRequest);

    if (connection.hasConnError) {
        errorText = connection.connError.localizedDescription;
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer(errorText.c_str());
        return;
    }
    // A status outside 200 to 299 is recorded by the connection but completes the request.
    response->setResponseCode(static_cast<long>(connection.responseCode));

    if (cookiesOn) {
        const long long now = static_cast<long long>(std::time(nullptr));
        std::lock_guard<std::mutex> lock(_cookieStoreMutex);
        // Parsed from the separate fields, not from `responseHeader`: there repeated Set-Cookie
        // fields are joined by ", ", and the dates in Expires contain commas too, so the cookies
        // could not be told apart.
        for (const HttpPlatformCookie& cookie : cookiesWithResponseHeaderFields(connection.responseHeaderFields, url, now)) {
            if (_cookieStore != nullptr) _cookieStore->updateOrAdd(cookieEntryFromPlatformCookie(cookie));
        }
    }

    // Builds text such as "HTTP/1.1 200 OK", then one "name: value" line per field. The version is
    // fixed text, not taken from the server. The status line is there even without fields, so
    // pop_back always has a final line break to remove.
    std::string header = "HTTP/1.1 " + std::to_string(connection.responseCode) + " " + connection.statusString + "\n";
    for (const auto& field : connection.responseHeader) header += field.first + ": " + field.second + "\n";
    header.pop_back();
    response->getResponseHeader()->insert(response->getResponseHeader()->end(), header.begin(), header.end());
    response->getResponseData()->insert(response->getResponseData()->end(), connection.responseData.begin(),
                                        connection.responseData.end());
    // Reached for a 404 as well: success means that an answer arrived, and callers must look at
    // the response code for the rest.
    response->setSucceed(true);
}

} // namespace network
} // namespace tessera
