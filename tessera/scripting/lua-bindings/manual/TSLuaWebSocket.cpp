/*
 * Binds a WebSocket client to Lua, with the socket acting as its own delegate. The create
 * functions check their arguments and meet in wsPushNew, which starts the connection and gives the
 * object to Lua's collector. Incoming events look up the script's function in ScriptHandlerMgr by
 * socket and event type: open and close travel as common events, while a message is pushed on the
 * Lua stack and the handler called directly. tolua_web_socket_open has to run before
 * register_web_socket_manual, which adds the handler functions to the class declared there.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaWebSocket.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSString.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

using network::WebSocket;
using HandlerType = ScriptHandlerMgr::HandlerType;

namespace {

constexpr const char* kWsLuaType = "ts.WebSocket";

int wsFindHandler(LuaWebSocket* socket, HandlerType type) {
    return ScriptHandlerMgr::getInstance()->findScriptHandler(socket, type);
}

// A handler of 0 means the script registered none for the event. `event` points at `data`, so both
// have to live until sendEvent returns.
void wsSendCommonEvent(int handler) {
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (handler == 0 || engine == nullptr) return;
    CommonEventData data(handler, "");
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

LuaStack* wsLuaStack() {
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    // The engine in use may run another script language, so its type is checked before the
    // static_cast, which checks nothing itself.
    if (engine == nullptr || engine->getScriptType() != kScriptTypeLua) return nullptr;
    LuaStack* stack = static_cast<LuaEngine*>(engine)->getLuaStack();
    return stack != nullptr && stack->getLuaState() != nullptr ? stack : nullptr;
}

} // namespace

LuaWebSocket::~LuaWebSocket() {
    // Must come before close(): a close event that arrives while closing then finds no handler,
    // and the collector does not re-enter the script.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
    // Closed while the whole object lives: with no handler left, no Lua function runs.
    close();
}

void LuaWebSocket::onOpen(WebSocket* socket) {
    auto* self = dynamic_cast<LuaWebSocket*>(socket);
    if (self != nullptr) wsSendCommonEvent(wsFindHandler(self, HandlerType::WebSocketOpen));
}

void LuaWebSocket::onMessage(WebSocket* socket, const WebSocket::Data& data) {
    auto* self = dynamic_cast<LuaWebSocket*>(socket);
    if (self == nullptr) return;
    const int handler = wsFindHandler(self, HandlerType::WebSocketMessage);
    LuaStack* stack = wsLuaStack();
    // The checks come before anything is pushed, so giving up here leaves the Lua stack as it was.
    if (handler <= 0 || stack == nullptr) return;
    if (data.isBinary) {
        if (data.bytes == nullptr) return;
        LuaVariantArray bytes;
        for (ssize_t i = 0; i < data.length; ++i) {
            // Going through unsigned char keeps bytes from 128 up positive where char is signed:
            // the byte 0xFF reaches the script as 255 and not as -1. An empty binary message with
            // a valid pointer gives an empty array.
            bytes.push_back(LuaVariant(static_cast<int>(static_cast<unsigned char>(data.bytes[i]))));
        }
        stack->pushVariantArray(bytes);
    } else {
        stack->pushString(data.bytes != nullptr ? data.bytes : "", static_cast<int>(data.length));
    }
    // The 1 is the number of arguments, the single value pushed above. Clearing the stack
    // afterwards drops whatever the call left behind.
    stack->executeHandler(handler, 1);
    stack->clearStack();
}

void LuaWebSocket::onClose(WebSocket* socket) {
    auto* self = dynamic_cast<LuaWebSocket*>(socket);
    if (self != nullptr) wsSendCommonEvent(wsFindHandler(self, HandlerType::WebSocketClose));
}

// Scripts learn of a failure through the close that follows it.
void LuaWebSocket::onError(WebSocket*, const WebSocket::ErrorCode&) {}

// ---------------------------------------------------------------- the Lua class

namespace {

int wsTypeError(lua_State* L, const char* function, tolua_Error* err) {
    // No local with a destructor: tolua_error does not return.
    char message[96];
    // tolua_error takes a leading "#f" as a request to add which argument had the wrong type, and
    // prints the text from "error" on.
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", function);
    tolua_error(L, message, err);
    return 0;
}

LuaWebSocket* wsSelf(lua_State* L) { return static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr)); }

int ws_collect(lua_State* L) {
    // Lua is the sole owner, so the object is deleted outright; the destructor then drops the
    // handlers and closes the connection.
    delete static_cast<LuaWebSocket*>(luaconv_collected_object(L, "ws_collect"));
    return 0;
}

// A new socket for the script, connecting to `url`, owned by Lua's collector.
int wsPushNew(lua_State* L, const std::string& url, const std::vector<std::string>* protocols) {
    auto* socket = new (std::nothrow) LuaWebSocket();
    if (socket == nullptr) return 0;
    // The socket is passed as its own delegate, which is why the event methods can cast their
    // socket argument back to LuaWebSocket.
    socket->init(*socket, url, protocols);
    tolua_pushusertype(L, socket, kWsLuaType);
    // Hands ownership to Lua. Without this entry the collector would not run ws_collect for the
    // object and the socket would stay open.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int ws_create(lua_State* L) {
    tolua_Error err;
    // Index 1 is the class table, as in ts.WebSocket:create(url), and tolua_isnoobj refuses extra
    // arguments. The checks run before a std::string exists, because the error jump would skip its
    // destructor.
    if (!tolua_isusertable(L, 1, kWsLuaType, 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        return wsTypeError(L, "create", &err);
    }
    return wsPushNew(L, tolua_tostring(L, 2, ""), nullptr);
}

int ws_createByAProtocol(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kWsLuaType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isstring(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        return wsTypeError(L, "createByAProtocol", &err);
    }
    const std::vector<std::string> protocols = {tolua_tostring(L, 3, "")};
    return wsPushNew(L, tolua_tostring(L, 2, ""), &protocols);
}

int ws_createByProtocolArray(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, kWsLuaType, 0, &err) || !tolua_isstring(L, 2, 0, &err) ||
        !tolua_isusertype(L, 3, "TSArray", 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        return wsTypeError(L, "createByProtocolArray", &err);
    }
    std::vector<std::string> protocols;
    auto* array = static_cast<__Array*>(tolua_tousertype(L, 3, nullptr));
    for (ssize_t i = 0; array != nullptr && i < array->count(); ++i) {
        auto* name = dynamic_cast<__String*>(array->objectAtIndex(i));
        // With the elements "chat", a number object and "v2", just "chat" is offered; names before
        // the stop are kept.
        if (name == nullptr) break;  // the names end at the first element that is none
        protocols.push_back(name->getCString());
    }
    return wsPushNew(L, tolua_tostring(L, 2, ""), &protocols);
}

int ws_getReadyState(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWsLuaType, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        return wsTypeError(L, "getReadyState", &err);
    }
    LuaWebSocket* self = wsSelf(L);
    // -1 stands for a receiver without a native object.
    lua_pushinteger(L, self != nullptr ? static_cast<int>(self->getReadyState()) : -1);
    return 1;
}

int ws_close(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWsLuaType, 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        return wsTypeError(L, "close", &err);
    }
    if (LuaWebSocket* self = wsSelf(L)) self->close();
    return 0;
}

int ws_sendString(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWsLuaType, 0, &err) || !tolua_isstring(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        return wsTypeError(L, "sendString", &err);
    }
    LuaWebSocket* self = wsSelf(L);
    size_t length = 0;
    const char* text = lua_tolstring(L, 2, &length);
    // lua_tolstring gives null for nil, and nothing is sent then.
    if (self == nullptr || text == nullptr) return 0;
    // A zero byte inside makes it binary: the text form stops at the first one.
    if (std::strlen(text) == length) {
        self->send(std::string(text, length));
    } else {
        self->send(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned int>(length));
    }
    return 0;
}

// Open, message, close and error.
constexpr int kWsHandlerKinds = static_cast<int>(HandlerType::WebSocketError) -
                                static_cast<int>(HandlerType::WebSocketOpen) + 1;

int ws_registerScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWsLuaType, 0, &err) || !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 3, 0, &err) || !tolua_isnoobj(L, 4, &err)) {
        return wsTypeError(L, "registerScriptHandler", &err);
    }
    LuaWebSocket* self = wsSelf(L);
    if (self == nullptr) return 0;
    const int kind = luamanual::handlerKind(L, 3, kWsHandlerKinds);
    // Tested before the function is stored, so a refused event leaves no stored reference that
    // nobody would remove.
    if (kind < 0) return 0;  // no such event: nothing would ever call it
    const int handler = toluafix_store_function(L, 2);
    // Kinds count from the open event: kind 2 gives 16 + 2 = 18, the close type.
    const auto type = static_cast<HandlerType>(static_cast<int>(HandlerType::WebSocketOpen) + kind);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(self, handler, type);
    return 0;
}

int ws_unregisterScriptHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kWsLuaType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        return wsTypeError(L, "unregisterScriptHandler", &err);
    }
    LuaWebSocket* self = wsSelf(L);
    if (self == nullptr) return 0;
    const int kind = luamanual::handlerKind(L, 2, kWsHandlerKinds);
    if (kind < 0) return 0;
    const auto type = static_cast<HandlerType>(static_cast<int>(HandlerType::WebSocketOpen) + kind);
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(self, type);
    return 0;
}

// The null pair ends the list; functions added after it would not be seen.
const luaL_Reg kWsHandlerFunctions[] = {
    {"registerScriptHandler", ws_registerScriptHandler},
    {"unregisterScriptHandler", ws_unregisterScriptHandler},
    {nullptr, nullptr},
};

} // namespace

int tolua_web_socket_open(lua_State* L) {
    tolua_usertype(L, kWsLuaType);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ts", 0);
    tolua_beginmodule(L, "ts");
    // The empty base name declares no parent class. ws_collect is named as the collector here and
    // does the deleting for objects that wsPushNew registered.
    tolua_cclass(L, "WebSocket", kWsLuaType, "", ws_collect);
    tolua_beginmodule(L, "WebSocket");
    tolua_function(L, "create", ws_create);
    tolua_function(L, "createByAProtocol", ws_createByAProtocol);
    tolua_function(L, "createByProtocolArray", ws_createByProtocolArray);
    tolua_function(L, "getReadyState", ws_getReadyState);
    tolua_function(L, "close", ws_close);
    tolua_function(L, "sendString", ws_sendString);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int register_web_socket_manual(lua_State* L) {
    luamanual::addFunctions(L, kWsLuaType, kWsHandlerFunctions);
    return 1;
}

} // namespace tessera
