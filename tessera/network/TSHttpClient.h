#pragma once
// The engine's HTTP client: every request runs on a thread of its own, started at once
// (no queue, no limit), and its response reaches the request's callback on the main
// thread through the scheduler's queue of functions to perform, once that thread has ended.

#include <mutex>
#include <string>
#include <vector>

#include "tessera/network/TSHttpCookieStore.h"
#include "tessera/network/TSHttpRequest.h"
#include "tessera/network/TSHttpResponse.h"

namespace tessera {

class Scheduler;

namespace network {

class HttpClient {
public:
    // The singleton, made on first use with the director's scheduler. Main thread.
    static HttpClient* getInstance();
    // Gives up the singleton's hold: the client ends when the callback of its last request
    // has run (at once when none runs). Main thread.
    static void destroyInstance();

    // Retains the request, starts its thread and returns at once; null does nothing.
    // The callback runs once on the main thread, then the request is released.
    void sendOnDetachedThread(HttpRequest* request);

    // Seconds without progress before a request fails (30 by default).
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect();
    // Kept for callers; the transport uses the connect timeout only.
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead();

    // Cookies: a non-empty file name turns them on (the store is made then) and is where
    // the store is written when the client ends. Tests only: the game never sets it.
    void setCookieFilename(const std::string& filename);
    std::string getCookieFilename();
    // A copy of the store's entries.
    std::vector<CookieEntry> getCookies();

    // A DER certificate in the bundle ("server.der") that becomes the only trust anchor
    // of HTTPS requests; empty: the system's CA store. Tests only.
    void setSSLVerification(const std::string& caFile);
    std::string getSSLVerification();

    // The exchange of a request thread, on the calling thread.
    void networkThreadAlone(HttpRequest* request, HttpResponse* response);
    // `errorText` receives the whole transport error text of a failure.
    void processResponse(HttpResponse* response, std::string& errorText);

private:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void increaseThreadCount();
    // Ends the client when the count reaches zero. Main thread.
    void decreaseThreadCountAndMayDeleteThis();
    // The request's callback, then both are released. Main thread.
    void deliverResponse(HttpResponse* response);

    std::mutex _timeoutForConnectMutex;
    int _timeoutForConnect = 30;
    std::mutex _timeoutForReadMutex;
    int _timeoutForRead = 60;
    std::mutex _threadCountMutex;
    int _threadCount = 0;
    Scheduler* _scheduler = nullptr;  // retained: queued work must find it alive
    std::mutex _cookieFileMutex;
    std::string _cookieFilename;
    std::mutex _sslCaFileMutex;
    std::string _sslCaFilename;
    std::mutex _cookieStoreMutex;
    HttpCookieStore* _cookieStore = nullptr;
};

} // namespace network
} // namespace tessera
