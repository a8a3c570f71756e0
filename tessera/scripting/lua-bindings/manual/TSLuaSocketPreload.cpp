#include "tessera/scripting/lua-bindings/manual/TSLuaSocketPreload.h"

#include "tessera/scripting/lua-bindings/manual/TSLuaWebSocket.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaXMLHttpRequest.h"

extern "C" {
#include <lauxlib.h>
// LuaSocket's openers (liblua5.1-socket.a, liblua5.1-mime.a). Its headers include a
// private compatibility header that the Debian package does not ship.
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace tessera {

namespace {
// package.preload entry of an embedded module; upvalue 1 is its index. Called by
// require with the module name, like a file loader's chunk.
int socketPreloadLuaModule(lua_State* L) {
    const auto index = static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(1)));
    const EmbeddedLuaModule& module = kSocketLuaModules[index];
    if (luaL_loadbuffer(L, reinterpret_cast<const char*>(module.bytes), module.size, module.name) != 0) {
        return lua_error(L);
    }
    lua_pushstring(L, module.name);
    lua_call(L, 1, 1);
    return 1;
}

// socket.sleep(seconds): LuaSocket hands the system's sleep the time it is given, and for NaN
// (and the negatives it lets through) the system refuses it; LuaSocket then sleeps again on a
// remainder the system never wrote, which may never end. Such a time sleeps not at all; a
// long one still sleeps (upvalue 1: LuaSocket's own function).
int socketSleep(lua_State* L) {
    const lua_Number seconds = luaL_checknumber(L, 1);
    if (!(seconds > 0)) return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushnumber(L, seconds);
    lua_call(L, 1, 0);
    return 0;
}

// "socket.core": LuaSocket's module with its sleep wrapped.
int socketCoreOpener(lua_State* L) {
    const int results = luaopen_socket_core(L);
    if (results < 1 || !lua_istable(L, -1)) return results;
    lua_getfield(L, -1, "sleep");
    if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != socketSleep) {
        lua_pushcclosure(L, socketSleep, 1);
        lua_setfield(L, -2, "sleep");
    } else {
        lua_pop(L, 1);
    }
    return 1;
}

void socketSetPreload(lua_State* L, int preload, const char* name, lua_CFunction opener) {
    lua_pushcfunction(L, opener);
    lua_setfield(L, preload, name);
}
} // namespace

int luaopen_socket_preloads(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 1;
    }
    lua_getfield(L, -1, "preload");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 1;
    }
    const int preload = lua_gettop(L);
    socketSetPreload(L, preload, "socket.core", socketCoreOpener);
    socketSetPreload(L, preload, "mime.core", luaopen_mime_core);
    for (size_t i = 0; i < kSocketLuaModuleCount; ++i) {
        lua_pushinteger(L, static_cast<lua_Integer>(i));
        lua_pushcclosure(L, socketPreloadLuaModule, 1);
        lua_setfield(L, preload, kSocketLuaModules[i].name);
    }
    lua_settop(L, top);
    return 1;
}

int open_network_bindings(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        luaopen_socket_preloads(L);
        tolua_web_socket_open(L);
        register_web_socket_manual(L);
        register_xml_http_request(L);
    }
    lua_pop(L, 1);
    return 1;
}

int open_socket_core(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "require");
    lua_pushstring(L, "socket.core");
    if (lua_pcall(L, 1, 1, 0) == 0 && lua_istable(L, -1)) lua_setglobal(L, "socket");
    lua_settop(L, top);
    return 1;
}

} // namespace tessera
