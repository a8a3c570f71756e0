#pragma once
// Object tracking and handler ids on top of tolua++: every engine object pushed to
// Lua is remembered by its Lua id so that its userdata can be cut loose when the
// object dies, and Lua functions handed to the engine are kept under integer ids.

#include <string>
#include <unordered_map>

extern "C" {
#include <lua.h>
#include <lauxlib.h>
}
#include <tolua++.h>

namespace tessera {
class Ref;

// Filled by every class registration; emptied by LuaStack::init before the registrations.
// Compiler type name (typeid(T).name()) -> Lua type name ("ts.Sprite").
extern std::unordered_map<std::string, std::string> luaTypeNameByNativeType;
// Plain class name ("Sprite") -> Lua type name.
extern std::unordered_map<std::string, std::string> luaTypeNameByClassName;

// Records one registered class in both maps.
void recordLuaTypeName(const char* nativeTypeName, const char* className, const char* luaTypeName);

// The Lua type name of the object's most derived registered class, else `fallbackType`;
// null for a null object.
const char* luaTypeNameOf(Ref* object, const char* fallbackType);
} // namespace tessera

// Registry table names.
#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"
#define TOLUA_VALUE_ROOT "tolua_value_root"

// Creates the three tracking tables (and the value root) in the registry, each empty, and
// puts a checked tolua.inherit in place of tolua++'s (tolua_open first).
void toluafix_open_tables(lua_State* L);

// Pushes `object` as a tracked userdata of its Lua type; on the first push sets *luaId
// to refid. Pushes nil and returns -1 when luaId or object is null; 0 otherwise.
int toluafix_push_ref_object(lua_State* L, int refid, int* luaId, void* object,
                             const char* fallbackType);

// Forgets a dying object: its userdata is detached and holds a null pointer from now on.
// 0 done, -1 inconsistent or id 0, -2 never seen by Lua, -3 userdata already collected.
int toluafix_remove_ref_object(lua_State* L, int luaId);

// Pushes the "tolua_ubox" (address -> userdata) that holds the objects of `typeName`:
// its class tree's, else tolua++'s shared one; nil when there is neither.
void toluafix_push_ubox(lua_State* L, const char* typeName);

// Cuts the userdata at `index` loose from an object that died: its peer table goes (so
// it reads no field), and it holds a null pointer from now on. False when the value
// holds no pointer slot.
bool toluafix_detach_userdata(lua_State* L, int index);

// Stores the function at `index` under a new handler id; 0 (and nothing stored) when
// the value is not a function.
int toluafix_store_function(lua_State* L, int index);
// Pushes the value stored under the handler id (nil when there is none).
void toluafix_push_function(lua_State* L, int handler);
void toluafix_remove_function(lua_State* L, int handler);

// tolua++-style argument test for a Lua function argument.
int toluafix_check_function(lua_State* L, int index, const char* typeName, int defaultValue,
                            tolua_Error* err);

// Makes member lookup on tracked userdata cheap: the __index of every class metatable
// registered so far becomes a Lua function (which the JIT compiles) that walks the
// class metatables itself, after the peer table of userdata that a script assigned a
// field to or gave a peer (read as tolua++ reads it), and hands everything else to
// tolua++'s own lookup: keys that are not strings, properties and class tables. Run
// after the registrations; classes registered later keep tolua++'s lookup until it runs
// again.
void toluafix_install_fast_index(lua_State* L);

// Convenience for bindings: push a Ref under its registered type (fallback `typeName`).
void toluafix_pushusertype_ref(lua_State* L, tessera::Ref* object, const char* typeName);
