#pragma once
// One HTTP request for HttpClient: method, URL, header lines, body and the callback that
// receives the response on the main thread. Fields must not change while the request is
// in flight (from sendOnDetachedThread until its callback has run).

#include <functional>
#include <string>
#include <vector>

#include "tessera/core/TSRef.h"

namespace tessera {
namespace network {

class HttpClient;
class HttpResponse;

// The older callback form: a member function of `target` taking (client, response).
typedef void (Ref::*SEL_HttpResponse)(HttpClient* client, HttpResponse* response);
#define httpresponse_selector(_SELECTOR) (tessera::network::SEL_HttpResponse)(&_SELECTOR)

using ccHttpRequestCallback = std::function<void(HttpClient* client, HttpResponse* response)>;

class HttpRequest : public Ref {
public:
    enum class Type : int32_t {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        UNKNOWN = 4,
    };

    HttpRequest() = default;
    ~HttpRequest() override = default;

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const char* getUrl() const { return _url.c_str(); }

    void setRequestData(const char* buffer, size_t length) { _requestData.assign(buffer, buffer + length); }
    char* getRequestData() { return _requestData.empty() ? nullptr : _requestData.data(); }
    ssize_t getRequestDataSize() const { return static_cast<ssize_t>(_requestData.size()); }

    void setTag(const std::string& tag) { _tag = tag; }
    const char* getTag() const { return _tag.c_str(); }

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // The older form: `target` is not retained and must outlive the request.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector) {
        _target = target;
        _selector = selector;
    }
    void setResponseCallback(const ccHttpRequestCallback& callback) { _callback = callback; }
    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const ccHttpRequestCallback& getCallback() const { return _callback; }

    // One header per element: name, colon, value (everything after the first colon).
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

protected:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    ccHttpRequestCallback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
};

} // namespace network
} // namespace tessera
