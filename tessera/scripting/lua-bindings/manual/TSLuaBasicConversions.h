#pragma once

// Conversions between Lua values and the engine's value types.
//
// Readers `luaconv_read_<type>(L, index, out[, functionName])` return false when
// L or out is null or when the slot fails the test for its kind; `out` is then
// left as it was. They never raise a Lua error: the calling binding reports its
// own invalid-arguments message. Table readers want an absolute (positive) index,
// because they push field keys before reading. `functionName` is only for messages
// and may be null.
//
// Writers `luaconv_push_<type>(L, value)` push exactly one new value; with a null
// state they push nothing.
//
// Reference-counted engine objects are not converted here: they travel as tracked
// userdata (luaconv_push_object).

#include <cstdint>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSTypes.h"
#include "tessera/core/TSValue.h"
#include "tessera/core/math/TSAffineTransform.h"
#include "tessera/core/math/TSMat4.h"
#include "tessera/core/math/TSQuaternion.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/core/math/TSVec3.h"
#include "tessera/core/math/TSVec4.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/3d/TSVertexAttribBinding.h"

extern "C" {
#include <lua.h>
}

namespace tessera {
class Ref;
}

// The per-call helpers below are inlined into every wrapper even in the large generated
// files, where the compiler would otherwise keep one out-of-line copy: a bound method
// call is a handful of Lua API calls, and a call and return more is a measurable share.
#define TS_LUACONV_INLINE inline __attribute__((always_inline))

// ---- slot tests (tolua++'s rules) ----
// A number: lua_isnumber (numbers and numeric strings).
bool luaconv_is_number(lua_State* L, int index);
// A boolean or nil.
bool luaconv_is_boolean(lua_State* L, int index);
// A string, a number or nil.
bool luaconv_is_string(lua_State* L, int index);
bool luaconv_is_table(lua_State* L, int index);
// True when allowAbsent is set and the stack has fewer than |index| values, when the
// slot holds nil, or when it holds a userdata of typeName or of a type derived from it.
bool luaconv_is_usertype(lua_State* L, int index, const char* typeName, bool allowAbsent);

// ---- scalars ----
bool luaconv_read_int32(lua_State* L, int index, int32_t* out, const char* functionName = nullptr);
bool luaconv_read_uint32(lua_State* L, int index, uint32_t* out, const char* functionName = nullptr);
bool luaconv_read_uint16(lua_State* L, int index, uint16_t* out, const char* functionName = nullptr);
bool luaconv_read_int16(lua_State* L, int index, int16_t* out, const char* functionName = nullptr);
bool luaconv_read_long(lua_State* L, int index, long* out, const char* functionName = nullptr);
bool luaconv_read_ulong(lua_State* L, int index, unsigned long* out, const char* functionName = nullptr);
bool luaconv_read_double_checked(lua_State* L, int index, double* out, const char* functionName = nullptr);
bool luaconv_read_float_checked(lua_State* L, int index, float* out, const char* functionName = nullptr);
// A number or numeric string is read in place with one call into Lua (the checked path
// accepts the same slots and reads the same value); anything else takes the checked path.
TS_LUACONV_INLINE bool luaconv_read_double(lua_State* L, int index, double* out, const char* functionName = nullptr) {
    int isNumber = 0;
    const lua_Number value = L && out ? lua_tonumberx(L, index, &isNumber) : 0;
    if (isNumber) {
        *out = value;
        return true;
    }
    return luaconv_read_double_checked(L, index, out, functionName);
}
TS_LUACONV_INLINE bool luaconv_read_float(lua_State* L, int index, float* out, const char* functionName = nullptr) {
    int isNumber = 0;
    const lua_Number value = L && out ? lua_tonumberx(L, index, &isNumber) : 0;
    if (isNumber) {
        *out = static_cast<float>(value);
        return true;
    }
    return luaconv_read_float_checked(L, index, out, functionName);
}
bool luaconv_read_bool(lua_State* L, int index, bool* out, const char* functionName = nullptr);
// Copies the text: nothing points into the Lua string afterwards.
bool luaconv_read_string(lua_State* L, int index, std::string* out, const char* functionName = nullptr);

// ---- vectors and sizes ----
bool luaconv_read_vec2(lua_State* L, int index, tessera::Vec2* out, const char* functionName = nullptr);
bool luaconv_read_vec3(lua_State* L, int index, tessera::Vec3* out, const char* functionName = nullptr);
bool luaconv_read_vec4(lua_State* L, int index, tessera::Vec4* out, const char* functionName = nullptr);
bool luaconv_read_quaternion(lua_State* L, int index, tessera::Quaternion* out, const char* functionName = nullptr);
bool luaconv_read_size(lua_State* L, int index, tessera::Size* out, const char* functionName = nullptr);
bool luaconv_read_rect(lua_State* L, int index, tessera::Rect* out, const char* functionName = nullptr);
void luaconv_push_vec2(lua_State* L, const tessera::Vec2& v);
void luaconv_push_vec3(lua_State* L, const tessera::Vec3& v);
void luaconv_push_vec4(lua_State* L, const tessera::Vec4& v);
void luaconv_push_quaternion(lua_State* L, const tessera::Quaternion& q);
void luaconv_push_size(lua_State* L, const tessera::Size& s);
void luaconv_push_rect(lua_State* L, const tessera::Rect& r);

// Array of Vec2 tables. On success with n > 0, *out is a new[] array of *count
// points that the caller owns (delete[]); an empty table succeeds and leaves both
// outputs untouched.
bool luaconv_read_vec2_array(lua_State* L, int index, tessera::Vec2** out, int* count,
                             const char* functionName = nullptr);
void luaconv_push_vec2_array(lua_State* L, const tessera::Vec2* points, int count);

// A grid tile's corners {bl = {x, y, z}, br = ..., tl = ..., tr = ...}; every corner must
// be a table (its missing fields read as 0), else the reader fails.
bool luaconv_read_quad3(lua_State* L, int index, tessera::Quad3* out, const char* functionName = nullptr);
void luaconv_push_quad3(lua_State* L, const tessera::Quad3& quad);

// ---- colours ----
bool luaconv_read_color3b(lua_State* L, int index, tessera::Color3B* out, const char* functionName = nullptr);
// A missing `a` reads as 255.
bool luaconv_read_color4b(lua_State* L, int index, tessera::Color4B* out, const char* functionName = nullptr);
bool luaconv_read_color4f(lua_State* L, int index, tessera::Color4F* out, const char* functionName = nullptr);
void luaconv_push_color3b(lua_State* L, const tessera::Color3B& c);
void luaconv_push_color4b(lua_State* L, const tessera::Color4B& c);
void luaconv_push_color4f(lua_State* L, const tessera::Color4F& c);

// ---- render records ----
bool luaconv_read_blendfunc(lua_State* L, int index, tessera::BlendFunc* out, const char* functionName = nullptr);
bool luaconv_read_texparams(lua_State* L, int index, tessera::Texture2D::TexParams* out,
                            const char* functionName = nullptr);
// All six fields must be present; a nil field fails after filling the ones before it.
bool luaconv_read_affinetransform(lua_State* L, int index, tessera::AffineTransform* out,
                                  const char* functionName = nullptr);
// Exactly 16 elements, in storage order; a non-number element reads as 0.
bool luaconv_read_mat4(lua_State* L, int index, tessera::Mat4* out, const char* functionName = nullptr);
void luaconv_push_blendfunc(lua_State* L, const tessera::BlendFunc& f);
void luaconv_push_affinetransform(lua_State* L, const tessera::AffineTransform& t);
void luaconv_push_mat4(lua_State* L, const tessera::Mat4& m);
void luaconv_push_uniform(lua_State* L, const tessera::Uniform& u);
void luaconv_push_vertexattrib(lua_State* L, const tessera::VertexAttrib& a);
void luaconv_push_meshvertexattrib(lua_State* L, const tessera::MeshVertexAttrib& a);

// ---- text records ----
// Indexes the slot as a table (a non-table raises Lua's own indexing error); true
// whenever L and out are non-null. Missing fields take the defaults of a script font.
bool luaconv_read_fontdefinition(lua_State* L, int index, tessera::FontDefinition* out,
                                 const char* functionName = nullptr);
void luaconv_push_fontdefinition(lua_State* L, const tessera::FontDefinition& font);

// Font configuration of TrueType labels. A template over the label's record, which
// has the fields fontFilePath, fontSize, glyphs, customGlyphs, distanceFieldEnabled
// and outlineSize. The glyph text is copied: a record whose customGlyphs is a
// `const char*` gets a pointer to a process-lifetime copy, never into a Lua string
// that the collector may free while the label still reads it.
template <typename TTFConfig>
bool luaconv_read_ttfconfig(lua_State* L, int index, TTFConfig* out, const char* functionName = nullptr);
template <typename TTFConfig>
void luaconv_push_ttfconfig(lua_State* L, const TTFConfig& config);
// A copy of `text` that lives as long as the process; equal texts share one copy.
const char* luaconv_keep_text(const std::string& text);

// ---- containers ----
bool luaconv_read_value(lua_State* L, int index, tessera::Value* out, const char* functionName = nullptr);
bool luaconv_read_valuevector(lua_State* L, int index, tessera::ValueVector* out,
                              const char* functionName = nullptr);
bool luaconv_read_valuemap(lua_State* L, int index, tessera::ValueMap* out, const char* functionName = nullptr);
bool luaconv_read_valuemapintkey(lua_State* L, int index, tessera::ValueMapIntKey* out,
                                 const char* functionName = nullptr);
// The call's arguments 1 .. argc (stack slots 2 .. argc + 1) as one ValueVector.
bool luaconv_read_args_valuevector(lua_State* L, int argc, tessera::ValueVector* out,
                                   const char* functionName = nullptr);
bool luaconv_read_vec2_vector(lua_State* L, int index, std::vector<tessera::Vec2>* out,
                               const char* functionName = nullptr);
bool luaconv_read_vec3_vector(lua_State* L, int index, std::vector<tessera::Vec3>* out,
                              const char* functionName = nullptr);
bool luaconv_read_string_vector(lua_State* L, int index, std::vector<std::string>* out,
                                const char* functionName = nullptr);
bool luaconv_read_int_vector(lua_State* L, int index, std::vector<int>* out, const char* functionName = nullptr);
bool luaconv_read_float_vector(lua_State* L, int index, std::vector<float>* out,
                               const char* functionName = nullptr);
bool luaconv_read_string_map(lua_State* L, int index, std::map<std::string, std::string>* out,
                             const char* functionName = nullptr);
// A value of type none or byte pushes nothing; inside containers such elements are
// left out (arrays close up, maps drop the key).
void luaconv_push_value(lua_State* L, const tessera::Value& value);
void luaconv_push_valuevector(lua_State* L, const tessera::ValueVector& values);
void luaconv_push_valuemap(lua_State* L, const tessera::ValueMap& values);
// Keys become the decimal texts of the integers.
void luaconv_push_valuemapintkey(lua_State* L, const tessera::ValueMapIntKey& values);
void luaconv_push_vec2_vector(lua_State* L, const std::vector<tessera::Vec2>& values);
void luaconv_push_vec3_vector(lua_State* L, const std::vector<tessera::Vec3>& values);
void luaconv_push_string_vector(lua_State* L, const std::vector<std::string>& values);
void luaconv_push_float_vector(lua_State* L, const std::vector<float>& values);

// ---- engine objects ----
// Pushes a reference-counted object as tracked userdata under the Lua type name of
// its most derived registered class (fallbackType when none is registered); nil for
// null.
void luaconv_push_object(lua_State* L, tessera::Ref* object, const char* fallbackType);
// Pushes an object a bound function made for its caller (not autoreleased), or a cached one
// it gave one more reference, as luaconv_push_object does: that reference is the script's from
// then on, so the script's release (or autorelease) gives it back, once (TSLuaManualRef.cpp).
// Nil for null; an object no Lua type can carry is released here, as nothing could give it back.
void luaconv_push_handed_object(lua_State* L, tessera::Ref* object, const char* fallbackType);
// Pushes an object that is not reference counted as a plain userdata of luaType (nil for
// null), remembered so that luaconv_forget_plain_object can cut it loose. luaType must live
// as long as the process (a literal or a registered type name).
void luaconv_push_plain_object(lua_State* L, void* object, const char* luaType);
// As luaconv_push_plain_object, for an object a bound function made for its caller: Lua owns
// it, and the collector of luaType's class deletes it with its userdata. One that dies before
// (it says so: luaconv_forget_plain_object) is not deleted again.
void luaconv_push_handed_plain_object(lua_State* L, void* object, const char* luaType);
// Pushes `member`, an object that is not reference counted and dies with `owner` (a part
// of it, or one it deletes), as a plain userdata of luaType (nil for null). It is cut
// loose when the owner dies (luaconv_forget_members), so that an object born later at
// its address never gets its userdata.
void luaconv_push_member_object(lua_State* L, const void* owner, void* member, const char* luaType);
// The owner died: the userdata of its members hold null from now on.
void luaconv_forget_members(lua_State* L, const void* owner);
// The object died: its userdata, if scripts were given one, holds null and reads no
// field from now on; so do those of its members.
void luaconv_forget_plain_object(lua_State* L, void* object);
// The Lua state closes: nothing pushed to it needs forgetting any more.
void luaconv_forget_all_plain_objects();
// The object held by a userdata slot (null for nil, or for an object that has died).
void* luaconv_to_object(lua_State* L, int index);
// The object a class's collector (its ".collector", which deletes an object Lua owns) is to
// delete: the object of the userdata in slot 1 while the collection event of that very
// userdata runs (the class's "__gc", see luaconv_guard_collection_events). Called any other
// way (a script calling the collector it finds in the class table), it raises a Lua error
// naming functionName and deletes nothing. Call it before any local with a destructor exists.
void* luaconv_collected_object(lua_State* L, const char* functionName);
// Guards the collection event ("__gc") of every class registered so far. A class table is the
// metatable of its objects, so a script reaches the event as a function; guarded, it refuses a
// value that is not a userdata (a Lua error), does nothing for a dead object, and after it
// deleted an object (the collector ran) the userdata holds null, so that the script's later
// calls raise "invalid 'self'" and the collection of that userdata deletes nothing again.
// Safe to call again after more classes are registered.
void luaconv_guard_collection_events(lua_State* L);
// An object argument: a userdata of luaType or a type derived from it, or nil (null).
bool luaconv_read_object(lua_State* L, int index, const char* luaType, void** out);
// An object argument that must be there, refused (false) when it is nil or a userdata whose
// object has died, with its slot and type kept in *missing for the error (the first refusal of a
// call is kept: a later overload may still take the value, and if none does, the error names it).
struct luaconv_missing_object {
    int index = 0;  // stack slot; 0 while nothing was refused
    const char* luaType = nullptr;
    bool freed = false;  // a dead object's userdata rather than nil
};
bool luaconv_read_present_object(lua_State* L, int index, const char* luaType, void** out,
                                 luaconv_missing_object* missing);
// Raises "invalid arguments in function '<functionName>'\n     argument #<n> is 'nil'; '<luaType>'
// expected.\n" ('a freed object' for a dead object's userdata), n the stack slot as tolua++ counts
// it (the object or class the function is called on is #1). Call it where no local with a
// destructor lives.
int luaconv_missing_object_error(lua_State* L, const char* functionName, const luaconv_missing_object& missing);
// An array of object arguments: every element a userdata of luaType or a type
// derived from it (nil elements are refused).
bool luaconv_read_object_array(lua_State* L, int index, const char* luaType, std::vector<void*>* out);
// The object a method is called on. Raises a Lua error naming functionName when
// slot 1 is not a luaType userdata or its object has died; call it before any local
// with a destructor exists. In a function registered by luaconv_register_method the
// class test is one metatable comparison; tolua++'s test by name runs only the first
// time a subclass calls it.
void* luaconv_self_checked(lua_State* L, const char* luaType, const char* functionName);
// The live object in slot 1 when its metatable is upvalue 1 or 2 of the running
// closure; null otherwise (then the caller runs the full test). A function that returns
// only values it pushes afterwards may keep the compared metatable on the stack (below
// its results, which are all Lua takes) and save a call: keepMetatable. On a miss the
// stack is always as it was.
TS_LUACONV_INLINE void* luaconv_self_by_metatable(lua_State* L, bool keepMetatable = false) {
    // Only full userdata carry a metatable of a class (a light one has none).
    void** slot = static_cast<void**>(lua_touserdata(L, 1));
    if (slot == nullptr || !lua_getmetatable(L, 1)) return nullptr;
    const bool known = lua_rawequal(L, -1, lua_upvalueindex(1)) || lua_rawequal(L, -1, lua_upvalueindex(2));
    if (!known || !keepMetatable) lua_pop(L, 1);
    return known ? *slot : nullptr;
}
TS_LUACONV_INLINE void* luaconv_self(lua_State* L, const char* luaType, const char* functionName) {
    void* self = luaconv_self_by_metatable(L);
    return self != nullptr ? self : luaconv_self_checked(L, luaType, functionName);
}
// Registers `function` under `name` in the class table on top of the stack (between
// tolua_beginmodule and tolua_endmodule of the class), as a closure that remembers the
// class's metatable for luaconv_self.
void luaconv_register_method(lua_State* L, const char* name, lua_CFunction function);
// Records a class so that pushes find its Lua type name: nativeName is the
// compiler's type-info name of the class, className the plain name.
void luaconv_register_type(const char* nativeName, const char* className, const char* luaTypeName);

// ---- templates ----

namespace tessera {
namespace luaconv_detail {
bool tableField(lua_State* L, int index, const char* name);  // pushes the field
std::string popText(lua_State* L);                           // "" unless a string
}  // namespace luaconv_detail
}  // namespace tessera

template <typename TTFConfig>
bool luaconv_read_ttfconfig(lua_State* L, int index, TTFConfig* out, const char*) {
    using namespace tessera::luaconv_detail;
    if (!L || !out || !luaconv_is_table(L, index)) return false;
    tableField(L, index, "fontFilePath");
    out->fontFilePath = popText(L);
    tableField(L, index, "fontSize");
    out->fontSize = lua_isnumber(L, -1) ? static_cast<float>(lua_tointeger(L, -1)) : 0.0f;
    lua_pop(L, 1);
    tableField(L, index, "glyphs");
    out->glyphs = static_cast<decltype(out->glyphs)>(lua_isnumber(L, -1) ? lua_tointeger(L, -1) : 1);
    lua_pop(L, 1);
    tableField(L, index, "customGlyphs");
    std::string glyphs = popText(L);
    if constexpr (std::is_same_v<std::decay_t<decltype(out->customGlyphs)>, std::string>) {
        out->customGlyphs = glyphs;
    } else {
        out->customGlyphs = luaconv_keep_text(glyphs);
    }
    tableField(L, index, "distanceFieldEnabled");
    out->distanceFieldEnabled = lua_isboolean(L, -1) && lua_toboolean(L, -1);
    lua_pop(L, 1);
    tableField(L, index, "outlineSize");
    out->outlineSize = static_cast<decltype(out->outlineSize)>(lua_isnumber(L, -1) ? lua_tointeger(L, -1) : 0);
    lua_pop(L, 1);
    return true;
}

template <typename TTFConfig>
void luaconv_push_ttfconfig(lua_State* L, const TTFConfig& config) {
    if (!L) return;
    lua_createtable(L, 0, 6);
    lua_pushstring(L, std::string(config.fontFilePath).c_str());
    lua_setfield(L, -2, "fontFilePath");
    lua_pushnumber(L, config.fontSize);
    lua_setfield(L, -2, "fontSize");
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int>(config.glyphs)));
    lua_setfield(L, -2, "glyphs");
    if constexpr (std::is_same_v<std::decay_t<decltype(config.customGlyphs)>, std::string>) {
        lua_pushstring(L, config.customGlyphs.c_str());
    } else {
        lua_pushstring(L, config.customGlyphs ? config.customGlyphs : "");
    }
    lua_setfield(L, -2, "customGlyphs");
    lua_pushboolean(L, config.distanceFieldEnabled ? 1 : 0);
    lua_setfield(L, -2, "distanceFieldEnabled");
    lua_pushnumber(L, config.outlineSize);
    lua_setfield(L, -2, "outlineSize");
}
