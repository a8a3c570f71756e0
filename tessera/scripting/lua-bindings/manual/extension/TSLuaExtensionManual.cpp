#include "tessera/scripting/lua-bindings/manual/extension/TSLuaExtensionManual.h"

#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/updater/TSAssetsManager.h"
#include "tessera/updater/TSEventListenerAssetsManagerEx.h"

namespace tessera {

using HandlerType = ScriptHandlerMgr::HandlerType;

void LuaAssetsManagerDelegateProtocol::onError(int errorCode) {
    BasicScriptData data(this, &errorCode);
    LuaEngine::getInstance()->handleEvent(HandlerType::AssetsManagerError, &data);
}

void LuaAssetsManagerDelegateProtocol::onProgress(int percent) {
    BasicScriptData data(this, &percent);
    LuaEngine::getInstance()->handleEvent(HandlerType::AssetsManagerProgress, &data);
}

void LuaAssetsManagerDelegateProtocol::onSuccess() {
    BasicScriptData data(this);
    LuaEngine::getInstance()->handleEvent(HandlerType::AssetsManagerSuccess, &data);
}

namespace {

using luamanual::argc;
using luamanual::countError;
using luamanual::invalidArguments;

int lua_tessera_extension_AssetsManager_new(lua_State* L) {
    if (argc(L) != 3) return countError(L, "ts.AssetsManager:new", argc(L), 3);
    for (int i = 2; i <= 4; ++i) {
        if (lua_type(L, i) != LUA_TSTRING) return invalidArguments(L, "lua_tessera_extension_AssetsManager_new");
    }
    auto* manager = new extension::AssetsManager(lua_tostring(L, 2), lua_tostring(L, 3), lua_tostring(L, 4));
    manager->autorelease();
    luamanual::pushObject(L, manager, "ts.AssetsManager");
    return 1;
}

int lua_tessera_extension_AssetsManager_setDelegate(lua_State* L) {
    auto* manager = luamanual::self<extension::AssetsManager>(L, "ts.AssetsManager",
                                                              "lua_tessera_extension_AssetsManager_setDelegate");
    if (argc(L) != 2) return countError(L, "ts.AssetsManager:setDelegate", argc(L), 2);
    if (!lua_isfunction(L, 2) || !lua_isnumber(L, 3)) {
        return invalidArguments(L, "lua_tessera_extension_AssetsManager_setDelegate");
    }
    const int kind = static_cast<int>(lua_tointeger(L, 3));
    auto* delegate = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
    if (delegate == nullptr) {
        delegate = new LuaAssetsManagerDelegateProtocol();
        manager->setUserObject(delegate);  // keeps it alive with the updater
        manager->setDelegate(delegate);
        delegate->release();
    }
    const int handler = luamanual::storeFunction(L, 2);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(
        delegate, handler, static_cast<HandlerType>(static_cast<int>(HandlerType::AssetsManagerEvent) + kind));
    return 0;
}

int lua_tessera_extension_EventListenerAssetsManagerEx_create(lua_State* L) {
    if (argc(L) != 2) return countError(L, "create", argc(L), 2, luamanual::kCountErrorBlank);
    if (!lua_isfunction(L, 3)) {
        return invalidArguments(L, "lua_tessera_extension_EventListenerAssetsManagerEx_create");
    }
    auto* manager = static_cast<extension::AssetsManagerEx*>(tolua_tousertype(L, 2, nullptr));
    const int handler = luamanual::storeFunction(L, 3);
    auto* listener = extension::EventListenerAssetsManagerEx::create(
        manager, [handler](extension::EventAssetsManagerEx* event) {
            LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
            if (event != nullptr) {
                stack->pushObject(event, "ts.EventAssetsManagerEx");
            } else {
                stack->pushNil();
            }
            stack->executeHandler(handler, 1);
            stack->clearStack();
        });
    luamanual::pushObject(L, listener, "ts.EventListenerAssetsManagerEx");
    return 1;
}

const luaL_Reg kExtensionAssetsManagerFunctions[] = {
    {"setDelegate", lua_tessera_extension_AssetsManager_setDelegate},
    // The generator gives `new` only without arguments.
    {"new", lua_tessera_extension_AssetsManager_new},
    {nullptr, nullptr},
};

const luaL_Reg kExtensionEventListenerAssetsManagerExFunctions[] = {
    {"create", lua_tessera_extension_EventListenerAssetsManagerEx_create},
    {nullptr, nullptr},
};

} // namespace

int register_extension_manual_bindings(lua_State* L) {
    // The other classes of the extension module come with their own subsystems.
    luamanual::addFunctions(L, "ts.AssetsManager", kExtensionAssetsManagerFunctions);
    luamanual::addFunctions(L, "ts.EventListenerAssetsManagerEx", kExtensionEventListenerAssetsManagerExFunctions);
    return 0;
}

int open_extension_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_tessera_extension(L);
        register_extension_manual_bindings(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
