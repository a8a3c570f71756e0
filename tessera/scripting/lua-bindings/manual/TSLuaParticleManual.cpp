/*
 * Wraps the generated setBlendFunc of two particle class tables in a closure that handles two
 * numbers itself and passes other argument counts to the original it keeps as an upvalue.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaParticleManual.h"

#include <cstdint>
#include <cstdio>

extern "C" {
#include <lauxlib.h>
}

#include "tessera/core/TSProtocols.h"
#include "tessera/core/TSRef.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"

namespace tessera {

namespace {

// Upvalues: the generated setBlendFunc, the class's Lua name.
int lua_particle_setBlendFunc(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        // One blend-function table (or a wrong count): the generated function decides.
        lua_pushvalue(L, lua_upvalueindex(1));
        // The function must sit below self and the arguments, and argc + 1 counts self. The call
        // consumes them all, so the stack height afterwards is the number of results.
        lua_insert(L, 1);
        lua_call(L, argc + 1, LUA_MULTRET);
        return lua_gettop(L);
    }
    const char* className = lua_tostring(L, lua_upvalueindex(2));
    auto* self = static_cast<Ref*>(luaconv_self(L, className, "setBlendFunc"));
    char name[96];
    std::snprintf(name, sizeof(name), "%s%s", className, ":setBlendFunc");
    int32_t src = 0;
    int32_t dst = 0;
    if (!luaconv_read_int32(L, 2, &src, name) || !luaconv_read_int32(L, 3, &dst, name)) return 0;
    if (auto* blending = dynamic_cast<BlendProtocol*>(self)) {
        blending->setBlendFunc(BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)});
    }
    return 0;
}

} // namespace

int register_particle_manual_bindings(lua_State* L) {
    for (const char* name : {"ts.ParticleSystem", "ts.ParticleBatchNode"}) {
        lua_getfield(L, LUA_REGISTRYINDEX, name);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "setBlendFunc");
            lua_pushstring(L, "setBlendFunc");
            // Reads the generated function before the rawset below replaces it. The first string
            // stays underneath as the key for that rawset, and the closure takes the function and
            // the class name as upvalues 1 and 2.
            lua_rawget(L, -3);
            lua_pushstring(L, name);
            lua_pushcclosure(L, lua_particle_setBlendFunc, 2);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    return 0;
}

} // namespace tessera
