#pragma once
// What the hand-written bindings share: argument counts and their error texts, the
// checked object a method is called on, object arguments and pushes.
//
// Every hand-written function is registered as a C closure whose first upvalue is the
// metatable of the class it belongs to and whose second remembers the last subclass
// metatable that passed the class test, so the usual call checks `self` by the
// metatable's identity and falls back to tolua++'s test by name only for a new type.
// The third upvalue is the generated function of the same name that it replaced (nil
// when there was none), for the additions that hand other argument forms back to it.
//
// Errors are raised with luaL_error / tolua_error, which unwind through this frame:
// helpers that may raise are called before any local with a destructor exists.

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "tessera/core/TSRef.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"

namespace tessera {
namespace luamanual {

// Count errors. The default text has no blank before the newline; a few functions use
// the older variant with one.
constexpr const char* kCountError = "%s has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kCountErrorBlank = "%s has wrong number of arguments: %d, was expecting %d \n";
// The blank after the line end, as several bindings have always written it.
constexpr const char* kCountErrorTrailingBlank = "%s has wrong number of arguments: %d, was expecting %d\n ";

// The arguments after the object or class table a function is called on.
inline int argc(lua_State* L) { return lua_gettop(L) - 1; }

inline int countError(lua_State* L, const char* luaName, int given, int expected,
                      const char* format = kCountError) {
    return luaL_error(L, format, luaName, given, expected);
}

// tolua++'s invalid-arguments report naming the binding function.
int invalidArguments(lua_State* L, const char* bindingName);

// The number at `index` (a number or numeric string) cut towards zero, when the script's
// number itself lies in low..high: judged before any 32-bit wrap, so that -2^31 - 1 is not
// taken for 2^31 - 1. False for NaN, for numbers outside (2.5 is in 0..2, -0.5 is not) and
// for what is not a number. For counts, times and kinds that a sign or a bound guards.
bool wholeNumberIn(lua_State* L, int index, int32_t low, int32_t high, int32_t* out);

// A handler kind a script gave (the number at `index`) as an offset into a group of `count`
// handler types; -1 for any other number (negative, past the group, NaN, 1e308), for which the
// caller registers nothing.
int handlerKind(lua_State* L, int index, int count);

// A count or length the script gave (the number at `index`), cut towards zero: past `most`
// (1e308 too) it is `most` (a text's whole length), and NaN, negatives and what is not a
// number are 0.
size_t clampedCount(lua_State* L, int index, size_t most);

// The live object a userdata slot holds when it is of `luaType` or derived from it;
// null for anything else (nil, other types, a dead object).
void* objectAt(lua_State* L, int index, const char* luaType);

// The object a method is called on. Raises "invalid arguments in function
// '<bindingName>'" when argument 1 is not a live `luaType` object.
void* selfSlow(lua_State* L, const char* luaType, const char* bindingName);

TS_LUACONV_INLINE void* self(lua_State* L, const char* luaType, const char* bindingName) {
    void* object = luaconv_self_by_metatable(L);
    return object != nullptr ? object : selfSlow(L, luaType, bindingName);
}

template <class T>
TS_LUACONV_INLINE T* self(lua_State* L, const char* luaType, const char* bindingName) {
    return static_cast<T*>(self(L, luaType, bindingName));
}

// Stores the function at `index` as a handler id (0 when it is not a function).
int storeFunction(lua_State* L, int index);

// A handler kept for one later answer (a load's). The function is freed when the last copy
// goes, whether the answer came or the request holding it was dropped unanswered.
class HeldHandler {
public:
    explicit HeldHandler(int handler) : _handler(handler) {}
    ~HeldHandler();
    HeldHandler(const HeldHandler&) = delete;
    HeldHandler& operator=(const HeldHandler&) = delete;
    int id() const { return _handler; }

private:
    int _handler;
};

// Stores the function at `index` as a handler freed with the holder's last copy.
std::shared_ptr<HeldHandler> holdFunction(lua_State* L, int index);

// Pushes an engine object as tracked userdata of its most derived registered type
// (`fallbackType` otherwise); nil for null.
void pushObject(lua_State* L, Ref* object, const char* fallbackType);

// Pushes the objects as a 1-based table, null entries left out.
template <typename List>
void pushObjectList(lua_State* L, const List& objects, const char* fallbackType) {
    lua_newtable(L);
    int key = 1;
    for (auto* object : objects) {
        if (object == nullptr) continue;
        pushObject(L, object, fallbackType);
        lua_rawseti(L, -2, key++);
    }
}

// Cuts the stack back to the object and returns it: the result of chaining setters.
inline int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

// Calls the generated function this one replaced with the same arguments and returns
// its results; a Lua error when there is none.
int callReplaced(lua_State* L);

// One class's hand-written functions: a luaL_Reg list ending with {nullptr, nullptr}.
using FunctionList = const luaL_Reg*;

// Sets `functions` into the class table registry[luaType] when there is one (a class
// the generated bindings did not declare silently gets nothing).
void addFunctions(lua_State* L, const char* luaType, FunctionList functions);

} // namespace luamanual
} // namespace tessera
