#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

#include <cstdio>
#include <typeinfo>

#include "tessera/core/TSRef.h"

namespace tessera {

std::unordered_map<std::string, std::string> luaTypeNameByNativeType;
std::unordered_map<std::string, std::string> luaTypeNameByClassName;

void recordLuaTypeName(const char* nativeTypeName, const char* className, const char* luaTypeName) {
    if (luaTypeName == nullptr) return;
    if (nativeTypeName != nullptr) luaTypeNameByNativeType[nativeTypeName] = luaTypeName;
    if (className != nullptr) luaTypeNameByClassName[className] = luaTypeName;
}

const char* luaTypeNameOf(Ref* object, const char* fallbackType) {
    if (object == nullptr) return nullptr;
    const char* name = typeid(*object).name();
    // Some ABIs mark names that may not be unique with a leading '*'.
    if (name[0] == '*') ++name;
    auto found = luaTypeNameByNativeType.find(name);
    return found != luaTypeNameByNativeType.end() ? found->second.c_str() : fallbackType;
}

} // namespace tessera

namespace {
int s_functionRefIdCounter = 0;

void newRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes registry[name]; creates it when missing so that lookups never index nil.
void pushRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}
bool isDeclaredType(lua_State* L, const char* typeName) {
    if (typeName == nullptr) return false;
    luaL_getmetatable(L, typeName);
    bool declared = lua_istable(L, -1);
    lua_pop(L, 1);
    return declared;
}
} // namespace

void toluafix_open_tables(lua_State* L) {
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    newRegistryTable(L, TOLUA_VALUE_ROOT);
}

int toluafix_push_ref_object(lua_State* L, int refid, int* luaId, void* object, const char* fallbackType) {
    if (luaId == nullptr || object == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    const char* typeName = tessera::luaTypeNameOf(static_cast<tessera::Ref*>(object), fallbackType);
    // tolua++ cannot push a type nobody declared; fall back, else give nil.
    if (!isDeclaredType(L, typeName)) typeName = fallbackType;
    if (!isDeclaredType(L, typeName)) {
        lua_pushnil(L);
        return -1;
    }
    if (*luaId == 0) {
        *luaId = refid;
        pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
        lua_pushinteger(L, refid);
        lua_pushlightuserdata(L, object);
        lua_rawset(L, -3);
        lua_pop(L, 1);

        pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, refid);
        lua_pushstring(L, typeName);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    tolua_pushusertype(L, object, typeName);
    // Root the userdata so it lives as long as the object, whatever scripts keep.
    if (lua_isuserdata(L, -1)) {
        pushRegistryTable(L, TOLUA_VALUE_ROOT);
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    return 0;
}

int toluafix_remove_ref_object(lua_State* L, int luaId) {
    if (luaId == 0) return -1;
    int top = lua_gettop(L);

    pushRegistryTable(L, TOLUA_REFID_PTR_MAPPING);  // ptrs
    lua_pushinteger(L, luaId);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (ptr == nullptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, luaId);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    pushRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);  // types
    lua_pushinteger(L, luaId);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) {
        lua_settop(L, top);
        std::printf("[LUA ERROR] remove TSObject with NULL type, refid: %d, ptr: %p\n", luaId, ptr);
        return -1;
    }
    std::string type = lua_tostring(L, -1);
    lua_pop(L, 1);
    lua_pushinteger(L, luaId);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    // The ubox of the type, or tolua++'s shared one.
    luaL_getmetatable(L, type.c_str());
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    int ubox = lua_gettop(L);

    pushRegistryTable(L, TOLUA_VALUE_ROOT);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    if (!lua_istable(L, ubox)) {
        lua_settop(L, top);
        return -3;
    }
    lua_pushlightuserdata(L, ptr);
    lua_rawget(L, ubox);
    if (!lua_isuserdata(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    // Drop the peer table: the userdata keeps no script state of a dead object.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    void** slot = static_cast<void**>(lua_touserdata(L, -1));
    if (slot == nullptr) {
        lua_settop(L, top);
        std::printf("[LUA ERROR] remove TSObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", luaId, ptr,
                    type.c_str());
        return -1;
    }
    *slot = nullptr;
    lua_pop(L, 1);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, ubox);
    lua_settop(L, top);
    return 0;
}

int toluafix_store_function(lua_State* L, int index) {
    if (!lua_isfunction(L, index)) return 0;
    int absIndex = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    ++s_functionRefIdCounter;
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, s_functionRefIdCounter);
    lua_pushvalue(L, absIndex);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return s_functionRefIdCounter;
}

void toluafix_push_function(lua_State* L, int handler) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, handler);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function(lua_State* L, int handler) {
    pushRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, handler);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int toluafix_check_function(lua_State* L, int index, const char* typeName, int defaultValue, tolua_Error* err) {
    (void)typeName;
    (void)defaultValue;
    int count = lua_gettop(L);
    int needed = index < 0 ? -index : index;
    if (count >= needed && lua_isfunction(L, index)) return 1;
    err->index = index;
    err->array = 0;
    err->type = "[not function]";
    return 0;
}

void toluafix_pushusertype_ref(lua_State* L, tessera::Ref* object, const char* typeName) {
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    toluafix_push_ref_object(L, static_cast<int>(object->_ID), &object->_luaID, object, typeName);
}
