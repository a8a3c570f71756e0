#pragma once
// "ts.WebSocket": the engine's WebSocket client as its own delegate. Its events reach the
// Lua functions a script registered under handler types 16 (open), 17 (message), 18
// (close) and 19 (error, never called). Lua owns the socket: collecting it closes the
// connection without calling any Lua function.

#include "tessera/network/TSWebSocket.h"

struct lua_State;

namespace tessera {

class LuaWebSocket : public network::WebSocket, public network::WebSocket::Delegate {
public:
    // Removes the socket's handlers, then closes it.
    ~LuaWebSocket() override;

    void onOpen(network::WebSocket* socket) override;
    void onMessage(network::WebSocket* socket, const network::WebSocket::Data& data) override;
    void onClose(network::WebSocket* socket) override;
    void onError(network::WebSocket* socket, const network::WebSocket::ErrorCode& error) override;
};

// Declares "ts.WebSocket" with create, createByAProtocol, createByProtocolArray,
// getReadyState, close and sendString; returns 1.
int tolua_web_socket_open(lua_State* L);
// Adds registerScriptHandler and unregisterScriptHandler to "ts.WebSocket" when the
// class exists; returns 1.
int register_web_socket_manual(lua_State* L);

} // namespace tessera
