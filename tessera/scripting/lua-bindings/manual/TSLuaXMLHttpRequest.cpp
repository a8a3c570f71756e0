/*
 * Gives Lua an XMLHttpRequest object on top of the engine's HTTP client. A script calls open, may
 * add headers and a handler, then calls send, which passes the request to a detached thread.
 * handleResponse later stores headers, status and body and calls the script's handler, which reads
 * the results through the properties. A request in flight holds a reference to the object, counted
 * in _inFlight, so the object outlives its collection by Lua until the response is in. Reusing the
 * object meanwhile swaps in a new HttpRequest, and the pointer tells old responses from current
 * ones.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaXMLHttpRequest.h"

#include <algorithm>
#include <limits>
#include <new>
#include <sstream>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSUtils.h"
#include "tessera/network/TSHttpClient.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

using network::HttpClient;
using network::HttpRequest;
using network::HttpResponse;

namespace {
// Used both when objects are pushed and when xhrSelf checks the receiver, so the two have to agree
// with the class name registered below.
constexpr const char* kXhrLuaType = "ts.XMLHttpRequest";
constexpr const char* kXhrCountError = "'%s' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n";
} // namespace

LuaMinXmlHttpRequest::LuaMinXmlHttpRequest() {
    _httpRequest = new HttpRequest();
    _httpRequest->setRequestType(HttpRequest::Type::UNKNOWN);
}

// Does not run while a response is pending, because _sendRequest retains the object and
// handleResponse releases it.
LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest() {
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    if (_httpRequest != nullptr) _httpRequest->release();
}

void LuaMinXmlHttpRequest::detachRequestInFlight() {
    // With nothing in flight the request belongs to this object alone and can be changed in place.
    if (_inFlight == 0) return;
    // The client's thread still reads the old request: it keeps it and this object
    // goes on with a copy of its settings.
    auto* fresh = new HttpRequest();
    fresh->setRequestType(_httpRequest->getRequestType());
    fresh->setUrl(_httpRequest->getUrl());
    fresh->setHeaders(_httpRequest->getHeaders());
    // Gives up this object's reference alone. The late response to the old request then fails the
    // pointer comparison in handleResponse and is dropped. The body is not carried over; send()
    // sets it.
    _httpRequest->release();
    _httpRequest = fresh;
}

void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url, bool async) {
    detachRequestInFlight();
    _url = url;
    _meth = method;
    _readyState = OPENED;
    _isAsync = async;
    // The comparison is on the last five characters and exact: "a.json" selects JSON, "a.json?v=1"
    // does not. Other addresses leave the response type as the script set it.
    if (url.size() > 5 && url.compare(url.size() - 5, 5, ".json") == 0) _responseType = ResponseType::JSON;

    // All-lower and all-upper spellings are recognised; a mixed one such as "Post" stays UNKNOWN.
    HttpRequest::Type type = HttpRequest::Type::UNKNOWN;
    if (method == "post" || method == "POST") {
        type = HttpRequest::Type::POST;
    } else if (method == "get" || method == "GET") {
        type = HttpRequest::Type::GET;
    } else if (method == "put" || method == "PUT") {
        type = HttpRequest::Type::PUT;
    } else if (method == "delete" || method == "DELETE") {
        type = HttpRequest::Type::DELETE;
    }
    _httpRequest->setRequestType(type);
    _httpRequest->setUrl(url);

    _isNetwork = true;
    _readyState = OPENED;
    _status = 0;
    // Accepting responses again is harmless for an aborted request still in flight: it was
    // detached above, so its response no longer matches _httpRequest.
    _isAborted = false;
}

// What the last response left in the header map and the error flag is cleared first. The detach
// has to come before the body and headers are set, since another thread may be reading the old
// request.
void LuaMinXmlHttpRequest::send(const char* body, size_t length) {
    detachRequestInFlight();
    _httpHeader.clear();
    _errorFlag = false;
    // A body is attached for post and put alone; with other methods it is ignored and the request
    // still goes out.
    if (length > 0 && (_meth == "post" || _meth == "POST" || _meth == "put" || _meth == "PUT")) {
        _httpRequest->setRequestData(body, length);
    }
    _applyRequestHeaders();
    _sendRequest();
}

// Does not stop the transfer. The flag makes handleResponse drop the response without calling the
// handler, and open() is what resets it.
void LuaMinXmlHttpRequest::abort() {
    _isAborted = true;
    _readyState = UNSENT;
}

// Setting a name twice joins the values: "Accept" with "a" and then "b" becomes "a,b".
void LuaMinXmlHttpRequest::_appendRequestHeader(const std::string& name, const std::string& value) {
    auto found = _requestHeader.find(name);
    if (found != _requestHeader.end()) {
        found->second += "," + value;
    } else {
        _requestHeader[name] = value;
    }
}

void LuaMinXmlHttpRequest::_applyRequestHeaders() {
    if (_requestHeader.empty()) return;
    std::vector<std::string> lines;
    // An entry "Accept" with "a,b" becomes the line "Accept: a,b".
    for (const auto& entry : _requestHeader) lines.push_back(entry.first + ": " + entry.second);
    _httpRequest->setHeaders(lines);
}

void LuaMinXmlHttpRequest::_sendRequest() {
    // The lambda holds a bare `this`. The retain() below keeps that pointer valid even if Lua
    // collects the object meanwhile, and handleResponse gives it back on both of its exits.
    _httpRequest->setResponseCallback(
        [this](HttpClient* client, HttpResponse* response) { handleResponse(client, response); });
    HttpClient::getInstance()->sendOnDetachedThread(_httpRequest);
    ++_inFlight;
    retain();
}

void LuaMinXmlHttpRequest::_parseHeaderLine(const std::string& line) {
    // The split is at the first colon, so a value may contain colons itself, as a Location header
    // with an address does. A repeated name replaces the earlier value.
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        if (!value.empty() && value.back() == '\n') value.pop_back();
        _httpHeader[line.substr(0, colon)] = value;
        return;
    }
    // The status line: "HTTP/1.1 <code> <reason>" gives "<code> <reason>".
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (word.find("HTTP") == std::string::npos) continue;
        std::string code;
        if (!(words >> code)) break;
        std::string rest;
        std::getline(words, rest, '\n');
        if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
        _statusText = code + " " + rest;
        std::istringstream again(rest);
        // getline has used up the stream, so the loop goes on over the reason text. For "HTTP/1.1
        // 404 Not Found" the status text is "404 Not Found"; "Not" and "Found" do not contain
        // "HTTP" and the loop ends. A line with neither a colon nor "HTTP" changes nothing.
        words.swap(again);
    }
}

std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const {
    std::string text;
    for (const auto& entry : _httpHeader) text += entry.first + ": " + entry.second + "\n";
    return text;
}

// The name has to match a stored one. On false, *value is left untouched, which lets the caller
// tell a missing header from an empty one.
bool LuaMinXmlHttpRequest::getResponseHeader(const std::string& name, std::string* value) const {
    auto found = _httpHeader.find(name);
    if (found == _httpHeader.end()) return false;
    *value = found->second;
    return true;
}

void LuaMinXmlHttpRequest::handleResponse(HttpClient*, HttpResponse* response) {
    // Counted down before the handler runs, so that a script calling open() or send() from its
    // handler does not replace a request that has already finished.
    --_inFlight;
    // A request replaced while in flight, or an aborted one, only gives its hold back.
    if (_isAborted || response->getHttpRequest() != _httpRequest) {
        release();
        return;
    }
    if (response->isSucceed()) {
        const std::vector<char>& header = *response->getResponseHeader();
        std::string text(header.begin(), header.end());
        size_t start = 0;
        // After a final newline start equals the size, and one last empty line is parsed without
        // effect. The break ends the loop once no newline is left.
        while (start <= text.size()) {
            const size_t end = text.find('\n', start);
            _parseHeaderLine(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // Every status that arrives is a completed response, 404 as much as 200.
        _readyState = DONE;
        _status = static_cast<int>(response->getResponseCode());
        const std::vector<char>& body = *response->getResponseData();
        _responseData.assign(body.begin(), body.end());
        _dataSize = body.size();
    } else {
        // The client reports a transport failure with -1: the failure code 0 of scripts.
        _errorFlag = true;
        _status = 0;
        _statusText.clear();
    }
    const int handler =
        ScriptHandlerMgr::getInstance()->findScriptHandler(this, ScriptHandlerMgr::HandlerType::XhrReadyStateChange);
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (handler != 0 && engine != nullptr) {
        CommonEventData data(handler, "");
        ScriptEvent event(kCommonEvent, &data);
        engine->sendEvent(&event);
    }
    // Has to stay the last statement: if Lua has already collected the object, this release
    // destroys it.
    release();
}

// ---------------------------------------------------------------- the Lua class

namespace {

// luaL_error does not return, so callers use the result without a null test. Call this before
// creating locals with destructors, which the error would skip.
LuaMinXmlHttpRequest* xhrSelf(lua_State* L, const char* function) {
    auto* self = static_cast<LuaMinXmlHttpRequest*>(luamanual::objectAt(L, 1, kXhrLuaType));
    if (self == nullptr) luaL_error(L, "invalid 'self' in function '%s'", function);
    return self;
}

// Also leaves through luaL_error, so the functions here call it before they build strings.
void xhrCheckCount(lua_State* L, const char* function, bool ok, int expected) {
    if (!ok) luaL_error(L, kXhrCountError, function, luamanual::argc(L), expected);
}

// Nil, a missing argument or a table gives "", while a number is accepted and converted, 42 to
// "42". Taking the length from Lua keeps zero bytes inside the text.
std::string xhrString(lua_State* L, int index) {
    size_t length = 0;
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return text != nullptr ? std::string(text, length) : std::string();
}

int xhr_collect(lua_State* L) {
    auto* self = static_cast<LuaMinXmlHttpRequest*>(luaconv_collected_object(L, "xhr_collect"));
    // Released and not deleted, because a request in flight may hold a second reference.
    if (self != nullptr) self->release();
    return 0;
}

int xhr_new(lua_State* L) {
    const int count = luamanual::argc(L);
    if (count != 0) return luaL_error(L, luamanual::kCountErrorBlank, "XMLHttpRequest", count, 0);
    auto* self = new (std::nothrow) LuaMinXmlHttpRequest();
    if (self == nullptr) return 0;
    tolua_pushusertype(L, self, kXhrLuaType);
    // The reference from new now belongs to Lua, and xhr_collect gives it back.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int xhr_getResponseType(lua_State* L) {
    lua_pushinteger(L, static_cast<int>(xhrSelf(L, "getResponseType")->getResponseType()));
    return 1;
}

int xhr_setResponseType(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "setResponseType");
    xhrCheckCount(L, "setResponseType", luamanual::argc(L) == 1, 1);
    // A number that matches no response type is still stored; getResponse then treats it like
    // plain text through its default branch.
    self->setResponseType(static_cast<LuaMinXmlHttpRequest::ResponseType>(utils::clampToInt(lua_tonumber(L, 2))));
    return 0;
}

int xhr_getWithCredentials(lua_State* L) {
    lua_pushboolean(L, xhrSelf(L, "getWithCredentials")->getWithCredentials());
    return 1;
}

int xhr_setWithCredentials(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "setWithCredentials");
    xhrCheckCount(L, "setWithCredentials", luamanual::argc(L) == 1, 1);
    self->setWithCredentials(lua_toboolean(L, 2) != 0);
    return 0;
}

int xhr_getTimeout(lua_State* L) {
    lua_pushnumber(L, xhrSelf(L, "getTimeout")->getTimeout());
    return 1;
}

int xhr_setTimeout(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "setTimeout");
    xhrCheckCount(L, "setTimeout", luamanual::argc(L) == 1, 1);
    // Milliseconds: a negative number or NaN is none, past the type's range the longest.
    const double timeout = lua_tonumber(L, 2);
    const double longest = static_cast<double>(std::numeric_limits<unsigned int>::max());
    // The limit is applied before the cast, as converting a double beyond the range of unsigned
    // int is undefined. -5 gives 0, and 1e12 gives 4294967295 with a 32-bit unsigned int.
    self->setTimeout(timeout > 0 ? static_cast<unsigned int>(std::min(timeout, longest)) : 0u);
    return 0;
}

int xhr_getReadyState(lua_State* L) {
    lua_pushinteger(L, xhrSelf(L, "getReadyState")->getReadyState());
    return 1;
}

int xhr_getStatus(lua_State* L) {
    lua_pushinteger(L, xhrSelf(L, "getStatus")->getStatus());
    return 1;
}

int xhr_getStatusText(lua_State* L) {
    const std::string& text = xhrSelf(L, "getStatusText")->getStatusText();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int xhr_getResponseText(lua_State* L) {
    const std::string& data = xhrSelf(L, "getResponseText")->getResponseData();
    lua_pushlstring(L, data.data(), data.size());
    return 1;
}

int xhr_getResponse(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "getResponse");
    const std::string& data = self->getResponseData();
    // A failed request sets the error flag, so a DONE state alone is not enough to count as
    // complete.
    const bool complete = self->getReadyState() == LuaMinXmlHttpRequest::DONE && !self->hasError();
    switch (self->getResponseType()) {
    case LuaMinXmlHttpRequest::ResponseType::ARRAY_BUFFER: {
        LuaEngine* engine = LuaEngine::getInstance();
        if (!complete || engine == nullptr || engine->getLuaStack() == nullptr ||
            engine->getLuaStack()->getLuaState() == nullptr) {
            // No result reads as nil in the script, so an unfinished response differs from an
            // empty array.
            return 0;
        }
        LuaVariantArray bytes;
        // The cast through unsigned char makes the byte 0xFF arrive as 255 where char is signed.
        for (char c : data) bytes.push_back(LuaVariant(static_cast<int>(static_cast<unsigned char>(c))));
        engine->getLuaStack()->pushVariantArray(bytes);
        return 1;
    }
    case LuaMinXmlHttpRequest::ResponseType::JSON:
        if (!complete) return 0;
        lua_pushlstring(L, data.data(), data.size());
        return 1;
    // Text is returned whatever the state, so before completion the script gets what has been
    // stored so far.
    default:
        lua_pushlstring(L, data.data(), data.size());
        return 1;
    }
}

int xhr_open(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "open");
    const int count = luamanual::argc(L);
    xhrCheckCount(L, "open", count >= 2, 2);
    const std::string method = xhrString(L, 2);
    const std::string url = xhrString(L, 3);
    // Left out, the third argument means asynchronous; given as nil, it counts as false, because
    // the argument count is what decides.
    const bool async = count < 3 ? true : lua_toboolean(L, 4) != 0;
    self->open(method, url, async);
    return 0;
}

int xhr_send(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "send");
    size_t length = 0;
    const char* body = nullptr;
    // Anything but a single string or number sends without a body. The pointer belongs to Lua and
    // stays valid while the value remains at index 2 during the call.
    if (luamanual::argc(L) == 1 && lua_isstring(L, 2)) body = lua_tolstring(L, 2, &length);
    self->send(body, body != nullptr ? length : 0);
    return 0;
}

int xhr_abort(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "abort");
    // A call with arguments does nothing and raises no error.
    if (luamanual::argc(L) == 0) self->abort();
    return 0;
}

int xhr_setRequestHeader(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "setRequestHeader");
    xhrCheckCount(L, "setRequestHeader", luamanual::argc(L) == 2, 2);
    self->_appendRequestHeader(xhrString(L, 2), xhrString(L, 3));
    return 0;
}

int xhr_getAllResponseHeaders(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "getAllResponseHeaders");
    xhrCheckCount(L, "getAllResponseHeaders", luamanual::argc(L) == 0, 0);
    const std::string text = self->getAllResponseHeaders();
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int xhr_getResponseHeader(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "getResponseHeader");
    xhrCheckCount(L, "getResponseHeader", luamanual::argc(L) == 1, 1);
    std::string value;
    // A missing header returns no value, which a script reads as nil, while a header with an empty
    // value returns "".
    if (!self->getResponseHeader(xhrString(L, 2), &value)) return 0;
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

int xhr_registerScriptHandler(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "registerScriptHandler");
    xhrCheckCount(L, "registerScriptHandler", luamanual::argc(L) == 1, 1);
    tolua_Error err;
    // The function is checked before it is stored, so a wrong argument leaves no reference behind.
    // The leading "#f" makes tolua_error add the details of the wrong argument.
    if (!toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err)) {
        tolua_error(L, "#ferror in function 'registerScriptHandler'.", &err);
        return 0;
    }
    const int handler = toluafix_store_function(L, 2);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler,
                                                          ScriptHandlerMgr::HandlerType::XhrReadyStateChange);
    return 0;
}

int xhr_unregisterScriptHandler(lua_State* L) {
    LuaMinXmlHttpRequest* self = xhrSelf(L, "unregisterScriptHandler");
    xhrCheckCount(L, "unregisterScriptHandler", luamanual::argc(L) == 0, 0);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, ScriptHandlerMgr::HandlerType::XhrReadyStateChange);
    return 0;
}

} // namespace

int register_xml_http_request(lua_State* L) {
    tolua_usertype(L, kXhrLuaType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ts", 0);
    tolua_beginmodule(L, "ts");
    // "ts.Ref" as the base lets scripts use the object where that type is expected, and
    // xhr_collect is the function the collector runs for it.
    tolua_cclass(L, "XMLHttpRequest", kXhrLuaType, "ts.Ref", xhr_collect);
    tolua_beginmodule(L, "XMLHttpRequest");
    tolua_variable(L, "responseType", xhr_getResponseType, xhr_setResponseType);
    tolua_variable(L, "withCredentials", xhr_getWithCredentials, xhr_setWithCredentials);
    tolua_variable(L, "timeout", xhr_getTimeout, xhr_setTimeout);
    // From here on the properties have no native setter: their values change through open, abort
    // and handleResponse, not by assignment from a script.
    tolua_variable(L, "readyState", xhr_getReadyState, nullptr);
    tolua_variable(L, "status", xhr_getStatus, nullptr);
    tolua_variable(L, "statusText", xhr_getStatusText, nullptr);
    tolua_variable(L, "responseText", xhr_getResponseText, nullptr);
    tolua_variable(L, "response", xhr_getResponse, nullptr);
    tolua_function(L, "new", xhr_new);
    tolua_function(L, "open", xhr_open);
    tolua_function(L, "send", xhr_send);
    tolua_function(L, "abort", xhr_abort);
    tolua_function(L, "setRequestHeader", xhr_setRequestHeader);
    tolua_function(L, "getAllResponseHeaders", xhr_getAllResponseHeaders);
    tolua_function(L, "getResponseHeader", xhr_getResponseHeader);
    tolua_function(L, "registerScriptHandler", xhr_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", xhr_unregisterScriptHandler);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

} // namespace tessera
