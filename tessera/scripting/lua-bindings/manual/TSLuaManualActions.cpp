// Hand-written script functions of the spline, camera and grid actions: spline creates
// from tables of points, the orbit camera's spherical coordinates, and the camera and
// grid reverses.

#include "tessera/actions/TSActionCamera.h"
#include "tessera/actions/TSActionCatmullRom.h"
#include "tessera/actions/TSActionGrid.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

// ---- ts.CardinalSplineBy, ts.CatmullRomBy, ts.CatmullRomTo ----

// The points of the table at `index` copied into a new control-point array, or null when
// an element is not a point. `count` gets the number of points.
PointArray* manualPointArray(lua_State* L, int index, int* count) {
    // On a successful read this function owns the buffer and frees it once the points are in the
    // array. An empty table is not a failure: it gives a non-null array and a `count` of 0, which
    // callers have to test separately.
    Vec2* points = nullptr;
    *count = 0;
    if (!luaconv_read_vec2_array(L, index, &points, count)) return nullptr;
    PointArray* array = PointArray::create(*count);
    for (int i = 0; i < *count; ++i) array->addControlPoint(points[i]);
    delete[] points;
    return array;
}

// The object or class the call is made on sits at stack index 1 and argc leaves it out. With 3
// arguments, duration is therefore at index 2, the point table at 3 and tension at 4.
int lua_tessera_CardinalSplineBy_create(lua_State* L) {
    const char* luaName = "ts.CardinalSplineBy:create";
    if (argc(L) != 3) return countError(L, luaName, argc(L), 3);
    float duration = 0;
    float tension = 0;
    // Both numbers are read before the table, so a bad one returns no results before a point array
    // has been made.
    if (!luaconv_read_float(L, 2, &duration) || !luaconv_read_float(L, 4, &tension)) return 0;
    int count = 0;
    PointArray* points = manualPointArray(L, 3, &count);
    if (points == nullptr) return 0;
    // Null above means the table could not be read as points; zero means it was readable but
    // empty. Stopping here keeps a spline from being created without control points.
    if (count == 0) return countError(L, luaName, argc(L), 3);
    pushObject(L, CardinalSplineBy::create(duration, points, tension), "ts.CardinalSplineBy");
    return 1;
}

// Shared body of the two Catmull-Rom creates, which differ only in the class built and the names
// passed on. There is no tension argument: a call with 2 and a table of three points has argc 2,
// reads duration 2 from index 2, and gets a count of 3 from the table at index 3.
template <typename Spline>
int manualCatmullRomCreate(lua_State* L, const char* luaName, const char* luaType) {
    if (argc(L) != 2) return countError(L, luaName, argc(L), 2);
    float duration = 0;
    if (!luaconv_read_float(L, 2, &duration)) return 0;
    int count = 0;
    PointArray* points = manualPointArray(L, 3, &count);
    if (points == nullptr) return 0;
    if (count == 0) return countError(L, luaName, argc(L), 2);
    pushObject(L, Spline::create(duration, points), luaType);
    return 1;
}

int lua_tessera_CatmullRomBy_create(lua_State* L) {
    return manualCatmullRomCreate<CatmullRomBy>(L, "ts.CatmullRomBy:create", "ts.CatmullRomBy");
}

int lua_tessera_CatmullRomTo_create(lua_State* L) {
    return manualCatmullRomCreate<CatmullRomTo>(L, "ts.CatmullRomTo:create", "ts.CatmullRomTo");
}

// The null pair ends the list, as in every luaL_Reg table here; new entries must go before it.
const luaL_Reg kManualCardinalSplineByFunctions[] = {
    {"create", lua_tessera_CardinalSplineBy_create},
    {nullptr, nullptr},
};

const luaL_Reg kManualCatmullRomByFunctions[] = {
    {"create", lua_tessera_CatmullRomBy_create},
    {nullptr, nullptr},
};

const luaL_Reg kManualCatmullRomToFunctions[] = {
    {"create", lua_tessera_CatmullRomTo_create},
    {nullptr, nullptr},
};

// ---- ts.ActionCamera, ts.GridAction: reverse ----

// The reverse is a ReverseTime: it reaches the script as what it is.
template <typename Reversible>
int manualActionReverse(lua_State* L, const char* luaType, const char* luaName, const char* bindingName) {
    // `bindingName` goes to the self lookup and `luaName` to the argument count error, so each
    // wrapper has to supply both along with the Lua type.
    auto* action = self<Reversible>(L, luaType, bindingName);
    if (argc(L) != 0) return countError(L, luaName, argc(L), 0);
    pushObject(L, action->reverse(), luaType);
    return 1;
}

int lua_tessera_ActionCamera_reverse(lua_State* L) {
    return manualActionReverse<ActionCamera>(L, "ts.ActionCamera", "ts.ActionCamera:reverse",
                                             "lua_tessera_ActionCamera_reverse");
}

int lua_tessera_GridAction_reverse(lua_State* L) {
    return manualActionReverse<GridAction>(L, "ts.GridAction", "ts.GridAction:reverse",
                                           "lua_tessera_GridAction_reverse");
}

const luaL_Reg kManualActionCameraFunctions[] = {
    {"reverse", lua_tessera_ActionCamera_reverse},
    {nullptr, nullptr},
};

const luaL_Reg kManualGridActionFunctions[] = {
    {"reverse", lua_tessera_GridAction_reverse},
    {nullptr, nullptr},
};

// ---- ts.OrbitCamera ----

int lua_tessera_OrbitCamera_sphericalRadius(lua_State* L) {
    auto* camera = self<OrbitCamera>(L, "ts.OrbitCamera", "lua_tessera_OrbitCamera_sphericalRadius");
    if (argc(L) != 3) return countError(L, "ts.OrbitCamera:sphericalRadius", argc(L), 3, kCountErrorBlank);
    // The same three floats serve as input and output: they are filled from the script's
    // arguments, handed to the camera by address, then pushed back.
    float values[3] = {0, 0, 0};
    // Reads stack indexes 2, 3 and 4 into values 0, 1 and 2. An argument that cannot be read ends
    // the call with no results before the camera is touched.
    for (int i = 0; i < 3; ++i) {
        if (!luaconv_read_float(L, 2 + i, &values[i])) return 0;
    }
    camera->sphericalRadius(&values[0], &values[1], &values[2]);
    // Pushed in array order, so the script receives the three results in the order it passed the
    // arguments. The count returned below must match the number of pushes.
    for (float value : values) lua_pushnumber(L, value);
    return 3;
}

const luaL_Reg kManualOrbitCameraFunctions[] = {
    {"sphericalRadius", lua_tessera_OrbitCamera_sphericalRadius},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {
namespace luamanual {
// The tables above have internal linkage, so these pointers are how they are offered outside the
// unnamed namespace. The arrays are static and stay valid for the whole run.
const luaL_Reg* const kCardinalSplineByFunctions = kManualCardinalSplineByFunctions;
const luaL_Reg* const kCatmullRomByFunctions = kManualCatmullRomByFunctions;
const luaL_Reg* const kCatmullRomToFunctions = kManualCatmullRomToFunctions;
const luaL_Reg* const kActionCameraFunctions = kManualActionCameraFunctions;
const luaL_Reg* const kGridActionFunctions = kManualGridActionFunctions;
const luaL_Reg* const kOrbitCameraFunctions = kManualOrbitCameraFunctions;
} // namespace luamanual
} // namespace tessera
