#pragma once
// "ts.XMLHttpRequest": the scripts' HTTP requests, a small part of the browser object
// (open, setRequestHeader, send, abort, the response getters and one completion
// handler) over the engine's HTTP client. One engine request serves every send.

#include <cstdint>
#include <map>
#include <string>

#include "tessera/core/TSRef.h"

struct lua_State;

namespace tessera {

namespace network {
class HttpClient;
class HttpRequest;
class HttpResponse;
} // namespace network

class LuaMinXmlHttpRequest : public Ref {
public:
    enum class ResponseType : int32_t {
        STRING = 0,
        ARRAY_BUFFER = 1,
        BLOB = 2,
        DOCUMENT = 3,
        JSON = 4,
    };

    // 0 not sent (or aborted), 1 opened, 4 done.
    static constexpr int UNSENT = 0;
    static constexpr int OPENED = 1;
    static constexpr int DONE = 4;

    LuaMinXmlHttpRequest();
    // Removes the object's handlers and releases the engine request.
    ~LuaMinXmlHttpRequest() override;

    void open(const std::string& method, const std::string& url, bool async);
    // `body` is sent for POST and PUT only.
    void send(const char* body, size_t length);
    void abort();

    void _appendRequestHeader(const std::string& name, const std::string& value);
    // Copies the request headers into the engine request; an empty map keeps its list.
    void _applyRequestHeaders();
    // Hands the request to the client and holds this object until the completion.
    void _sendRequest();
    void _parseHeaderLine(const std::string& line);

    // "name: value\n" for every response header, names in byte order.
    std::string getAllResponseHeaders() const;
    // False when the last response had no such header.
    bool getResponseHeader(const std::string& name, std::string* value) const;

    int getReadyState() const { return _readyState; }
    int getStatus() const { return _status; }
    const std::string& getStatusText() const { return _statusText; }
    const std::string& getResponseData() const { return _responseData; }
    bool hasError() const { return _errorFlag; }
    ResponseType getResponseType() const { return _responseType; }
    void setResponseType(ResponseType type) { _responseType = type; }
    unsigned int getTimeout() const { return _timeout; }
    void setTimeout(unsigned int timeout) { _timeout = timeout; }
    bool getWithCredentials() const { return _withCredentials; }
    void setWithCredentials(bool value) { _withCredentials = value; }
    network::HttpRequest* getHttpRequest() const { return _httpRequest; }

private:
    void handleResponse(network::HttpClient* client, network::HttpResponse* response);
    // A new engine request in place of one still in flight, which must not change.
    void detachRequestInFlight();

    std::string _url;
    std::string _meth;
    std::string _type;
    std::string _responseData;
    uint64_t _dataSize = 0;
    int _readyState = UNSENT;
    int _status = 0;
    std::string _statusText;
    ResponseType _responseType = ResponseType::STRING;
    unsigned int _timeout = 0;
    bool _isAsync = false;
    network::HttpRequest* _httpRequest = nullptr;
    bool _isNetwork = true;
    bool _withCredentials = true;
    std::map<std::string, std::string> _httpHeader;
    std::map<std::string, std::string> _requestHeader;
    bool _errorFlag = false;
    bool _isAborted = false;
    // Sends whose completion has not come back yet.
    int _inFlight = 0;
};

// Declares "ts.XMLHttpRequest" (base "ts.Ref") with its properties and functions;
// returns 1.
int register_xml_http_request(lua_State* L);

} // namespace tessera
