// The global "gl" table: OpenGL ES 2 for scripts, called on the current context past
// the engine's state cache. GL objects are plain numbers. Every table argument comes
// with its count n, which is checked against what GL reads or writes before any call,
// and no pointer into client memory is taken from a script.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tessera/platform/TSGLMacros.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/tessera/TSLuaGLFunctions.h"

namespace tessera {
namespace luamanual {

// ---- argument tests ----

// Tests arguments 1.. against `signature` (n number, s string, b boolean, t table,
// T table or absent, N number or absent), then that nothing follows.
bool scriptArgsOk(lua_State* L, const char* signature, tolua_Error* err) {
    // Each letter of the signature stands for one argument, so `i` moves in step with `c` and ends
    // one past the last expected argument.
    int i = 1;
    for (const char* c = signature; *c != '\0'; ++c, ++i) {
        int ok = 0;
        switch (*c) {
        case 'n': ok = tolua_isnumber(L, i, 0, err); break;
        case 's': ok = tolua_isstring(L, i, 0, err); break;
        case 'b': ok = tolua_isboolean(L, i, 0, err); break;
        case 't': ok = tolua_istable(L, i, 0, err); break;
        case 'T': ok = tolua_istable(L, i, 1, err); break;
        case 'N': ok = tolua_isnumber(L, i, 1, err); break;
        // A letter outside the list leaves `ok` at 0, so a mistyped signature refuses every call
        // that reaches it.
        default: break;
        }
        if (!ok) return false;
    }
    // With the signature used up, `i` is the first surplus position; an extra argument there fails
    // the test. For the empty signature that is argument 1, so the function takes none.
    return tolua_isnoobj(L, i, err) != 0;
}

int scriptArgError(lua_State* L, const char* errorName, tolua_Error* err) {
    char message[128];
    // The leading "#f" is a tolua marker, not text: tolua_error strips it and adds the argument
    // number with the expected and the found type, both taken from `err`.
    std::snprintf(message, sizeof(message), "#ferror in function '%s'.", errorName);
    // Does not return, since it ends in a Lua error. The return value below only lets callers
    // write `return scriptArgError(...)`.
    tolua_error(L, message, err);
    return 0;
}

} // namespace luamanual
} // namespace tessera

namespace {

// Raises the function's argument error when the arguments do not match.
#define TSLUAGL_CHECK(signature, errorName)                  \
    do {                                                     \
        tolua_Error tsluaglErr;                              \
        if (!tessera::luamanual::scriptArgsOk(L, signature, &tsluaglErr)) {          \
            return tessera::luamanual::scriptArgError(L, errorName, &tsluaglErr);    \
        }                                                    \
    } while (0)

// Raises a Lua error with a printf-formatted message.
int luaglRaise(lua_State* L, const char* format, ...) __attribute__((format(printf, 2, 3)));
int luaglRaise(lua_State* L, const char* format, ...) {
    // The text is formatted here because Lua's own formatter knows only a few conversions and
    // would not take %lld or %04X. Text past 191 characters is cut, not overrun.
    char message[192];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    // Passed through "%s" so that a percent sign in the finished message is not read as a
    // conversion.
    return luaL_error(L, "%s", message);
}

// ---- number conversions ----

int64_t luaglTrunc(double value) {
    // Casting NaN or an out-of-range double to an integer is undefined, so those cases are settled
    // first. The limit 9.2e18 lies just under 2^63, about 9.223e18, so whatever passes both tests
    // fits. Fractions are dropped toward zero: -2.7 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return INT64_MAX;
    if (value <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(value);
}

GLuint luaglU(lua_State* L, int index) {
    // Keeps the low 32 bits, so a script may write a full mask as -1 or as 4294967295 and get the
    // same value. 4294967296 wraps to 0.
    return static_cast<GLuint>(static_cast<uint64_t>(luaglTrunc(tolua_tonumber(L, index, 0))));
}
// A signed argument keeps the script's sign: past the int32 range it is the range's end, so
// that GL refuses -2^31 - 1 as a negative count or size instead of taking it for 2^31 - 1.
GLint luaglI(lua_State* L, int index) {
    // Clamps where luaglU wraps: 3000000000 becomes 2147483647 and -3000000000 becomes
    // -2147483648. Locations, sizes and offsets go through here, so a location of -1 stays -1.
    const int64_t value = luaglTrunc(tolua_tonumber(L, index, 0));
    return static_cast<GLint>(std::min<int64_t>(std::max<int64_t>(value, INT32_MIN), INT32_MAX));
}
GLfloat luaglF(lua_State* L, int index) { return static_cast<GLfloat>(tolua_tonumber(L, index, 0)); }
// A number standing for a GL boolean.
GLboolean luaglNB(lua_State* L, int index) { return tolua_tonumber(L, index, 0) != 0 ? GL_TRUE : GL_FALSE; }
// For arguments whose signature letter is b, which are real Lua booleans; luaglNB serves those
// passed as numbers.
GLboolean luaglLB(lua_State* L, int index) { return tolua_toboolean(L, index, 0) != 0 ? GL_TRUE : GL_FALSE; }

// The count n at `index`: a negative one is refused.
int64_t luaglCount(lua_State* L, int index, const char* errorName) {
    // Accepts 0 to 2147483647. The upper limit matters because Lua table positions are passed as
    // int further on, and it keeps products such as n * 4 far inside 64 bits. The raises do not
    // return, so callers may use the result unchecked.
    const int64_t n = luaglTrunc(tolua_tonumber(L, index, 0));
    if (n < 0) luaglRaise(L, "%s: n is %lld, which is negative", errorName, static_cast<long long>(n));
    if (n > INT32_MAX) luaglRaise(L, "%s: n is %lld, which is too large", errorName, static_cast<long long>(n));
    return n;
}

// Refuses n below what GL will read or write.
void luaglNeed(lua_State* L, const char* errorName, int64_t n, int64_t needed) {
    // Only a shortage is refused. A larger n is allowed, and the surplus elements are read from
    // the table but not used by GL.
    if (n < needed) {
        luaglRaise(L, "%s: n is %lld but %lld elements are needed", errorName, static_cast<long long>(n),
                   static_cast<long long>(needed));
    }
}

// Reads elements 1..n of the table at `index` (a nil element, or no table, reads 0).
template <typename T>
std::vector<T> luaglReadTable(lua_State* L, int index, int64_t n) {
    // Starts out zeroed, which is the answer for a missing table. The size comes from n and not
    // from the table's length, so the result has exactly n elements and the earlier checks against
    // n hold for the buffer.
    std::vector<T> values(static_cast<size_t>(n));
    if (!lua_istable(L, index)) return values;
    for (int64_t i = 0; i < n; ++i) {
        const double number = tolua_tofieldnumber(L, index, static_cast<int>(i + 1), 0);
        // Decided at compile time, so the integer conversion is not built for float buffers.
        if constexpr (std::is_floating_point<T>::value) {
            values[static_cast<size_t>(i)] = static_cast<T>(number);
        } else {
            // Integers wrap to the width of T instead of clamping: for a byte, 300 becomes 44 and
            // -1 becomes 255. Going through uint64_t keeps the sign bits, so -1 read as GLint is
            // still -1.
            values[static_cast<size_t>(i)] = static_cast<T>(static_cast<uint64_t>(luaglTrunc(number)));
        }
    }
    return values;
}

template <typename T>
void luaglPushArray(lua_State* L, const T* values, int64_t n) {
    // Sized in advance, so filling it does not make the table grow. The finished table is left on
    // top of the stack as the function's result.
    lua_createtable(L, static_cast<int>(n), 0);
    for (int64_t i = 0; i < n; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(values[i]));
        // The value just pushed is on top and the table is under it, hence -2. The store pops the
        // value, so the stack is level again for the next round.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

// A string argument that passed the string test; nil is refused.
const char* luaglString(lua_State* L, int index, const char* errorName) {
    // The tolua string test lets nil through, and GL would then be handed a null pointer; this
    // stops it with an error that gives the argument's position.
    if (lua_isnil(L, index)) luaL_error(L, "%s: argument #%d is nil; a string is needed", errorName, index);
    return tolua_tostring(L, index, nullptr);
}

// Bytes of one pixel of a format and type pair; 0 when the pair is not known here.
int64_t luaglPixelBytes(GLenum format, GLenum type) {
    // These packed types hold a whole pixel in one 16-bit value, so the format plays no part in
    // their size.
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1: return 2;
    default: break;
    }
    // For the other types the size is the component size times the number of components: GL_RGB
    // with GL_UNSIGNED_BYTE gives 3, GL_RGBA with GL_FLOAT gives 16.
    int64_t component = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE: component = 1; break;
    case GL_UNSIGNED_SHORT:
    case 0x8D61 /* half float */: component = 2; break;
    case GL_UNSIGNED_INT:
    case GL_FLOAT: component = 4; break;
    default: return 0;
    }
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT: return component;
    case GL_LUMINANCE_ALPHA: return 2 * component;
    case GL_RGB: return 3 * component;
    case GL_RGBA:
    case 0x80E1 /* BGRA */: return 4 * component;
    default: return 0;
    }
}

// Bytes GL reads or writes for a width x height rectangle at the pack or unpack
// alignment `alignmentName`; refuses a pair it cannot size.
int64_t luaglRectBytes(lua_State* L, const char* errorName, GLint width, GLint height, GLenum format, GLenum type,
                    GLenum alignmentName) {
    // An empty or negative rectangle needs no data. The size still goes on to GL, which is left to
    // accept or refuse it.
    if (width <= 0 || height <= 0) return 0;
    const int64_t pixel = luaglPixelBytes(format, type);
    if (pixel == 0) {
        luaglRaise(L, "%s: format 0x%04X with type 0x%04X is not supported", errorName, format, type);
    }
    // The value 4 is GL's own default, kept if the query writes nothing. The lower bound after the
    // query prevents a division by zero.
    GLint alignment = 4;
    glGetIntegerv(alignmentName, &alignment);
    if (alignment <= 0) alignment = 1;
    // The arithmetic is 64-bit because `pixel` is, so a large width does not overflow.
    const int64_t row = width * pixel;
    // Rounds the row up to the next multiple of the alignment: 3 RGB byte pixels make 9 bytes, and
    // at alignment 4 the stride is 12.
    const int64_t stride = (row + alignment - 1) / alignment * alignment;
    // The last row carries no padding. With that stride of 12, two rows of 9 bytes need 12 + 9 =
    // 21 bytes, not 24.
    return stride * (height - 1) + row;
}

// Asks GL itself for the binding, so the answer holds whoever made it; 0 means that nothing is
// bound.
GLint luaglBound(GLenum binding) {
    GLint value = 0;
    glGetIntegerv(binding, &value);
    return value;
}

// ---- functions ----

int gl_getSupportedExtensions(lua_State* L) {
    TSLUAGL_CHECK("", "glGetSupportedExtensions");
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // glGetString gives null when it fails, for instance without a current context; the copy is
    // then empty and the script gets a table with a single empty string.
    std::string copy = extensions != nullptr ? extensions : "";
    const size_t length = copy.size();
    lua_newtable(L);
    int key = 1;
    size_t start = 0;
    // The byte after a separator always starts the next name.
    for (size_t i = 0; i <= length;) {
        // The end of the text counts as a separator, so the last name is stored without special
        // handling after the loop. The loop therefore runs while i <= length.
        if (i == length || copy[i] == ' ' || copy[i] == ',') {
            lua_pushlstring(L, copy.data() + start, i - start);
            lua_rawseti(L, -2, key++);
            start = i + 1;
            // Steps over the separator and the byte behind it. After a trailing separator this
            // lands past the end and the loop stops: "GL_A GL_B " gives two names and no empty
            // third one.
            i += 2;
        } else {
            i += 1;
        }
    }
    return 1;
}

// Body shared by the GL calls that take one unsigned argument and return nothing. The errorName is
// the text shown in argument errors and need not match the name registered for scripts.
#define TSLUAGL_1U(luaName, call, errorName) \
    int luaName(lua_State* L) {               \
        TSLUAGL_CHECK("n", errorName);        \
        call(luaglU(L, 1));                      \
        return 0;                             \
    }
#define TSLUAGL_2U(luaName, call, errorName) \
    int luaName(lua_State* L) {               \
        TSLUAGL_CHECK("nn", errorName);       \
        call(luaglU(L, 1), luaglU(L, 2));           \
        return 0;                             \
    }
// Pushes a real Lua boolean instead of GL's number, because 0 counts as true in Lua and `if
// gl.isTexture(t)` would otherwise always pass.
#define TSLUAGL_IS(luaName, call, errorName)     \
    int luaName(lua_State* L) {                   \
        TSLUAGL_CHECK("n", errorName);            \
        lua_pushboolean(L, call(luaglU(L, 1)) != 0); \
        return 1;                                 \
    }
// GL deletes arrays of names while scripts hand over a single number, so a local copy serves as an
// array of one.
#define TSLUAGL_DELETE(luaName, call, errorName) \
    int luaName(lua_State* L) {                   \
        TSLUAGL_CHECK("n", errorName);            \
        const GLuint name = luaglU(L, 1);            \
        call(1, &name);                           \
        return 0;                                 \
    }

TSLUAGL_1U(gl_activeTexture, glActiveTexture, "glActiveTexture")
TSLUAGL_2U(gl_attachShader, glAttachShader, "glAttachShader")

int gl_bindAttribLocation(lua_State* L) {
    TSLUAGL_CHECK("nns", "glBindAttribLocation");
    // Checked before GL is called, so a nil name raises and leaves the program's bindings
    // untouched.
    const char* name = luaglString(L, 3, "glBindAttribLocation");
    glBindAttribLocation(luaglU(L, 1), luaglU(L, 2), name);
    return 0;
}

TSLUAGL_2U(gl_bindBuffer, glBindBuffer, "glBindBuffer")
TSLUAGL_2U(gl_bindFramebuffer, glBindFramebuffer, "glBindFramebuffer")
TSLUAGL_2U(gl_bindRenderbuffer, glBindRenderbuffer, "glBindRenderbuffer")
TSLUAGL_2U(gl_bindTexture, glBindTexture, "glBindTexture")

int gl_blendColor(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glBlendColor");
    glBlendColor(luaglF(L, 1), luaglF(L, 2), luaglF(L, 3), luaglF(L, 4));
    return 0;
}

TSLUAGL_1U(gl_blendEquation, glBlendEquation, "glBlendEquation")
TSLUAGL_2U(gl_blendEquationSeparate, glBlendEquationSeparate, "glBlendEquationSeparate")
TSLUAGL_2U(gl_blendFunc, glBlendFunc, "glBlendFunc")

int gl_blendFuncSeparate(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glBlendFuncSeparate");
    glBlendFuncSeparate(luaglU(L, 1), luaglU(L, 2), luaglU(L, 3), luaglU(L, 4));
    return 0;
}

int gl_bufferData(lua_State* L) {
    TSLUAGL_CHECK("nntn", "glBufferData");
    // n counts floats, not bytes. Each element becomes a 4-byte float, so n = 6 creates a 24-byte
    // buffer.
    const int64_t n = luaglCount(L, 2, "glBufferData");
    const std::vector<GLfloat> data = luaglReadTable<GLfloat>(L, 3, n);
    // With n = 0 the size is 0 and the pointer null. The usage comes last, after the table, as in
    // GL's own argument order.
    glBufferData(luaglU(L, 1), static_cast<GLsizeiptr>(n * 4), data.empty() ? nullptr : data.data(), luaglU(L, 4));
    return 0;
}

int gl_bufferSubData(lua_State* L) {
    TSLUAGL_CHECK("nnnt", "glBufferSubData");
    const int64_t n = luaglCount(L, 3, "glBufferSubData");
    const std::vector<GLfloat> data = luaglReadTable<GLfloat>(L, 4, n);
    // The offset is counted in floats as well: offset 2 starts at byte 8. The multiplication
    // follows the cast to GLintptr, so it is done in the wider type where that has 64 bits.
    glBufferSubData(luaglU(L, 1), static_cast<GLintptr>(luaglI(L, 2)) * 4, static_cast<GLsizeiptr>(n * 4),
                    data.empty() ? nullptr : data.data());
    return 0;
}

int gl_checkFramebufferStatus(lua_State* L) {
    TSLUAGL_CHECK("n", "glCheckFramebufferStatus");
    // The status goes back as a plain number for the script to compare; an incomplete framebuffer
    // raises nothing here.
    lua_pushnumber(L, glCheckFramebufferStatus(luaglU(L, 1)));
    return 1;
}

TSLUAGL_1U(gl_clear, glClear, "glClear")

int gl_clearColor(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glClearColor");
    glClearColor(luaglF(L, 1), luaglF(L, 2), luaglF(L, 3), luaglF(L, 4));
    return 0;
}

int gl_clearDepthf(lua_State* L) {
    TSLUAGL_CHECK("n", "glClearDepthf");
    glClearDepthf(luaglF(L, 1));
    return 0;
}

int gl_clearStencil(lua_State* L) {
    TSLUAGL_CHECK("n", "glClearStencil");
    glClearStencil(luaglI(L, 1));
    return 0;
}

int gl_colorMask(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glColorMask");
    // The four flags are numbers: 0 turns a channel off and any other value turns it on. A Lua
    // true or false fails the signature.
    glColorMask(luaglNB(L, 1), luaglNB(L, 2), luaglNB(L, 3), luaglNB(L, 4));
    return 0;
}

TSLUAGL_1U(gl_compileShader, glCompileShader, "glCompileShader")

// imageSize bytes are read from the n floats given.
void luaglCheckImageSize(lua_State* L, const char* errorName, GLint imageSize, int64_t n) {
    // Each table element supplies the four bytes of its float form, so n = 16 covers an imageSize
    // up to 64, and 65 is refused. A negative imageSize passes and is left for GL to reject.
    if (imageSize > 4 * n) {
        luaglRaise(L, "%s: imageSize is %d but n = %lld holds only %lld bytes", errorName, imageSize,
                   static_cast<long long>(n), static_cast<long long>(4 * n));
    }
}

int gl_compressedTexImage2D(lua_State* L) {
    TSLUAGL_CHECK("nnnnnnnnt", "glCompressedTexImage2D");
    const int64_t n = luaglCount(L, 8, "glCompressedTexImage2D");
    const GLint imageSize = luaglI(L, 7);
    // Must come before the upload: GL trusts imageSize and would read past the end of the vector
    // if n were too small.
    luaglCheckImageSize(L, "glCompressedTexImage2D", imageSize, n);
    const std::vector<GLfloat> data = luaglReadTable<GLfloat>(L, 9, n);
    glCompressedTexImage2D(luaglU(L, 1), luaglI(L, 2), luaglU(L, 3), luaglI(L, 4), luaglI(L, 5), luaglI(L, 6), imageSize,
                           data.empty() ? nullptr : data.data());
    return 0;
}

int gl_compressedTexSubImage2D(lua_State* L) {
    TSLUAGL_CHECK("nnnnnnnnnt", "glCompressedTexSubImage2D");
    const int64_t n = luaglCount(L, 9, "glCompressedTexSubImage2D");
    const GLint imageSize = luaglI(L, 8);
    // The same rule as for the full image; here the count is argument 9 and the size argument 8,
    // because an offset pair takes the place of the border.
    luaglCheckImageSize(L, "glCompressedTexSubImage2D", imageSize, n);
    const std::vector<GLfloat> data = luaglReadTable<GLfloat>(L, 10, n);
    glCompressedTexSubImage2D(luaglU(L, 1), luaglI(L, 2), luaglI(L, 3), luaglI(L, 4), luaglI(L, 5), luaglI(L, 6), luaglU(L, 7),
                              imageSize, data.empty() ? nullptr : data.data());
    return 0;
}

int gl_copyTexImage2D(lua_State* L) {
    TSLUAGL_CHECK("nnnnnnnn", "glCopyTexImage2D");
    glCopyTexImage2D(luaglU(L, 1), luaglI(L, 2), luaglU(L, 3), luaglI(L, 4), luaglI(L, 5), luaglI(L, 6), luaglI(L, 7), luaglI(L, 8));
    return 0;
}

int gl_copyTexSubImage2D(lua_State* L) {
    TSLUAGL_CHECK("nnnnnnnn", "glCopyTexSubImage2D");
    glCopyTexSubImage2D(luaglU(L, 1), luaglI(L, 2), luaglI(L, 3), luaglI(L, 4), luaglI(L, 5), luaglI(L, 6), luaglI(L, 7), luaglI(L, 8));
    return 0;
}

int gl_createProgram(lua_State* L) {
    TSLUAGL_CHECK("", "glCreateProgram");
    // GL object names are small integers and survive as Lua numbers. 0 means that creation failed,
    // which a script must compare for, since 0 is true in Lua.
    lua_pushnumber(L, glCreateProgram());
    return 1;
}

int gl_createShader(lua_State* L) {
    TSLUAGL_CHECK("n", "glCreateShader");
    lua_pushnumber(L, glCreateShader(luaglU(L, 1)));
    return 1;
}

TSLUAGL_1U(gl_cullFace, glCullFace, "glCullFace")
TSLUAGL_DELETE(gl_deleteBuffer, glDeleteBuffers, "glDeleteBuffers")
TSLUAGL_DELETE(gl_deleteFramebuffer, glDeleteFramebuffers, "glDeleteFramebuffers")
TSLUAGL_1U(gl_deleteProgram, glDeleteProgram, "glDeleteProgram")
TSLUAGL_DELETE(gl_deleteRenderbuffer, glDeleteRenderbuffers, "glDeleteRenderbuffers")
TSLUAGL_1U(gl_deleteShader, glDeleteShader, "glDeleteShader")
TSLUAGL_DELETE(gl_deleteTexture, glDeleteTextures, "glDeleteTextures")
TSLUAGL_1U(gl_depthFunc, glDepthFunc, "glDepthFunc")

int gl_depthMask(lua_State* L) {
    TSLUAGL_CHECK("n", "glDepthMask");
    glDepthMask(luaglNB(L, 1));
    return 0;
}

int gl_depthRangef(lua_State* L) {
    TSLUAGL_CHECK("nn", "glDepthRangef");
    glDepthRangef(luaglF(L, 1), luaglF(L, 2));
    return 0;
}

TSLUAGL_2U(gl_detachShader, glDetachShader, "glDetachShader")
TSLUAGL_1U(gl_disable, glDisable, "glDisable")
TSLUAGL_1U(gl_disableVertexAttribArray, glDisableVertexAttribArray, "glDisableVertexAttribArray")

int gl_drawArrays(lua_State* L) {
    TSLUAGL_CHECK("nnn", "glDrawArrays");
    // A count past the int32 range is no count GL takes, not its largest (two billion vertices).
    const double count = tolua_tonumber(L, 3, 0);
    // Tested on the raw double, because luaglI would already have clamped the count to 2147483647.
    // Negative counts are passed on for GL to refuse.
    if (count > INT32_MAX) return luaglRaise(L, "glDrawArrays: count %g is too large", count);
    glDrawArrays(luaglU(L, 1), luaglI(L, 2), luaglI(L, 3));
    return 0;
}

template <typename T>
void luaglDrawClientElements(lua_State* L, GLenum mode, GLsizei count, GLenum type, int64_t n) {
    // The script's numbers are narrowed to the index type that GL was told to expect, so T must
    // match `type`; the caller pairs them.
    const std::vector<T> indices = luaglReadTable<T>(L, 5, n);
    // A bound element buffer would turn the pointer into an offset into it.
    const GLint bound = luaglBound(GL_ELEMENT_ARRAY_BUFFER_BINDING);
    // Unbound for this one draw and restored right after it, so code that relies on the element
    // buffer, including the engine's own, finds the binding as it was.
    if (bound != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(mode, count, type, indices.data());
    if (bound != 0) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(bound));
}

int gl_drawElements(lua_State* L) {
    TSLUAGL_CHECK("nnnnT", "glDrawElements");
    const GLenum mode = luaglU(L, 1);
    const GLsizei count = luaglI(L, 2);
    const GLenum type = luaglU(L, 3);
    const int64_t n = luaglCount(L, 4, "glDrawElements");
    // Any other index type ends the call without drawing and without an error. It has to be
    // settled before the branches below, whose last one takes whatever is left as bytes.
    if (type != GL_UNSIGNED_INT && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_BYTE) return 0;
    // n = 0 selects the bound element buffer as the source; the table is ignored and may be
    // absent. With no buffer bound, GL would read indices through a null pointer, hence the error.
    if (n == 0) {
        if (luaglBound(GL_ELEMENT_ARRAY_BUFFER_BINDING) == 0) {
            return luaL_error(L, "glDrawElements: n is 0 and no element array buffer is bound");
        }
        // With a buffer bound the pointer is an offset, so null means that the indices start at
        // its first byte.
        glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    // GL reads `count` indices from client memory, so n must cover them. n may be larger. When n
    // is positive but no table was given, every index reads as 0.
    luaglNeed(L, "glDrawElements", n, count);
    if (type == GL_UNSIGNED_INT) {
        luaglDrawClientElements<GLuint>(L, mode, count, type, n);
    } else if (type == GL_UNSIGNED_SHORT) {
        luaglDrawClientElements<GLushort>(L, mode, count, type, n);
    } else {
        luaglDrawClientElements<GLubyte>(L, mode, count, type, n);
    }
    return 0;
}

TSLUAGL_1U(gl_enable, glEnable, "glEnable")
TSLUAGL_1U(gl_enableVertexAttribArray, glEnableVertexAttribArray, "glEnableVertexAttribArray")

int gl_finish(lua_State* L) {
    TSLUAGL_CHECK("", "glFinish");
    glFinish();
    return 0;
}

int gl_flush(lua_State* L) {
    TSLUAGL_CHECK("", "glFlush");
    glFlush();
    return 0;
}

int gl_framebufferRenderbuffer(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glFramebufferRenderbuffer");
    glFramebufferRenderbuffer(luaglU(L, 1), luaglU(L, 2), luaglU(L, 3), luaglU(L, 4));
    return 0;
}

int gl_framebufferTexture2D(lua_State* L) {
    TSLUAGL_CHECK("nnnnn", "glFramebufferTexture2D");
    glFramebufferTexture2D(luaglU(L, 1), luaglU(L, 2), luaglU(L, 3), luaglU(L, 4), luaglI(L, 5));
    return 0;
}

TSLUAGL_1U(gl_frontFace, glFrontFace, "glFrontFace")

#define TSLUAGL_GEN(luaName, call, signature, errorName) \
    int luaName(lua_State* L) {                          \
        TSLUAGL_CHECK(signature, errorName);             \
        GLuint name = 0;                                 \
        call(1, &name);                                  \
        lua_pushnumber(L, name);                         \
        return 1;                                        \
    }

TSLUAGL_GEN(gl_createBuffer, glGenBuffers, "", "glGenBuffers")
TSLUAGL_GEN(gl_createFramebuffer, glGenFramebuffers, "n", "glGenFramebuffers")
TSLUAGL_GEN(gl_createRenderbuffer, glGenRenderbuffers, "n", "glGenRenderbuffers")
TSLUAGL_GEN(gl_createTexture, glGenTextures, "", "glGenTextures")
TSLUAGL_1U(gl_generateMipmap, glGenerateMipmap, "glGenerateMipmap")

// An empty, terminated name buffer of the program's longest name length.
std::vector<GLchar> luaglNameBuffer(GLuint program, GLenum lengthName) {
    // Stays 0 if the query fails, for example for a name that is no program; the buffer then holds
    // just its terminator.
    GLint length = 0;
    glGetProgramiv(program, lengthName, &length);
    // One byte more than GL asks for, so there is room for a terminator and data() is valid even
    // when the length is 0.
    return std::vector<GLchar>(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
}

using LuaGLActiveQuery = void(GL_APIENTRY*)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*);

// Shared by the attribute and uniform queries, which differ only in the length they ask for and
// the GL function called. The script gets three results in this order: size, type, name.
int luaglActive(lua_State* L, const char* errorName, GLenum lengthName, LuaGLActiveQuery query) {
    TSLUAGL_CHECK("nn", errorName);
    const GLuint program = luaglU(L, 1);
    std::vector<GLchar> name = luaglNameBuffer(program, lengthName);
    // These values stay when GL refuses the index, so a script can recognise a failed query by a
    // size of -1 and an empty name.
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    // The capacity passed is one less than the buffer, which leaves its last byte as the zero that
    // lua_pushstring relies on.
    query(program, luaglU(L, 2), static_cast<GLsizei>(name.size() - 1), nullptr, &size, &type, name.data());
    lua_pushnumber(L, size);
    lua_pushnumber(L, type);
    lua_pushstring(L, name.data());
    return 3;
}

int gl_getActiveAttrib(lua_State* L) {
    return luaglActive(L, "glGetActiveAttrib", GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, glGetActiveAttrib);
}

int gl_getActiveUniform(lua_State* L) {
    return luaglActive(L, "glGetActiveUniform", GL_ACTIVE_UNIFORM_MAX_LENGTH, glGetActiveUniform);
}

int gl_getAttachedShaders(lua_State* L) {
    TSLUAGL_CHECK("n", "glGetAttachedShaders");
    const GLuint program = luaglU(L, 1);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    if (count < 0) count = 0;
    // The extra element keeps data() usable when no shader is attached; it is not part of the
    // table pushed below, which has `count` entries.
    std::vector<GLuint> shaders(static_cast<size_t>(count) + 1, 0);
    GLsizei reported = 0;
    glGetAttachedShaders(program, count, &reported, shaders.data());
    luaglPushArray(L, shaders.data(), count);
    return 1;
}

int gl_getAttribLocation(lua_State* L) {
    TSLUAGL_CHECK("ns", "glGetAttribLocation");
    const char* name = luaglString(L, 2, "glGetAttribLocation");
    // The result is signed: an unknown attribute arrives in the script as -1, not as a large
    // positive number.
    lua_pushnumber(L, glGetAttribLocation(luaglU(L, 1), name));
    return 1;
}

int gl_getError(lua_State* L) {
    TSLUAGL_CHECK("", "glGetError");
    // Reading an error also clears it in GL, so each call takes one error away from any other code
    // that checks.
    lua_pushnumber(L, glGetError());
    return 1;
}

using LuaGLIvQuery = void(GL_APIENTRY*)(GLuint, GLenum, GLint*);
using LuaGLTextQuery = void(GL_APIENTRY*)(GLuint, GLsizei, GLsizei*, GLchar*);

// A log or source: its length queried first; no text gives the empty string.
int luaglText(lua_State* L, const char* errorName, LuaGLIvQuery lengthQuery, GLenum lengthName, LuaGLTextQuery query) {
    TSLUAGL_CHECK("n", errorName);
    const GLuint object = luaglU(L, 1);
    GLint length = 0;
    lengthQuery(object, lengthName, &length);
    // Zero-filled and one longer than reported, so the text is terminated whatever the query
    // writes.
    std::vector<GLchar> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    // Skipped when there is no text, so the result is the buffer's initial empty string.
    if (length > 0) query(object, length, nullptr, text.data());
    // Copies up to the first zero byte, so the terminator that GL counts in the length does not
    // reach the script.
    lua_pushstring(L, text.data());
    return 1;
}

int gl_getProgramInfoLog(lua_State* L) {
    return luaglText(L, "glGetProgramInfoLog", glGetProgramiv, GL_INFO_LOG_LENGTH, glGetProgramInfoLog);
}

int gl_getProgramParameter(lua_State* L) {
    TSLUAGL_CHECK("nn", "glGetProgramiv");
    GLint value = 0;
    glGetProgramiv(luaglU(L, 1), luaglU(L, 2), &value);
    // One integer is returned whatever was asked for, so a status such as GL_LINK_STATUS arrives
    // as 1 or 0 and must be compared with a number.
    lua_pushnumber(L, value);
    return 1;
}

int gl_getShaderInfoLog(lua_State* L) {
    return luaglText(L, "glGetShaderInfoLog", glGetShaderiv, GL_INFO_LOG_LENGTH, glGetShaderInfoLog);
}

int gl_getShaderSource(lua_State* L) {
    return luaglText(L, "glGetShaderSource", glGetShaderiv, GL_SHADER_SOURCE_LENGTH, glGetShaderSource);
}

int gl_getShaderParameter(lua_State* L) {
    TSLUAGL_CHECK("nn", "glGetShaderiv");
    GLint value = 0;
    glGetShaderiv(luaglU(L, 1), luaglU(L, 2), &value);
    lua_pushnumber(L, value);
    return 1;
}

int gl_getTexParameter(lua_State* L) {
    TSLUAGL_CHECK("nn", "glGetTexParameterfv");
    // One float is enough, and enumerated settings such as the filters come back as their numeric
    // value.
    GLfloat value = 0;
    glGetTexParameterfv(luaglU(L, 1), luaglU(L, 2), &value);
    lua_pushnumber(L, value);
    return 1;
}

int gl_getUniformLocation(lua_State* L) {
    TSLUAGL_CHECK("ns", "glGetUniformLocation");
    const char* name = luaglString(L, 2, "glGetUniformLocation");
    // An unknown or unused uniform gives -1. The setters below keep that sign, and GL silently
    // ignores a uniform set at location -1.
    lua_pushnumber(L, glGetUniformLocation(luaglU(L, 1), name));
    return 1;
}

int gl_getUniform(lua_State* L) {
    TSLUAGL_CHECK("nn", "glGetUniformfv");
    const GLuint program = luaglU(L, 1);
    const GLint location = luaglI(L, 2);
    std::vector<GLchar> name = luaglNameBuffer(program, GL_ACTIVE_UNIFORM_MAX_LENGTH);
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(program, static_cast<GLuint>(location), static_cast<GLsizei>(name.size() - 1), nullptr,
                       &size, &type, name.data());
    // Number of floats to hand back for the type found. A 2x2 matrix shares the case of a
    // four-part vector because both hold 4 floats.
    int floats = 0;
    switch (type) {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4: {
        GLint values[4] = {0, 0, 0, 0};
        glGetUniformiv(program, location, values);
        luaglPushArray(L, values, 1);
        return 1;
    }
    case GL_FLOAT: floats = 1; break;
    case GL_FLOAT_VEC2: floats = 2; break;
    case GL_FLOAT_VEC3: floats = 3; break;
    case GL_FLOAT_VEC4:
    case GL_FLOAT_MAT2: floats = 4; break;
    case GL_FLOAT_MAT3: floats = 9; break;
    case GL_FLOAT_MAT4: floats = 16; break;
    default: {
        tolua_Error err;
        std::memset(&err, 0, sizeof(err));
        err.index = 2;
        err.array = 0;
        err.type = "float or integer uniform";
        return tessera::luamanual::scriptArgError(L, "glGetUniformfv", &err);
    }
    }
    // Sixteen floats fit the largest type handled, a 4x4 matrix; only the first `floats` of them
    // go into the result.
    GLfloat values[16] = {};
    glGetUniformfv(program, location, values);
    luaglPushArray(L, values, floats);
    return 1;
}

int gl_hint(lua_State* L) {
    TSLUAGL_CHECK("nn", "glHint");
    glHint(luaglU(L, 1), luaglU(L, 2));
    return 0;
}

TSLUAGL_IS(gl_isBuffer, glIsBuffer, "glIsBuffer")
TSLUAGL_IS(gl_isEnabled, glIsEnabled, "glIsEnabled")
TSLUAGL_IS(gl_isFramebuffer, glIsFramebuffer, "glIsFramebuffer")
TSLUAGL_IS(gl_isProgram, glIsProgram, "glIsProgram")
TSLUAGL_IS(gl_isRenderbuffer, glIsRenderbuffer, "glIsRenderbuffer")
TSLUAGL_IS(gl_isShader, glIsShader, "glIsShader")
TSLUAGL_IS(gl_isTexture, glIsTexture, "glIsTexture")

int gl_lineWidth(lua_State* L) {
    TSLUAGL_CHECK("n", "glLineWidth");
    glLineWidth(luaglF(L, 1));
    return 0;
}

TSLUAGL_1U(gl_linkProgram, glLinkProgram, "glLinkProgram")

int gl_pixelStorei(lua_State* L) {
    TSLUAGL_CHECK("nn", "glPixelStorei");
    // Besides GL's own behaviour this changes the byte counts demanded of scripts, because
    // luaglRectBytes asks for the current alignment. After setting the unpack alignment to 1, a
    // row of 3 RGB byte pixels takes 9 bytes instead of 12.
    glPixelStorei(luaglU(L, 1), luaglI(L, 2));
    return 0;
}

int gl_polygonOffset(lua_State* L) {
    TSLUAGL_CHECK("nn", "glPolygonOffset");
    glPolygonOffset(luaglF(L, 1), luaglF(L, 2));
    return 0;
}

int gl_readPixels(lua_State* L) {
    TSLUAGL_CHECK("nnnnnnn", "glReadPixels");
    // n is the number of bytes to return, not of pixels: a 2x2 RGBA read with byte components
    // needs n = 16.
    const int64_t n = luaglCount(L, 7, "glReadPixels");
    const GLint width = luaglI(L, 3);
    const GLint height = luaglI(L, 4);
    const GLenum format = luaglU(L, 5);
    const GLenum type = luaglU(L, 6);
    // GL writes as much as the rectangle demands, whatever the buffer holds, so this test has to
    // come before the read. It also comes before the vector is created, so a raise has no
    // destructor to skip.
    luaglNeed(L, "glReadPixels", n, luaglRectBytes(L, "glReadPixels", width, height, format, type, GL_PACK_ALIGNMENT));
    // Zeroed, so bytes that GL does not write, such as any surplus in n, come back as 0. The extra
    // byte keeps data() valid when n is 0.
    std::vector<GLubyte> pixels(static_cast<size_t>(n) + 1, 0);
    glReadPixels(luaglI(L, 1), luaglI(L, 2), width, height, format, type, pixels.data());
    // The script gets the raw bytes in memory order, one number per byte. Types wider than a byte
    // are not put back together.
    luaglPushArray(L, pixels.data(), n);
    return 1;
}

int gl_releaseShaderCompiler(lua_State* L) {
    TSLUAGL_CHECK("", "glReleaseShaderCompiler");
    glReleaseShaderCompiler();
    return 0;
}

int gl_renderbufferStorage(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glRenderbufferStorage");
    glRenderbufferStorage(luaglU(L, 1), luaglU(L, 2), luaglI(L, 3), luaglI(L, 4));
    return 0;
}

int gl_sampleCoverage(lua_State* L) {
    TSLUAGL_CHECK("nn", "glSampleCoverage");
    // The invert flag is a number, like the flags of colorMask; the coverage value before it is a
    // float.
    glSampleCoverage(luaglF(L, 1), luaglNB(L, 2));
    return 0;
}

int gl_scissor(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glScissor");
    // Origins may be negative, and the signed conversion keeps them so. A negative width or height
    // also stays negative and is refused by GL.
    glScissor(luaglI(L, 1), luaglI(L, 2), luaglI(L, 3), luaglI(L, 4));
    return 0;
}

int gl_shaderSource(lua_State* L) {
    TSLUAGL_CHECK("ns", "glShaderSource");
    const char* source = luaglString(L, 2, "glShaderSource");
    // The null length array tells GL that the source ends at its zero byte. The string stays on
    // the Lua stack as an argument, so the pointer is valid for the whole call, and GL keeps its
    // own copy.
    glShaderSource(luaglU(L, 1), 1, &source, nullptr);
    return 0;
}

int gl_stencilFunc(lua_State* L) {
    TSLUAGL_CHECK("nnn", "glStencilFunc");
    // The reference value is signed and clamped, while the mask is a bit pattern and wraps, so -1
    // as the mask means that all bits are set.
    glStencilFunc(luaglU(L, 1), luaglI(L, 2), luaglU(L, 3));
    return 0;
}

int gl_stencilFuncSeparate(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glStencilFuncSeparate");
    glStencilFuncSeparate(luaglU(L, 1), luaglU(L, 2), luaglI(L, 3), luaglU(L, 4));
    return 0;
}

TSLUAGL_1U(gl_stencilMask, glStencilMask, "glStencilMask")
TSLUAGL_2U(gl_stencilMaskSeparate, glStencilMaskSeparate, "glStencilMaskSeparate")

int gl_stencilOp(lua_State* L) {
    TSLUAGL_CHECK("nnn", "glStencilOp");
    glStencilOp(luaglU(L, 1), luaglU(L, 2), luaglU(L, 3));
    return 0;
}

int gl_stencilOpSeparate(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glStencilOpSeparate");
    glStencilOpSeparate(luaglU(L, 1), luaglU(L, 2), luaglU(L, 3), luaglU(L, 4));
    return 0;
}

int gl_texImage2D(lua_State* L) {
    TSLUAGL_CHECK("nnnnnnnnnt", "glTexImage2D");
    const int64_t n = luaglCount(L, 9, "glTexImage2D");
    const GLint width = luaglI(L, 4);
    const GLint height = luaglI(L, 5);
    const GLenum format = luaglU(L, 7);
    const GLenum type = luaglU(L, 8);
    // GL reads the full rectangle from the pointer, so n must reach its padded size. For a
    // positive width and height that is more than 0, so a texture cannot be allocated without
    // supplying data.
    luaglNeed(L, "glTexImage2D", n, luaglRectBytes(L, "glTexImage2D", width, height, format, type, GL_UNPACK_ALIGNMENT));
    // One table element is one byte, whatever the type: a 16-bit pixel takes two elements, a float
    // component four.
    const std::vector<GLubyte> pixels = luaglReadTable<GLubyte>(L, 10, n);
    // A null pointer can occur only with n = 0, which the check above allows just for a rectangle
    // with no area.
    glTexImage2D(luaglU(L, 1), luaglI(L, 2), luaglI(L, 3), width, height, luaglI(L, 6), format, type,
                 pixels.empty() ? nullptr : pixels.data());
    return 0;
}

int gl_texParameterf(lua_State* L) {
    TSLUAGL_CHECK("nnn", "glTexParameterf");
    glTexParameterf(luaglU(L, 1), luaglU(L, 2), luaglF(L, 3));
    return 0;
}

int gl_texParameteri(lua_State* L) {
    TSLUAGL_CHECK("nnn", "glTexParameteri");
    glTexParameteri(luaglU(L, 1), luaglU(L, 2), luaglI(L, 3));
    return 0;
}

int gl_texSubImage2D(lua_State* L) {
    TSLUAGL_CHECK("nnnnnnnnn", "glTexSubImage2D");
    const int64_t n = luaglCount(L, 9, "glTexSubImage2D");
    const GLint width = luaglI(L, 5);
    const GLint height = luaglI(L, 6);
    const GLenum format = luaglU(L, 7);
    const GLenum type = luaglU(L, 8);
    luaglNeed(L, "glTexSubImage2D", n,
           luaglRectBytes(L, "glTexSubImage2D", width, height, format, type, GL_UNPACK_ALIGNMENT));
    const std::vector<GLubyte> pixels(static_cast<size_t>(n) + 1, 0);
    glTexSubImage2D(luaglU(L, 1), luaglI(L, 2), luaglI(L, 3), luaglI(L, 4), width, height, format, type, pixels.data());
    luaglPushArray(L, pixels.data(), n);
    return 1;
}

// ---- uniforms ----

int gl_uniform1f(lua_State* L) {
    TSLUAGL_CHECK("nn", "glUniform1f");
    // Sets the uniform of the program currently in use, so useProgram has to come first. The
    // location is signed to let -1 through.
    glUniform1f(luaglI(L, 1), luaglF(L, 2));
    return 0;
}

int gl_uniform2f(lua_State* L) {
    TSLUAGL_CHECK("nnn", "glUniform2f");
    glUniform2f(luaglI(L, 1), luaglF(L, 2), luaglF(L, 3));
    return 0;
}

int gl_uniform3f(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glUniform3f");
    glUniform3f(luaglI(L, 1), luaglF(L, 2), luaglF(L, 3), luaglF(L, 4));
    return 0;
}

int gl_uniform4f(lua_State* L) {
    TSLUAGL_CHECK("nnnnn", "glUniform4f");
    glUniform4f(luaglI(L, 1), luaglF(L, 2), luaglF(L, 3), luaglF(L, 4), luaglF(L, 5));
    return 0;
}

int gl_uniform1i(lua_State* L) {
    TSLUAGL_CHECK("nn", "glUniform1i");
    // The integer setters drop fractions toward zero and clamp to the int32 range. Sampler
    // uniforms are set through this call, with the texture unit as the value.
    glUniform1i(luaglI(L, 1), luaglI(L, 2));
    return 0;
}

int gl_uniform2i(lua_State* L) {
    TSLUAGL_CHECK("nnn", "glUniform2i");
    glUniform2i(luaglI(L, 1), luaglI(L, 2), luaglI(L, 3));
    return 0;
}

int gl_uniform3i(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glUniform3i");
    glUniform3i(luaglI(L, 1), luaglI(L, 2), luaglI(L, 3), luaglI(L, 4));
    return 0;
}

int gl_uniform4i(lua_State* L) {
    TSLUAGL_CHECK("nnnnn", "glUniform4i");
    glUniform4i(luaglI(L, 1), luaglI(L, 2), luaglI(L, 3), luaglI(L, 4), luaglI(L, 5));
    return 0;
}

// location, count, n, t: GL reads count x components values.
template <typename T, typename Call>
int luaglUniformVector(lua_State* L, const char* errorName, int components, Call call) {
    TSLUAGL_CHECK("nnnt", errorName);
    const GLint count = luaglI(L, 2);
    const int64_t n = luaglCount(L, 3, errorName);
    // `count` is the number of vectors and n the number of values: for uniform3fv, count = 2 needs
    // n >= 6. A negative count needs nothing here and goes on to GL, which refuses it. The product
    // is 64-bit, so a large count cannot wrap below n.
    luaglNeed(L, errorName, n, static_cast<int64_t>(count > 0 ? count : 0) * components);
    const std::vector<T> values = luaglReadTable<T>(L, 4, n);
    // The pointer is null only for n = 0, which gets past the check only when count is 0 or less.
    call(luaglI(L, 1), count, values.empty() ? nullptr : values.data());
    return 0;
}

int gl_uniform1fv(lua_State* L) { return luaglUniformVector<GLfloat>(L, "glUniform1fv", 1, glUniform1fv); }
int gl_uniform2fv(lua_State* L) { return luaglUniformVector<GLfloat>(L, "glUniform2fv", 2, glUniform2fv); }
int gl_uniform3fv(lua_State* L) { return luaglUniformVector<GLfloat>(L, "glUniform3fv", 3, glUniform3fv); }
int gl_uniform4fv(lua_State* L) { return luaglUniformVector<GLfloat>(L, "glUniform4fv", 4, glUniform4fv); }
int gl_uniform1iv(lua_State* L) { return luaglUniformVector<GLint>(L, "glUniform1iv", 1, glUniform1iv); }
int gl_uniform2iv(lua_State* L) { return luaglUniformVector<GLint>(L, "glUniform2iv", 2, glUniform2iv); }
int gl_uniform3iv(lua_State* L) { return luaglUniformVector<GLint>(L, "glUniform3iv", 3, glUniform3iv); }
int gl_uniform4iv(lua_State* L) { return luaglUniformVector<GLint>(L, "glUniform4iv", 4, glUniform4iv); }

using LuaGLMatrixCall = void(GL_APIENTRY*)(GLint, GLsizei, GLboolean, const GLfloat*);

// location, transpose, n, t: one matrix of `size` floats.
int luaglUniformMatrix(lua_State* L, const char* signature, const char* errorName, int size, bool luaBoolean,
                    LuaGLMatrixCall call) {
    TSLUAGL_CHECK(signature, errorName);
    const int64_t n = luaglCount(L, 3, errorName);
    // The element count is fixed by the matrix size, 4, 9 or 16, and a shorter n would let GL read
    // past the vector.
    luaglNeed(L, errorName, n, size);
    const std::vector<GLfloat> values = luaglReadTable<GLfloat>(L, 4, n);
    // One matrix per call, so arrays of matrices are not covered. `luaBoolean` must agree with the
    // second letter of the signature: true goes with b, false with n.
    call(luaglI(L, 1), 1, luaBoolean ? luaglLB(L, 2) : luaglNB(L, 2), values.data());
    return 0;
}

int gl_uniformMatrix2fv(lua_State* L) {
    // The transpose flag is a number for the 2x2 and 3x3 matrices, so these calls take 0 where the
    // 4x4 one takes false.
    return luaglUniformMatrix(L, "nnnt", "glUniformMatrix2fv", 4, false, glUniformMatrix2fv);
}
int gl_uniformMatrix3fv(lua_State* L) {
    return luaglUniformMatrix(L, "nnnt", "glUniformMatrix3fv", 9, false, glUniformMatrix3fv);
}
int gl_uniformMatrix4fv(lua_State* L) {
    // Here the transpose flag is a Lua boolean; passing 0 fails the signature and raises.
    return luaglUniformMatrix(L, "nbnt", "glUniformMatrix4fv", 16, true, glUniformMatrix4fv);
}

TSLUAGL_1U(gl_useProgram, glUseProgram, "glUseProgram")
TSLUAGL_1U(gl_validateProgram, glValidateProgram, "glValidateProgram")

// ---- vertex attributes ----

int gl_vertexAttrib1f(lua_State* L) {
    TSLUAGL_CHECK("nn", "glVertexAttrib1f");
    glVertexAttrib1f(luaglU(L, 1), luaglF(L, 2));
    return 0;
}

int gl_vertexAttrib2f(lua_State* L) {
    TSLUAGL_CHECK("nnn", "glVertexAttrib2f");
    glVertexAttrib2f(luaglU(L, 1), luaglF(L, 2), luaglF(L, 3));
    return 0;
}

int gl_vertexAttrib3f(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glVertexAttrib3f");
    glVertexAttrib3f(luaglU(L, 1), luaglF(L, 2), luaglF(L, 3), luaglF(L, 4));
    return 0;
}

int gl_vertexAttrib4f(lua_State* L) {
    TSLUAGL_CHECK("nnnnn", "glVertexAttrib4f");
    glVertexAttrib4f(luaglU(L, 1), luaglF(L, 2), luaglF(L, 3), luaglF(L, 4), luaglF(L, 5));
    return 0;
}

using LuaGLAttribVectorCall = void(GL_APIENTRY*)(GLuint, const GLfloat*);

int luaglVertexAttribVector(lua_State* L, const char* errorName, int width, LuaGLAttribVectorCall call) {
    TSLUAGL_CHECK("nnt", errorName);
    const int64_t n = luaglCount(L, 2, errorName);
    // `width` is what GL reads for one attribute, 1 to 4 floats. Without this test an empty table
    // with n = 0 would hand GL a pointer to nothing.
    luaglNeed(L, errorName, n, width);
    const std::vector<GLfloat> values = luaglReadTable<GLfloat>(L, 3, n);
    call(luaglU(L, 1), values.data());
    return 0;
}

// The number in the name is given again as the width; the two must match, since the width is the
// only thing that tells the check how much GL will read.
int gl_vertexAttrib1fv(lua_State* L) { return luaglVertexAttribVector(L, "glVertexAttrib1fv", 1, glVertexAttrib1fv); }
int gl_vertexAttrib2fv(lua_State* L) { return luaglVertexAttribVector(L, "glVertexAttrib2fv", 2, glVertexAttrib2fv); }
int gl_vertexAttrib3fv(lua_State* L) { return luaglVertexAttribVector(L, "glVertexAttrib3fv", 3, glVertexAttrib3fv); }
int gl_vertexAttrib4fv(lua_State* L) { return luaglVertexAttribVector(L, "glVertexAttrib4fv", 4, glVertexAttrib4fv); }

// The sixth argument is the byte offset into the bound array buffer.
int gl_vertexAttribPointer(lua_State* L) {
    TSLUAGL_CHECK("nnnbnn", "glVertexAttribPointer");
    const double offset = tolua_tonumber(L, 6, 0);
    // Negated so that NaN is refused along with negative and oversized offsets. The test also
    // makes the later cast to an integer well defined.
    if (!(offset >= 0 && offset <= 2147483647.0)) {
        return luaglRaise(L, "glVertexAttribPointer: offset %g is outside 0 to 2147483647", offset);
    }
    // With no array buffer bound, GL would take the offset as an address in client memory and read
    // from it at the next draw.
    if (luaglBound(GL_ARRAY_BUFFER_BINDING) == 0) {
        return luaL_error(L, "glVertexAttribPointer: no array buffer is bound");
    }
    glVertexAttribPointer(luaglU(L, 1), luaglI(L, 2), luaglU(L, 3), luaglLB(L, 4), luaglI(L, 5),
                          reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    return 0;
}

int gl_viewport(lua_State* L) {
    TSLUAGL_CHECK("nnnn", "glViewport");
    // Clamping instead of wrapping means that an oversized width stays a large positive number and
    // does not turn negative.
    glViewport(luaglI(L, 1), luaglI(L, 2), luaglI(L, 3), luaglI(L, 4));
    return 0;
}

int gl_enableVertexAttribs(lua_State* L) {
    TSLUAGL_CHECK("n", "glEnableVertexAttribs");
    // Calls the engine's GL helper, while the other functions in the table call GL directly.
    tessera::GL::enableVertexAttribs(luaglU(L, 1));
    return 0;
}

#undef TSLUAGL_1U
#undef TSLUAGL_2U
#undef TSLUAGL_IS
#undef TSLUAGL_DELETE
#undef TSLUAGL_GEN
#undef TSLUAGL_CHECK

// Keys are the exact names scripts look up, and some begin with an underscore, so renaming one
// breaks its callers. The order of the entries has no effect.
const luaL_Reg kLuaGLFunctions[] = {
    {"getSupportedExtensions", gl_getSupportedExtensions},
    {"activeTexture", gl_activeTexture},
    {"_attachShader", gl_attachShader},
    {"_bindAttribLocation", gl_bindAttribLocation},
    {"_bindBuffer", gl_bindBuffer},
    {"_bindFramebuffer", gl_bindFramebuffer},
    {"_bindRenderbuffer", gl_bindRenderbuffer},
    {"_bindTexture", gl_bindTexture},
    {"blendColor", gl_blendColor},
    {"blendEquation", gl_blendEquation},
    {"blendEquationSeparate", gl_blendEquationSeparate},
    {"blendFunc", gl_blendFunc},
    {"blendFuncSeparate", gl_blendFuncSeparate},
    {"bufferData", gl_bufferData},
    {"bufferSubData", gl_bufferSubData},
    {"checkFramebufferStatus", gl_checkFramebufferStatus},
    {"clear", gl_clear},
    {"clearColor", gl_clearColor},
    {"clearDepthf", gl_clearDepthf},
    {"clearStencil", gl_clearStencil},
    {"colorMask", gl_colorMask},
    {"_compileShader", gl_compileShader},
    {"compressedTexImage2D", gl_compressedTexImage2D},
    {"compressedTexSubImage2D", gl_compressedTexSubImage2D},
    {"copyTexImage2D", gl_copyTexImage2D},
    {"copyTexSubImage2D", gl_copyTexSubImage2D},
    {"_createProgram", gl_createProgram},
    {"_createShader", gl_createShader},
    {"cullFace", gl_cullFace},
    {"_deleteBuffer", gl_deleteBuffer},
    {"_deleteFramebuffer", gl_deleteFramebuffer},
    {"_deleteProgram", gl_deleteProgram},
    {"_deleteRenderbuffer", gl_deleteRenderbuffer},
    {"_deleteShader", gl_deleteShader},
    {"_deleteTexture", gl_deleteTexture},
    {"depthFunc", gl_depthFunc},
    {"depthMask", gl_depthMask},
    {"depthRangef", gl_depthRangef},
    {"detachShader", gl_detachShader},
    {"disable", gl_disable},
    {"disableVertexAttribArray", gl_disableVertexAttribArray},
    {"drawArrays", gl_drawArrays},
    {"drawElements", gl_drawElements},
    {"enable", gl_enable},
    {"enableVertexAttribArray", gl_enableVertexAttribArray},
    {"finish", gl_finish},
    {"flush", gl_flush},
    {"framebufferRenderbuffer", gl_framebufferRenderbuffer},
    {"framebufferTexture2D", gl_framebufferTexture2D},
    {"frontFace", gl_frontFace},
    {"_createBuffer", gl_createBuffer},
    {"_createFramebuffer", gl_createFramebuffer},
    {"_createRenderbuffer", gl_createRenderbuffer},
    {"_createTexture", gl_createTexture},
    {"generateMipmap", gl_generateMipmap},
    {"_getActiveAttrib", gl_getActiveAttrib},
    {"_getActiveUniform", gl_getActiveUniform},
    {"_getAttachedShaders", gl_getAttachedShaders},
    {"_getAttribLocation", gl_getAttribLocation},
    {"getError", gl_getError},
    {"_getProgramInfoLog", gl_getProgramInfoLog},
    {"_getProgramParameter", gl_getProgramParameter},
    {"_getShaderInfoLog", gl_getShaderInfoLog},
    {"_getShaderSource", gl_getShaderSource},
    {"_getShaderParameter", gl_getShaderParameter},
    {"getTexParameter", gl_getTexParameter},
    {"_getUniformLocation", gl_getUniformLocation},
    {"_getUniform", gl_getUniform},
    {"hint", gl_hint},
    {"isBuffer", gl_isBuffer},
    {"isEnabled", gl_isEnabled},
    {"isFramebuffer", gl_isFramebuffer},
    {"isProgram", gl_isProgram},
    {"isRenderbuffer", gl_isRenderbuffer},
    {"isShader", gl_isShader},
    {"isTexture", gl_isTexture},
    {"lineWidth", gl_lineWidth},
    {"_linkProgram", gl_linkProgram},
    {"pixelStorei", gl_pixelStorei},
    {"polygonOffset", gl_polygonOffset},
    {"readPixels", gl_readPixels},
    {"releaseShaderCompiler", gl_releaseShaderCompiler},
    {"renderbufferStorage", gl_renderbufferStorage},
    {"sampleCoverage", gl_sampleCoverage},
    {"scissor", gl_scissor},
    {"_shaderSource", gl_shaderSource},
    {"stencilFunc", gl_stencilFunc},
    {"stencilFuncSeparate", gl_stencilFuncSeparate},
    {"stencilMask", gl_stencilMask},
    {"stencilMaskSeparate", gl_stencilMaskSeparate},
    {"stencilOp", gl_stencilOp},
    {"stencilOpSeparate", gl_stencilOpSeparate},
    {"_texImage2D", gl_texImage2D},
    {"texParameterf", gl_texParameterf},
    {"texParameteri", gl_texParameteri},
    {"_texSubImage2D", gl_texSubImage2D},
    {"uniform1f", gl_uniform1f},
    {"uniform1fv", gl_uniform1fv},
    {"uniform1i", gl_uniform1i},
    {"uniform1iv", gl_uniform1iv},
    {"uniform2f", gl_uniform2f},
    {"uniform2fv", gl_uniform2fv},
    {"uniform2i", gl_uniform2i},
    {"uniform2iv", gl_uniform2iv},
    {"uniform3f", gl_uniform3f},
    {"uniform3fv", gl_uniform3fv},
    {"uniform3i", gl_uniform3i},
    {"uniform3iv", gl_uniform3iv},
    {"uniform4f", gl_uniform4f},
    {"uniform4fv", gl_uniform4fv},
    {"uniform4i", gl_uniform4i},
    {"uniform4iv", gl_uniform4iv},
    {"uniformMatrix2fv", gl_uniformMatrix2fv},
    {"uniformMatrix3fv", gl_uniformMatrix3fv},
    {"uniformMatrix4fv", gl_uniformMatrix4fv},
    {"_useProgram", gl_useProgram},
    {"_validateProgram", gl_validateProgram},
    {"vertexAttrib1f", gl_vertexAttrib1f},
    {"vertexAttrib1fv", gl_vertexAttrib1fv},
    {"vertexAttrib2f", gl_vertexAttrib2f},
    {"vertexAttrib2fv", gl_vertexAttrib2fv},
    {"vertexAttrib3f", gl_vertexAttrib3f},
    {"vertexAttrib3fv", gl_vertexAttrib3fv},
    {"vertexAttrib4f", gl_vertexAttrib4f},
    {"vertexAttrib4fv", gl_vertexAttrib4fv},
    {"vertexAttribPointer", gl_vertexAttribPointer},
    {"viewport", gl_viewport},
    {"glEnableVertexAttribs", gl_enableVertexAttribs},
};
// Guards against an entry being lost or added unnoticed; a deliberate change to the table has to
// change this number too.
static_assert(sizeof(kLuaGLFunctions) / sizeof(kLuaGLFunctions[0]) == 128, "the gl table has 128 functions");

} // namespace

namespace tessera {
namespace luamanual {

void registerGLFunctions(lua_State* L) {
    // Adds to the table on top of the stack, so the caller has to open the module that is to
    // receive the functions first.
    for (const luaL_Reg& entry : kLuaGLFunctions) tolua_function(L, entry.name, entry.func);
}

} // namespace luamanual
} // namespace tessera
