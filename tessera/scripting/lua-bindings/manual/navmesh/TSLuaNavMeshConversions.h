#pragma once
// The navigation records as Lua tables, in the verbs of TSLuaBasicConversions.h.

extern "C" {
#include <lua.h>
}

#include "tessera/navmesh/TSNavMeshAgent.h"

// A table; a field that is not a number takes its default, the two ranges from the radius read.
bool luaconv_read_navmeshagentparam(lua_State* L, int index, tessera::NavAgentParams* out,
                                    const char* functionName = nullptr);
void luaconv_push_navmeshagentparam(lua_State* L, const tessera::NavAgentParams& params);
// {startPosition = {x, y, z}, endPosition = {x, y, z}}.
void luaconv_push_offmeshlinkdata(lua_State* L, const tessera::OffMeshLinkInfo& link);

namespace tessera {
// Opens the generated navigation classes and adds "move" to "ts.NavMeshAgent". Returns 1.
int open_navmesh_bindings(lua_State* L);
} // namespace tessera
