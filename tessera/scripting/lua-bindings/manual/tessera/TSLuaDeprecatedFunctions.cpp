// The script cast that understands the previous generation's type names: "TSSprite"
// and bare class names reach today's "ts." types through the cast-name map.

#include <cstring>
#include <string>

#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"
#include "tessera/scripting/lua-bindings/manual/tessera/TSLuaGLFunctions.h"

namespace {

const char* const kCastReservedNames[] = {"TSBAnimationManager", "TSString", "TSPoint", "TSRect", "TSSize", "TSArray"};

bool castHasReservedName(const char* name) {
    for (const char* reserved : kCastReservedNames) {
        if (std::strstr(name, reserved) != nullptr) return true;
    }
    return false;
}

// The Lua type a cast name designates: itself when registered, else its cast-name map
// entry; null when neither names a registered type.
const char* castLuaType(lua_State* L, const char* name) {
    auto found = tessera::luaTypeNameByClassName.find(name);
    const char* type = found != tessera::luaTypeNameByClassName.end() ? found->second.c_str() : name;
    luaL_getmetatable(L, type);
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered ? type : nullptr;
}

void* castObject(lua_State* L) {
    if (lua_islightuserdata(L, 1)) return lua_touserdata(L, 1);
    return tolua_tousertype(L, 1, nullptr);
}

// tolua.cast(object, typeName): the object as userdata of the type the name
// designates; nil for no object, a missing or non-string name, or an unknown name.
int cast_replacement(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    const char* name = lua_tostring(L, 2);
    if (std::strncmp(name, "TS", 2) == 0 && !castHasReservedName(name)) {
        const std::string shortened(name + 2);
        void* object = castObject(L);
        const char* type = shortened.empty() ? nullptr : castLuaType(L, shortened.c_str());
        if (object == nullptr || type == nullptr) {
            lua_pushnil(L);
        } else {
            tolua_pushusertype(L, object, type);
        }
        return 1;
    }
    const char* type = castLuaType(L, name);
    if (type == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    lua_settop(L, 2);
    lua_pushstring(L, type);
    lua_replace(L, 2);
    // tolua++'s own cast, kept as the upvalue.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

} // namespace

namespace tessera {

int register_deprecated_functions(lua_State* L) {
    if (L == nullptr) return 0;
    // The older array-based creators of "Animation", "Sequence", "Menu" and
    // "LayerMultiplex" go only into classes registered under those bare names; every
    // class here is registered under its "ts." name, so there is none to extend.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua");
        lua_gettable(L, -2);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "cast");
            lua_pushcclosure(L, cast_replacement, 1);
            lua_setfield(L, -2, "cast");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return 0;
}

} // namespace tessera
