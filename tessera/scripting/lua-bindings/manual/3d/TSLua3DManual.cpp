#include "tessera/scripting/lua-bindings/manual/3d/TSLua3DManual.h"

#include <string>
#include <typeinfo>

#include "tessera/3d/TSBundle3D.h"
#include "tessera/3d/TSSprite3D.h"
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
    auto found = luaTypeNameByNativeType.find(typeid(AABB).name());
    const char* luaType = found != luaTypeNameByNativeType.end() ? found->second.c_str() : "ts.AABB";
    tolua_pushusertype(L, new AABB(sprite->getAABB()), luaType);
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

int lua3dCreateAsyncCountError(lua_State* L) {
    return luaL_error(L, "%s has wrong number of arguments: %d, was expecting %d", "ts.Sprite3D:createAsync", argc(L),
                      3);
}

int lua_tessera_3d_Sprite3D_createAsync(lua_State* L) {
    const int count = argc(L);
    if ((count != 2 && count != 3) || lua_type(L, 2) != LUA_TSTRING ||
        (count == 3 && lua_type(L, 3) != LUA_TSTRING) || !lua_isfunction(L, count + 1)) {
        return lua3dCreateAsyncCountError(L);
    }
    std::string modelPath;
    std::string texturePath;
    luaconv_read_string(L, 2, &modelPath);
    if (count == 3) luaconv_read_string(L, 3, &texturePath);
    const int handler = storeFunction(L, count + 1);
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
        stack->executeHandler(handler, 1);
        // One call per request: the function goes with it.
        engine->removeScriptHandler(handler);
    };
    // A cached model calls back at once, and the handler's call leaves the stack empty:
    // the class table is kept aside to be returned.
    lua_pushvalue(L, 1);
    const int classRef = luaL_ref(L, LUA_REGISTRYINDEX);
    if (count == 3) {
        Sprite3D::createAsync(modelPath, texturePath, done, nullptr);
    } else {
        Sprite3D::createAsync(modelPath, done, nullptr);
    }
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, classRef);
    luaL_unref(L, LUA_REGISTRYINDEX, classRef);
    return 1;
}

int lua_tessera_3d_Bundle3D_getTrianglesList(lua_State* L) {
    if (argc(L) != 1) return countError(L, "ts.Bundle3D:getTrianglesList", argc(L), 1);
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

int open_3d_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_tessera_3d(L);
        addFunctions(L, "ts.Sprite3D", kManual3DSprite3DFunctions);
        // "ts.Terrain" joins with the terrain.
        addFunctions(L, "ts.Bundle3D", kManual3DBundle3DFunctions);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
