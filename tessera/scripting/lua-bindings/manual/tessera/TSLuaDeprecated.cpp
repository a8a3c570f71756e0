// The previous generation's script classes: "TSPoint", "TSRect" and "TSSize" as value
// constructors, "TSArray" and "TSString" over the engine's __Array and __String, the
// label classes' type names and the kmGL matrix functions.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "tessera/director/TSDirector.h"
#include "tessera/core/deprecated/TSArray.h"
#include "tessera/core/deprecated/TSString.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"
#include "tessera/scripting/lua-bindings/manual/tessera/TSLuaGLFunctions.h"

namespace {

using tessera::__Array;
using tessera::__String;
using tessera::Ref;

// Argument tests: C the class table of `type`, S self of `type`, u userdata of the next
// name in `types`, n number, s string, t table, B boolean or absent; then no more.
bool depArgsOk(lua_State* L, const char* signature, const char* type, tolua_Error* err,
               const char* const* types = nullptr) {
    // Stack index and signature letter advance together from slot 1. With "Cnn", slot 1 must be
    // the class table, slots 2 and 3 numbers, and slot 4 empty.
    int i = 1;
    for (const char* c = signature; *c != '\0'; ++c, ++i) {
        int ok = 0;
        switch (*c) {
        case 'C': ok = tolua_isusertable(L, i, type, 0, err); break;
        case 'S': ok = tolua_isusertype(L, i, type, 0, err); break;
        // The name list moves on only at a 'u', so `types` must hold exactly one name for each
        // 'u', in signature order. For "SnuB" that is a single name, used for slot 3.
        case 'u': ok = tolua_isusertype(L, i, *types++, 0, err); break;
        case 'n': ok = tolua_isnumber(L, i, 0, err); break;
        case 's': ok = tolua_isstring(L, i, 0, err); break;
        case 't': ok = tolua_istable(L, i, 0, err); break;
        // The 1 passed as default makes an absent argument acceptable, which is why 'B' is useful
        // only at the end of a signature.
        case 'B': ok = tolua_isboolean(L, i, 1, err); break;
        // An unknown letter leaves ok at 0 and fails the check.
        default: break;
        }
        if (!ok) return false;
    }
    // After the loop `i` is one past the last described argument, so any surplus argument fails
    // here. An empty signature tests slot 1 and accepts no arguments.
    return tolua_isnoobj(L, i, err) != 0;
}

// A macro rather than a function, because it has to return from the binding that uses it. The
// leading "" keeps the array from being empty when no type names are given; passing tsluadepTypes
// + 1 skips it again.
#define TSLUADEP_CHECK(signature, type, name, ...)                                            \
    do {                                                                                      \
        const char* const tsluadepTypes[] = {"", ##__VA_ARGS__};                              \
        tolua_Error tsluadepErr;                                                              \
        if (!depArgsOk(L, signature, type, &tsluadepErr, tsluadepTypes + 1)) {               \
            return tessera::luamanual::scriptArgError(L, name, &tsluadepErr);                 \
        }                                                                                     \
    } while (0)

// The type check lets nil pass as a user type, so a null self has to be caught here. luaL_error
// does not return, so callers may use the result without a test of their own. The cast is
// unchecked and relies on the signature check having run first.
template <typename T>
T* depSelf(lua_State* L, const char* name) {
    auto* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (object == nullptr) luaL_error(L, "invalid 'self' in function '%s'", name);
    return object;
}

// Narrows Lua's double to the engine's float; an absent argument reads as 0.
float depFloat(lua_State* L, int index) { return static_cast<float>(tolua_tonumber(L, index, 0)); }

// Turns a Lua number into an unsigned index by clamping and truncation: -3 gives 0, 2.9 gives 2
// and 5000000000 gives 4294967295. Without the limits, converting an out-of-range double would be
// undefined behaviour.
uint32_t depIndex(lua_State* L, int index) {
    const double value = tolua_tonumber(L, index, 0);
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up as 0.
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(value);
}

// Returns null for a nil argument, which the 'u' check accepts, so the engine call behind it may
// receive null.
Ref* depRef(lua_State* L, int index) { return static_cast<Ref*>(tolua_tousertype(L, index, nullptr)); }

// ---- value constructors ----

int dep_point_new(lua_State* L) {
    tolua_Error err;
    // The full form is tried first and the bare form second. TSPoint(3, 4) gives (3, 4) and
    // TSPoint() gives (0, 0), while TSPoint(1) fits neither and raises an error.
    if (depArgsOk(L, "Cnn", "TSPoint", &err)) {
        luaconv_push_vec2(L, tessera::Vec2(depFloat(L, 2), depFloat(L, 3)));
        return 1;
    }
    // Reuses `err`, so the message describes the failure against the form without arguments.
    if (!depArgsOk(L, "C", "TSPoint", &err)) return tessera::luamanual::scriptArgError(L, "new", &err);
    luaconv_push_vec2(L, tessera::Vec2(0, 0));
    return 1;
}

int dep_rect_new(lua_State* L) {
    tolua_Error err;
    // Four numbers or none: a call with only some of them fails both forms and is reported as an
    // error.
    if (depArgsOk(L, "Cnnnn", "TSRect", &err)) {
        luaconv_push_rect(L, tessera::Rect(depFloat(L, 2), depFloat(L, 3), depFloat(L, 4), depFloat(L, 5)));
        return 1;
    }
    if (!depArgsOk(L, "C", "TSRect", &err)) return tessera::luamanual::scriptArgError(L, "new", &err);
    luaconv_push_rect(L, tessera::Rect(0, 0, 0, 0));
    return 1;
}

// Follows the same two-form scheme as the point constructor, with the width in slot 2 and the
// height in slot 3.
int dep_size_new(lua_State* L) {
    tolua_Error err;
    if (depArgsOk(L, "Cnn", "TSSize", &err)) {
        luaconv_push_size(L, tessera::Size(depFloat(L, 2), depFloat(L, 3)));
        return 1;
    }
    if (!depArgsOk(L, "C", "TSSize", &err)) return tessera::luamanual::scriptArgError(L, "new", &err);
    luaconv_push_size(L, tessera::Size(0, 0));
    return 1;
}

// Collector for "TSPoint" only; the rectangle and size classes are registered without one. It must
// delete as Vec2, the type it was allocated as, and deleting a null pointer does nothing.
int dep_point_collect(lua_State* L) {
    delete static_cast<tessera::Vec2*>(luaconv_collected_object(L, "dep_point_collect"));
    return 0;
}

// ---- TSArray ----

void depPushArray(lua_State* L, __Array* array) { toluafix_pushusertype_ref(L, array, "TSArray"); }

// The array functions below share one pattern: check the signature, fetch self where there is one,
// call the engine class and push the result. Static functions have 'C' in slot 1 and methods have
// 'S', so real arguments start at slot 2 in both.
int dep_array_create(lua_State* L) {
    TSLUADEP_CHECK("C", "TSArray", "create");
    depPushArray(L, __Array::create());
    return 1;
}

int dep_array_createWithObject(lua_State* L) {
    // The 'u' requires a "ts.Ref", so plain Lua numbers, strings and tables cannot be stored in
    // the array.
    TSLUADEP_CHECK("Cu", "TSArray", "createWithObject", "ts.Ref");
    depPushArray(L, __Array::createWithObject(depRef(L, 2)));
    return 1;
}

int dep_array_createWithArray(lua_State* L) {
    TSLUADEP_CHECK("Cu", "TSArray", "createWithArray", "TSArray");
    depPushArray(L, __Array::createWithArray(static_cast<__Array*>(tolua_tousertype(L, 2, nullptr))));
    return 1;
}

int dep_array_createWithCapacity(lua_State* L) {
    TSLUADEP_CHECK("Cn", "TSArray", "createWithCapacity");
    // Going through depIndex makes a negative capacity 0.
    depPushArray(L, __Array::createWithCapacity(static_cast<ssize_t>(depIndex(L, 2))));
    return 1;
}

int dep_array_createWithContentsOfFile(lua_State* L) {
    TSLUADEP_CHECK("Cs", "TSArray", "createWithContentsOfFile");
    const char* path = tolua_tostring(L, 2, "");
    // The default of tolua_tostring covers only an absent argument; an explicit nil passes the
    // string check and still gives null, hence the second test.
    depPushArray(L, __Array::createWithContentsOfFile(path != nullptr ? path : ""));
    return 1;
}

__Array* depArrayArg(lua_State* L, int index) { return static_cast<__Array*>(tolua_tousertype(L, index, nullptr)); }

// Refuses an index at or beyond `limit` (the count, or the count + 1 for inserting).
void depCheckIndex(lua_State* L, const char* name, uint32_t index, ssize_t count, ssize_t limit) {
    // The limit is exclusive. With a count of 3, inserting passes limit 4 and so allows index 3,
    // which appends, while removing passes limit 3 and refuses it. On an empty array every removal
    // index is refused. `count` is used only in the message.
    if (static_cast<ssize_t>(index) >= limit) {
        luaL_error(L, "%s: index %u is out of range for count %d", name, index, static_cast<int>(count));
    }
}

int dep_array_count(lua_State* L) {
    TSLUADEP_CHECK("S", "TSArray", "count");
    lua_pushnumber(L, static_cast<lua_Number>(depSelf<__Array>(L, "count")->count()));
    return 1;
}

int dep_array_capacity(lua_State* L) {
    TSLUADEP_CHECK("S", "TSArray", "capacity");
    lua_pushnumber(L, static_cast<lua_Number>(depSelf<__Array>(L, "capacity")->capacity()));
    return 1;
}

int dep_array_indexOfObject(lua_State* L) {
    TSLUADEP_CHECK("Su", "TSArray", "indexOfObject", "ts.Ref");
    const ssize_t index = depSelf<__Array>(L, "indexOfObject")->indexOfObject(depRef(L, 2));
    // The signed result is pushed as an unsigned 32-bit number, so a result of -1 reaches the
    // script as 4294967295 and not as a negative number.
    lua_pushnumber(L, static_cast<uint32_t>(index));
    return 1;
}

int dep_array_objectAtIndex(lua_State* L) {
    TSLUADEP_CHECK("Sn", "TSArray", "objectAtIndex");
    __Array* array = depSelf<__Array>(L, "objectAtIndex");
    const uint32_t index = depIndex(L, 2);
    // Reading out of range is no error here, unlike in the changing functions: a null object is
    // pushed instead.
    Ref* object = static_cast<ssize_t>(index) < array->count() ? array->objectAtIndex(index) : nullptr;
    toluafix_pushusertype_ref(L, object, "ts.Ref");
    return 1;
}

int dep_array_lastObject(lua_State* L) {
    TSLUADEP_CHECK("S", "TSArray", "lastObject");
    toluafix_pushusertype_ref(L, depSelf<__Array>(L, "lastObject")->lastObject(), "ts.Ref");
    return 1;
}

int dep_array_randomObject(lua_State* L) {
    TSLUADEP_CHECK("S", "TSArray", "randomObject");
    toluafix_pushusertype_ref(L, depSelf<__Array>(L, "randomObject")->randomObject(), "ts.Ref");
    return 1;
}

int dep_array_isEqualToArray(lua_State* L) {
    TSLUADEP_CHECK("Su", "TSArray", "isEqualToArray", "TSArray");
    // The second array may be nil and then arrives as null, since only self is tested by depSelf.
    lua_pushboolean(L, depSelf<__Array>(L, "isEqualToArray")->isEqualToArray(depArrayArg(L, 2)));
    return 1;
}

int dep_array_containsObject(lua_State* L) {
    TSLUADEP_CHECK("Su", "TSArray", "containsObject", "ts.Ref");
    lua_pushboolean(L, depSelf<__Array>(L, "containsObject")->containsObject(depRef(L, 2)));
    return 1;
}

int dep_array_addObject(lua_State* L) {
    TSLUADEP_CHECK("Su", "TSArray", "addObject", "ts.Ref");
    depSelf<__Array>(L, "addObject")->addObject(depRef(L, 2));
    return 0;
}

int dep_array_addObjectsFromArray(lua_State* L) {
    TSLUADEP_CHECK("Su", "TSArray", "addObjectsFromArray", "TSArray");
    depSelf<__Array>(L, "addObjectsFromArray")->addObjectsFromArray(depArrayArg(L, 2));
    return 0;
}

int dep_array_insertObject(lua_State* L) {
    TSLUADEP_CHECK("Sun", "TSArray", "insertObject", "ts.Ref");
    // The object comes before the index in this call, so the index is read from slot 3, not slot
    // 2.
    __Array* array = depSelf<__Array>(L, "insertObject");
    const uint32_t index = depIndex(L, 3);
    // The limit is the count plus 1, so that the position just past the last element is allowed.
    depCheckIndex(L, "insertObject", index, array->count(), array->count() + 1);
    array->insertObject(depRef(L, 2), index);
    return 0;
}

// The release flag is true unless the script says otherwise: absent or nil counts as true, and
// only an explicit false turns it off.
bool depRelease(lua_State* L, int index) { return lua_isnoneornil(L, index) || lua_toboolean(L, index) != 0; }

int dep_array_removeLastObject(lua_State* L) {
    // Slot 2 is the optional release flag, which depRelease fills in when it is left out.
    TSLUADEP_CHECK("SB", "TSArray", "removeLastObject");
    depSelf<__Array>(L, "removeLastObject")->removeLastObject(depRelease(L, 2));
    return 0;
}

int dep_array_removeObject(lua_State* L) {
    TSLUADEP_CHECK("SuB", "TSArray", "removeObject", "ts.Ref");
    depSelf<__Array>(L, "removeObject")->removeObject(depRef(L, 2), depRelease(L, 3));
    return 0;
}

int dep_array_removeObjectAtIndex(lua_State* L) {
    TSLUADEP_CHECK("SnB", "TSArray", "removeObjectAtIndex");
    __Array* array = depSelf<__Array>(L, "removeObjectAtIndex");
    const uint32_t index = depIndex(L, 2);
    // The test must come before the removal, as a bad index raises an error and leaves the array
    // unchanged. Since depIndex has already turned negative numbers into 0, only the upper end
    // needs testing.
    depCheckIndex(L, "removeObjectAtIndex", index, array->count(), array->count());
    array->removeObjectAtIndex(index, depRelease(L, 3));
    return 0;
}

int dep_array_removeObjectsInArray(lua_State* L) {
    TSLUADEP_CHECK("Su", "TSArray", "removeObjectsInArray", "TSArray");
    depSelf<__Array>(L, "removeObjectsInArray")->removeObjectsInArray(depArrayArg(L, 2));
    return 0;
}

int dep_array_removeAllObjects(lua_State* L) {
    TSLUADEP_CHECK("S", "TSArray", "removeAllObjects");
    depSelf<__Array>(L, "removeAllObjects")->removeAllObjects();
    return 0;
}

int dep_array_fastRemoveObject(lua_State* L) {
    TSLUADEP_CHECK("Su", "TSArray", "fastRemoveObject", "ts.Ref");
    depSelf<__Array>(L, "fastRemoveObject")->fastRemoveObject(depRef(L, 2));
    return 0;
}

int dep_array_fastRemoveObjectAtIndex(lua_State* L) {
    TSLUADEP_CHECK("Sn", "TSArray", "fastRemoveObjectAtIndex");
    __Array* array = depSelf<__Array>(L, "fastRemoveObjectAtIndex");
    const uint32_t index = depIndex(L, 2);
    // Uses the same limit as the ordinary removal; this form takes no release flag.
    depCheckIndex(L, "fastRemoveObjectAtIndex", index, array->count(), array->count());
    array->fastRemoveObjectAtIndex(index);
    return 0;
}

int dep_array_exchangeObject(lua_State* L) {
    TSLUADEP_CHECK("Suu", "TSArray", "exchangeObject", "ts.Ref", "ts.Ref");
    depSelf<__Array>(L, "exchangeObject")->exchangeObject(depRef(L, 2), depRef(L, 3));
    return 0;
}

int dep_array_exchangeObjectAtIndex(lua_State* L) {
    TSLUADEP_CHECK("Snn", "TSArray", "exchangeObjectAtIndex");
    __Array* array = depSelf<__Array>(L, "exchangeObjectAtIndex");
    const uint32_t index1 = depIndex(L, 2);
    const uint32_t index2 = depIndex(L, 3);
    // Both indices are tested before the exchange, so a bad second index cannot leave the array
    // half changed.
    depCheckIndex(L, "exchangeObjectAtIndex", index1, array->count(), array->count());
    depCheckIndex(L, "exchangeObjectAtIndex", index2, array->count(), array->count());
    array->exchangeObjectAtIndex(index1, index2);
    return 0;
}

int dep_array_reverseObjects(lua_State* L) {
    TSLUADEP_CHECK("S", "TSArray", "reverseObjects");
    depSelf<__Array>(L, "reverseObjects")->reverseObjects();
    return 0;
}

int dep_array_reduceMemoryFootprint(lua_State* L) {
    TSLUADEP_CHECK("S", "TSArray", "reduceMemoryFootprint");
    depSelf<__Array>(L, "reduceMemoryFootprint")->reduceMemoryFootprint();
    return 0;
}

int dep_array_replaceObjectAtIndex(lua_State* L) {
    TSLUADEP_CHECK("SnuB", "TSArray", "replaceObjectAtIndex", "ts.Ref");
    __Array* array = depSelf<__Array>(L, "replaceObjectAtIndex");
    const uint32_t index = depIndex(L, 2);
    // Replacing needs an existing element, so the limit is the count itself; an index equal to the
    // count is refused here though insertObject takes it.
    depCheckIndex(L, "replaceObjectAtIndex", index, array->count(), array->count());
    array->replaceObjectAtIndex(index, depRef(L, 3), depRelease(L, 4));
    return 0;
}

// This list has no null pair at its end, because it is walked from std::begin to std::end. Adding
// one would register an entry with a null name.
const luaL_Reg kDepArrayFunctions[] = {
    {"create", dep_array_create},
    {"createWithObject", dep_array_createWithObject},
    {"createWithArray", dep_array_createWithArray},
    {"createWithCapacity", dep_array_createWithCapacity},
    {"createWithContentsOfFile", dep_array_createWithContentsOfFile},
    {"count", dep_array_count},
    {"capacity", dep_array_capacity},
    {"indexOfObject", dep_array_indexOfObject},
    {"objectAtIndex", dep_array_objectAtIndex},
    {"lastObject", dep_array_lastObject},
    {"randomObject", dep_array_randomObject},
    {"isEqualToArray", dep_array_isEqualToArray},
    {"containsObject", dep_array_containsObject},
    {"addObject", dep_array_addObject},
    {"addObjectsFromArray", dep_array_addObjectsFromArray},
    {"insertObject", dep_array_insertObject},
    {"removeLastObject", dep_array_removeLastObject},
    {"removeObject", dep_array_removeObject},
    {"removeObjectAtIndex", dep_array_removeObjectAtIndex},
    {"removeObjectsInArray", dep_array_removeObjectsInArray},
    {"removeAllObjects", dep_array_removeAllObjects},
    {"fastRemoveObject", dep_array_fastRemoveObject},
    {"fastRemoveObjectAtIndex", dep_array_fastRemoveObjectAtIndex},
    {"exchangeObject", dep_array_exchangeObject},
    {"exchangeObjectAtIndex", dep_array_exchangeObjectAtIndex},
    {"reverseObjects", dep_array_reverseObjects},
    {"reduceMemoryFootprint", dep_array_reduceMemoryFootprint},
    {"replaceObjectAtIndex", dep_array_replaceObjectAtIndex},
};

// ---- TSString ----

void depPushString(lua_State* L, __String* text) { toluafix_pushusertype_ref(L, text, "TSString"); }

// Defines a whole binding function for a string getter without arguments. `push` is an expression
// pasted in after `text` is set, so it can use both `text` and `L`, and it must leave exactly one
// value on the stack. The type is "const TSString" because these getters only read.
#define TSLUADEP_STRING_GETTER(luaName, name, push)                 \
    int luaName(lua_State* L) {                                     \
        TSLUADEP_CHECK("S", "const TSString", name);                \
        const __String* text = depSelf<__String>(L, name);          \
        push;                                                       \
        return 1;                                                   \
    }

// The numeric getters all end in lua_pushnumber, so the integer results reach Lua as ordinary
// numbers too.
TSLUADEP_STRING_GETTER(dep_string_intValue, "intValue", lua_pushnumber(L, text->intValue()))
TSLUADEP_STRING_GETTER(dep_string_uintValue, "uintValue", lua_pushnumber(L, text->uintValue()))
TSLUADEP_STRING_GETTER(dep_string_floatValue, "floatValue", lua_pushnumber(L, text->floatValue()))
TSLUADEP_STRING_GETTER(dep_string_doubleValue, "doubleValue", lua_pushnumber(L, text->doubleValue()))
TSLUADEP_STRING_GETTER(dep_string_boolValue, "boolValue", lua_pushboolean(L, text->boolValue()))
TSLUADEP_STRING_GETTER(dep_string_getCString, "getCString", lua_pushstring(L, text->getCString()))
TSLUADEP_STRING_GETTER(dep_string_length, "length", lua_pushnumber(L, static_cast<lua_Number>(text->length())))

int dep_string_compare(lua_State* L) {
    TSLUADEP_CHECK("Ss", "const TSString", "compare");
    const __String* text = depSelf<__String>(L, "compare");
    const char* other = tolua_tostring(L, 2, nullptr);
    // nil passes the string check but gives a null pointer, so it is refused here before the
    // engine compares the text.
    if (other == nullptr) return luaL_error(L, "compare: argument #2 is nil; a string is needed");
    lua_pushnumber(L, text->compare(other));
    return 1;
}

// nil, any "ts.Ref" object or a "TSArray"; equal only to a TSString of the same text.
int dep_string_isEqual(lua_State* L) {
    tolua_Error err;
    // Tested by hand because slot 2 may be either of two types, which a signature letter cannot
    // express. The tests run in slot order, and `err` holds the details of the last one that
    // failed.
    if (!tolua_isusertype(L, 1, "TSString", 0, &err) ||
        !(tolua_isusertype(L, 2, "ts.Ref", 0, &err) || tolua_isusertype(L, 2, "TSArray", 0, &err)) ||
        !tolua_isnoobj(L, 3, &err)) {
        return tessera::luamanual::scriptArgError(L, "isEqual", &err);
    }
    const __String* text = depSelf<__String>(L, "isEqual");
    lua_pushboolean(L, text->isEqual(depRef(L, 2)));
    return 1;
}

// An explicit nil creates an empty string object instead of raising an error.
int dep_string_create(lua_State* L) {
    TSLUADEP_CHECK("Cs", "TSString", "create");
    const char* text = tolua_tostring(L, 2, "");
    depPushString(L, __String::create(text != nullptr ? text : ""));
    return 1;
}

int dep_string_createWithData(lua_State* L) {
    TSLUADEP_CHECK("Csn", "TSString", "createWithData");
    size_t available = 0;
    // Fetches the byte count along with the pointer, as Lua strings may contain zero bytes that a
    // C string length would stop at.
    const char* bytes = lua_tolstring(L, 2, &available);
    // The requested length is passed with the number of bytes really there as its bound, so that
    // createWithData does not read past the Lua string.
    const size_t length = tessera::luamanual::clampedCount(L, 3, available);
    // For nil the pointer is null, so an empty text with length 0 is passed in its place.
    depPushString(L, __String::createWithData(reinterpret_cast<const unsigned char*>(bytes != nullptr ? bytes : ""),
                                              bytes != nullptr ? length : 0));
    return 1;
}

int dep_string_createWithContentsOfFile(lua_State* L) {
    TSLUADEP_CHECK("Cs", "TSString", "createWithContentsOfFile");
    const char* path = tolua_tostring(L, 2, "");
    depPushString(L, __String::createWithContentsOfFile(path != nullptr ? path : ""));
    return 1;
}

const luaL_Reg kDepStringFunctions[] = {
    {"intValue", dep_string_intValue},
    {"uintValue", dep_string_uintValue},
    {"floatValue", dep_string_floatValue},
    {"doubleValue", dep_string_doubleValue},
    {"boolValue", dep_string_boolValue},
    {"getCString", dep_string_getCString},
    {"length", dep_string_length},
    {"compare", dep_string_compare},
    {"isEqual", dep_string_isEqual},
    {"create", dep_string_create},
    {"createWithData", dep_string_createWithData},
    {"createWithContentsOfFile", dep_string_createWithContentsOfFile},
};

// ---- kmGL ----

int dep_kmGLPushMatrix(lua_State* L) {
    // The matrix functions are global and have no self, so arguments start at slot 1. An empty
    // signature refuses any argument, and the empty type name goes unused since there is no 'C' or
    // 'S'.
    TSLUADEP_CHECK("", "", "kmGLPushMatrix");
    tessera::kmGLPushMatrix();
    return 0;
}

int dep_kmGLPopMatrix(lua_State* L) {
    TSLUADEP_CHECK("", "", "kmGLPopMatrix");
    tessera::kmGLPopMatrix();
    return 0;
}

int dep_kmGLTranslatef(lua_State* L) {
    // Exactly three numbers are needed; a missing one is an error, not 0.
    TSLUADEP_CHECK("nnn", "", "kmGLTranslatef");
    tessera::kmGLTranslatef(depFloat(L, 1), depFloat(L, 2), depFloat(L, 3));
    return 0;
}

// Builds a matrix from a table of up to 16 numbers and loads it only when every entry has been
// read, so a bad entry leaves the current matrix as it was.
int dep_kmGLLoadMatrix(lua_State* L) {
    TSLUADEP_CHECK("t", "", "kmGLLoadMatrix");
    const int length = static_cast<int>(lua_objlen(L, 1));
    tolua_Error err;
    // No tolua check fills this record on the paths below, so it is cleared before single fields
    // are set by hand.
    std::memset(&err, 0, sizeof(err));
    if (length > 16) {
        // More than a matrix: refused whole.
        err.index = 1;
        err.type = "table of at most 16 numbers";
        return tessera::luamanual::scriptArgError(L, "kmGLLoadMatrix", &err);
    }
    // Starting from identity defines what a short table means: {2} sets m[0] to 2 and leaves the
    // other 15 entries as in the identity matrix. An empty table loads the identity itself.
    tessera::Mat4 matrix;  // identity
    for (int i = 1; i <= length; ++i) {
        lua_rawgeti(L, 1, i);
        // lua_isnumber also accepts a string that can be read as a number, such as "1.5".
        if (!lua_isnumber(L, -1)) {
            // Index -1 names the offending entry, which is still on top of the stack because it
            // has not been popped yet.
            err.index = -1;
            err.type = "number";
            return tessera::luamanual::scriptArgError(L, "kmGLLoadMatrix", &err);
        }
        // Lua counts from 1 and the array from 0, so entry 16 goes to m[15].
        matrix.m[i - 1] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    tessera::kmGLLoadMatrix(matrix);
    return 0;
}

#undef TSLUADEP_STRING_GETTER
#undef TSLUADEP_CHECK

// Registers one constructor under three names. ".call" makes the class table itself callable, so
// that TSPoint(1, 2) works like TSPoint:new(1, 2); in both cases the class table is in slot 1, as
// the 'C' check expects. `collect` may be null for a class without a collector.
void depValueClass(lua_State* L, const char* name, lua_CFunction make, lua_CFunction collect) {
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, "", collect);
    // Functions registered between begin and end go into the class table, so the two calls must
    // stay paired.
    tolua_beginmodule(L, name);
    tolua_function(L, "new", make);
    tolua_function(L, "new_local", make);
    tolua_function(L, ".call", make);
    tolua_endmodule(L);
}

// Registers a class of reference-counted objects. No collector is given, so collecting the Lua
// value does not delete the object through this class. The range is half open: `end` is one past
// the last entry.
void depObjectClass(lua_State* L, const char* name, const char* base, const luaL_Reg* begin, const luaL_Reg* end) {
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, base, nullptr);
    tolua_beginmodule(L, name);
    for (const luaL_Reg* entry = begin; entry != end; ++entry) tolua_function(L, entry->name, entry->func);
    tolua_endmodule(L);
}

} // namespace

namespace tessera {

int register_deprecated_classes(lua_State* L) {
    // Prepares the tolua tables in this state, which the class registrations below need.
    tolua_open(L);
    // A null name stands for the global table, so the classes and functions registered here become
    // Lua globals.
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    depValueClass(L, "TSPoint", dep_point_new, dep_point_collect);
    depValueClass(L, "TSRect", dep_rect_new, nullptr);
    depValueClass(L, "TSSize", dep_size_new, nullptr);
    // The base named here is "TSObject", while TSString has "ts.Ref"; dep_string_isEqual accepts
    // "TSArray" by name beside "ts.Ref".
    depObjectClass(L, "TSArray", "TSObject", std::begin(kDepArrayFunctions), std::end(kDepArrayFunctions));
    depObjectClass(L, "TSString", "ts.Ref", std::begin(kDepStringFunctions), std::end(kDepStringFunctions));

    // Called while the global module is still open, like the registrations around it.
    luamanual::registerDeprecatedLabels(L);

    // Registered outside any class, so scripts call these as plain global functions.
    tolua_function(L, "kmGLPushMatrix", dep_kmGLPushMatrix);
    tolua_function(L, "kmGLTranslatef", dep_kmGLTranslatef);
    tolua_function(L, "kmGLPopMatrix", dep_kmGLPopMatrix);
    tolua_function(L, "kmGLLoadMatrix", dep_kmGLLoadMatrix);
    tolua_endmodule(L);
    return 0;
}

} // namespace tessera
