/*
 * Gives scripts two hand-written functions on "ts.CsbLoader": one builds a node tree from a file,
 * the other loads a timeline. Both expect a colon call, so stack slot 1 holds the class table and
 * the real arguments start at slot 2. A Lua function passed for the node tree is stored as a
 * handler id, called with objects during the load, and then tied to the finished root.
 */
#include <string>

#include "tessera/editor-support/studio/TSCsbLoader.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/studio/TSLuaStudioManual.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

namespace {

constexpr const char* kCsbLoaderCountError = "%s has wrong number of arguments: %d, was expecting %d";
constexpr const char* kCsbLoaderCountErrorBlank = "%s has wrong number of arguments: %d, was expecting %d\n ";

int lua_tessera_CsbLoader_manual_createTimeline(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return luamanual::countError(L, "ts.CsbLoader:createTimeline", luamanual::argc(L), 1,
                                     kCsbLoaderCountErrorBlank);
    // A file name that is not a string ends the call with no result at all, where createNode
    // raises its argument message instead.
    if (lua_type(L, 2) != LUA_TSTRING) return 0;
    const std::string file = lua_tostring(L, 2);
    luamanual::pushObject(L, CsbLoader::createTimeline(file), "tss.ActionTimeline");
    return 1;
}

int lua_tessera_CsbLoader_manual_createNode(lua_State* L)
{
    const int count = lua_gettop(L);
    // The type test is strict: a number, which lua_isstring would accept, is refused as a file
    // name.
    if ((count != 2 && count != 3) || lua_type(L, 2) != LUA_TSTRING)
        return luamanual::countError(L, "ts.CsbLoader:createNode", luamanual::argc(L), 1, kCsbLoaderCountError);
    const std::string file = lua_tostring(L, 2);
    if (count == 2) {
        luamanual::pushObject(L, CsbLoader::createNode(file), "ts.Node");
        return 1;
    }

    // The id is only tied to an owner after the load, because the root it belongs to does not
    // exist before then.
    const int handler = luamanual::storeFunction(L, 3);
    Node* root = CsbLoader::createNode(file, [handler, L](Ref* object) {
        if (object == nullptr || handler == 0) return;
        luamanual::pushObject(L, object, "ts.Ref");
        LuaEngine::getInstance()->getLuaStack()->executeHandler(handler, 1);
    });
    // The function lives as long as the root; without a root nothing would free it.
    if (root != nullptr) ScriptHandlerMgr::getInstance()->addCustomScriptHandler(root, handler);
    else if (handler != 0) toluafix_remove_function(L, handler);
    luamanual::pushObject(L, root, "ts.Node");
    return 1;
}

const luaL_Reg kCsbLoaderFunctions[] = {
    {"createNode", lua_tessera_CsbLoader_manual_createNode},
    {"createTimeline", lua_tessera_CsbLoader_manual_createTimeline},
    {nullptr, nullptr},
};

} // namespace

int register_csloader_manual_bindings(lua_State* L)
{
    luamanual::addFunctions(L, "ts.CsbLoader", kCsbLoaderFunctions);
    return 0;
}

} // namespace tessera
