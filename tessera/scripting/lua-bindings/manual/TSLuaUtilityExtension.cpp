/*
 * Lets Lua scripts hash text and start image downloads through the native UtilityExtension
 * singleton. registerUtilityExtension builds the class table inside module "ts" and binds the lua_
 * functions to it. Those functions find the receiver at stack index 1 and the script's arguments
 * from index 2; they check the argument count first, convert next and call native code last.
 * Hashing and downloading go to UtilityExtension::getInstance() and not to the receiver, so an
 * object made with new works through the shared one too.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaUtilityExtension.h"

#include <string>
#include <typeinfo>

#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSUtilityExtension.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

namespace {

constexpr const char* kUtilityExtensionLuaType = "UtilityExtension";

int lua_UtilityExtension_new(lua_State* L) {
    const int given = luamanual::argc(L);
    if (given != 0) {
        return luamanual::countError(L, "UtilityExtension:UtilityExtension", given, 0, luamanual::kCountErrorBlank);
    }
    // The reference that comes with new is handed to the autorelease pool, so this function owns
    // nothing once it returns and must not delete the object.
    auto* object = new UtilityExtension();
    object->autorelease();
    luamanual::pushObject(L, object, kUtilityExtensionLuaType);
    return 1;
}

int lua_UtilityExtension_destroyInstance(lua_State* L) {
    const int given = luamanual::argc(L);
    if (given != 0) return luamanual::countError(L, "UtilityExtension:destroyInstance", given, 0,
                                                   luamanual::kCountErrorTrailingBlank);
    UtilityExtension::destroyInstance();
    // Cutting the stack to one slot leaves the receiver as the result, so the script gets back
    // what it called the function on.
    lua_settop(L, 1);
    return 1;
}

int lua_UtilityExtension_getInstance(lua_State* L) {
    const int given = luamanual::argc(L);
    if (given != 0) return luamanual::countError(L, "UtilityExtension:getInstance", given, 0,
                                                   luamanual::kCountErrorTrailingBlank);
    luamanual::pushObject(L, UtilityExtension::getInstance(), kUtilityExtensionLuaType);
    return 1;
}

int lua_UtilityExtension_generateMD5(lua_State* L) {
    const int given = luamanual::argc(L);
    if (given != 2) return luamanual::countError(L, "UtilityExtension:generateMD5", given, 2,
                                                   luamanual::kCountErrorTrailingBlank);
    constexpr const char* kName = "lua_UtilityExtension_UtilityExtension_generateMD5";
    bool ok = false;
    {
        // The inner block destroys the string before invalidArguments runs below. That matters if
        // the call leaves by a Lua error, since a C build of Lua jumps past C++ destructors.
        std::string text;
        ok = luaconv_read_string(L, 2, &text, kName) && luaconv_is_number(L, 3);
        if (ok) {
            // Never past the end of the text the script gave, judged on the script's number.
            const size_t length = luamanual::clampedCount(L, 3, text.size());
            // Pointer and length are passed together, so zero bytes inside the text do not end it.
            // For "hello", a count of 99 hands over no more than five bytes.
            const std::string digest = UtilityExtension::getInstance()->generateMD5(text.data(), int(length));
            lua_pushlstring(L, digest.data(), digest.size());
        }
    }
    if (!ok) return luamanual::invalidArguments(L, kName);
    return 1;
}

int lua_UtilityExtension_httpDownloadImage(lua_State* L) {
    const int given = luamanual::argc(L);
    if (given != 2) return luamanual::countError(L, "UtilityExtension:httpDownloadImage", given, 2,
                                                   luamanual::kCountErrorTrailingBlank);
    constexpr const char* kName = "lua_UtilityExtension_UtilityExtension_httpDownloadImage";
    bool ok = false;
    {
        std::string url;
        int32_t id = 0;
        ok = luaconv_read_string(L, 2, &url, kName) && luaconv_read_int32(L, 3, &id, kName);
        // Both conversions must succeed before the download starts; url stays alive until the call
        // returns.
        if (ok) UtilityExtension::getInstance()->httpDownloadImage(url.c_str(), id);
    }
    if (!ok) return luamanual::invalidArguments(L, kName);
    lua_settop(L, 1);
    return 1;
}

} // namespace

int registerUtilityExtension(lua_State* L) {
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        tolua_open(L);
        tolua_usertype(L, kUtilityExtensionLuaType);
        tolua_usertype(L, "ts.Ref");
        // Three modules are opened here, the global one, "ts" and the class, and the three
        // tolua_endmodule calls close them in reverse. An unmatched pair would leave the stack
        // uneven for the pop at the end.
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "ts", 0);
        tolua_beginmodule(L, "ts");
        tolua_cclass(L, "UtilityExtension", kUtilityExtensionLuaType, "ts.Ref", nullptr);
        tolua_beginmodule(L, "UtilityExtension");
        tolua_function(L, "new", lua_UtilityExtension_new);
        tolua_function(L, "destroyInstance", lua_UtilityExtension_destroyInstance);
        tolua_function(L, "generateMD5", lua_UtilityExtension_generateMD5);
        tolua_function(L, "httpDownloadImage", lua_UtilityExtension_httpDownloadImage);
        tolua_function(L, "getInstance", lua_UtilityExtension_getInstance);
        tolua_endmodule(L);
        tolua_endmodule(L);
        tolua_endmodule(L);
        recordLuaTypeName(typeid(UtilityExtension).name(), "UtilityExtension", kUtilityExtensionLuaType);
        // Registered after the other modules: its collection event is guarded here.
        luaconv_guard_collection_events(L);
    }
    // Stands outside the if because lua_getglobal pushes a value whether or not it is a table.
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
