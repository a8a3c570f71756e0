/*
 * Supports hand-written Lua bindings: it reads script arguments, checks the object a method is
 * called on, keeps script functions as handler ids and installs functions into class tables.
 * addFunctions gives each closure three upvalues whose order the rest relies on: selfSlow caches a
 * metatable in the second and callReplaced calls the third. Argument readers report bad input
 * through their result, while selfSlow and callReplaced raise a Lua error.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

#include "tessera/core/TSScriptSupport.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {
namespace luamanual {

int invalidArguments(lua_State* L, const char* bindingName) {
    return luaL_error(L, "invalid arguments in function '%s'", bindingName);
}

bool wholeNumberIn(lua_State* L, int index, int32_t low, int32_t high, int32_t* out) {
    if (!lua_isnumber(L, index)) return false;
    const double value = lua_tonumber(L, index);
    // The bound is computed in double, so high = 2147483647 does not overflow. With high = 2, 2.5
    // passes and 3 fails; the negated test also rejects NaN.
    if (!(value >= low && value < static_cast<double>(high) + 1.0)) return false;
    *out = static_cast<int32_t>(value);
    return true;
}

int handlerKind(lua_State* L, int index, int count) {
    int32_t kind = -1;
    return wholeNumberIn(L, index, 0, count - 1, &kind) ? kind : -1;
}

size_t clampedCount(lua_State* L, int index, size_t most) {
    const double asked = lua_isnumber(L, index) ? lua_tonumber(L, index) : 0;
    if (asked >= static_cast<double>(most)) return most;
    return asked > 0 ? static_cast<size_t>(asked) : 0;  // false for NaN
}

void* objectAt(lua_State* L, int index, const char* luaType) {
    // With three values on the stack, -1 becomes 3. Pseudo-indices such as upvalues would be
    // garbled here, so pass stack positions.
    if (index < 0) index = lua_gettop(L) + index + 1;
    // tolua++ accepts nil for any user type, so the userdata test has to come first.
    if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
    tolua_Error err;
    if (!tolua_isusertype(L, index, luaType, 0, &err)) return nullptr;
    return tolua_tousertype(L, index, nullptr);
}

void* selfSlow(lua_State* L, const char* luaType, const char* bindingName) {
    void* object = objectAt(L, 1, luaType);
    if (object == nullptr) {
        invalidArguments(L, bindingName);
        return nullptr;
    }
    // Remember this subclass: its next calls pass by identity.
    if (lua_type(L, lua_upvalueindex(1)) == LUA_TTABLE && lua_getmetatable(L, 1)) {
        // Pops the metatable just pushed, so callers that count arguments after the self check
        // still get the right number.
        lua_replace(L, lua_upvalueindex(2));
    }
    return object;
}

int storeFunction(lua_State* L, int index) { return toluafix_store_function(L, index); }

HeldHandler::~HeldHandler() {
    // Only the engine that stored it knows the id; none is asked once the engines are gone
    // (an answer dropped at exit). Any thread: the engine forgets it on its own.
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (_handler != 0 && engine != nullptr && engine->getScriptType() == kScriptTypeLua) {
        engine->removeScriptHandler(_handler);
    }
}

std::shared_ptr<HeldHandler> holdFunction(lua_State* L, int index) {
    return std::make_shared<HeldHandler>(storeFunction(L, index));
}

void pushObject(lua_State* L, Ref* object, const char* fallbackType) {
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    toluafix_push_ref_object(L, static_cast<int>(object->_ID), &object->_luaID, object, fallbackType);
}

int callReplaced(lua_State* L) {
    if (!lua_isfunction(L, lua_upvalueindex(3))) return luaL_error(L, "no generated function to hand this call to");
    const int count = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(3));
    // For an object and two arguments, count is 3 and the function moves below them to slot 1.
    // lua_call consumes all four, leaving just the results.
    lua_insert(L, 1);
    lua_call(L, count, LUA_MULTRET);
    return lua_gettop(L);
}

void addFunctions(lua_State* L, const char* luaType, FunctionList functions) {
    if (functions == nullptr) return;
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        for (const luaL_Reg* f = functions; f->name != nullptr; ++f) {
            lua_pushstring(L, f->name);
            lua_pushvalue(L, -2);  // upvalue 1: the class's metatable
            lua_pushnil(L);        // upvalue 2: the last subclass metatable seen
            lua_pushstring(L, f->name);
            // Read before the rawset below overwrites it. Adding a name twice would make the
            // earlier hand-written closure the replaced one.
            lua_rawget(L, -5);  // upvalue 3: the generated function this one replaces, or nil
            lua_pushcclosure(L, f->func, 3);
            lua_rawset(L, -3);
        }
    }
    lua_pop(L, 1);
}

} // namespace luamanual
} // namespace tessera
