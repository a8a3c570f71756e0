#pragma once
// The hand-written script additions of the script-drawn node: "ts.GLNode", the
// "ts.DrawPrimitives" module and the global "gl" table; the older generation's classes
// and functions, and the script cast that understands their names.

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

namespace tessera {

// "ts.GLNode" with create and setShaderProgram, module "ts.DrawPrimitives", module
// "gl". Returns 1.
int register_gl_bindings(lua_State* L);
// registerScriptDrawHandler / unregisterScriptDrawHandler on "ts.GLNode" when that
// class is registered; 0 without a state, else 1.
int register_glnode_draw_handler_bindings(lua_State* L);

namespace luamanual {
// Tests arguments 1.. against `signature` (n number, s string, b boolean, t table,
// T table or absent, N number or absent), then that nothing follows.
bool scriptArgsOk(lua_State* L, const char* signature, tolua_Error* err);
// Raises "#ferror in function '<errorName>'." through tolua_error.
int scriptArgError(lua_State* L, const char* errorName, tolua_Error* err);
// Stores the functions of "gl" into the table on top of the stack.
void registerGLFunctions(lua_State* L);
// "ts.LabelBMFont" and "ts.LabelTTF" with their functions and both type-map entries,
// in module "ts" of the table on top of the stack.
void registerDeprecatedLabels(lua_State* L);
// Stores the functions of "DrawPrimitives" into the module table on top of the stack.
void registerDrawPrimitivesFunctions(lua_State* L);
} // namespace luamanual

// "TSPoint", "TSRect", "TSSize", "TSArray", "TSString", the label classes and the kmGL
// globals. Returns 0.
int register_deprecated_classes(lua_State* L);
// The replaced tolua.cast. Returns 0.
int register_deprecated_functions(lua_State* L);

} // namespace tessera
