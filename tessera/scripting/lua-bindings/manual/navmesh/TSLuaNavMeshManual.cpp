// Navigation for scripts: the agent parameter and link records as tables, and "move" with
// its Lua progress function.

#include <tolua++.h>

#include "tessera/navmesh/TSNavMeshAgent.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/navmesh/TSLuaNavMeshConversions.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace {

// Reads one field through lua_gettable, so metamethods apply, and reports whether it held a
// number; numeric strings count too. Otherwise `out` keeps its value, which is how the caller's
// defaults survive. The table index must be absolute, because the pushed key would shift a
// relative one.
bool navMeshNumberField(lua_State* L, int table, const char* key, float* out) {
    lua_pushstring(L, key);
    lua_gettable(L, table);
    const bool number = lua_isnumber(L, -1) != 0;
    if (number) *out = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return number;
}

// Needs the target table on top of the stack: once key and value are pushed it sits at -3, and
// lua_rawset pops both again.
void navMeshPushNumber(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}

} // namespace

bool luaconv_read_navmeshagentparam(lua_State* L, int index, tessera::NavAgentParams* out, const char* /*functionName*/) {
    if (L == nullptr || out == nullptr || !lua_istable(L, index)) return false;
    // A local record starts from the class defaults and reaches `out` only at the end, so a
    // refused argument leaves `out` untouched.
    tessera::NavAgentParams params;
    navMeshNumberField(L, index, "radius", &params.radius);
    navMeshNumberField(L, index, "height", &params.height);
    navMeshNumberField(L, index, "maxAcceleration", &params.maxAcceleration);
    navMeshNumberField(L, index, "maxSpeed", &params.maxSpeed);
    // The radius must be read before this point, since a missing range is derived from it: a
    // radius of 0.5 gives 0.5 * 12 = 6 here and 0.5 * 30 = 15 for the next range.
    if (!navMeshNumberField(L, index, "collisionQueryRange", &params.collisionQueryRange)) {
        params.collisionQueryRange = params.radius * 12.0f;
    }
    if (!navMeshNumberField(L, index, "pathOptimizationRange", &params.pathOptimizationRange)) {
        params.pathOptimizationRange = params.radius * 30.0f;
    }
    navMeshNumberField(L, index, "separationWeight", &params.separationWeight);
    float value = 0.0f;
    // `value` serves three byte fields and is used only after a successful read, so no leftover is
    // taken. The cast drops a fraction: 3.7 becomes 3.
    if (navMeshNumberField(L, index, "updateFlags", &value)) params.updateFlags = static_cast<unsigned char>(value);
    if (navMeshNumberField(L, index, "obstacleAvoidanceType", &value)) {
        params.obstacleAvoidanceType = static_cast<unsigned char>(value);
    }
    if (navMeshNumberField(L, index, "queryFilterType", &value)) params.queryFilterType = static_cast<unsigned char>(value);
    *out = params;
    return true;
}

// Writes the same ten keys the reader takes. Both ranges are written out, so a script that changes
// only the radius and passes the table back keeps the old ranges.
void luaconv_push_navmeshagentparam(lua_State* L, const tessera::NavAgentParams& params) {
    lua_newtable(L);
    navMeshPushNumber(L, "radius", params.radius);
    navMeshPushNumber(L, "height", params.height);
    navMeshPushNumber(L, "maxAcceleration", params.maxAcceleration);
    navMeshPushNumber(L, "maxSpeed", params.maxSpeed);
    navMeshPushNumber(L, "collisionQueryRange", params.collisionQueryRange);
    navMeshPushNumber(L, "pathOptimizationRange", params.pathOptimizationRange);
    navMeshPushNumber(L, "separationWeight", params.separationWeight);
    navMeshPushNumber(L, "updateFlags", params.updateFlags);
    navMeshPushNumber(L, "obstacleAvoidanceType", params.obstacleAvoidanceType);
    navMeshPushNumber(L, "queryFilterType", params.queryFilterType);
}

void luaconv_push_offmeshlinkdata(lua_State* L, const tessera::OffMeshLinkInfo& link) {
    lua_newtable(L);
    lua_pushstring(L, "startPosition");
    luaconv_push_vec3(L, link.startPosition);
    lua_rawset(L, -3);
    lua_pushstring(L, "endPosition");
    luaconv_push_vec3(L, link.endPosition);
    lua_rawset(L, -3);
}

namespace tessera {

using namespace luamanual;

namespace {

int lua_tessera_navmesh_NavMeshAgent_move(lua_State* L) {
    auto* agent = self<NavMeshAgent>(L, "ts.NavMeshAgent", "lua_tessera_navmesh_NavMeshAgent_move");
    const int count = argc(L);
    if (count != 1 && count != 2) return countError(L, "ts.NavMeshAgent:move", count, 1, kCountErrorBlank);
    Vec3 destination;
    // Slot 1 is the agent, slot 2 the destination and slot 3 the optional function; 0 stands for
    // no handler.
    const int handler = count == 2 ? storeFunction(L, 3) : 0;
    if (!luaconv_read_vec3(L, 2, &destination)) {
        return invalidArguments(L, "lua_tessera_navmesh_NavMeshAgent_move");
    }
    if (count == 1) {
        agent->move(destination);
    } else {
        // The callback runs after this function may have returned, so it captures the state and
        // the handler id by value. The handler gets two arguments, the agent (or nil) and the
        // time.
        agent->move(destination, [L, handler](NavMeshAgent* moving, float totalTime) {
            if (moving != nullptr) {
                toluafix_push_ref_object(L, static_cast<int>(moving->_ID), &moving->_luaID, moving, "ts.NavMeshAgent");
            } else {
                lua_pushnil(L);
            }
            lua_pushnumber(L, totalTime);
            LuaEngine::getInstance()->getLuaStack()->executeHandler(handler, 2);
        });
        // Files the id under the agent; it is not removed here, because the callback still needs
        // it.
        ScriptHandlerMgr::getInstance()->addCustomScriptHandler(agent, handler);
    }
    return returnSelf(L);
}

const luaL_Reg kNavMeshAgentFunctions[] = {{"move", lua_tessera_navmesh_NavMeshAgent_move}, {nullptr, nullptr}};

} // namespace

int open_navmesh_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated classes come first, since the class table must exist before "move" can be
        // added to it.
        register_all_tessera_navmesh(L);
        addFunctions(L, "ts.NavMeshAgent", kNavMeshAgentFunctions);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
