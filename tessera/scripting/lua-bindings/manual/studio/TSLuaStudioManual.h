#pragma once

struct lua_State;

namespace tessera {

// Opens module "tss" (the generated armature and timeline classes) and adds the hand-written
// functions: animation and timeline listeners, the bone flags and the timeline cache
// singleton. Returns 1.
int open_studio_bindings(lua_State* L);

// Adds to "ts.CsbLoader" the two loader functions a script needs beyond the generated ones:
// createNode with a per-node Lua function, and createTimeline.
int register_csloader_manual_bindings(lua_State* L);

} // namespace tessera
