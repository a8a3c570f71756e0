// "ts.GLNode" and its draw handler, and the registration of "ts.DrawPrimitives" and the
// "gl" table beside it.

#include <new>
#include <typeinfo>

#include "tessera/renderer/TSGLProgram.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"
#include "tessera/scripting/lua-bindings/manual/tessera/TSGLNode.h"
#include "tessera/scripting/lua-bindings/manual/tessera/TSLuaGLFunctions.h"

namespace {

using tessera::ScriptHandlerMgr;

// A userdata whose object died still passes the type test but holds a null pointer, and tolua++
// lets nil through as an object, so the pointer is tested here. luaL_error does not return, so
// callers may use the result unchecked.
GLNode* glnodeSelf(lua_State* L, const char* name) {
    auto* node = static_cast<GLNode*>(tolua_tousertype(L, 1, nullptr));
    if (node == nullptr) luaL_error(L, "invalid 'self' in function '%s'", name);
    return node;
}

int glnode_create(lua_State* L) {
    tolua_Error err;
    // `create` is called on the class itself, so argument 1 is tested as the class table, not as
    // an object.
    if (!tolua_isusertable(L, 1, "ts.GLNode", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        return tessera::luamanual::scriptArgError(L, "create", &err);
    }
    GLNode* node = new (std::nothrow) GLNode();
    if (node == nullptr) return 0;
    // The creation reference goes to the autorelease pool, and the push below takes none, so the
    // node must be retained elsewhere, for instance by a parent, to outlive the pool.
    node->autorelease();
    toluafix_push_ref_object(L, static_cast<int>(node->_ID), &node->_luaID, node, "ts.GLNode");
    return 1;
}

int glnode_setShaderProgram(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ts.GLNode", 0, &err) || !tolua_isusertype(L, 2, "ts.GLProgram", 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        return tessera::luamanual::scriptArgError(L, "setShaderProgram", &err);
    }
    GLNode* node = glnodeSelf(L, "setShaderProgram");
    node->setGLProgram(static_cast<tessera::GLProgram*>(tolua_tousertype(L, 2, nullptr)));
    return 0;
}

int glnode_registerScriptDrawHandler(lua_State* L) {
    tolua_Error err;
    // nil is refused first, then anything that is not a function; a handler is removed through
    // unregisterScriptDrawHandler, not by registering nil.
    if (!tolua_isusertype(L, 1, "ts.GLNode", 0, &err) || tolua_isvaluenil(L, 2, &err) ||
        !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnoobj(L, 3, &err)) {
        return tessera::luamanual::scriptArgError(L, "registerScriptDrawHandler", &err);
    }
    GLNode* node = glnodeSelf(L, "registerScriptDrawHandler");
    const int handler = toluafix_store_function(L, 2);
    // The node and GLNodeDraw together identify the handler. unregisterScriptDrawHandler passes
    // the same pair, so the two must keep the same type; that is why it needs no handler id.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, handler, ScriptHandlerMgr::HandlerType::GLNodeDraw);
    return 0;
}

int glnode_unregisterScriptDrawHandler(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "ts.GLNode", 0, &err) || !tolua_isnoobj(L, 2, &err)) {
        return tessera::luamanual::scriptArgError(L, "unregisterScriptDrawHandler", &err);
    }
    GLNode* node = glnodeSelf(L, "unregisterScriptDrawHandler");
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(node, ScriptHandlerMgr::HandlerType::GLNodeDraw);
    return 0;
}

// Only for a node whose ownership a script took; pushed nodes are reference counted.
int glnode_collect(lua_State* L) {
    delete static_cast<GLNode*>(luaconv_collected_object(L, "glnode_collect"));
    return 0;
}

} // namespace

namespace tessera {

// Each tolua_beginmodule leaves a table on the stack that its tolua_endmodule takes off, so the
// pairs must stay matched. "DrawPrimitives" opens inside "ts" and becomes ts.DrawPrimitives; "gl"
// opens after "ts" is closed and becomes a global table.
int register_gl_bindings(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "ts.GLNode");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ts", 0);
    tolua_beginmodule(L, "ts");
    tolua_cclass(L, "GLNode", "ts.GLNode", "ts.Node", glnode_collect);
    tolua_beginmodule(L, "GLNode");
    tolua_function(L, "create", glnode_create);
    tolua_function(L, "setShaderProgram", glnode_setShaderProgram);
    tolua_endmodule(L);
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");
    luamanual::registerDrawPrimitivesFunctions(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_module(L, "gl", 0);
    tolua_beginmodule(L, "gl");
    luamanual::registerGLFunctions(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Lets luaTypeNameOf find "ts.GLNode" from the runtime type when a node is pushed as a plain
    // Ref.
    recordLuaTypeName(typeid(GLNode).name(), "GLNode", "ts.GLNode");
    return 1;
}

// Writes straight into the class metatable that register_gl_bindings put in the registry, so it
// must run afterwards. Without that table nothing is added, yet the result is still 1.
int register_glnode_draw_handler_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    lua_pushstring(L, "ts.GLNode");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "registerScriptDrawHandler");
        lua_pushcfunction(L, glnode_registerScriptDrawHandler);
        lua_rawset(L, -3);
        lua_pushstring(L, "unregisterScriptDrawHandler");
        lua_pushcfunction(L, glnode_unregisterScriptDrawHandler);
        lua_rawset(L, -3);
    }
    // Takes off the metatable, or the nil found in its place, so the stack is level on both paths.
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
