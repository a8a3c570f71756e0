#pragma once
// The widget module: the generated "tsui" classes plus the methods that take Lua
// functions, the margin table and the focus listener's script handler.

struct lua_State;

namespace tessera {

// Adds the hand-written widget methods to the class tables already registered.
int register_ui_manual_bindings(lua_State* L);
// The loading callbacks of "tsexp.WebView" (skipped when that class is not registered).
int register_webview_manual_bindings(lua_State* L);
// The event listener of "tsexp.VideoPlayer" (skipped when that class is not registered).
int register_videoplayer_manual_bindings(lua_State* L);
// Opens module "tsui" and its additions; 1.
int open_ui_bindings(lua_State* L);

} // namespace tessera
