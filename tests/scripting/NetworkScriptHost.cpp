/*
 * Gives Lua test scripts a "testnet" table whose functions start local Python servers and return
 * their ports. Servers sit in one static map, keyed by kind or by update root, so asking again for
 * a key reuses the server already made. The map outlives any single Lua state and is emptied when
 * the host is stopped.
 */
#include "NetworkScriptHost.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "support/LocalServer.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSString.h"
#include "tessera/network/TSHttpClient.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaWebSocket.h"

namespace tessera {
namespace testing {

namespace {

std::map<std::string, std::unique_ptr<LocalServer>>& netHostServers() {
    static std::map<std::string, std::unique_ptr<LocalServer>> servers;
    return servers;
}

int netHost_start(lua_State* L) {
    static const std::map<std::string, std::string> kScripts = {
        {"http", "http_test_server.py"},
        {"echo", "ws_echo_server.py"},
        {"frames", "ws_frame_server.py"},
    };
    const std::string kind = luaL_checkstring(L, 1);
    auto script = kScripts.find(kind);
    if (script == kScripts.end()) return luaL_error(L, "no test server of kind '%s'", kind.c_str());
    // Looked up after the kind is checked, because operator[] inserts: an unknown kind leaves no
    // empty entry behind. A server whose port is 0 stays in the map, so a later call does not
    // construct it again.
    auto& server = netHostServers()[kind];
    if (!server) server.reset(new LocalServer(LocalServer::python(script->second)));
    if (server->port() == 0) return luaL_error(L, "the %s server did not start", kind.c_str());
    lua_pushinteger(L, server->port());
    return 1;
}

// The updater tests' server over a directory of the script's own.
int netHost_startUpdate(lua_State* L) {
    const std::string root = luaL_checkstring(L, 1);
    // The prefix keeps roots apart from kinds: a root named "http" is stored as "update:http".
    auto& server = netHostServers()["update:" + root];
    if (!server) {
        const std::string script =
            (std::filesystem::path(TESSERA_TEST_FIXTURES) / ".." / ".." / "updater" / "update_test_server.py")
                .lexically_normal();
        server.reset(new LocalServer({"/usr/bin/python3", "-u", "-B", script, "--root", root}));
    }
    if (server->port() == 0) return luaL_error(L, "the update server did not start");
    lua_pushinteger(L, server->port());
    return 1;
}

int netHost_stringArray(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    __Array* array = __Array::create();
    // Stops at the first nil, so {"a", nil, "b"} gives an array of one string.
    for (int i = 1;; ++i) {
        lua_rawgeti(L, 1, i);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        array->addObject(__String::create(lua_tostring(L, -1)));
        lua_pop(L, 1);
    }
    tolua_pushusertype(L, array, "TSArray");
    return 1;
}

// Yields in a loop on the calling thread until the count is reached. Gives false for a missing
// socket or after ten seconds; a count of 0 is true at once for a real socket.
int netHost_waitBacklog(lua_State* L) {
    auto* socket = static_cast<LuaWebSocket*>(tolua_tousertype(L, 1, nullptr));
    const auto count = static_cast<size_t>(luaL_checkinteger(L, 2));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool reached = socket != nullptr;
    while (reached && socket->getPendingDeliveries() < count) {
        if (std::chrono::steady_clock::now() > deadline) reached = false;
        std::this_thread::yield();
    }
    lua_pushboolean(L, reached);
    return 1;
}

int netHost_clientTimeout(lua_State* L) {
    network::HttpClient::getInstance()->setTimeoutForConnect(static_cast<int>(luaL_checkinteger(L, 1)));
    return 0;
}

const luaL_Reg kNetHostFunctions[] = {
    {"start", netHost_start},
    {"startUpdate", netHost_startUpdate},
    {"stringArray", netHost_stringArray},
    {"waitBacklog", netHost_waitBacklog},
    {"clientTimeout", netHost_clientTimeout},
    {nullptr, nullptr},
};

} // namespace

void registerNetworkTestHost(lua_State* L) {
    // The older container classes get their script names later; the protocol list needs one.
    luaL_getmetatable(L, "TSArray");
    const bool known = lua_istable(L, -1);
    lua_pop(L, 1);
    // Registered only when the registry has no metatable of that name, so an existing one is left
    // alone.
    if (!known) tolua_usertype(L, "TSArray");
    luaL_register(L, "testnet", kNetHostFunctions);
    lua_pop(L, 1);
}

// The client goes before the servers, so it is not left running with its servers gone.
void stopNetworkTestHost() {
    network::HttpClient::destroyInstance();
    netHostServers().clear();
}

} // namespace testing
} // namespace tessera
