/*
 * Gives Lua test scripts a "testshell" table that drives the host shell: it loads settings, reads
 * back recorded calls, delivers URLs and presses a presented page's button. Registering builds a
 * fresh AppController over reset host state and makes it the application delegate; stopping takes
 * all of that down again. Scripts need the registration done first.
 */
#include "ShellScriptHost.h"

#include <memory>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "AppController.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostShell.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaObjcBridge.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaUtilityExtension.h"
#include "tessera/scripting/lua-bindings/manual/TSUtilityExtension.h"

namespace tessera {
namespace testing {
namespace {

// Owns the controller; the application is handed just the raw pointer, so this must outlive its
// use as delegate.
std::unique_ptr<AppController>& shellHostController() {
    static std::unique_ptr<AppController> controller;
    return controller;
}

int shellHost_settings(lua_State* L) {
    // Defaults are put back first, so a key set by an earlier text does not carry over into this
    // one.
    host::shellHostSettings() = host::ShellHostSettings();
    lua_pushboolean(L, host::loadShellHostSettingsFromText(luaL_checkstring(L, 1)));
    return 1;
}

// Returns a list of {call = name, args = {...}} tables in record order. Both counters are
// incremented before use, so the first record and the first argument land at index 1.
int shellHost_records(lua_State* L) {
    const std::vector<host::ShellRecord> records = host::shellRecords(luaL_checkstring(L, 1));
    lua_newtable(L);
    int i = 0;
    for (const host::ShellRecord& record : records) {
        lua_newtable(L);
        lua_pushstring(L, record.call.c_str());
        lua_setfield(L, -2, "call");
        lua_newtable(L);
        int j = 0;
        for (const std::string& arg : record.args) {
            // Pushed with its length, so an argument holding zero bytes arrives whole.
            lua_pushlstring(L, arg.data(), arg.size());
            lua_rawseti(L, -2, ++j);
        }
        lua_setfield(L, -2, "args");
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int shellHost_clearRecords(lua_State*) {
    host::clearShellRecords();
    return 0;
}

int shellHost_openURL(lua_State* L) {
    const std::string url = luaL_checkstring(L, 1);
    lua_pushboolean(L, host::application::deliverOpenURL(url, "com.tencent.xin"));
    return 1;
}

int shellHost_requestURL(lua_State* L) {
    host::MessagingRequest request;
    const std::string kind = luaL_checkstring(L, 1);
    // Any word other than the three named becomes OTHER instead of raising an error.
    request.kind = kind == "get"      ? host::MessagingRequest::Kind::GET_CONTENT
                   : kind == "show"   ? host::MessagingRequest::Kind::SHOW_CONTENT
                   : kind == "launch" ? host::MessagingRequest::Kind::LAUNCH
                                      : host::MessagingRequest::Kind::OTHER;
    request.title = luaL_optstring(L, 2, "");
    request.description = luaL_optstring(L, 3, "");
    request.extInfo = luaL_optstring(L, 4, "");
    request.thumbLength = size_t(luaL_optinteger(L, 5, 0));
    const std::string url = host::messaging::requestURL(request);
    lua_pushstring(L, url.c_str());
    return 1;
}

int shellHost_pressPresentedButton(lua_State* L) {
    host::HostViewControllerRef page = host::application::presentedViewController();
    // Noted before the action runs, so the result stays true even if the action dismisses the
    // page. No page, or a page without an action, gives false.
    const bool pressed = page && page->rightButtonAction;
    if (pressed) page->rightButtonAction();
    lua_pushboolean(L, pressed);
    return 1;
}

int shellHost_writablePath(lua_State* L) {
    lua_pushstring(L, FileUtils::getInstance()->getWritablePath().c_str());
    return 1;
}

int shellHost_salt(lua_State* L) {
    lua_pushstring(L, TESSERA_MD5_SALT);
    return 1;
}

const luaL_Reg kShellHostFunctions[] = {
    {"settings", shellHost_settings},
    {"records", shellHost_records},
    {"clearRecords", shellHost_clearRecords},
    {"openURL", shellHost_openURL},
    {"requestURL", shellHost_requestURL},
    {"pressPresentedButton", shellHost_pressPresentedButton},
    {"writablePath", shellHost_writablePath},
    {"salt", shellHost_salt},
    {nullptr, nullptr},
};

} // namespace

void registerShellTestHost(lua_State* L) {
    // Host and shared state are cleared before the controller is built, so nothing from an earlier
    // test reaches it.
    host::resetShellHost();
    AppController::resetSharedState();
    shellHostController().reset(new AppController());
    host::application::setDelegate(shellHostController().get());
    AppController::registerScriptMethods();
    AppController::startServiceClients();
    registerUtilityExtension(L);
    luaL_register(L, "testshell", kShellHostFunctions);
    lua_pop(L, 1);
}

void stopShellTestHost() {
    // The delegate is cleared before the controller is destroyed; the other order would leave the
    // application holding a dangling pointer.
    host::application::setDelegate(nullptr);
    shellHostController().reset();
    BridgeRegistry::unregisterClass("AppController");
    UtilityExtension::destroyInstance();
    AppController::resetSharedState();
    host::resetShellHost();
    host::resetDevice();
}

} // namespace testing
} // namespace tessera
