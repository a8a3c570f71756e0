/*
 * Moves an HsvColor between C++ and a Lua table; a read leaves the stack level and a push adds one
 * table. A value that is not a table is refused before the output is touched.
 */
#include "tessera/scripting/lua-bindings/manual/extension/TSLuaExtensionConversions.h"

#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"

namespace {

double hsvField(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    const double value = lua_isnil(L, -1) ? 0.0 : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

} // namespace

bool luaconv_read_hsvcolor(lua_State* L, int index, tessera::extension::HsvColor* out, const char*) {
    if (L == nullptr || out == nullptr || !luaconv_is_table(L, index)) return false;
    // Made absolute because hsvField pushes values that would shift a negative index: with 5
    // values on the stack, -1 becomes 5.
    if (index < 0) index = lua_gettop(L) + index + 1;
    out->h = hsvField(L, index, "h");
    out->s = hsvField(L, index, "s");
    out->v = hsvField(L, index, "v");
    return true;
}

void luaconv_push_hsvcolor(lua_State* L, const tessera::extension::HsvColor& hsv) {
    if (L == nullptr) return;
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, hsv.h);
    lua_setfield(L, -2, "h");
    lua_pushnumber(L, hsv.s);
    lua_setfield(L, -2, "s");
    lua_pushnumber(L, hsv.v);
    lua_setfield(L, -2, "v");
}
