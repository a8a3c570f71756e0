// Hand-written script functions of drawing, shaders, textures, sprites and polygons:
// point lists, blend factors as two numbers, uniform arrays and polygon data.

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/particles2d/TSParticleBatchNode.h"
#include "tessera/particles2d/TSParticleSystem.h"
#include "tessera/renderer/TSGLProgram.h"
#include "tessera/renderer/TSGLProgramState.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSAtlasNode.h"
#include "tessera/scene2d/TSAutoPolygon.h"
#include "tessera/scene2d/TSDrawNode.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scene2d/TSMotionStreak.h"
#include "tessera/scene2d/TSPolygonInfo.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"
#include "tessera/text/TSLabel.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

// ---- ts.DrawNode ----

// Elements 1..n of the list at `index` as points; false when one is not a {x, y} table.
bool drawReadPoints(lua_State* L, int index, unsigned n, std::vector<Vec2>* out) {
    // A count past the list fails before anything is allocated for it.
    if (!lua_istable(L, index) || lua_objlen(L, index) < n) return false;
    // Each point is then written in place. After a false return the list may be filled in part, so
    // a caller must draw only when the result is true.
    out->resize(n);
    for (unsigned i = 0; i < n; ++i) {
        // Lua lists count from 1: i = 0 reads element 1 and i = n - 1 reads element n. The raw
        // read skips metamethods, as the length test above does.
        lua_rawgeti(L, index, static_cast<int>(i) + 1);
        // The index from lua_gettop is absolute, so it still names this element if the reader
        // pushes values of its own; -1 would then name something else.
        bool ok = lua_istable(L, -1) && luaconv_read_vec2(L, lua_gettop(L), &(*out)[i]);
        // The pop comes before the test of ok, so both ways out of the loop leave the stack as
        // they found it.
        lua_pop(L, 1);
        if (!ok) return false;
    }
    return true;
}

// The point count argument; 0 raises the count error (it reads nothing), and so do negative
// counts and NaN, judged on the script's number rather than wrapped to a huge count.
bool drawReadCount(lua_State* L, int index, const char* luaName, int expected, const char* format,
                   unsigned* count) {
    // An argument that is no number gives false without an error, and the caller returns without
    // drawing. A string that holds a number passes, as lua_isnumber accepts it.
    if (!lua_isnumber(L, index)) return false;
    // Written as "not at least 1" because each comparison with NaN is false; a plain "< 1" would
    // let NaN through. A count of 0.5 ends here too.
    if (!(lua_tonumber(L, index) >= 1)) countError(L, luaName, argc(L), expected, format);
    int32_t n = 0;
    // A count past INT32_MAX is no error: 3e9 passes the test above, fails here, and the caller
    // draws nothing.
    if (!wholeNumberIn(L, index, 1, INT32_MAX, &n)) return false;
    *count = static_cast<unsigned>(n);
    return true;
}

// A curve's segment count: a negative one (or NaN) draws nothing rather than wrapping to a
// count the node clamps to its largest.
unsigned drawSegments(lua_State* L, int index) {
    // The limit is the largest value an unsigned holds, so a count clamped to it comes through the
    // cast unchanged.
    return static_cast<unsigned>(clampedCount(L, index, UINT32_MAX));
}

// Shared start of the bindings with one fixed argument count: it checks the object first, then the
// count, which leaves out the object itself. The result of countError is dropped because this
// function returns a node, so it relies on that call raising a Lua error and not coming back.
DrawNode* drawSelf(lua_State* L, const char* bindingName, const char* luaName, int expected, const char* format) {
    auto* node = self<DrawNode>(L, "ts.DrawNode", bindingName);
    if (argc(L) != expected) countError(L, luaName, argc(L), expected, format);
    return node;
}

// drawPolygon(points, count, fill, width, border), at stack indexes 2 to 6. The count is given
// apart from the list and may be smaller: a list of 5 points with a count of 3 draws the first
// three.
int lua_tessera_DrawNode_drawPolygon(lua_State* L) {
    const char* luaName = "ts.DrawNode:drawPolygon";
    DrawNode* node = drawSelf(L, "lua_tessera_DrawNode_drawPolygon", luaName, 5, kCountError);
    unsigned count = 0;
    // The count is judged before the colours and the width, so a count of 0 raises its error even
    // when those arguments could not be read.
    if (!drawReadCount(L, 3, luaName, 5, kCountError, &count)) return 0;
    Color4F fill;
    Color4F border;
    float width = 0;
    if (!luaconv_read_color4f(L, 4, &fill) || !luaconv_read_float(L, 5, &width) ||
        !luaconv_read_color4f(L, 6, &border)) {
        return 0;
    }
    // Declared only after the count checks: a Lua error may leave by longjmp, which would skip the
    // destructor and leak the points.
    std::vector<Vec2> points;
    if (drawReadPoints(L, 2, count, &points)) {
        // The count lies between 1 and INT32_MAX after drawReadCount, so the cast to int loses
        // nothing. The buffer belongs to this function and is gone once it returns.
        node->drawPolygon(points.data(), static_cast<int>(count), fill, width, border);
    }
    return 0;
}

// drawSolidPoly(points, count, color). The 3 expected arguments leave out the node at index 1,
// which is why the last one, the colour, is read at index 4.
int lua_tessera_DrawNode_drawSolidPoly(lua_State* L) {
    const char* luaName = "ts.DrawNode:drawSolidPoly";
    DrawNode* node = drawSelf(L, "lua_tessera_DrawNode_drawSolidPoly", luaName, 3, kCountErrorBlank);
    unsigned count = 0;
    Color4F color;
    // The order within the condition matters: the count check may raise, and the colour is read
    // only once the count has passed.
    if (!drawReadCount(L, 3, luaName, 3, kCountErrorBlank, &count) || !luaconv_read_color4f(L, 4, &color)) return 0;
    std::vector<Vec2> points;
    if (drawReadPoints(L, 2, count, &points)) node->drawSolidPoly(points.data(), count, color);
    return 0;
}

// drawPoly(points, count, closed, color): the same steps as drawSolidPoly, with the flag at index
// 4 moving the colour to index 5.
int lua_tessera_DrawNode_drawPoly(lua_State* L) {
    const char* luaName = "ts.DrawNode:drawPoly";
    DrawNode* node = drawSelf(L, "lua_tessera_DrawNode_drawPoly", luaName, 4, kCountErrorBlank);
    unsigned count = 0;
    bool closed = false;
    Color4F color;
    if (!drawReadCount(L, 3, luaName, 4, kCountErrorBlank, &count) || !luaconv_read_bool(L, 4, &closed) ||
        !luaconv_read_color4f(L, 5, &color)) {
        return 0;
    }
    std::vector<Vec2> points;
    if (drawReadPoints(L, 2, count, &points)) node->drawPoly(points.data(), count, closed, color);
    return 0;
}

// drawCardinalSpline(points, tension, segments, color). There is no count argument: the length of
// the list decides, and an empty list reaches the node as an empty vector.
int lua_tessera_DrawNode_drawCardinalSpline(lua_State* L) {
    DrawNode* node =
        drawSelf(L, "lua_tessera_DrawNode_drawCardinalSpline", "ts.DrawNode:drawCardinalSpline", 4, kCountErrorBlank);
    float tension = 0;
    Color4F color;
    // The table test has to come before lua_objlen below, which also answers for strings and
    // userdata. The segment argument is only tested for being a number here; drawSegments turns it
    // into a count at the call.
    if (!lua_istable(L, 2) || !luaconv_read_float(L, 3, &tension) || !lua_isnumber(L, 4) ||
        !luaconv_read_color4f(L, 5, &color)) {
        return 0;
    }
    std::vector<Vec2> points;
    // The count asked for is the list's own length, so the length test in drawReadPoints holds and
    // only an element that is no point stops the drawing.
    if (drawReadPoints(L, 2, static_cast<unsigned>(lua_objlen(L, 2)), &points)) {
        node->drawCardinalSpline(points, tension, drawSegments(L, 4), color);
    }
    return 0;
}

// drawCatmullRom(points, segments, color): like the cardinal spline but without a tension, so the
// segments move down to index 3 and the colour to index 4.
int lua_tessera_DrawNode_drawCatmullRom(lua_State* L) {
    DrawNode* node =
        drawSelf(L, "lua_tessera_DrawNode_drawCatmullRom", "ts.DrawNode:drawCatmullRom", 3, kCountErrorBlank);
    Color4F color;
    if (!lua_istable(L, 2) || !lua_isnumber(L, 3) || !luaconv_read_color4f(L, 4, &color)) return 0;
    std::vector<Vec2> points;
    if (drawReadPoints(L, 2, static_cast<unsigned>(lua_objlen(L, 2)), &points)) {
        node->drawCatmullRom(points, drawSegments(L, 3), color);
    }
    return 0;
}

// Two forms: (points, count, color) and (points, count, size, color). With two valid argument
// counts it cannot use drawSelf, which checks for exactly one.
int lua_tessera_DrawNode_drawPoints(lua_State* L) {
    const char* luaName = "ts.DrawNode:drawPoints";
    auto* node = self<DrawNode>(L, "ts.DrawNode", "lua_tessera_DrawNode_drawPoints");
    const int count = argc(L);
    // The message names 3 as the expected count although 4 is accepted as well.
    if (count != 3 && count != 4) return countError(L, luaName, count, 3, kCountErrorBlank);
    unsigned n = 0;
    float size = 1;
    Color4F color;
    if (!drawReadCount(L, 3, luaName, 3, kCountErrorBlank, &n)) return 0;
    // The size is read only in the longer form; the shorter one keeps the default of 1.
    if (count == 4 && !luaconv_read_float(L, 4, &size)) return 0;
    // The size pushes the colour back by one: with 3 arguments it is at index 4, with 4 at index
    // 5.
    if (!luaconv_read_color4f(L, count == 4 ? 5 : 4, &color)) return 0;
    std::vector<Vec2> points;
    if (drawReadPoints(L, 2, n, &points)) node->drawPoints(points.data(), n, size, color);
    return 0;
}

// setBlendFunc(src, dst) as two numbers; any other form goes to the generated function,
// which takes one {src, dst} table.
template <typename Node, const char* LuaType>
int drawSetBlendFunc(lua_State* L) {
    // The binding name is the same for each class that uses this template; LuaType is what tells
    // them apart.
    auto* node = self<Node>(L, LuaType, "lua_tessera_setBlendFunc");
    // This has to come before anything is pushed, so that the replaced function finds the script's
    // arguments where it expects them.
    if (argc(L) != 2) return callReplaced(L);
    int32_t src = 0;
    int32_t dst = 0;
    if (!luaconv_read_int32(L, 2, &src) || !luaconv_read_int32(L, 3, &dst)) {
        // The message is built on the Lua stack, not in a std::string: Lua owns the text, so it
        // stays valid while the error is raised and is collected afterwards.
        lua_pushfstring(L, "%s%s", LuaType, ":setBlendFunc");
        return invalidArguments(L, lua_tostring(L, -1));
    }
    // The two numbers are GL's own enum values: 770 and 771 give GL_SRC_ALPHA and
    // GL_ONE_MINUS_SRC_ALPHA, the usual alpha blending.
    node->setBlendFunc(BlendFunc{static_cast<GLenum>(src), static_cast<GLenum>(dst)});
    return 0;
}

// These are named arrays because a string literal cannot be a template argument. The name given
// here must match the class used with it in drawSetBlendFunc, since self checks the script's
// object against it.
constexpr char kDrawDrawNodeType[] = "ts.DrawNode";
constexpr char kDrawSpriteType[] = "ts.Sprite";
constexpr char kDrawLayerColorType[] = "ts.LayerColor";
constexpr char kDrawSpriteBatchNodeType[] = "ts.SpriteBatchNode";
constexpr char kDrawAtlasNodeType[] = "ts.AtlasNode";
constexpr char kDrawParticleSystemType[] = "ts.ParticleSystem";
constexpr char kDrawParticleBatchNodeType[] = "ts.ParticleBatchNode";
constexpr char kDrawMotionStreakType[] = "ts.MotionStreak";

// The pair of nulls ends the list, as in the other tables below, so a new function has to go above
// it.
const luaL_Reg kManualDrawNodeFunctions[] = {
    {"drawPolygon", lua_tessera_DrawNode_drawPolygon},
    {"drawSolidPoly", lua_tessera_DrawNode_drawSolidPoly},
    {"drawPoly", lua_tessera_DrawNode_drawPoly},
    {"drawCardinalSpline", lua_tessera_DrawNode_drawCardinalSpline},
    {"drawCatmullRom", lua_tessera_DrawNode_drawCatmullRom},
    {"drawPoints", lua_tessera_DrawNode_drawPoints},
    {"setBlendFunc", drawSetBlendFunc<DrawNode, kDrawDrawNodeType>},
    {nullptr, nullptr},
};

const luaL_Reg kManualLayerColorFunctions[] = {
    {"setBlendFunc", drawSetBlendFunc<LayerColor, kDrawLayerColorType>},
    {nullptr, nullptr},
};

const luaL_Reg kManualAtlasNodeFunctions[] = {
    {"setBlendFunc", drawSetBlendFunc<AtlasNode, kDrawAtlasNodeType>},
    {nullptr, nullptr},
};

const luaL_Reg kManualParticleSystemFunctions[] = {
    {"setBlendFunc", drawSetBlendFunc<ParticleSystem, kDrawParticleSystemType>},
    {nullptr, nullptr},
};

const luaL_Reg kManualParticleBatchNodeFunctions[] = {
    {"setBlendFunc", drawSetBlendFunc<ParticleBatchNode, kDrawParticleBatchNodeType>},
    {nullptr, nullptr},
};

const luaL_Reg kManualMotionStreakFunctions[] = {
    {"setBlendFunc", drawSetBlendFunc<MotionStreak, kDrawMotionStreakType>},
    {nullptr, nullptr},
};

// ---- ts.GLProgram ----

GLProgram* programSelf(lua_State* L, const char* bindingName) {
    // Used by the functions called on a program object. create does not use it, as it is called on
    // the class table and has no program yet.
    return self<GLProgram>(L, "ts.GLProgram", bindingName);
}

// create(file, file): returns the program, or nil when it cannot be built. The type test is
// strict, so a number is refused even though lua_tostring would turn it into a string.
int lua_tessera_GLProgram_create(lua_State* L) {
    if (argc(L) != 2) {
        return luaL_error(L, "%s wrong number of arguments: %d, was expecting %d\n", "ts.GLProgram:create", argc(L), 2);
    }
    if (lua_type(L, 2) != LUA_TSTRING || lua_type(L, 3) != LUA_TSTRING) {
        return invalidArguments(L, "lua_tessera_GLProgram_create");
    }
    auto* program = new (std::nothrow) GLProgram();
    if (program == nullptr) return 0;
    // Handed to the autorelease pool before the set-up, so the failure path below needs no release
    // of its own and must not delete the program.
    program->autorelease();
    if (!program->initWithFilenames(lua_tostring(L, 2), lua_tostring(L, 3))) {
        // The shader compiler's own message is already in the log.
        log("GLProgram:create: no program from '%s' and '%s'", lua_tostring(L, 2), lua_tostring(L, 3));
        // An explicit nil lets the script test the result and go on; a failed build raises no Lua
        // error.
        lua_pushnil(L);
        return 1;
    }
    pushObject(L, program, "ts.GLProgram");
    return 1;
}

int lua_tessera_GLProgram_getProgram(lua_State* L) {
    GLProgram* program = programSelf(L, "lua_tessera_GLProgram_getProgram");
    if (argc(L) != 0) return countError(L, "ts.GLProgram:getProgram", argc(L), 0);
    lua_pushinteger(L, static_cast<lua_Integer>(program->getProgram()));
    return 1;
}

// setUniformLocationF32(location, x[, y[, z[, w]]]). The count includes the location, so it is one
// more than the number of floats: 2 to 5 arguments stand for 1 to 4 values.
int lua_tessera_GLProgram_setUniformLocationF32(lua_State* L) {
    GLProgram* program = programSelf(L, "lua_tessera_GLProgram_setUniformLocationF32");
    const int count = argc(L);
    if (count < 2 || count > 5) {
        return countError(L, "ts.GLProgram:setUniformLocationF32", count, 2,
                          " %s has wrong number of arguments: %d, was expecting %d\n");
    }
    int32_t location = 0;
    float v[4] = {0, 0, 0, 0};
    bool ok = luaconv_read_int32(L, 2, &location);
    // With 3 arguments, i runs over 0 and 1 and reads indexes 3 and 4 into v[0] and v[1]. The
    // first value that cannot be read ends the loop, and then no uniform is set.
    for (int i = 0; ok && i < count - 1; ++i) ok = luaconv_read_float(L, 3 + i, &v[i]);
    if (!ok) return invalidArguments(L, "lua_tessera_GLProgram_setUniformLocationF32");
    // The range check above leaves only 2 to 5, so the default case is exactly 5 arguments, a
    // vector of four.
    switch (count) {
    case 2: program->setUniformLocationWith1f(location, v[0]); break;
    case 3: program->setUniformLocationWith2f(location, v[0], v[1]); break;
    case 4: program->setUniformLocationWith3f(location, v[0], v[1], v[2]); break;
    default: program->setUniformLocationWith4f(location, v[0], v[1], v[2], v[3]); break;
    }
    return 0;
}

// A name the program does not know gives nil, not an error, so a script can ask whether a uniform
// exists. The name must be a real string; a number is refused.
int lua_tessera_GLProgram_getUniform(lua_State* L) {
    GLProgram* program = programSelf(L, "lua_tessera_GLProgram_getUniform");
    if (argc(L) != 1) return countError(L, "ts.GLProgram:getUniform", argc(L), 1);
    if (lua_type(L, 2) != LUA_TSTRING) return invalidArguments(L, "lua_tessera_GLProgram_getUniform");
    Uniform* uniform = program->getUniform(lua_tostring(L, 2));
    if (uniform == nullptr) {
        lua_pushnil(L);
    } else {
        luaconv_push_uniform(L, *uniform);
    }
    return 1;
}

// Works as getUniform does, for vertex attributes: nil for an unknown name, an error for an
// argument that is not a string.
int lua_tessera_GLProgram_getVertexAttrib(lua_State* L) {
    GLProgram* program = programSelf(L, "lua_tessera_GLProgram_getVertexAttrib");
    if (argc(L) != 1) return countError(L, "ts.GLProgram:getVertexAttrib", argc(L), 1);
    if (lua_type(L, 2) != LUA_TSTRING) return invalidArguments(L, "lua_tessera_GLProgram_getVertexAttrib");
    VertexAttrib* attrib = program->getVertexAttrib(lua_tostring(L, 2));
    if (attrib == nullptr) {
        lua_pushnil(L);
    } else {
        luaconv_push_vertexattrib(L, *attrib);
    }
    return 1;
}

// The six array setters: location, number array, count of matrices or vectors of
// `Width` values each.
// The most matrices or vectors of `Width` values one uniform array can take: GL's uniform
// vectors (four values each) of the larger stage.
int32_t programArrayLimit(int width) {
    // Both start at 0 because a failed GL query writes nothing; if both fail, the limit is 0 and
    // only an empty array gets through.
    GLint vertex = 0, fragment = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vertex);
    glGetIntegerv(GL_MAX_FRAGMENT_UNIFORM_VECTORS, &fragment);
    // With 256 vectors in the larger stage there is room for 1024 values: 512 pairs, 256 matrices
    // of 4 values, 113 of 9 (1024 / 9 rounded down) or 64 of 16.
    return std::max(vertex, fragment) * 4 / width;
}

// Shared body of the array setters: Element is the GL number type, Width the values per matrix or
// vector, and the member pointer says which setter gets the result. The checks that raise come
// before the buffer is allocated, so they have nothing to free.
template <typename Element, int Width>
int programArraySetter(lua_State* L, const char* bindingName, const char* luaName, const char* bufferName,
                       void (GLProgram::*setter)(GLint, const Element*, unsigned int)) {
    GLProgram* program = programSelf(L, bindingName);
    if (argc(L) != 3) return countError(L, luaName, argc(L), 3, kCountErrorBlank);
    int32_t location = 0;
    // Judged on the script's number: -2^31 - 1 is no count of 2^31 - 1, and no count past what GL
    // takes gets a buffer (one of billions of values would be allocated and filled).
    if (!luaconv_read_int32(L, 2, &location) || !lua_isnumber(L, 4) || !(lua_tonumber(L, 4) >= 0)) {
        // Negative counts and NaN end here with an error; a count of 0 is allowed and passes on an
        // empty array.
        return luaL_error(L, "Parse params error in the %s", bindingName);
    }
    // This asks GL on each call, so the setters need a current GL context even for a small array.
    const int32_t limit = programArrayLimit(Width);
    int32_t count = 0;
    // The limit itself is still allowed: with room for 64 matrices of 16 values, 64 passes and 65
    // raises the error.
    if (!wholeNumberIn(L, 4, 0, limit, &count)) {
        return luaL_error(L, "%s: count %f is past the %d a uniform array takes", luaName, lua_tonumber(L, 4), limit);
    }
    // The check above bounds this product by four values per uniform vector, for example 16 * 64 =
    // 1024. For a count of 0 the new below still returns a non-null pointer, so an empty array is
    // not mistaken for a failed allocation.
    const size_t total = static_cast<size_t>(Width) * static_cast<size_t>(count);
    // A raw buffer, given back by the delete[] below. A Lua error raised in between could jump
    // past that line, so calls that can raise must stay out of this stretch; the stack reads in
    // the loop do not.
    auto* values = new (std::nothrow) Element[total];
    if (values == nullptr) return luaL_error(L, "Allocate %s in the %s failed!", bufferName, bindingName);
    // An argument that is no table is no error: the loop then fills the whole buffer with zeros.
    const bool table = lua_istable(L, 3);
    for (size_t i = 0; i < total; ++i) {
        Element value = 0;
        if (table) {
            lua_rawgeti(L, 3, static_cast<int>(i + 1));
            // A missing or non-numeric element stays 0: {5, 6, 7} with a count of 2 pairs sends 5,
            // 6, 7, 0. For the integer setters the cast drops the fraction, so 2.9 becomes 2.
            if (lua_isnumber(L, -1)) value = static_cast<Element>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        values[i] = value;
    }
    (program->*setter)(location, values, count);
    delete[] values;
    return returnSelf(L);
}

// NAME is used for the C function, both names in the error messages and the GLProgram member, so
// it must be spelled exactly like that member. One line below is one binding, which still needs
// its entry in the function table.
#define TS_LUA_PROGRAM_ARRAY_SETTER(NAME, ELEMENT, WIDTH, BUFFER)                                          \
    int lua_tessera_GLProgram_##NAME(lua_State* L) {                                                       \
        return programArraySetter<ELEMENT, WIDTH>(L, "lua_tessera_GLProgram_" #NAME, "ts.GLProgram:" #NAME, \
                                                  BUFFER, &GLProgram::NAME);                               \
    }
// The widths are whole matrices or vectors: 2 x 2 = 4, 3 x 3 = 9 and 4 x 4 = 16 floats, then 2, 3
// and 4 integers.
TS_LUA_PROGRAM_ARRAY_SETTER(setUniformLocationWithMatrix2fv, GLfloat, 4, "matrixArry")
TS_LUA_PROGRAM_ARRAY_SETTER(setUniformLocationWithMatrix3fv, GLfloat, 9, "matrixArry")
TS_LUA_PROGRAM_ARRAY_SETTER(setUniformLocationWithMatrix4fv, GLfloat, 16, "matrixArry")
TS_LUA_PROGRAM_ARRAY_SETTER(setUniformLocationWith2iv, GLint, 2, "intArray")
TS_LUA_PROGRAM_ARRAY_SETTER(setUniformLocationWith3iv, GLint, 3, "intArray")
TS_LUA_PROGRAM_ARRAY_SETTER(setUniformLocationWith4iv, GLint, 4, "intArray")
#undef TS_LUA_PROGRAM_ARRAY_SETTER

const luaL_Reg kManualGLProgramFunctions[] = {
    {"create", lua_tessera_GLProgram_create},
    {"getProgram", lua_tessera_GLProgram_getProgram},
    {"setUniformLocationF32", lua_tessera_GLProgram_setUniformLocationF32},
    {"getUniform", lua_tessera_GLProgram_getUniform},
    {"getVertexAttrib", lua_tessera_GLProgram_getVertexAttrib},
    {"setUniformLocationWithMatrix2fv", lua_tessera_GLProgram_setUniformLocationWithMatrix2fv},
    {"setUniformLocationWithMatrix3fv", lua_tessera_GLProgram_setUniformLocationWithMatrix3fv},
    {"setUniformLocationWithMatrix4fv", lua_tessera_GLProgram_setUniformLocationWithMatrix4fv},
    {"setUniformLocationWith2iv", lua_tessera_GLProgram_setUniformLocationWith2iv},
    {"setUniformLocationWith3iv", lua_tessera_GLProgram_setUniformLocationWith3iv},
    {"setUniformLocationWith4iv", lua_tessera_GLProgram_setUniformLocationWith4iv},
    {nullptr, nullptr},
};

// ---- ts.GLProgramState ----

// The last argument is a byte offset into the array buffer bound now, never an address:
// a script cannot point GL at memory of its choosing.
int lua_tessera_GLProgramState_setVertexAttribPointer(lua_State* L) {
    // Arguments are (name, size, type, normalized, stride, offset), at indexes 2 to 7. One that
    // cannot be read ends the call without a result or a log line, while a refused offset or a
    // missing buffer is logged; only success returns the object.
    auto* state = self<GLProgramState>(L, "ts.GLProgramState", "lua_tessera_GLProgramState_setVertexAttribPointer");
    if (argc(L) != 6) return countError(L, "ts.GLProgramState:setVertexAttribPointer", argc(L), 6);
    int32_t size = 0;
    uint32_t type = 0;
    bool normalized = false;
    int32_t stride = 0;
    // Read as a double so that a fraction, NaN or a huge number can still be recognised below,
    // before it is turned into an integer.
    double offset = 0;
    // GL refuses a size or stride out of its range; one past the int32 range must not wrap into it.
    if (lua_type(L, 2) != LUA_TSTRING || !wholeNumberIn(L, 3, INT32_MIN, INT32_MAX, &size) ||
        !luaconv_read_uint32(L, 4, &type) || !luaconv_read_bool(L, 5, &normalized) ||
        !wholeNumberIn(L, 6, INT32_MIN, INT32_MAX, &stride) || !luaconv_read_double(L, 7, &offset)) {
        return 0;
    }
    // The range test must come first: it also catches NaN, and converting NaN or a number out of
    // range to int64_t is undefined. The second test finds fractions: 12.5 becomes 12 and differs,
    // 12 stays equal.
    if (!(offset >= 0 && offset <= 2147483647.0) || offset != static_cast<double>(static_cast<int64_t>(offset))) {
        log("GLProgramState:setVertexAttribPointer: offset %g refused: a byte offset 0 to 2^31 - 1 is wanted", offset);
        return 0;
    }
    // The script must bind its buffer before this call. With binding 0, GL would read the last
    // argument as an address in client memory, and a failed query leaves 0 here as well, which is
    // refused too.
    GLint buffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    if (buffer == 0) {
        log("GLProgramState:setVertexAttribPointer: refused for '%s': no array buffer is bound", lua_tostring(L, 2));
        return 0;
    }
    // At most 2^31 - 1 by now, so it fits a uintptr_t on 32-bit platforms too. The cast to a
    // pointer below is how GL's interface takes a byte offset.
    const auto byteOffset = static_cast<uintptr_t>(offset);
    state->setVertexAttribPointer(lua_tostring(L, 2), size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                                  reinterpret_cast<const GLvoid*>(byteOffset));
    return returnSelf(L);
}

const luaL_Reg kManualGLProgramStateFunctions[] = {
    {"setVertexAttribPointer", lua_tessera_GLProgramState_setVertexAttribPointer},
    {nullptr, nullptr},
};

// ---- ts.Texture2D, ts.TextureCache ----

int lua_tessera_Texture2D_setTexParameters(lua_State* L) {
    // setTexParameters(min filter, mag filter, wrap s, wrap t), as four GL enum numbers at indexes
    // 2 to 5.
    auto* texture = self<Texture2D>(L, "ts.Texture2D", "lua_tessera_Texture2D_setTexParameters");
    if (argc(L) != 4) {
        return luaL_error(L, "'setTexParameters' function of Texture2D wrong number of arguments: %d, was expecting %d\n",
                          argc(L), 4);
    }
    uint32_t values[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // The values are collected first and applied together at the end, so one that cannot be
        // read leaves the texture as it was.
        if (!luaconv_read_uint32(L, 2 + i, &values[i])) return 0;
    }
    Texture2D::TexParams params;
    params.minFilter = values[0];
    params.magFilter = values[1];
    params.wrapS = values[2];
    params.wrapT = values[3];
    texture->setTexParameters(params);
    return 0;
}

const luaL_Reg kManualTexture2DFunctions[] = {
    {"setTexParameters", lua_tessera_Texture2D_setTexParameters},
    {nullptr, nullptr},
};

// addImageAsync(path, function). The function must be a real Lua function, and this is checked
// before it is held, so a refused call leaves no handler behind.
int lua_tessera_TextureCache_addImageAsync(lua_State* L) {
    auto* cache = self<TextureCache>(L, "ts.TextureCache", "lua_tessera_TextureCache_addImageAsync");
    if (argc(L) != 2) {
        return luaL_error(L, "%s function of TextureCache has wrong number of arguments: %d, was expecting %d\n",
                          "addImageAsync", argc(L), 2);
    }
    if (!luaconv_is_string(L, 2) || !lua_isfunction(L, 3)) {
        return invalidArguments(L, "lua_tessera_TextureCache_addImageAsync");
    }
    std::string path;
    luaconv_read_string(L, 2, &path);
    // One call per request: the function goes with the request, answered or dropped (a
    // reset drops the requests pending with their cache).
    std::shared_ptr<HeldHandler> handler = holdFunction(L, 3);
    // The lambda holds its own share of the handler, so the Lua function outlives this call and is
    // let go with the last copy of the callback.
    cache->addImageAsync(path, [handler](Texture2D* texture) {
        // The stack is fetched when the answer arrives, not captured from L, which may belong to a
        // coroutine that has ended by then.
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushObject(texture, "ts.Texture2D");
        // The 1 is the number of arguments pushed just above and has to change with them.
        stack->executeHandler(handler->id(), 1);
    });
    return 0;
}

const luaL_Reg kManualTextureCacheFunctions[] = {
    {"addImageAsync", lua_tessera_TextureCache_addImageAsync},
    {nullptr, nullptr},
};

// ---- ts.Sprite, ts.SpriteBatchNode, ts.PolygonInfo ----

PolygonInfo* polygonAt(lua_State* L, int index) { return static_cast<PolygonInfo*>(objectAt(L, index, "ts.PolygonInfo")); }

// One error for the forms of create that do not match: it names 2 expected arguments even when the
// count was right and a type was wrong.
int spriteCreateError(lua_State* L) {
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "ts.Sprite:create", argc(L), 2);
}

// The forms are (), (file), (polygon) and (file, rect). The branches go by count and then by type,
// and what fits none of them ends in spriteCreateError.
int lua_tessera_Sprite_create(lua_State* L) {
    const int count = argc(L);
    Sprite* sprite = nullptr;
    if (count == 0) {
        sprite = Sprite::create();
    } else if (count == 1 && lua_type(L, 2) == LUA_TSTRING) {
        sprite = Sprite::create(lua_tostring(L, 2));
    } else if (count == 1) {
        PolygonInfo* info = polygonAt(L, 2);
        // A null means that the argument is no ts.PolygonInfo; it must be ruled out before the
        // dereference below.
        if (info == nullptr) return spriteCreateError(L);
        sprite = Sprite::create(*info);
    } else if (count == 2 && lua_type(L, 2) == LUA_TSTRING && lua_istable(L, 3)) {
        Rect rect;
        if (!luaconv_read_rect(L, 3, &rect)) return spriteCreateError(L);
        sprite = Sprite::create(lua_tostring(L, 2), rect);
    } else {
        return spriteCreateError(L);
    }
    pushObject(L, sprite, "ts.Sprite");
    return 1;
}

// Returns whether the set-up worked, as a boolean, unlike setPolygonInfo, which returns the
// sprite. An argument that is no polygon raises an error instead of giving false.
int lua_tessera_Sprite_initWithPolygon(lua_State* L) {
    auto* sprite = self<Sprite>(L, "ts.Sprite", "lua_tessera_Sprite_initWithPolygon");
    if (argc(L) != 1) return countError(L, "ts.Sprite:initWithPolygon", argc(L), 1);
    PolygonInfo* info = polygonAt(L, 2);
    if (info == nullptr) return invalidArguments(L, "lua_tessera_Sprite_initWithPolygon");
    lua_pushboolean(L, sprite->initWithPolygon(*info) ? 1 : 0);
    return 1;
}

int lua_tessera_Sprite_setPolygonInfo(lua_State* L) {
    auto* sprite = self<Sprite>(L, "ts.Sprite", "lua_tessera_Sprite_setPolygonInfo");
    if (argc(L) != 1) return countError(L, "ts.Sprite:setPolygonInfo", argc(L), 1);
    // The polygon is checked before the sprite is touched, so a wrong argument raises its error
    // and leaves the sprite unchanged.
    PolygonInfo* info = polygonAt(L, 2);
    if (info == nullptr) return invalidArguments(L, "lua_tessera_Sprite_setPolygonInfo");
    sprite->setPolygonInfo(*info);
    return returnSelf(L);
}

const luaL_Reg kManualSpriteFunctions[] = {
    {"create", lua_tessera_Sprite_create},
    {"initWithPolygon", lua_tessera_Sprite_initWithPolygon},
    {"setPolygonInfo", lua_tessera_Sprite_setPolygonInfo},
    {"setBlendFunc", drawSetBlendFunc<Sprite, kDrawSpriteType>},
    {nullptr, nullptr},
};

// The pushed userdata is rooted by the object tracking; the sprites need no extra
// reference (one would never be given back).
int lua_tessera_SpriteBatchNode_getDescendants(lua_State* L) {
    auto* batch = self<SpriteBatchNode>(L, "ts.SpriteBatchNode", "lua_tessera_SpriteBatchNode_getDescendants");
    if (argc(L) != 0) return countError(L, "ts.SpriteBatchNode:getDescendants", argc(L), 0);
    pushObjectList(L, batch->getDescendants(), "ts.Sprite");
    return 1;
}

const luaL_Reg kManualSpriteBatchNodeFunctions[] = {
    {"getDescendants", lua_tessera_SpriteBatchNode_getDescendants},
    {"setBlendFunc", drawSetBlendFunc<SpriteBatchNode, kDrawSpriteBatchNodeType>},
    {nullptr, nullptr},
};

// ---- ts.AutoPolygon ----

// generatePolygon(file [, rect [, epsilon [, threshold]]]): a new PolygonInfo that Lua
// owns; the class's collector deletes it.
int lua_tessera_AutoPolygon_generatePolygon(lua_State* L) {
    const int count = argc(L);
    if (count < 1 || count > 4) {
        return countError(L, "ts.AutoPolygon:generatePolygon", count, 1,
                          "%s has wrong number of arguments: %d, was expecting %d\n ");
    }
    // Defaults for the arguments left out. They are taken by position: two arguments read the rect
    // and keep 2.0 and 0.05, and a threshold can be given only together with a rect and an
    // epsilon.
    Rect rect = Rect::ZERO;
    float epsilon = 2.0f;
    float threshold = 0.05f;
    bool ok = lua_type(L, 2) == LUA_TSTRING;
    // Each step runs only if the ones before it held, so the first bad argument decides and later
    // ones are not read.
    if (ok && count >= 2) ok = lua_istable(L, 3) && luaconv_read_rect(L, 3, &rect);
    if (ok && count >= 3) ok = luaconv_read_float(L, 4, &epsilon);
    if (ok && count >= 4) ok = luaconv_read_float(L, 5, &threshold);
    if (!ok) return invalidArguments(L, "lua_tessera_AutoPolygon_generatePolygon");
    // The argument checks are done by now, so no error return can leak this object. It has to live
    // on the heap because Lua keeps a pointer to it after this function returns.
    auto* info = new PolygonInfo(AutoPolygon::generatePolygon(lua_tostring(L, 2), rect, epsilon, threshold));
    // From here on Lua owns the object, and C++ code must not delete it.
    tolua_pushusertype_and_takeownership(L, info, "ts.PolygonInfo");
    return 1;
}

const luaL_Reg kManualAutoPolygonFunctions[] = {
    {"generatePolygon", lua_tessera_AutoPolygon_generatePolygon},
    {nullptr, nullptr},
};

// ---- ts.Label ----

// The count error of createWithTTF carries its blank after the newline.
constexpr const char* kDrawCountErrorTrailingBlank = "%s has wrong number of arguments: %d, was expecting %d\n ";

// (text, font file, size[, dimensions[, horizontal[, vertical]]]) after the class table.
bool drawIsTextFormOfCreateWithTTF(lua_State* L) {
    // The lookup needs somewhere to put its error details; they are not used, since a mismatch
    // just means that the other form is tried.
    tolua_Error err;
    const int count = argc(L);
    // Optional arguments are checked only when they are there: with 3 arguments the checks stop at
    // index 4, with 5 they go on to index 6. The number tests are strict, so a size given as "24"
    // does not count as the text form.
    return tolua_isusertable(L, 1, "ts.Label", 0, &err) && count >= 3 && count <= 6 &&
           lua_type(L, 2) == LUA_TSTRING && lua_type(L, 3) == LUA_TSTRING && lua_type(L, 4) == LUA_TNUMBER &&
           (count < 4 || lua_istable(L, 5)) && (count < 5 || lua_type(L, 6) == LUA_TNUMBER) &&
           (count < 6 || lua_type(L, 7) == LUA_TNUMBER);
}

// Two forms: the text form above, else (configuration table, text[, horizontal = 1[,
// maximum line width = 0]]). A table or text that cannot be read returns nothing.
int lua_tessera_Label_createWithTTF(lua_State* L) {
    const int count = argc(L);
    if (drawIsTextFormOfCreateWithTTF(L)) {
        Size dimensions;
        if (count >= 4 && !luaconv_read_size(L, 5, &dimensions)) return 0;
        // Both alignments are 0 when left out in this form; the configuration form below starts
        // its horizontal one at 1.
        const auto h = static_cast<TextHAlignment>(count >= 5 ? lua_tointeger(L, 6) : 0);
        const auto v = static_cast<TextVAlignment>(count >= 6 ? lua_tointeger(L, 7) : 0);
        Label* label = Label::createWithTTF(lua_tostring(L, 2), lua_tostring(L, 3),
                                            static_cast<float>(lua_tonumber(L, 4)), dimensions, h, v);
        pushObject(L, label, "ts.Label");
        return 1;
    }
    if (count < 2 || count > 4) {
        // A call with 5 or 6 arguments whose types do not fit the text form also ends here, so
        // this error can mean a wrong type and not just a wrong count.
        return countError(L, "ts.Label:createWithTTF", count, 2, kDrawCountErrorTrailingBlank);
    }
    const auto h = static_cast<TextHAlignment>(count >= 3 ? lua_tointeger(L, 4) : 1);
    const int maxLineWidth = count >= 4 ? static_cast<int>(lua_tointeger(L, 5)) : 0;
    Label* label = nullptr;
    {
        // The block ends the lives of config and text before pushObject runs: pushing can raise a
        // Lua error, and a longjmp past them would leak their memory.
        TTFConfig config;
        std::string text;
        if (!luaconv_read_ttfconfig(L, 2, &config) || !luaconv_read_string(L, 3, &text)) return 0;
        label = Label::createWithTTF(config, text, h, maxLineWidth);
    }
    pushObject(L, label, "ts.Label");
    return 1;
}

const luaL_Reg kManualLabelFunctions[] = {
    {"createWithTTF", lua_tessera_Label_createWithTTF},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {
namespace luamanual {

// The tables above are private to this file; these pointers are what the registration sees. A
// const at namespace scope is local by default, and the extern declarations in the included header
// are what make them visible elsewhere. They are set to constant addresses, so they are ready
// before any code runs.
const luaL_Reg* const kLabelFunctions = kManualLabelFunctions;

const luaL_Reg* const kDrawNodeFunctions = kManualDrawNodeFunctions;
const luaL_Reg* const kLayerColorFunctions = kManualLayerColorFunctions;
const luaL_Reg* const kAtlasNodeFunctions = kManualAtlasNodeFunctions;
const luaL_Reg* const kParticleSystemFunctions = kManualParticleSystemFunctions;
const luaL_Reg* const kParticleBatchNodeFunctions = kManualParticleBatchNodeFunctions;
const luaL_Reg* const kGLProgramFunctions = kManualGLProgramFunctions;
const luaL_Reg* const kGLProgramStateFunctions = kManualGLProgramStateFunctions;
const luaL_Reg* const kTexture2DFunctions = kManualTexture2DFunctions;
const luaL_Reg* const kTextureCacheFunctions = kManualTextureCacheFunctions;
const luaL_Reg* const kSpriteFunctions = kManualSpriteFunctions;
const luaL_Reg* const kSpriteBatchNodeFunctions = kManualSpriteBatchNodeFunctions;
const luaL_Reg* const kMotionStreakFunctions = kManualMotionStreakFunctions;
const luaL_Reg* const kAutoPolygonFunctions = kManualAutoPolygonFunctions;

// "rect" and "filename" of a PolygonInfo read and assigned like fields.
void addPolygonInfoProperties(lua_State* L) {
    // The accessors are lambdas without captures because only those convert to a plain C function
    // pointer. A getter that finds no PolygonInfo returns no value, which the script sees as nil.
    auto rectGet = [](lua_State* S) -> int {
        auto* info = static_cast<PolygonInfo*>(objectAt(S, 1, "ts.PolygonInfo"));
        if (info == nullptr) return 0;
        luaconv_push_rect(S, info->rect);
        return 1;
    };
    auto rectSet = [](lua_State* S) -> int {
        auto* info = static_cast<PolygonInfo*>(objectAt(S, 1, "ts.PolygonInfo"));
        Rect rect;
        // The rect is read into a local first, so a table that cannot be read leaves the old one
        // whole. A wrong value is ignored without an error.
        if (info != nullptr && lua_istable(S, 2) && luaconv_read_rect(S, 2, &rect)) info->rect = rect;
        return 0;
    };
    auto nameGet = [](lua_State* S) -> int {
        auto* info = static_cast<PolygonInfo*>(objectAt(S, 1, "ts.PolygonInfo"));
        if (info == nullptr) return 0;
        // Pushed with its length, so the name reaches the script whole even if it holds a zero
        // byte.
        lua_pushlstring(S, info->filename.data(), info->filename.size());
        return 1;
    };
    auto nameSet = [](lua_State* S) -> int {
        auto* info = static_cast<PolygonInfo*>(objectAt(S, 1, "ts.PolygonInfo"));
        // Only a real string is taken; assigning a number or nil leaves the name as it was.
        if (info != nullptr && lua_type(S, 2) == LUA_TSTRING) info->filename = lua_tostring(S, 2);
        return 0;
    };
    // Both calls add to the class table that the caller left on top of the stack, so whatever is
    // pushed in this function must be popped again before them.
    tolua_variable(L, "rect", rectGet, rectSet);
    tolua_variable(L, "filename", nameGet, nameSet);
}

} // namespace luamanual
} // namespace tessera
