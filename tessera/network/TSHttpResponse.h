#pragma once
// What HttpClient gives a request's callback: whether the exchange completed (whatever
// its status), the status code (-1 when it did not), the header text, the body and the
// transport's error text.

#include <string>
#include <vector>

#include "tessera/core/TSRef.h"
#include "tessera/network/TSHttpRequest.h"

namespace tessera {
namespace network {

class HttpResponse : public Ref {
public:
    // Retains the request for the response's lifetime.
    explicit HttpResponse(HttpRequest* request) : _request(request) {
        if (_request != nullptr) _request->retain();
    }
    ~HttpResponse() override {
        if (_request != nullptr) _request->release();
    }

    HttpRequest* getHttpRequest() const { return _request; }

    bool isSucceed() const { return _succeed; }
    void setSucceed(bool succeed) { _succeed = succeed; }

    std::vector<char>* getResponseData() { return &_responseData; }
    void setResponseData(const std::vector<char>* data) { _responseData = *data; }

    // The status line "HTTP/1.1 <code> <text>" and one "<name>: <value>" line per header
    // field, lines joined by "\n", no newline at the end.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    void setResponseHeader(const std::vector<char>* header) { _responseHeader = *header; }

    long getResponseCode() const { return _responseCode; }
    void setResponseCode(long code) { _responseCode = code; }

    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }
    void setErrorBuffer(const char* text) { _errorBuffer = text != nullptr ? text : ""; }

    // Never written by the client: a cache for script bindings.
    const char* getResponseDataString() const { return _responseDataString.c_str(); }
    void setResponseDataString(const char* text, size_t length) { _responseDataString.assign(text, length); }

protected:
    HttpRequest* _request;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    long _responseCode = 0;
    std::string _errorBuffer;
    std::string _responseDataString;
};

} // namespace network
} // namespace tessera
