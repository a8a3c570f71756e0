#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

#include <cstdio>
#include <typeinfo>

#include "tessera/core/TSRef.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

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
    // One key buffer for every lookup (main thread only): no allocation per push.
    static std::string s_key;
    s_key.assign(name);
    auto found = luaTypeNameByNativeType.find(s_key);
    return found != luaTypeNameByNativeType.end() ? found->second.c_str() : fallbackType;
}

} // namespace tessera

namespace {
int s_functionRefIdCounter = 0;

// Registry key of the fast lookup's table: {tolua++'s __index, its __newindex, the fast
// __index, the fast __newindex, the lookup's cache of peer tables}.
const char kFastIndexKey[] = "toluafix_fast_index";
constexpr int kFastIndexPeers = 5;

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

namespace {
// tolua.inherit(table, object) as tolua++ has it, after checking its two arguments: tolua++'s
// own function writes into whatever it is given and crashes on anything but a table and an
// object. The first upvalue is tolua++'s function.
int checkedInherit(lua_State* L) {
    tolua_Error err{};
    if (!lua_istable(L, 1)) {
        err.index = 1;
        err.type = "table";
    } else if (lua_type(L, 2) != LUA_TUSERDATA) {
        err.index = 2;
        err.type = "object";
    }
    if (err.index != 0) {
        tolua_error(L, "#ferror in function 'inherit'.", &err);
        return 0;
    }
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, LUA_MULTRET);
    return lua_gettop(L);
}

void guardInherit(lua_State* L) {
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "inherit");
        if (lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != checkedInherit) {
            lua_pushcclosure(L, checkedInherit, 1);
            lua_setfield(L, -2, "inherit");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}
}  // namespace

void toluafix_open_tables(lua_State* L) {
    newRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    newRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    newRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    newRegistryTable(L, TOLUA_VALUE_ROOT);
    guardInherit(L);
}

int toluafix_push_ref_object(lua_State* L, int refid, int* luaId, void* object, const char* fallbackType) {
    if (luaId == nullptr || object == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    // An object that died on another thread at this address is forgotten first.
    tessera::LuaEngine::forgetDeathsElsewhere();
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

    toluafix_push_ubox(L, type.c_str());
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
    if (!toluafix_detach_userdata(L, -1)) {
        lua_settop(L, top);
        std::printf("[LUA ERROR] remove TSObject with NULL userdata, refid: %d, ptr: %p, type: %s\n", luaId, ptr,
                    type.c_str());
        return -1;
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, ptr);
    lua_pushnil(L);
    lua_rawset(L, ubox);
    lua_settop(L, top);
    return 0;
}

void toluafix_push_ubox(lua_State* L, const char* typeName) {
    luaL_getmetatable(L, typeName);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
}

bool toluafix_detach_userdata(lua_State* L, int index) {
    const int ud = index < 0 ? lua_gettop(L) + 1 + index : index;
    // Drop the peer table: the userdata keeps no script state of a dead object. The
    // fast lookup caches peers, so its entry goes too.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, ud);
    lua_pushstring(L, kFastIndexKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_rawgeti(L, -1, kFastIndexPeers);
        if (lua_istable(L, -1)) {
            lua_pushvalue(L, ud);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    void** slot = static_cast<void**>(lua_touserdata(L, ud));
    if (slot == nullptr) return false;
    *slot = nullptr;
    return true;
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

namespace {
// The chunk's arguments are tolua++'s __index and __newindex of class metatables; it
// returns the two functions that replace them and its cache of peer tables.
// The walk up the class metatables is unrolled (a loop inside a metamethod would keep
// the JIT from compiling the caller's loop); deeper classes take tolua++'s lookup.
// The upvalue "slowIndex" keeps its name: tests swap it to count the fallbacks.
constexpr int kFastIndexLevels = 8;
const char kFastIndexHead[] = R"lua(
local slowIndex, slowNewIndex = ...
local rawget, getmetatable, type = rawget, getmetatable, type
local tolua = rawget(_G, "tolua")
local getpeer = tolua and rawget(tolua, "getpeer")
-- The peer tables of userdata that scripts gave fields or a peer, read here as tolua++
-- reads them, so that such objects keep the fast lookup (tolua++'s C lookup in a loop
-- costs as much again as the call it finds). Weak both ways: an entry goes with its
-- userdata even when the peer refers back to it. `unknown` without tolua.getpeer. An
-- object that dies leaves it through toluafix_detach_userdata.
local peers = setmetatable({}, {__mode = "kv"})
local unknown = {}
local function notePeer(object)
    if getpeer == nil then peers[object] = unknown else peers[object] = getpeer(object) end
end
local function index(object, key)
    if type(object) ~= "userdata" or type(key) ~= "string" then
        return slowIndex(object, key)
    end
    local peer = peers[object]
    if peer ~= nil then
        if peer == unknown then return slowIndex(object, key) end
        local value = peer[key]  -- not raw, as tolua++
        if value ~= nil then return value end
    end
    local class = getmetatable(object)
    local value, getters
)lua";
// One level of the walk, repeated kFastIndexLevels times.
const char kFastIndexLevel[] = R"lua(
    if class == nil then return nil end
    value = rawget(class, key)
    if value ~= nil then return value end
    getters = rawget(class, ".get")
    if getters ~= nil and rawget(getters, key) ~= nil then return slowIndex(object, key) end
    class = getmetatable(class)
)lua";
const char kFastIndexTail[] = R"lua(
    if class == nil then return nil end
    return slowIndex(object, key)
end
local function newindex(object, key, value)
    slowNewIndex(object, key, value)
    if type(object) == "userdata" then notePeer(object) end
end
local setpeer = tolua and rawget(tolua, "setpeer")
if setpeer then
    tolua.setpeer = function(object, peer)
        setpeer(object, peer)
        if type(object) == "userdata" then notePeer(object) end
    end
end
return index, newindex, peers
)lua";

// registry[kFastIndexKey], made once per state; false when there is no class to take
// tolua++'s functions from.
bool pushFastIndexFunctions(lua_State* L) {
    lua_pushstring(L, kFastIndexKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    luaL_getmetatable(L, "ts.Ref");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    const int ref = lua_gettop(L);
    lua_createtable(L, kFastIndexPeers, 0);
    const int functions = lua_gettop(L);
    lua_pushstring(L, "__index");
    lua_rawget(L, ref);
    lua_rawseti(L, functions, 1);
    lua_pushstring(L, "__newindex");
    lua_rawget(L, ref);
    lua_rawseti(L, functions, 2);
    std::string chunk = kFastIndexHead;
    for (int i = 0; i < kFastIndexLevels; ++i) chunk += kFastIndexLevel;
    chunk += kFastIndexTail;
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=toluafix_fast_index") != 0) {
        lua_pop(L, 3);
        return false;
    }
    lua_rawgeti(L, functions, 1);
    lua_rawgeti(L, functions, 2);
    if (lua_pcall(L, 2, 3, 0) != 0) {
        lua_pop(L, 3);
        return false;
    }
    lua_rawseti(L, functions, kFastIndexPeers);
    lua_rawseti(L, functions, 4);
    lua_rawseti(L, functions, 3);
    lua_pushstring(L, kFastIndexKey);
    lua_pushvalue(L, functions);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_remove(L, ref);
    return true;
}
} // namespace

void toluafix_install_fast_index(lua_State* L) {
    const int top = lua_gettop(L);
    if (!pushFastIndexFunctions(L)) return;
    const int functions = lua_gettop(L);
    lua_rawgeti(L, functions, 1);
    const lua_CFunction slowIndex = lua_tocfunction(L, -1);
    lua_rawgeti(L, functions, 2);
    const lua_CFunction slowNewIndex = lua_tocfunction(L, -1);
    lua_pop(L, 2);
    if (slowIndex == nullptr || slowNewIndex == nullptr) {
        lua_settop(L, top);
        return;
    }
    // Class metatables sit in the registry under their type names. tolua++ pushes a new
    // closure per class, so its functions are recognised by their C function.
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushstring(L, "__index");
            lua_rawget(L, -2);
            lua_pushstring(L, "__newindex");
            lua_rawget(L, -3);
            const bool tolua = lua_tocfunction(L, -2) == slowIndex && lua_tocfunction(L, -1) == slowNewIndex;
            lua_pop(L, 2);
            if (tolua) {
                lua_pushstring(L, "__index");
                lua_rawgeti(L, functions, 3);
                lua_rawset(L, -3);
                lua_pushstring(L, "__newindex");
                lua_rawgeti(L, functions, 4);
                lua_rawset(L, -3);
            }
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

void toluafix_pushusertype_ref(lua_State* L, tessera::Ref* object, const char* typeName) {
    if (object == nullptr) {
        lua_pushnil(L);
        return;
    }
    toluafix_push_ref_object(L, static_cast<int>(object->_ID), &object->_luaID, object, typeName);
}
