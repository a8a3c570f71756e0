#pragma once
// The script tests' access to the network test servers: a "testnet" table with
//   testnet.start(kind)           starts "http", "echo" or "frames" once, returns its port
//   testnet.startUpdate(root)     starts the updater tests' server over `root`, returns its port
//   testnet.stringArray{...}      a "TSArray" of strings, as the engine's older classes hold them
//   testnet.waitBacklog(ws, n)    holds the main thread until the socket has n events queued
//   testnet.clientTimeout(s)      the HTTP client's connect timeout

struct lua_State;

namespace tessera {
namespace testing {

void registerNetworkTestHost(lua_State* L);
// Stops the servers and ends the HTTP client; after the Lua state is gone.
void stopNetworkTestHost();

} // namespace testing
} // namespace tessera
