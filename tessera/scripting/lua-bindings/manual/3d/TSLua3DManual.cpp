/*
 * Gives Lua the 3D calls that need more than a plain mapping of arguments to a method: overloads,
 * a completion callback, lists and description tables. Opening the module registers the generated
 * classes first and then adds three function tables to them. A wrapper finds its object or class
 * at slot 1 and its arguments from slot 2 on. Terrain descriptions go through small field readers
 * that leave the Lua stack as they found it.
 */
#include "tessera/scripting/lua-bindings/manual/3d/TSLua3DManual.h"

#include <algorithm>
#include <string>
#include <typeinfo>

#include "tessera/3d/TSBundle3D.h"
#include "tessera/3d/TSSprite3D.h"
#include "tessera/3d/TSTerrain.h"
#include "tessera/core/math/TSAABB.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

using namespace luamanual;

namespace {

// setBlendFunc(src, dst) as two integers; the one-table form goes to the generated setter.
int lua_tessera_3d_Sprite3D_setBlendFunc(lua_State* L) {
    // Three slots mean the sprite and two factors. A factor that is not a number ends the call
    // with no result and the blend function unchanged; a call of another shape is passed on.
    tolua_Error err;
    if (lua_gettop(L) == 3 && tolua_isusertype(L, 1, "ts.Sprite3D", 0, &err)) {
        auto* sprite = self<Sprite3D>(L, "ts.Sprite3D", "lua_tessera_3d_Sprite3D_setBlendFunc");
        int32_t src = 0;
        int32_t dst = 0;
        if (!luaconv_read_int32(L, 2, &src) || !luaconv_read_int32(L, 3, &dst)) return 0;
        sprite->setBlendFunc(BlendFunc{static_cast<uint32_t>(src), static_cast<uint32_t>(dst)});
        return returnSelf(L);
    }
    return callReplaced(L);
}

// A copy of the box: the value a script keeps must not point into a sprite that may go.
int lua_tessera_3d_Sprite3D_getAABB(lua_State* L) {
    auto* sprite = self<Sprite3D>(L, "ts.Sprite3D", "lua_tessera_3d_Sprite3D_getAABB");
    if (argc(L) != 0) return countError(L, "ts.Sprite3D:getAABB", argc(L), 0, kCountErrorBlank);
    // A name recorded for the native type wins over the literal one.
    auto found = luaTypeNameByNativeType.find(typeid(AABB).name());
    const char* luaType = found != luaTypeNameByNativeType.end() ? found->second.c_str() : "ts.AABB";
    tolua_pushusertype(L, new AABB(sprite->getAABB()), luaType);
    // Gives the copy made with new to Lua's collector; nothing else here would delete it.
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

// Serves wrong kinds of argument as well as wrong counts. luaL_error does not return; the int
// result only lets the caller write it after return.
int lua3dCreateAsyncCountError(lua_State* L) {
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "ts.Sprite3D:createAsync", argc(L),
                      3);
}

int lua_tessera_3d_Sprite3D_createAsync(lua_State* L) {
    // The call is (model, function) or (model, texture, function), so the function sits at slot
    // count + 1, which is 3 or 4. The strings are tested by exact type because the string reader
    // would also take numbers and nil.
    const int count = argc(L);
    if ((count != 2 && count != 3) || lua_type(L, 2) != LUA_TSTRING ||
        (count == 3 && lua_type(L, 3) != LUA_TSTRING) || !lua_isfunction(L, count + 1)) {
        return lua3dCreateAsyncCountError(L);
    }
    std::string modelPath;
    std::string texturePath;
    luaconv_read_string(L, 2, &modelPath);
    if (count == 3) luaconv_read_string(L, 3, &texturePath);
    // One call per request: the function goes with the request, answered or dropped (a
    // director that ends drops the requests pending).
    std::shared_ptr<HeldHandler> handler = holdFunction(L, count + 1);
    // The shared pointer keeps the held function alive as long as a copy of this callback exists.
    // The Lua state is fetched when the callback runs, which may be long after the call that
    // received L has returned.
    auto done = [handler](Sprite3D* sprite, void*) {
        LuaEngine* engine = LuaEngine::getInstance();
        LuaStack* stack = engine->getLuaStack();
        lua_State* state = stack->getLuaState();
        // A sprite without meshes or children is a load that failed.
        const bool loaded = sprite != nullptr && (sprite->getMeshCount() > 0 || sprite->getChildrenCount() > 0);
        if (loaded) {
            toluafix_push_ref_object(state, static_cast<int>(sprite->_ID), &sprite->_luaID, sprite, "ts.Sprite3D");
        } else {
            lua_pushnil(state);
        }
        stack->executeHandler(handler->id(), 1);
    };
    // A cached model calls back at once, and the handler's call leaves the stack empty:
    // the class table is kept aside to be returned.
    lua_pushvalue(L, 1);
    // luaL_ref takes the copy off the stack and keeps it in the registry, out of reach of the
    // stack clearing.
    const int classRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (count == 3) {
        Sprite3D::createAsync(modelPath, texturePath, done, nullptr);
    } else {
        Sprite3D::createAsync(modelPath, done, nullptr);
    }
    // Clears whatever is left, so an immediate and a deferred answer both end with just the class
    // table as result.
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, classRef);
    luaL_unref(L, LUA_REGISTRYINDEX, classRef);
    return 1;
}

// Copies the points into a Lua array from key 1 in the order received; no points give an empty
// table, not nil.
int lua_tessera_3d_Bundle3D_getTrianglesList(lua_State* L) {
    if (argc(L) != 1) return countError(L, "ts.Bundle3D:getTrianglesList", argc(L), 1, kCountErrorTrailingBlank);
    if (!luaconv_is_string(L, 2)) return invalidArguments(L, "lua_tessera_3d_Bundle3D_getTrianglesList");
    std::string path;
    luaconv_read_string(L, 2, &path);
    const std::vector<Vec3> points = Bundle3D::getTrianglesList(path);
    lua_createtable(L, static_cast<int>(points.size()), 0);
    int key = 1;
    for (const Vec3& p : points) {
        luaconv_push_vec3(L, p);
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

// A number field of the description; nil or absent gives `fallback`, any other
// non-number 0.
float lua3dTerrainNumber(lua_State* L, int table, const char* key, float fallback) {
    lua_getfield(L, table, key);
    float value = fallback;
    // lua_isnumber also accepts numeric text: with fallback 2, "3" gives 3, true gives 0 and an
    // absent key gives 2.
    if (!lua_isnil(L, -1)) value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}

// The text is copied before the pop because Lua's pointer is only good while the value is on the
// stack. A value without a text form gives an empty string.
std::string lua3dTerrainString(lua_State* L, int table, const char* key) {
    lua_getfield(L, table, key);
    const char* text = lua_isnil(L, -1) ? "" : tolua_tostring(L, -1, "");
    std::string value = text != nullptr ? text : "";
    lua_pop(L, 1);
    return value;
}

// The script's terrain description: a table of the record's fields with the defaults a
// script gets for absent keys.
bool lua3dReadTerrainData(lua_State* L, int table, Terrain::TerrainData* data) {
    // This is the one way to fail; wrong or absent fields fall back instead of refusing the
    // description.
    if (!lua_istable(L, table)) return false;
    data->_chunkSize = Size(32, 32);
    lua_getfield(L, table, "_chunkSize");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "width");
        // The size table moves to -2 once the width is pushed. When _chunkSize is a table the 32
        // by 32 default no longer applies, and a side it lacks reads as 0.
        lua_getfield(L, -2, "height");
        data->_chunkSize = Size(static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1)));
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    data->_heightMapSrc = lua3dTerrainString(L, table, "_heightMapSrc");
    data->_alphaMapSrc = lua3dTerrainString(L, table, "_alphaMapSrc");
    lua_getfield(L, table, "_detailMaps");
    if (lua_istable(L, -1)) {
        // The record holds four: further entries are ignored.
        const int count = std::min(static_cast<int>(lua_objlen(L, -1)), 4);
        for (int i = 0; i < count; ++i) {
            lua_rawgeti(L, -1, i + 1);
            // An entry that is not a table is passed over but keeps its place: in {false, {...}}
            // the second entry still fills _detailMaps[1].
            if (lua_istable(L, -1)) {
                const int entry = lua_gettop(L);
                data->_detailMaps[i]._detailMapSrc = lua3dTerrainString(L, entry, "_detailMapSrc");
                data->_detailMaps[i]._detailMapSize = lua3dTerrainNumber(L, entry, "_detailMapSize", 0.0f);
            }
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    data->_mapHeight = lua3dTerrainNumber(L, table, "_mapHeight", 2.0f);
    data->_mapScale = lua3dTerrainNumber(L, table, "_mapScale", 0.1f);
    // Taken from its own key, not counted from the entries read above; 2.9 is cut to 2.
    data->_detailMapAmount = static_cast<int>(lua3dTerrainNumber(L, table, "_detailMapAmount", 0.0f));
    data->_skirtHeightRatio = lua3dTerrainNumber(L, table, "_skirtHeightRatio", 1.0f);
    return true;
}

int lua_tessera_3d_Terrain_create(lua_State* L) {
    const int count = argc(L);
    if (count != 1 && count != 2) return countError(L, "ts.Terrain:create", count, 1, "%s has wrong number of arguments: %d, was expecting %d\n ");
    Terrain::TerrainData data;
    int32_t fix = 1;
    if (!lua3dReadTerrainData(L, 2, &data) || (count == 2 && !luaconv_read_int32(L, 3, &fix))) {
        return invalidArguments(L, "lua_tessera_3d_Terrain_create");
    }
    // Zero selects the value 0; any other number, or leaving the argument out, selects 1.
    Terrain* terrain = Terrain::create(data, static_cast<Terrain::CrackFix>(fix == 0 ? 0 : 1));
    pushObject(L, terrain, "ts.Terrain");
    return 1;
}

// Leaves the normal on top of the stack as the call's second result. With `into` 0 it is a new
// table; otherwise the table at that slot is filled and pushed again. The slot must be a positive
// index, since the numbers pushed here would shift a relative one.
void lua3dPushNormal(lua_State* L, const Vec3& normal, int into) {
    if (into == 0) {
        luaconv_push_vec3(L, normal);
        return;
    }
    lua_pushnumber(L, normal.x);
    lua_setfield(L, into, "x");
    lua_pushnumber(L, normal.y);
    lua_setfield(L, into, "y");
    lua_pushnumber(L, normal.z);
    lua_setfield(L, into, "z");
    lua_pushvalue(L, into);
}

// Tries the point forms, then the two-number forms; a call that fits none, by count or by kind,
// drops through to the error at the end. A form with a trailing table returns height and normal,
// the others the height alone.
int lua_tessera_3d_Terrain_getHeight(lua_State* L) {
    auto* terrain = self<Terrain>(L, "ts.Terrain", "lua_tessera_3d_Terrain_getHeight");
    const int count = argc(L);
    if (count >= 1 && count <= 3) {
        Vec2 point;
        // A point, and with a table after it that table filled as the normal.
        if (count <= 2 && lua_istable(L, 2) && luaconv_read_vec2(L, 2, &point)) {
            if (count == 1) {
                lua_pushnumber(L, terrain->getHeight(point));
                return 1;
            }
            if (lua_istable(L, 3)) {
                Vec3 normal;
                lua_pushnumber(L, terrain->getHeight(point, &normal));
                lua3dPushNormal(L, normal, 3);
                return 2;
            }
        }
        double x = 0, z = 0;
        if (count >= 2 && lua_isnumber(L, 2) && lua_isnumber(L, 3)) {
            x = lua_tonumber(L, 2);
            z = lua_tonumber(L, 3);
            if (count == 2) {
                lua_pushnumber(L, terrain->getHeight(static_cast<float>(x), static_cast<float>(z)));
                return 1;
            }
            if (lua_istable(L, 4)) {
                Vec3 normal;
                lua_pushnumber(L, terrain->getHeight(static_cast<float>(x), static_cast<float>(z), &normal));
                // Zero asks for a new table: in this form the table at slot 4 only selects the
                // two-result call.
                lua3dPushNormal(L, normal, 0);
                return 2;
            }
        }
    }
    return countError(L, "ts.Terrain:getHeight", count, 2, kCountErrorBlank);
}

// The null pair ends the list, because addFunctions is given no length.
const luaL_Reg kManual3DTerrainFunctions[] = {
    {"create", lua_tessera_3d_Terrain_create},
    {"getHeight", lua_tessera_3d_Terrain_getHeight},
    {nullptr, nullptr},
};

const luaL_Reg kManual3DSprite3DFunctions[] = {
    {"setBlendFunc", lua_tessera_3d_Sprite3D_setBlendFunc},
    {"getAABB", lua_tessera_3d_Sprite3D_getAABB},
    {"createAsync", lua_tessera_3d_Sprite3D_createAsync},
    {nullptr, nullptr},
};

const luaL_Reg kManual3DBundle3DFunctions[] = {
    {"getTrianglesList", lua_tessera_3d_Bundle3D_getTrianglesList},
    {nullptr, nullptr},
};

}  // namespace

// The generated classes come first: the additions go into their class tables, and setBlendFunc
// hands its one-table form back to the generated setter. The _G pushed at the start is popped
// again at the end.
int open_3d_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_tessera_3d(L);
        addFunctions(L, "ts.Sprite3D", kManual3DSprite3DFunctions);
        addFunctions(L, "ts.Terrain", kManual3DTerrainFunctions);
        addFunctions(L, "ts.Bundle3D", kManual3DBundle3DFunctions);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
