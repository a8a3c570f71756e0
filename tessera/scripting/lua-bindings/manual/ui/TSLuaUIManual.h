#pragma once
// The widget module: the generated "tsui" classes plus the methods that take Lua
// functions, the margin table and the focus listener's script handler.

struct lua_State;

namespace tessera {

// Adds the hand-written widget methods to the class tables already registered.
int register_ui_manual_bindings(lua_State* L);
// Opens module "tsui" and its additions; 1.
int open_ui_bindings(lua_State* L);

} // namespace tessera
