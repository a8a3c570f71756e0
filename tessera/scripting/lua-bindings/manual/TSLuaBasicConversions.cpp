/*
 * Moves values between Lua stack slots and C++ records, containers and engine objects. Readers
 * test the slot, fill the output and answer false on a mismatch; pushers build the matching Lua
 * value on top of the stack. Reference-counted objects go through toluafix, while plain objects
 * are remembered by address in two process-wide maps, so that code destroying one can cut its
 * userdata loose. The last part wraps the classes' collection events, so that a collector deletes
 * an object only while Lua is collecting that very userdata.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

extern "C" {
#include <lauxlib.h>
}
#include <tolua++.h>

#include "tessera/core/TSRef.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

using namespace tessera;

namespace {

// Field `name` of the table at absolute index `index` as a number; nil (or any
// value without a number form) gives `fallback` for nil and lua_tonumber otherwise.
double fieldNumber(lua_State* L, int index, const char* name, double fallback = 0.0) {
    lua_getfield(L, index, name);
    double value = lua_isnil(L, -1) ? fallback : lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// Wraps instead of clamping: 300 becomes 44 and -1 becomes 255. The step through int matters,
// since casting a negative double straight to an unsigned type is undefined.
uint8_t toByte(double value) { return static_cast<uint8_t>(static_cast<int>(value)); }

// Expects the table on top of the stack; pushing the value moves it to -2. The string and bool
// versions work the same way.
void setNumberField(lua_State* L, const char* name, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
}

void setStringField(lua_State* L, const char* name, const std::string& value) {
    // Pushed with its length, so zero bytes inside the text survive.
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, name);
}

void setBoolField(lua_State* L, const char* name, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, -2, name);
}

// The slot as a number, for the scalar readers.
bool readNumber(lua_State* L, int index, double* out) {
    // Numeric text passes too, since the test follows lua_isnumber: "12" reads as 12.
    if (!L || !out || !luaconv_is_number(L, index)) return false;
    *out = lua_tonumber(L, index);
    return true;
}

// The common guard of the table readers. They return on false before touching the output, so the
// caller's value stays as it was.
bool tableSlot(lua_State* L, int index, const void* out) {
    return L && out && luaconv_is_table(L, index);
}

// Text of a string or number slot, copied. A number key met during lua_next must
// not be converted in place, so the value is copied to the top first.
std::string textOf(lua_State* L, int index) {
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string result = text ? std::string(text, length) : std::string();
    lua_pop(L, 1);
    return result;
}

// Tests the actual type, so nil is refused here although luaconv_is_string accepts it.
bool isStringOrNumber(lua_State* L, int index) {
    int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

// Turns a relative index into one that stays right while more is pushed: with five slots in use,
// -2 becomes 4. Pseudo-indices such as the registry are not stack positions and pass unchanged.
int absIndex(lua_State* L, int index) {
    return (index > 0 || index <= LUA_REGISTRYINDEX) ? index : lua_gettop(L) + index + 1;
}

}  // namespace

// ---- slot tests ----

bool luaconv_is_number(lua_State* L, int index) { return L && lua_isnumber(L, index); }

// Nil counts as a boolean and reads as false, so a script may leave the argument nil. Numbers and
// strings are refused although Lua treats them as true.
bool luaconv_is_boolean(lua_State* L, int index) {
    return L && (lua_isboolean(L, index) || lua_isnil(L, index));
}

// Nil is accepted and reads as empty text. A slot beyond the top has type LUA_TNONE, not nil, and
// is refused.
bool luaconv_is_string(lua_State* L, int index) {
    if (!L) return false;
    int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER || type == LUA_TNIL;
}

bool luaconv_is_table(lua_State* L, int index) { return L && lua_istable(L, index); }

// Nil passes whatever the type, so callers that need an object must check for null afterwards.
// With `allowAbsent`, a slot past the top passes too: index 3 with two slots in use.
bool luaconv_is_usertype(lua_State* L, int index, const char* typeName, bool allowAbsent) {
    if (!L || !typeName) return false;
    if (allowAbsent && lua_gettop(L) < std::abs(index)) return true;
    if (lua_isnil(L, index)) return true;
    tolua_Error err;
    return tolua_isusertype(L, absIndex(L, index), typeName, 0, &err) != 0;
}

// ---- scalars ----

bool luaconv_read_int32(lua_State* L, int index, int32_t* out, const char*) {
    double value = 0;
    if (!readNumber(L, index, &value)) return false;
    // Out-of-range doubles wrap modulo 2^32 instead of the platform's undefined cast;
    // 2^31 itself reads as INT32_MIN on every platform.
    int64_t wide = (value > -9.2e18 && value < 9.2e18) ? static_cast<int64_t>(value) : 0;
    // Keeps the low 32 bits: 4294967295 gives all ones and reads as -1, and 4294967296 gives 0.
    uint32_t bits = static_cast<uint32_t>(wide);
    *out = bits == 0x80000000u ? INT32_MIN : static_cast<int32_t>(bits);
    return true;
}

// The other integer readers wrap as int32 does: a number past what int64 holds (an infinity,
// 1e308) and NaN read as 0, any other is cut to an integer and its low bits are kept (-1 reads
// as the largest unsigned value), never the undefined cast of a number out of the type's range.
namespace {
uint64_t integerBits(double value) {
    // NaN fails both comparisons and so takes the 0 branch. The bound lies just inside the int64
    // range, which keeps the cast defined.
    const int64_t wide = (value > -9.2e18 && value < 9.2e18) ? static_cast<int64_t>(value) : 0;
    return static_cast<uint64_t>(wide);
}
} // namespace

// The last cast keeps only the bits TYPE has room for: 65537 read as uint16 gives 1 and -1 gives
// 65535. On a slot that is not a number the output is not written.
#define TS_READ_INTEGER(NAME, TYPE)                                       \
    bool luaconv_read_##NAME(lua_State* L, int index, TYPE* out, const char*) { \
        double value = 0;                                                 \
        if (!readNumber(L, index, &value)) return false;                  \
        *out = static_cast<TYPE>(integerBits(value));                     \
        return true;                                                      \
    }
TS_READ_INTEGER(uint32, uint32_t)
TS_READ_INTEGER(uint16, uint16_t)
TS_READ_INTEGER(int16, int16_t)
TS_READ_INTEGER(long, long)
TS_READ_INTEGER(ulong, unsigned long)
#undef TS_READ_INTEGER

#define TS_READ_SCALAR(NAME, TYPE)                                        \
    bool luaconv_read_##NAME(lua_State* L, int index, TYPE* out, const char*) { \
        double value = 0;                                                 \
        if (!readNumber(L, index, &value)) return false;                  \
        *out = static_cast<TYPE>(value);                                  \
        return true;                                                      \
    }
TS_READ_SCALAR(double_checked, double)
TS_READ_SCALAR(float_checked, float)
#undef TS_READ_SCALAR

bool luaconv_read_bool(lua_State* L, int index, bool* out, const char*) {
    if (!L || !out || !luaconv_is_boolean(L, index)) return false;
    *out = lua_toboolean(L, index) != 0;
    return true;
}

// A number is accepted and gives its text; the value in the slot itself stays a number because
// textOf converts a copy.
bool luaconv_read_string(lua_State* L, int index, std::string* out, const char*) {
    if (!L || !out || !luaconv_is_string(L, index)) return false;
    *out = lua_isnil(L, index) ? std::string() : textOf(L, index);
    return true;
}

// ---- vectors and sizes ----

bool luaconv_read_vec2(lua_State* L, int index, Vec2* out, const char*) {
    // Missing or non-numeric coordinates read as 0, so an empty table gives (0, 0). `index` may be
    // relative here, because fieldNumber pops what it pushed before the next field is read. The
    // other flat record readers rely on the same two rules.
    if (!tableSlot(L, index, out)) return false;
    out->x = static_cast<float>(fieldNumber(L, index, "x"));
    out->y = static_cast<float>(fieldNumber(L, index, "y"));
    return true;
}

bool luaconv_read_vec3(lua_State* L, int index, Vec3* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    out->x = static_cast<float>(fieldNumber(L, index, "x"));
    out->y = static_cast<float>(fieldNumber(L, index, "y"));
    out->z = static_cast<float>(fieldNumber(L, index, "z"));
    return true;
}

bool luaconv_read_vec4(lua_State* L, int index, Vec4* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    out->x = static_cast<float>(fieldNumber(L, index, "x"));
    out->y = static_cast<float>(fieldNumber(L, index, "y"));
    out->z = static_cast<float>(fieldNumber(L, index, "z"));
    out->w = static_cast<float>(fieldNumber(L, index, "w"));
    return true;
}

// A missing w reads as 0 like the rest, so an empty table gives four zeros, not the identity
// rotation.
bool luaconv_read_quaternion(lua_State* L, int index, Quaternion* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    out->x = static_cast<float>(fieldNumber(L, index, "x"));
    out->y = static_cast<float>(fieldNumber(L, index, "y"));
    out->z = static_cast<float>(fieldNumber(L, index, "z"));
    out->w = static_cast<float>(fieldNumber(L, index, "w"));
    return true;
}

bool luaconv_read_size(lua_State* L, int index, Size* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    out->width = static_cast<float>(fieldNumber(L, index, "width"));
    out->height = static_cast<float>(fieldNumber(L, index, "height"));
    return true;
}

// The Lua side is flat: x and y go to the origin, width and height to the size. luaconv_push_rect
// writes the same four keys, so a rectangle survives the round trip.
bool luaconv_read_rect(lua_State* L, int index, Rect* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    out->origin.x = static_cast<float>(fieldNumber(L, index, "x"));
    out->origin.y = static_cast<float>(fieldNumber(L, index, "y"));
    out->size.width = static_cast<float>(fieldNumber(L, index, "width"));
    out->size.height = static_cast<float>(fieldNumber(L, index, "height"));
    return true;
}

// The second number of lua_createtable reserves room for the named fields. The table is left on
// top for the caller to return or store.
void luaconv_push_vec2(lua_State* L, const Vec2& v) {
    if (!L) return;
    lua_createtable(L, 0, 2);
    setNumberField(L, "x", v.x);
    setNumberField(L, "y", v.y);
}

void luaconv_push_vec3(lua_State* L, const Vec3& v) {
    if (!L) return;
    lua_createtable(L, 0, 3);
    setNumberField(L, "x", v.x);
    setNumberField(L, "y", v.y);
    setNumberField(L, "z", v.z);
}

void luaconv_push_vec4(lua_State* L, const Vec4& v) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "x", v.x);
    setNumberField(L, "y", v.y);
    setNumberField(L, "z", v.z);
    setNumberField(L, "w", v.w);
}

// Shares the x, y, z, w layout of Vec4, which is also what luaconv_read_quaternion looks for.
void luaconv_push_quaternion(lua_State* L, const Quaternion& q) {
    luaconv_push_vec4(L, Vec4(q.x, q.y, q.z, q.w));
}

void luaconv_push_size(lua_State* L, const Size& s) {
    if (!L) return;
    lua_createtable(L, 0, 2);
    setNumberField(L, "width", s.width);
    setNumberField(L, "height", s.height);
}

void luaconv_push_rect(lua_State* L, const Rect& r) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "x", r.origin.x);
    setNumberField(L, "y", r.origin.y);
    setNumberField(L, "width", r.size.width);
    setNumberField(L, "height", r.size.height);
}

// On success with points, the caller owns the array and must free it with delete[].
bool luaconv_read_vec2_array(lua_State* L, int index, Vec2** out, int* count, const char* functionName) {
    if (!L || !out || !count || !luaconv_is_table(L, index)) return false;
    index = absIndex(L, index);
    int n = static_cast<int>(lua_objlen(L, index));
    // An empty table succeeds without writing either output, so the caller must have set the
    // pointer and the count beforehand.
    if (n == 0) return true;
    Vec2* points = new Vec2[n]();
    for (int i = 0; i < n; ++i) {
        lua_rawgeti(L, index, i + 1);
        bool ok = luaconv_read_vec2(L, lua_gettop(L), &points[i], functionName);
        lua_pop(L, 1);
        // One entry that is not a table fails the whole read. The outputs are assigned only after
        // the loop, so the caller never sees the freed array.
        if (!ok) {
            delete[] points;
            return false;
        }
    }
    *out = points;
    *count = n;
    return true;
}

// A null array or a count of 0 or less gives an empty table, not nil.
void luaconv_push_vec2_array(lua_State* L, const Vec2* points, int count) {
    if (!L) return;
    lua_createtable(L, count > 0 ? count : 0, 0);
    for (int i = 0; points && i < count; ++i) {
        luaconv_push_vec2(L, points[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

namespace {
// Parallel to the member list below: entry i of both must mean the same corner, since reader and
// pusher walk them with one index.
const char* const kQuad3Corners[] = {"bl", "br", "tl", "tr"};
Vec3 Quad3::* const kQuad3Members[] = {&Quad3::bl, &Quad3::br, &Quad3::tl, &Quad3::tr};
} // namespace

bool luaconv_read_quad3(lua_State* L, int index, Quad3* out, const char* functionName) {
    if (!tableSlot(L, index, out)) return false;
    index = absIndex(L, index);
    // Filled aside and copied at the end, so a missing corner leaves the caller's quad unchanged.
    Quad3 quad;
    for (int i = 0; i < 4; ++i) {
        lua_getfield(L, index, kQuad3Corners[i]);
        const bool ok = luaconv_read_vec3(L, lua_gettop(L), &(quad.*kQuad3Members[i]), functionName);
        lua_pop(L, 1);
        if (!ok) return false;
    }
    *out = quad;
    return true;
}

void luaconv_push_quad3(lua_State* L, const Quad3& quad) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    for (int i = 0; i < 4; ++i) {
        luaconv_push_vec3(L, quad.*kQuad3Members[i]);
        // The corner just pushed is on top and its parent at -2; lua_setfield takes the corner off
        // again.
        lua_setfield(L, -2, kQuad3Corners[i]);
    }
}

// ---- colours ----

bool luaconv_read_color3b(lua_State* L, int index, Color3B* out, const char*) {
    // Channels go through toByte, so a value outside 0 to 255 wraps around instead of failing.
    if (!tableSlot(L, index, out)) return false;
    out->r = toByte(fieldNumber(L, index, "r"));
    out->g = toByte(fieldNumber(L, index, "g"));
    out->b = toByte(fieldNumber(L, index, "b"));
    return true;
}

bool luaconv_read_color4b(lua_State* L, int index, Color4B* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    out->r = toByte(fieldNumber(L, index, "r"));
    out->g = toByte(fieldNumber(L, index, "g"));
    out->b = toByte(fieldNumber(L, index, "b"));
    // A missing alpha means opaque, so a table with just r, g and b can be used as a four-channel
    // colour.
    out->a = toByte(fieldNumber(L, index, "a", 255.0));
    return true;
}

bool luaconv_read_color4f(lua_State* L, int index, Color4F* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    out->r = static_cast<float>(fieldNumber(L, index, "r"));
    out->g = static_cast<float>(fieldNumber(L, index, "g"));
    out->b = static_cast<float>(fieldNumber(L, index, "b"));
    // Unlike the byte colour, a missing alpha reads as 0 here.
    out->a = static_cast<float>(fieldNumber(L, index, "a"));
    return true;
}

void luaconv_push_color3b(lua_State* L, const Color3B& c) {
    if (!L) return;
    lua_createtable(L, 0, 3);
    setNumberField(L, "r", c.r);
    setNumberField(L, "g", c.g);
    setNumberField(L, "b", c.b);
}

void luaconv_push_color4b(lua_State* L, const Color4B& c) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "r", c.r);
    setNumberField(L, "g", c.g);
    setNumberField(L, "b", c.b);
    setNumberField(L, "a", c.a);
}

void luaconv_push_color4f(lua_State* L, const Color4F& c) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "r", c.r);
    setNumberField(L, "g", c.g);
    setNumberField(L, "b", c.b);
    setNumberField(L, "a", c.a);
}

// ---- render records ----

bool luaconv_read_blendfunc(lua_State* L, int index, BlendFunc* out, const char*) {
    // A factor that is left out reads as 0; the read fails only when the slot is no table.
    if (!tableSlot(L, index, out)) return false;
    out->src = static_cast<uint32_t>(fieldNumber(L, index, "src"));
    out->dst = static_cast<uint32_t>(fieldNumber(L, index, "dst"));
    return true;
}

// Absent parameters become 0 rather than keeping what the output held, so a script has to give all
// four.
bool luaconv_read_texparams(lua_State* L, int index, Texture2D::TexParams* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    out->minFilter = static_cast<GLuint>(fieldNumber(L, index, "minFilter"));
    out->magFilter = static_cast<GLuint>(fieldNumber(L, index, "magFilter"));
    out->wrapS = static_cast<GLuint>(fieldNumber(L, index, "wrapS"));
    out->wrapT = static_cast<GLuint>(fieldNumber(L, index, "wrapT"));
    return true;
}

// Stricter than the vector readers: all six fields must be present. They are written as they are
// read, so a table lacking "c" returns false with a and b already replaced.
bool luaconv_read_affinetransform(lua_State* L, int index, AffineTransform* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    static const char* const names[] = {"a", "b", "c", "d", "tx", "ty"};
    float* fields[] = {&out->a, &out->b, &out->c, &out->d, &out->tx, &out->ty};
    // Names and addresses are paired by position; this stops a build in which one list has grown
    // without the other.
    static_assert(sizeof(names) / sizeof(names[0]) == sizeof(fields) / sizeof(fields[0]), "one name per field");
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i) {
        lua_getfield(L, index, names[i]);
        bool present = !lua_isnil(L, -1);
        if (present) *fields[i] = static_cast<float>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        if (!present) return false;
    }
    return true;
}

bool luaconv_read_mat4(lua_State* L, int index, Mat4* out, const char*) {
    // A table is required: a 16-byte string also has length 16.
    if (!tableSlot(L, index, out) || lua_objlen(L, index) != 16) return false;
    // Lua entry i + 1 goes to m[i] in storage order, with no transposing, and luaconv_push_mat4
    // writes it back the same way. An entry that is not a number becomes 0.
    for (int i = 0; i < 16; ++i) {
        lua_rawgeti(L, index, i + 1);
        out->m[i] = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
        lua_pop(L, 1);
    }
    return true;
}

void luaconv_push_blendfunc(lua_State* L, const BlendFunc& f) {
    if (!L) return;
    lua_createtable(L, 0, 2);
    setNumberField(L, "src", f.src);
    setNumberField(L, "dst", f.dst);
}

void luaconv_push_affinetransform(lua_State* L, const AffineTransform& t) {
    if (!L) return;
    lua_createtable(L, 0, 6);
    setNumberField(L, "a", t.a);
    setNumberField(L, "b", t.b);
    setNumberField(L, "c", t.c);
    setNumberField(L, "d", t.d);
    setNumberField(L, "tx", t.tx);
    setNumberField(L, "ty", t.ty);
}

void luaconv_push_mat4(lua_State* L, const Mat4& m) {
    if (!L) return;
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, m.m[i]);
        lua_rawseti(L, -2, i + 1);
    }
}

// Number fields plus the name as a string; the vertex attribute pusher below has the same shape,
// with "index" in place of "location".
void luaconv_push_uniform(lua_State* L, const Uniform& u) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "location", u.location);
    setNumberField(L, "size", u.size);
    setNumberField(L, "type", u.type);
    setStringField(L, "name", u.name);
}

void luaconv_push_vertexattrib(lua_State* L, const VertexAttrib& a) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "index", a.index);
    setNumberField(L, "size", a.size);
    setNumberField(L, "type", a.type);
    setStringField(L, "name", a.name);
}

void luaconv_push_meshvertexattrib(lua_State* L, const MeshVertexAttrib& a) {
    if (!L) return;
    lua_createtable(L, 0, 4);
    setNumberField(L, "size", a.size);
    setNumberField(L, "type", a.type);
    setNumberField(L, "vertexAttrib", a.vertexAttrib);
    setNumberField(L, "attribSizeBytes", a.attribSizeBytes);
}

// ---- text records ----

bool luaconv_read_fontdefinition(lua_State* L, int index, FontDefinition* out, const char* functionName) {
    // Only tables: indexing anything else would raise past this function's locals.
    if (!tableSlot(L, index, out)) return false;
    index = absIndex(L, index);
    // Built aside and assigned at the end, starting from no shadow, no stroke and white text.
    FontDefinition font;
    font._shadow._shadowEnabled = false;
    font._stroke._strokeEnabled = false;
    font._fontFillColor = Color3B(255, 255, 255);

    lua_getfield(L, index, "fontName");
    // An absent name means Arial, and an absent size 32. A size with a fraction is cut: 20.7 gives
    // 20.
    font._fontName = lua_isnil(L, -1) ? std::string("Arial") : textOf(L, -1);
    lua_pop(L, 1);
    font._fontSize = static_cast<int>(fieldNumber(L, index, "fontSize", 32.0));
    font._alignment = static_cast<TextHAlignment>(static_cast<int>(fieldNumber(L, index, "fontAlignmentH")));
    font._vertAlignment = static_cast<TextVAlignment>(static_cast<int>(fieldNumber(L, index, "fontAlignmentV")));

    lua_getfield(L, index, "fontFillColor");
    // The reader's answer is ignored on purpose of the defaults: a colour that is not a table
    // leaves white in place.
    if (!lua_isnil(L, -1)) luaconv_read_color3b(L, lua_gettop(L), &font._fontFillColor, functionName);
    lua_pop(L, 1);
    lua_getfield(L, index, "fontDimensions");
    if (!lua_isnil(L, -1)) luaconv_read_size(L, lua_gettop(L), &font._dimensions, functionName);
    lua_pop(L, 1);

    // This key opens the whole shadow group: when it is nil, offset, blur and opacity are not even
    // looked at. When it is false they are still read, but the shadow stays off.
    lua_getfield(L, index, "shadowEnabled");
    if (!lua_isnil(L, -1)) {
        font._shadow._shadowEnabled = lua_toboolean(L, -1) != 0;
        if (font._shadow._shadowEnabled) {
            // Defaults go in before the keys are read, so each key replaces only its own:
            // {shadowEnabled = true, shadowBlur = 3} gives offset 5 by 5, blur 3 and opacity 1.
            font._shadow._shadowOffset = Size(5, 5);
            font._shadow._shadowBlur = 1;
            font._shadow._shadowOpacity = 1;
        }
        lua_getfield(L, index, "shadowOffset");
        if (!lua_isnil(L, -1)) luaconv_read_size(L, lua_gettop(L), &font._shadow._shadowOffset, functionName);
        lua_pop(L, 1);
        font._shadow._shadowBlur =
            static_cast<float>(fieldNumber(L, index, "shadowBlur", font._shadow._shadowBlur));
        font._shadow._shadowOpacity =
            static_cast<float>(fieldNumber(L, index, "shadowOpacity", font._shadow._shadowOpacity));
    }
    lua_pop(L, 1);

    // Works like the shadow group: nothing about the stroke is read without this key, and
    // {strokeEnabled = true} alone gives a blue stroke of size 1.
    lua_getfield(L, index, "strokeEnabled");
    if (!lua_isnil(L, -1)) {
        font._stroke._strokeEnabled = lua_toboolean(L, -1) != 0;
        if (font._stroke._strokeEnabled) {
            font._stroke._strokeSize = 1;
            font._stroke._strokeColor = Color3B(0, 0, 255);
        }
        lua_getfield(L, index, "strokeColor");
        if (!lua_isnil(L, -1)) luaconv_read_color3b(L, lua_gettop(L), &font._stroke._strokeColor, functionName);
        lua_pop(L, 1);
        font._stroke._strokeSize =
            static_cast<float>(fieldNumber(L, index, "strokeSize", font._stroke._strokeSize));
    }
    lua_pop(L, 1);
    *out = font;
    return true;
}

// Writes the thirteen keys the reader knows. Both enabling keys are written even when false, so
// reading the table back also restores the shadow and stroke details.
void luaconv_push_fontdefinition(lua_State* L, const FontDefinition& font) {
    if (!L) return;
    lua_createtable(L, 0, 13);
    setStringField(L, "fontName", font._fontName);
    setNumberField(L, "fontSize", font._fontSize);
    setNumberField(L, "fontAlignmentH", static_cast<int>(font._alignment));
    setNumberField(L, "fontAlignmentV", static_cast<int>(font._vertAlignment));
    luaconv_push_color3b(L, font._fontFillColor);
    lua_setfield(L, -2, "fontFillColor");
    luaconv_push_size(L, font._dimensions);
    lua_setfield(L, -2, "fontDimensions");
    setBoolField(L, "shadowEnabled", font._shadow._shadowEnabled);
    luaconv_push_size(L, font._shadow._shadowOffset);
    lua_setfield(L, -2, "shadowOffset");
    setNumberField(L, "shadowBlur", font._shadow._shadowBlur);
    setNumberField(L, "shadowOpacity", font._shadow._shadowOpacity);
    setBoolField(L, "strokeEnabled", font._stroke._strokeEnabled);
    luaconv_push_color3b(L, font._stroke._strokeColor);
    lua_setfield(L, -2, "strokeColor");
    setNumberField(L, "strokeSize", font._stroke._strokeSize);
}

// Gives text a C pointer that lasts until the process ends. The same text gives the same pointer
// again; entries are not removed, so this suits a limited set of names rather than changing text.
const char* luaconv_keep_text(const std::string& text) {
    // Node-based set: element addresses stay put as it grows.
    static std::unordered_set<std::string> kept;
    return kept.insert(text).first->c_str();
}

namespace tessera {
namespace luaconv_detail {

// Leaves the field on the stack whether or not it was nil, so the caller must pop it in both
// cases, for instance with popText.
bool tableField(lua_State* L, int index, const char* name) {
    lua_getfield(L, index, name);
    return !lua_isnil(L, -1);
}

// Takes real strings only: a number gives empty text here, unlike textOf. The slot is popped in
// either case.
std::string popText(lua_State* L) {
    std::string text;
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        text.assign(bytes, length);
    }
    lua_pop(L, 1);
    return text;
}

}  // namespace luaconv_detail
}  // namespace tessera

// ---- containers ----

namespace {

// Declared ahead because values and tables read each other: a table's items are values, which may
// be tables again.
bool readTableValue(lua_State* L, int index, Value* out);

// One Lua value (not a table) or a table; false for the kinds a Value cannot hold.
bool readAnyValue(lua_State* L, int index, Value* out) {
    // Nil, functions, userdata and threads are refused. A number becomes a double Value even when
    // it is whole. `index` should be absolute, because the table branch pushes while it reads.
    switch (lua_type(L, index)) {
        case LUA_TSTRING: *out = Value(textOf(L, index)); return true;
        case LUA_TBOOLEAN: *out = Value(lua_toboolean(L, index) != 0); return true;
        case LUA_TNUMBER: *out = Value(static_cast<double>(lua_tonumber(L, index))); return true;
        case LUA_TTABLE: return readTableValue(L, index, out);
        default: return false;
    }
}

// Items a Value cannot hold are skipped and later ones move up: {1, print, 3} gives two items, 1
// and 3.
void readVectorItems(lua_State* L, int index, ValueVector* out) {
    int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        Value item;
        if (readAnyValue(L, lua_gettop(L), &item)) out->push_back(std::move(item));
        lua_pop(L, 1);
    }
}

// Hands each entry to `store` with its key as text. Entries whose key is neither string nor
// number, or whose value cannot be held, are left out.
template <typename KeyFn>
void readMapItems(lua_State* L, int index, KeyFn store) {
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // lua_next leaves the key just below the value; the absolute position stays right while
        // the value is read.
        int keyIndex = lua_gettop(L) - 1;
        if (isStringOrNumber(L, keyIndex)) {
            Value item;
            if (readAnyValue(L, lua_gettop(L), &item)) store(textOf(L, keyIndex), std::move(item));
        }
        // Removes the value only; lua_next needs the key to find the following entry.
        lua_pop(L, 1);
    }
}

// Decides by entry 1 alone whether the table is a list or a map. {10, x = 5} becomes a list
// holding just 10, while {} and {[2] = 7} become maps, the latter with key "2".
bool readTableValue(lua_State* L, int index, Value* out) {
    lua_rawgeti(L, index, 1);
    bool isArray = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (isArray) {
        ValueVector items;
        readVectorItems(L, index, &items);
        *out = Value(std::move(items));
    } else {
        ValueMap items;
        readMapItems(L, index, [&](std::string key, Value v) { items[std::move(key)] = std::move(v); });
        *out = Value(std::move(items));
    }
    return true;
}

}  // namespace

bool luaconv_read_value(lua_State* L, int index, Value* out, const char*) {
    if (!L || !out) return false;
    index = absIndex(L, index);
    // Read into a local first, so a value of a refused kind leaves the output unchanged.
    Value value;
    if (!readAnyValue(L, index, &value)) return false;
    *out = std::move(value);
    return true;
}

// Here the caller has chosen the list form: entry 1 is not consulted, and named fields are
// ignored.
bool luaconv_read_valuevector(lua_State* L, int index, ValueVector* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    ValueVector items;
    readVectorItems(L, absIndex(L, index), &items);
    *out = std::move(items);
    return true;
}

// Takes lists as well: {7, 8} gives "1" -> 7 and "2" -> 8.
bool luaconv_read_valuemap(lua_State* L, int index, ValueMap* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    ValueMap items;
    readMapItems(L, absIndex(L, index), [&](std::string key, Value v) { items[std::move(key)] = std::move(v); });
    *out = std::move(items);
    return true;
}

bool luaconv_read_valuemapintkey(lua_State* L, int index, ValueMapIntKey* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    ValueMapIntKey items;
    // Keys arrive as text and go through atoi: "12" gives 12, while a key such as "abc" gives 0.
    // If several keys end at the same number, the last one visited stays.
    readMapItems(L, absIndex(L, index),
                 [&](const std::string& key, Value v) { items[std::atoi(key.c_str())] = std::move(v); });
    *out = std::move(items);
    return true;
}

// Collects a call's arguments after self, so argument k is at slot k + 1. Arguments a Value cannot
// hold are dropped and the rest close up: (5, nil, "a") gives 5 and "a".
bool luaconv_read_args_valuevector(lua_State* L, int argc, ValueVector* out, const char*) {
    if (!L || !out) return false;
    ValueVector items;
    for (int k = 1; k <= argc; ++k) {
        Value item;
        if (readAnyValue(L, k + 1, &item)) items.push_back(std::move(item));
    }
    *out = std::move(items);
    return true;
}

// A list of point tables: entries that are not tables are skipped, a bad point fails the list.
template <typename Point, typename Read>
static bool readPointList(lua_State* L, int index, std::vector<Point>* out, const char* functionName, Read read) {
    // Points are added behind what the vector already holds; a caller wanting just the table's
    // points passes an empty vector.
    if (!tableSlot(L, index, out)) return false;
    index = absIndex(L, index);
    int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        if (lua_istable(L, -1)) {
            Point v;
            if (!read(L, lua_gettop(L), &v, functionName)) {
                lua_pop(L, 1);
                return false;
            }
            out->push_back(v);
        }
        lua_pop(L, 1);
    }
    return true;
}

bool luaconv_read_vec2_vector(lua_State* L, int index, std::vector<Vec2>* out, const char* functionName) {
    return readPointList(L, index, out, functionName, luaconv_read_vec2);
}

bool luaconv_read_vec3_vector(lua_State* L, int index, std::vector<Vec3>* out, const char* functionName) {
    return readPointList(L, index, out, functionName, luaconv_read_vec3);
}

// Appends numbers as their text and skips entries of other kinds, so the result may be shorter
// than the table.
bool luaconv_read_string_vector(lua_State* L, int index, std::vector<std::string>* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    index = absIndex(L, index);
    int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        if (isStringOrNumber(L, -1)) out->push_back(textOf(L, lua_gettop(L)));
        lua_pop(L, 1);
    }
    return true;
}

bool luaconv_read_int_vector(lua_State* L, int index, std::vector<int>* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    index = absIndex(L, index);
    int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        // Numeric text counts as a number, so "7" is taken as 7; a fraction is cut. Other entries
        // are skipped, not read as 0.
        if (lua_isnumber(L, -1)) out->push_back(static_cast<int>(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return true;
}

bool luaconv_read_float_vector(lua_State* L, int index, std::vector<float>* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    index = absIndex(L, index);
    int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        if (lua_isnumber(L, -1)) out->push_back(static_cast<float>(lua_tonumber(L, -1)));
        lua_pop(L, 1);
    }
    return true;
}

// Adds to the map it is given, replacing the text of keys already there. Pairs in which either
// side is neither string nor number are skipped.
bool luaconv_read_string_map(lua_State* L, int index, std::map<std::string, std::string>* out, const char*) {
    if (!tableSlot(L, index, out)) return false;
    index = absIndex(L, index);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        int top = lua_gettop(L);
        // Both sides go through textOf, which converts a copy; a numeric key changed in place
        // would confuse the next lua_next.
        if (isStringOrNumber(L, top - 1) && isStringOrNumber(L, top)) {
            (*out)[textOf(L, top - 1)] = textOf(L, top);
        }
        lua_pop(L, 1);
    }
    return true;
}

// Pushes one slot for the kinds Lua can show. Nested containers come back here through their own
// pushers.
void luaconv_push_value(lua_State* L, const Value& value) {
    if (!L) return;
    switch (value.getType()) {
        case Value::Type::INTEGER: lua_pushinteger(L, value.asInt()); break;
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE: lua_pushnumber(L, value.asDouble()); break;
        case Value::Type::BOOLEAN: lua_pushboolean(L, value.asBool() ? 1 : 0); break;
        case Value::Type::STRING: {
            std::string text = value.asString();
            lua_pushlstring(L, text.data(), text.size());
            break;
        }
        case Value::Type::VECTOR: luaconv_push_valuevector(L, value.asValueVector()); break;
        case Value::Type::MAP: luaconv_push_valuemap(L, value.asValueMap()); break;
        case Value::Type::INT_KEY_MAP: luaconv_push_valuemapintkey(L, value.asIntKeyMap()); break;
        // These two push nothing at all, not even nil, so a caller that goes on to store the
        // result must ask pushes() first.
        case Value::Type::NONE:
        case Value::Type::BYTE: break;
    }
}

namespace {
// Must name the same kinds as the empty cases of luaconv_push_value. If the two disagreed, a
// container pusher would store with a slot missing and upset its stack.
bool pushes(const Value& v) { return v.getType() != Value::Type::NONE && v.getType() != Value::Type::BYTE; }
}  // namespace

void luaconv_push_valuevector(lua_State* L, const ValueVector& values) {
    if (!L) return;
    lua_createtable(L, static_cast<int>(values.size()), 0);
    // Advances only for items that were pushed, so the Lua list has no holes: 1, an empty Value
    // and 3 come out as {1, 3}.
    int next = 1;
    for (const Value& v : values) {
        if (!pushes(v)) continue;
        luaconv_push_value(L, v);
        lua_rawseti(L, -2, next++);
    }
}

// Entries without a Lua form are left out, so the script sees nil for their keys. The size given
// to lua_createtable is only a reservation and may exceed what is stored.
void luaconv_push_valuemap(lua_State* L, const ValueMap& values) {
    if (!L) return;
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const auto& entry : values) {
        if (!pushes(entry.second)) continue;
        lua_pushlstring(L, entry.first.data(), entry.first.size());
        luaconv_push_value(L, entry.second);
        lua_rawset(L, -3);
    }
}

void luaconv_push_valuemapintkey(lua_State* L, const ValueMapIntKey& values) {
    if (!L) return;
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const auto& entry : values) {
        if (!pushes(entry.second)) continue;
        // Integer keys become strings: an entry under 12 is found in Lua as t["12"], not t[12].
        lua_pushstring(L, std::to_string(entry.first).c_str());
        luaconv_push_value(L, entry.second);
        lua_rawset(L, -3);
    }
}

void luaconv_push_vec2_vector(lua_State* L, const std::vector<Vec2>& values) {
    if (!L) return;
    lua_createtable(L, static_cast<int>(values.size()), 0);
    int i = 1;
    for (const Vec2& v : values) {
        luaconv_push_vec2(L, v);
        lua_rawseti(L, -2, i++);
    }
}

void luaconv_push_vec3_vector(lua_State* L, const std::vector<Vec3>& values) {
    if (!L) return;
    lua_createtable(L, static_cast<int>(values.size()), 0);
    int i = 1;
    for (const Vec3& v : values) {
        luaconv_push_vec3(L, v);
        lua_rawseti(L, -2, i++);
    }
}

// The text is pushed by length, so a string containing zero bytes is not cut short.
void luaconv_push_string_vector(lua_State* L, const std::vector<std::string>& values) {
    if (!L) return;
    lua_createtable(L, static_cast<int>(values.size()), 0);
    int i = 1;
    for (const std::string& v : values) {
        lua_pushlstring(L, v.data(), v.size());
        lua_rawseti(L, -2, i++);
    }
}

void luaconv_push_float_vector(lua_State* L, const std::vector<float>& values) {
    if (!L) return;
    lua_createtable(L, static_cast<int>(values.size()), 0);
    int i = 1;
    for (float v : values) {
        lua_pushnumber(L, v);
        lua_rawseti(L, -2, i++);
    }
}

// ---- engine objects ----

void luaconv_register_type(const char* nativeName, const char* className, const char* luaTypeName) {
    // All three names are needed; with one missing nothing is recorded.
    if (!nativeName || !className || !luaTypeName) return;
    recordLuaTypeName(nativeName, className, luaTypeName);
}

// A null object becomes nil. Otherwise the object's id goes along, and the address of its _luaID
// so that the callee can update it.
void luaconv_push_object(lua_State* L, Ref* object, const char* fallbackType) {
    if (!L) return;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    toluafix_push_ref_object(L, static_cast<int>(object->_ID), &object->_luaID, object, fallbackType);
}

// For an object whose reference the caller gives up with the push.
void luaconv_push_handed_object(lua_State* L, Ref* object, const char* fallbackType) {
    if (!L || !object) {
        luaconv_push_object(L, object, fallbackType);
        return;
    }
    luaconv_push_object(L, object, fallbackType);
    // Nothing was pushed that could keep the object, so the caller's reference is given back here.
    if (lua_isnil(L, -1)) {
        object->release();
        return;
    }
    // The reference is kept, and counted in the object as one held on the scripts' behalf.
    ++object->_scriptSpare;
}

namespace {
// Plain objects handed to scripts, with the Lua type of their last push and, for a
// member, its owner. The type names are the bindings' literals or the registered names,
// which live as long as the process.
struct PlainObject {
    const char* luaType = nullptr;
    const void* owner = nullptr;  // null unless the object dies with this one
};
// Built on first use, which avoids depending on the order in which static objects are initialised.
// The key is the address, so a record must go when its object dies, or a later object there would
// inherit it.
std::unordered_map<void*, PlainObject>& plainObjects() {
    static std::unordered_map<void*, PlainObject> objects;
    return objects;
}
// Owner -> the members pushed while it lived. An entry may be stale (the member was
// forgotten on its own, or its address now holds another owner's member): the member's
// own record decides.
std::unordered_map<const void*, std::vector<void*>>& membersByOwner() {
    static std::unordered_map<const void*, std::vector<void*>> members;
    return members;
}

// Pushes the object (nil for null) and remembers its type; its record, null when nothing
// was remembered.
PlainObject* pushPlainObject(lua_State* L, void* object, const char* luaType) {
    if (!L) return nullptr;
    if (!object) {
        lua_pushnil(L);
        return nullptr;
    }
    // An object that died on another thread at this address is forgotten first.
    LuaEngine::forgetDeathsElsewhere();
    tolua_pushusertype(L, object, luaType);
    // Makes the record or finds the earlier one. Only the type is renewed: an owner noted before
    // stays, so pushing a member again without naming its owner does not lose the link.
    PlainObject& record = plainObjects()[object];
    record.luaType = luaType;
    return &record;
}

// Cuts loose the userdata tolua++ keeps for the object, if any: tolua++ keeps the
// userdata of a plain object in a ubox, keyed by the object's address. A dead object Lua
// owned leaves tolua++'s list of what Lua owns too: an entry left there would refuse
// ownership to, or run the collector on, an object born later at its address.
void forgetUserdata(lua_State* L, void* object, const char* luaType) {
    const int top = lua_gettop(L);
    // First the list of what Lua owns, then the ubox that maps addresses to userdata; both are
    // keyed by the object's address as light userdata.
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
    toluafix_push_ubox(L, luaType);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, object);
        lua_rawget(L, -2);
        // Detached before the entry is cleared, because the entry is the way to reach the
        // userdata. Scripts may still hold it afterwards, but it no longer leads to the dead
        // object.
        if (lua_type(L, -1) == LUA_TUSERDATA) toluafix_detach_userdata(L, -1);
        lua_pop(L, 1);
        lua_pushlightuserdata(L, object);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}
} // namespace

// Lua does not become the owner. Whoever destroys the object must call
// luaconv_forget_plain_object, or the record and userdata would keep pointing at its old address.
void luaconv_push_plain_object(lua_State* L, void* object, const char* luaType) {
    pushPlainObject(L, object, luaType);
}

void luaconv_push_handed_plain_object(lua_State* L, void* object, const char* luaType) {
    // Registration makes the collector responsible for deleting the object. For a null object
    // there is no record, and the nil that was pushed must not be registered.
    if (pushPlainObject(L, object, luaType) != nullptr) tolua_register_gc(L, lua_gettop(L));
}

void luaconv_push_member_object(lua_State* L, const void* owner, void* member, const char* luaType) {
    PlainObject* record = pushPlainObject(L, member, luaType);
    // The owner already on record means the member is in that owner's list, so repeated pushes do
    // not add it again.
    if (record == nullptr || record->owner == owner) return;
    // With a new owner the old owner's list still names this address; luaconv_forget_members
    // passes such entries over.
    record->owner = owner;
    membersByOwner()[owner].push_back(member);
}

void luaconv_forget_members(lua_State* L, const void* owner) {
    auto& byOwner = membersByOwner();
    if (byOwner.empty()) return;
    auto it = byOwner.find(owner);
    if (it == byOwner.end()) return;
    // The list is moved out and its entry erased before the loop, because forgetting a member
    // comes back to this function for the member's own members and changes the map.
    const std::vector<void*> members = std::move(it->second);
    byOwner.erase(it);
    for (void* member : members) {
        auto record = plainObjects().find(member);
        // If the address now belongs to another owner's member, or has no record any more, the
        // entry is stale and that other object must be left alone.
        if (record != plainObjects().end() && record->second.owner == owner) luaconv_forget_plain_object(L, member);
    }
}

void luaconv_forget_plain_object(lua_State* L, void* object) {
    auto it = plainObjects().find(object);
    if (it != plainObjects().end()) {
        // The type is saved before the erase destroys the record. With a null state the
        // bookkeeping is still cleared, but no userdata is touched.
        const char* luaType = it->second.luaType;
        plainObjects().erase(it);
        if (L) forgetUserdata(L, object, luaType);
    }
    // What lived inside it died with it, whether or not scripts were given it.
    luaconv_forget_members(L, object);
}

// Clears the records only. Userdata in a Lua state are not detached, and without a record a later
// forget can no longer reach them.
void luaconv_forget_all_plain_objects() {
    plainObjects().clear();
    membersByOwner().clear();
}

bool luaconv_read_object(lua_State* L, int index, const char* luaType, void** out) {
    if (!L || !out || !luaconv_is_usertype(L, index, luaType, false)) return false;
    *out = lua_isnil(L, index) ? nullptr : tolua_tousertype(L, index, nullptr);
    return true;
}

// Refuses nil and dead objects as well as wrong types, but only the first two are noted in
// `missing`. A wrong type returns before the note, so the caller can tell it apart.
bool luaconv_read_present_object(lua_State* L, int index, const char* luaType, void** out,
                                 luaconv_missing_object* missing) {
    if (!L || !out || !luaconv_is_usertype(L, index, luaType, false)) return false;
    void* object = lua_isnil(L, index) ? nullptr : tolua_tousertype(L, index, nullptr);
    if (object == nullptr) {
        // Index 0 means nothing noted yet, so the first missing argument is kept when several are
        // read with the same record.
        if (missing != nullptr && missing->index == 0) {
            missing->index = absIndex(L, index);
            missing->luaType = luaType;
            // The slot holds something but no live object: a userdata that was detached when its
            // object died.
            missing->freed = !lua_isnil(L, index);
        }
        return false;
    }
    *out = object;
    return true;
}

// Raises rather than returns. For a nil second argument the text reads: argument #2 is 'nil';
// 'ts.Node' expected, if that was the type asked for.
int luaconv_missing_object_error(lua_State* L, const char* functionName, const luaconv_missing_object& missing) {
    return luaL_error(L, "invalid arguments in function '%s'\n     argument #%d is '%s'; '%s' expected.\n",
                      functionName, missing.index, missing.freed ? "a freed object" : "nil",
                      missing.luaType ? missing.luaType : "object");
}

// All or nothing: a nil, a foreign type or a dead object in the list fails the read, and the
// output is replaced only after the last entry passed.
bool luaconv_read_object_array(lua_State* L, int index, const char* luaType, std::vector<void*>* out) {
    if (!L || !out || !luaType || !luaconv_is_table(L, index)) return false;
    index = absIndex(L, index);
    std::vector<void*> objects;
    int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
        lua_rawgeti(L, index, i);
        tolua_Error err;
        // tolua++'s tests push while they look, so they want absolute indices.
        int at = lua_gettop(L);
        void* object = tolua_isusertype(L, at, luaType, 0, &err) ? tolua_tousertype(L, at, nullptr) : nullptr;
        lua_pop(L, 1);
        if (!object) return false;
        objects.push_back(object);
    }
    *out = std::move(objects);
    return true;
}

// Fetches the object a method is called on, raising a Lua error for a wrong type and also for a
// right type without a live object. A caller therefore goes on only with a valid pointer.
void* luaconv_self_checked(lua_State* L, const char* luaType, const char* functionName) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, luaType, 0, &err)) {
        // luaL_error jumps out to the nearest protected call; the return after it just satisfies
        // the compiler.
        luaL_error(L, "invalid 'self' in function '%s'", functionName);
        return nullptr;
    }
    void* self = tolua_tousertype(L, 1, nullptr);
    if (!self) luaL_error(L, "invalid 'self' in function '%s'", functionName);
    // A userdata (not a table instance) of a subclass: its next calls pass by identity.
    // Only a closure made by luaconv_register_method has the slot to remember it in.
    if (lua_type(L, lua_upvalueindex(1)) == LUA_TTABLE && lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) {
        // Stores the metatable as upvalue 2 and pops it, so the stack is level again before the
        // method reads its arguments.
        lua_replace(L, lua_upvalueindex(2));
    }
    return self;
}

// Expects the class's metatable on top of the stack and leaves it there. A method registered
// earlier under the same name is replaced.
void luaconv_register_method(lua_State* L, const char* name, lua_CFunction function) {
    lua_pushstring(L, name);
    lua_pushvalue(L, -2);  // upvalue 1: the class's metatable
    lua_pushnil(L);        // upvalue 2: the last subclass metatable that passed
    lua_pushcclosure(L, function, 2);
    // The name and the closure lie above the class table, which is therefore at -3.
    lua_rawset(L, -3);
}

namespace {
// The userdata whose collection event runs now (the innermost one: a collector may free what
// makes the collector run again), and whether its collector deleted the object. The Lua
// state's own thread only.
struct Collection {
    // The address of the userdata block itself, not of the object it points to, so two userdata
    // for one object would not be mistaken for each other.
    void* userdata = nullptr;
    bool collected = false;
};
// Null whenever no collection event is running, which is how a direct call from a script is
// recognised.
Collection* s_collection = nullptr;

// After the collector deleted the object: the userdata holds null and has no peer, and the
// ubox no longer hands it out for an object born later at the same address.
void forgetCollected(lua_State* L, int ud, void* object) {
    if (lua_getmetatable(L, ud)) {
        // Uses the class's own ubox if it has one, otherwise the common one in the registry.
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, object);
            lua_rawget(L, -2);
            // The collector may have freed the address and something may have been pushed there
            // since; the entry is cleared only if it still holds this very userdata.
            const bool same = lua_rawequal(L, -1, ud) != 0;
            lua_pop(L, 1);
            if (same) {
                lua_pushlightuserdata(L, object);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
        }
        // Removes the ubox, or whatever was found in its place, and the metatable.
        lua_pop(L, 2);
    }
    toluafix_detach_userdata(L, ud);
}

// The class's "__gc": upvalue 1 is tolua++'s collection event, which runs the collector of an
// object Lua owns.
int guardedCollectionEvent(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA) {
        return luaL_error(L, "invalid argument #1 to '__gc': an engine object's userdata expected, got %s",
                          luaL_typename(L, 1));
    }
    void** slot = static_cast<void**>(lua_touserdata(L, 1));
    // Remembered now, because the address is still needed as the ubox key after the collector has
    // run.
    void* object = *slot;
    if (object == nullptr) return 0;  // dead, or deleted by an earlier call
    Collection collection;
    collection.userdata = slot;
    // Collections nest, so the outer one is put back afterwards instead of null.
    Collection* outer = s_collection;
    s_collection = &collection;
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    // Called in protected mode so that an error still passes the line restoring s_collection;
    // otherwise that would keep pointing at a local of a finished call.
    const int status = lua_pcall(L, 1, 0, 0);
    s_collection = outer;
    // Done before an error is raised again, since the object may already be deleted when the
    // collector fails.
    if (collection.collected) forgetCollected(L, 1, object);
    if (status != 0) return lua_error(L);
    return 0;
}
} // namespace

// Called by a class's collector to get the object it is about to delete. It answers only for the
// userdata whose event is running now; any other call, such as one made by a script, raises an
// error and deletes nothing.
void* luaconv_collected_object(lua_State* L, const char* functionName) {
    void* userdata = lua_type(L, 1) == LUA_TUSERDATA ? lua_touserdata(L, 1) : nullptr;
    if (s_collection == nullptr || userdata == nullptr || userdata != s_collection->userdata) {
        luaL_error(L, "'%s' deletes what the collector collects: a script cannot call it", functionName);
        return nullptr;
    }
    // Tells guardedCollectionEvent that the object is going, so it clears the userdata afterwards.
    // If the collector is not reached, the flag stays false and the userdata keeps its object.
    s_collection->collected = true;
    return *static_cast<void**>(userdata);
}

// Wraps the collection event of each tolua++ class found in the registry. It sees the classes that
// exist at the time of the call, so it has to run after they are registered.
void luaconv_guard_collection_events(lua_State* L) {
    const int top = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        // tolua++'s class metatables: a ubox and a collection event of tolua++'s.
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, -2);
            const bool isClass = lua_istable(L, -1);
            lua_pop(L, 1);
            lua_pushstring(L, "__gc");
            lua_rawget(L, -2);
            // An event that is already the guard is left as it is, so a second call wraps only
            // newly added classes and does not nest guards.
            if (isClass && lua_iscfunction(L, -1) && lua_tocfunction(L, -1) != guardedCollectionEvent) {
                lua_pushstring(L, "__gc");
                lua_pushvalue(L, -2);
                // The old event becomes the guard's upvalue 1, which is where the guard looks for
                // it.
                lua_pushcclosure(L, guardedCollectionEvent, 1);
                // Writes into the class table at -4, not into the registry, so the lua_next walk
                // over the registry is not disturbed.
                lua_rawset(L, -4);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
}

// Does no type check: the caller must already know what the slot holds. Nil gives null, and so
// does a userdata whose object was detached.
void* luaconv_to_object(lua_State* L, int index) {
    if (!L || lua_isnil(L, index)) return nullptr;
    return tolua_tousertype(L, index, nullptr);
}
