// "ts.DrawPrimitives": the engine's immediate drawing for scripts, meant for the draw
// handler of a script-drawn node. Points are {x, y} tables, colours {r, g, b, a}.

#include <cstdint>
#include <vector>

#include "tessera/actions/TSActionCatmullRom.h"
#include "tessera/scene2d/TSDrawingPrimitives.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/tessera/TSLuaGLFunctions.h"

namespace {

using tessera::Vec2;
namespace DP = tessera::DrawPrimitives;

// Returns from the enclosing function when the arguments do not fit, so it needs a lua_State*
// named L in scope and belongs ahead of any other work. The do/while (0) makes it one statement
// that takes a semicolon and keeps the error record local.
#define TSLUADP_CHECK(signature, errorName)                                        \
    do {                                                                           \
        tolua_Error tsluadpErr;                                                    \
        if (!tessera::luamanual::scriptArgsOk(L, signature, &tsluadpErr)) {        \
            return tessera::luamanual::scriptArgError(L, errorName, &tsluadpErr);  \
        }                                                                          \
    } while (0)

Vec2 dpPoint(lua_State* L, int index) {
    Vec2 point;
    luaconv_read_vec2(L, index, &point);
    return point;
}

// Converts a script number without an undefined cast: 3.9 gives 3, -2 gives 0 and 5000000000 gives
// 4294967295.
unsigned dpUnsigned(lua_State* L, int index) {
    const double value = tolua_tonumber(L, index, 0);
    // Written as a negated test because NaN fails every comparison; it ends up as 0 here together
    // with zero and the negatives.
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return 4294967295u;
    return static_cast<unsigned>(value);
}

// The value of `otherwise` counts only when the argument was left off, which the signature allows
// for the N arguments alone.
float dpFloat(lua_State* L, int index, float otherwise = 0) {
    return static_cast<float>(tolua_tonumber(L, index, otherwise));
}

// Elements 1..n of the list at argument 1. An element that is not a table raises the
// function's error with that element as the argument found.
bool dpReadCounted(lua_State* L, unsigned n, const char* errorName, std::vector<Vec2>* points) {
    points->assign(n, Vec2());
    // The index is zero-based here and one-based in Lua. With three points and n = 5 the fourth
    // lookup gives nil, which is no table, so the call raises instead of drawing a shorter list.
    for (unsigned i = 0; i < n; ++i) {
        lua_pushnumber(L, i + 1);
        lua_gettable(L, 1);
        if (!lua_istable(L, -1)) {
            tolua_Error err;
            // Index -1 is the offending element, still on top of the stack, so the error text can
            // give its type.
            err.index = -1;
            err.array = 0;
            err.type = "table";
            // Nothing with a destructor may live across the raise.
            std::vector<Vec2>().swap(*points);
            tessera::luamanual::scriptArgError(L, errorName, &err);
            return false;
        }
        (*points)[i] = dpPoint(L, lua_gettop(L));
        // Drops the element again, so the stack depth stays the same however long the list is.
        lua_pop(L, 1);
    }
    return true;
}

int dp_drawPoint(lua_State* L) {
    TSLUADP_CHECK("t", "drawPoint");
    DP::drawPoint(dpPoint(L, 1));
    return 0;
}

// Reads the counted list into a buffer owned by the caller's frame; a raise frees it
// first.
template <typename Draw>
int dpCounted(lua_State* L, const char* errorName, Draw draw) {
    // A count of zero, or one that dpUnsigned turns into zero, ends the call before the list is
    // looked at, so bad elements go unreported then.
    const unsigned n = dpUnsigned(L, 2);
    if (n == 0) return 0;
    std::vector<Vec2> points;
    // No draw call is made until the whole list has been read, so a bad element never leaves a
    // partly drawn shape.
    if (!dpReadCounted(L, n, errorName, &points)) return 0;
    draw(points);
    return 0;
}

int dp_drawPoints(lua_State* L) {
    TSLUADP_CHECK("tn", "drawPoints");
    return dpCounted(L, "drawPoints", [](const std::vector<Vec2>& points) {
        DP::drawPoints(points.data(), static_cast<unsigned>(points.size()));
    });
}

int dp_drawLine(lua_State* L) {
    TSLUADP_CHECK("tt", "drawLine");
    DP::drawLine(dpPoint(L, 1), dpPoint(L, 2));
    return 0;
}

int dp_drawRect(lua_State* L) {
    TSLUADP_CHECK("tt", "drawRect");
    DP::drawRect(dpPoint(L, 1), dpPoint(L, 2));
    return 0;
}

int dp_drawSolidRect(lua_State* L) {
    TSLUADP_CHECK("ttt", "drawSolidRect");
    tessera::Color4F colour(0, 0, 0, 0);
    // The colour is converted before anything is drawn; when that fails the call ends quietly,
    // with neither a rectangle nor an error.
    if (!luaconv_read_color4f(L, 3, &colour)) return 0;
    DP::drawSolidRect(dpPoint(L, 1), dpPoint(L, 2), colour);
    return 0;
}

int dp_drawPoly(lua_State* L) {
    TSLUADP_CHECK("tnb", "tsDrawPoly");
    // Read up front and captured by value, so the callback needs nothing from the Lua stack.
    const bool close = tolua_toboolean(L, 3, 0) != 0;
    return dpCounted(L, "tsDrawPoly", [close](const std::vector<Vec2>& points) {
        DP::drawPoly(points.data(), static_cast<unsigned>(points.size()), close);
    });
}

int dp_drawSolidPoly(lua_State* L) {
    TSLUADP_CHECK("tnt", "drawSolidPoly");
    return dpCounted(L, "drawSolidPoly", [L](const std::vector<Vec2>& points) {
        tessera::Color4F colour(0, 0, 0, 0);
        // Runs after the points were read, so a bad point is reported before the colour is
        // considered, and n = 0 never gets this far. An unreadable colour skips the drawing
        // without an error.
        if (!luaconv_read_color4f(L, 3, &colour)) return;
        DP::drawSolidPoly(points.data(), static_cast<unsigned>(points.size()), colour);
    });
}

int dp_drawCircle(lua_State* L) {
    TSLUADP_CHECK("tnnnbNN", "drawCircle");
    // The last two arguments are optional and default to 1, not to dpFloat's usual 0.
    DP::drawCircle(dpPoint(L, 1), dpFloat(L, 2), dpFloat(L, 3), dpUnsigned(L, 4), tolua_toboolean(L, 5, 0) != 0,
                   dpFloat(L, 6, 1), dpFloat(L, 7, 1));
    return 0;
}

int dp_drawSolidCircle(lua_State* L) {
    TSLUADP_CHECK("tnnnNN", "drawSolidCircle");
    DP::drawSolidCircle(dpPoint(L, 1), dpFloat(L, 2), dpFloat(L, 3), dpUnsigned(L, 4), dpFloat(L, 5, 1),
                        dpFloat(L, 6, 1));
    return 0;
}

int dp_drawQuadBezier(lua_State* L) {
    TSLUADP_CHECK("tttn", "drawQuadBezier");
    DP::drawQuadBezier(dpPoint(L, 1), dpPoint(L, 2), dpPoint(L, 3), dpUnsigned(L, 4));
    return 0;
}

int dp_drawCubicBezier(lua_State* L) {
    TSLUADP_CHECK("ttttn", "drawCubicBezier");
    DP::drawCubicBezier(dpPoint(L, 1), dpPoint(L, 2), dpPoint(L, 3), dpPoint(L, 4), dpUnsigned(L, 5));
    return 0;
}

// The whole table at argument 1 as control points; empty when an element is not a
// point (nothing is drawn then).
std::vector<Vec2> dpSplinePoints(lua_State* L) {
    // Filled by the conversion below with an array that this function must release with delete[].
    Vec2* raw = nullptr;
    int count = 0;
    std::vector<Vec2> points;
    if (!luaconv_read_vec2_array(L, 1, &raw, &count) || raw == nullptr) return points;
    tessera::PointArray* array = tessera::PointArray::create(count);
    if (array != nullptr) {
        // The points go through a PointArray and are read back from it, so the result holds what
        // the array kept, in its order.
        for (int i = 0; i < count; ++i) array->addControlPoint(raw[i]);
        for (ssize_t i = 0; i < array->count(); ++i) points.push_back(array->getControlPointAtIndex(i));
    }
    // Stands outside the null test so that the buffer is released even when no PointArray could be
    // made.
    delete[] raw;
    return points;
}

int dp_drawCatmullRom(lua_State* L) {
    TSLUADP_CHECK("tn", "drawCatmullRom");
    const std::vector<Vec2> points = dpSplinePoints(L);
    // An empty result covers both an empty table and one that could not be converted; the spline
    // call is skipped for either.
    if (!points.empty()) DP::drawCatmullRom(points, dpUnsigned(L, 2));
    return 0;
}

int dp_drawCardinalSpline(lua_State* L) {
    TSLUADP_CHECK("tnn", "drawCardinalSpline");
    const std::vector<Vec2> points = dpSplinePoints(L);
    if (!points.empty()) DP::drawCardinalSpline(points, dpFloat(L, 2), dpUnsigned(L, 3));
    return 0;
}

uint8_t dpByte(lua_State* L, int index) {
    // Keeps the low eight bits instead of clamping: 255 stays 255, 256 becomes 0, 300 becomes 44
    // and -1 becomes 255.
    return static_cast<uint8_t>(static_cast<int>(tolua_tonumber(L, index, 0)) & 0xFF);
}

int dp_drawColor4B(lua_State* L) {
    TSLUADP_CHECK("nnnn", "drawColor4B");
    DP::drawColor4B(dpByte(L, 1), dpByte(L, 2), dpByte(L, 3), dpByte(L, 4));
    return 0;
}

int dp_drawColor4F(lua_State* L) {
    TSLUADP_CHECK("nnnn", "drawColor4F");
    DP::drawColor4F(dpFloat(L, 1), dpFloat(L, 2), dpFloat(L, 3), dpFloat(L, 4));
    return 0;
}

int dp_setPointSize(lua_State* L) {
    TSLUADP_CHECK("n", "setPointSize");
    DP::setPointSize(dpFloat(L, 1));
    return 0;
}

#undef TSLUADP_CHECK

// The strings are the names scripts call; a function missing here cannot be reached from Lua.
const luaL_Reg kDrawPrimitivesFunctions[] = {
    {"drawPoint", dp_drawPoint},
    {"drawPoints", dp_drawPoints},
    {"drawLine", dp_drawLine},
    {"drawRect", dp_drawRect},
    {"drawSolidRect", dp_drawSolidRect},
    {"drawPoly", dp_drawPoly},
    {"drawSolidPoly", dp_drawSolidPoly},
    {"drawCircle", dp_drawCircle},
    {"drawSolidCircle", dp_drawSolidCircle},
    {"drawQuadBezier", dp_drawQuadBezier},
    {"drawCubicBezier", dp_drawCubicBezier},
    {"drawCatmullRom", dp_drawCatmullRom},
    {"drawCardinalSpline", dp_drawCardinalSpline},
    {"drawColor4B", dp_drawColor4B},
    {"drawColor4F", dp_drawColor4F},
    {"setPointSize", dp_setPointSize},
};

} // namespace

namespace tessera {
namespace luamanual {

void registerDrawPrimitivesFunctions(lua_State* L) {
    // tolua_function stores into the table on top of the stack, so the caller must have the target
    // module open.
    for (const luaL_Reg& entry : kDrawPrimitivesFunctions) tolua_function(L, entry.name, entry.func);
}

} // namespace luamanual
} // namespace tessera
