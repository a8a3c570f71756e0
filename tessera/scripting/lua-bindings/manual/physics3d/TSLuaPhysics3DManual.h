#pragma once

struct lua_State;

namespace tessera {
// Opens the generated 3D physics classes and adds the hand-written functions. Returns 1.
int open_physics3d_bindings(lua_State* L);
// The hand-written functions alone, into the class tables already registered. Returns 1.
int register_physics3d_manual_bindings(lua_State* L);
} // namespace tessera
