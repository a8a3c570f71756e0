#pragma once
// LuaSocket for scripts without files on disk: its C modules and its Lua modules (built
// into the library) are entries of package.preload, so `require "socket.http"` works
// whatever package.path and package.cpath say.

#include <cstddef>

extern "C" {
#include <lua.h>
}

namespace tessera {

// One Lua module of LuaSocket, embedded at build time.
struct EmbeddedLuaModule {
    const char* name;  // the module name: "socket.http"
    const unsigned char* bytes;
    size_t size;
};

// The embedded modules ("ltn12", "mime", "socket", "socket.ftp", ...), generated.
extern const EmbeddedLuaModule kSocketLuaModules[];
extern const size_t kSocketLuaModuleCount;

// Sets "socket.core" and "mime.core", then every embedded Lua module, into
// package.preload; returns 1.
int luaopen_socket_preloads(lua_State* L);

// The network module opener: the socket preloads, then "ts.WebSocket" with its handler
// functions, then "ts.XMLHttpRequest". Registers only when the global "_G" is a table;
// returns 1.
int open_network_bindings(lua_State* L);

// The socket core module opened last by the launch, under the global "socket".
int open_socket_core(lua_State* L);

} // namespace tessera
