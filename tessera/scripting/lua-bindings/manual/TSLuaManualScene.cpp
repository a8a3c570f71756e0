// Hand-written script functions of cameras, the GL view, the application, properties
// files, file text and user settings, and the "utils" table of "ts".

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tessera/platform/TSProperties.h"
#include "tessera/platform/TSUserDefault.h"
#include "tessera/core/TSUtils.h"
#include "tessera/director/TSScreenCapture.h"
#include "tessera/scene2d/TSSceneUtils.h"
#include "tessera/core/deprecated/TSString.h"
#include "tessera/events/TSTouch.h"
#include "tessera/platform/TSApplication.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/platform/TSGLView.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/navmesh/TSNavMesh.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scripting/lua-bindings/manual/TSComponentLua.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

// ---- ts.Camera ----

int lua_tessera_Camera_unproject(lua_State* L) {
    // Two forms, told apart by the argument count alone: unproject(source) and unproject(viewport,
    // source, destination). Both hand the point back as the return value.
    auto* camera = self<Camera>(L, "ts.Camera", "lua_tessera_Camera_unproject");
    const int count = argc(L);
    if (count == 1) {
        Vec3 source;
        // The table test comes first, so a number or string is refused before the reader sees it.
        if (!lua_istable(L, 2) || !luaconv_read_vec3(L, 2, &source)) {
            return invalidArguments(L, "lua_tessera_Camera_unproject");
        }
        luaconv_push_vec3(L, camera->unproject(source));
        return 1;
    }
    if (count == 3) {
        Size viewport;
        Vec3 source;
        Vec3 destination;
        // The reads stop at the first argument that fails, and the call then returns no value, so
        // a variable assigned from it becomes nil. The one-argument form goes through
        // invalidArguments instead.
        if (!luaconv_read_size(L, 2, &viewport) || !luaconv_read_vec3(L, 3, &source) ||
            !luaconv_read_vec3(L, 4, &destination)) {
            return 0;
        }
        // The result lands in the local copy: the script's third argument must be readable as a
        // vector, but it is not written to. A script has to use the return value.
        camera->unproject(viewport, &source, &destination);
        luaconv_push_vec3(L, destination);
        return 1;
    }
    // Counts such as 0, 2 or 4 end here.
    return countError(L, "ts.Camera:unproject", count, 1, kCountErrorBlank);
}

const luaL_Reg kManualCameraFunctions[] = {
    {"unproject", lua_tessera_Camera_unproject},
    {nullptr, nullptr},
};

// ---- ts.Scene: the 3D physics world and the navigation mesh ----

int lua_tessera_Scene_getPhysics3DWorld(lua_State* L) {
    auto* scene = self<Scene>(L, "ts.Scene", "lua_tessera_Scene_getPhysics3DWorld");
    if (argc(L) != 0) return countError(L, "ts.Scene:getPhysics3DWorld", argc(L), 0, kCountErrorBlank);
    pushObject(L, scene->getPhysics3DWorld(), "ts.Physics3DWorld");
    return 1;
}

int lua_tessera_Scene_setPhysics3DDebugCamera(lua_State* L) {
    auto* scene = self<Scene>(L, "ts.Scene", "lua_tessera_Scene_setPhysics3DDebugCamera");
    if (argc(L) != 1) return countError(L, "ts.Scene:setPhysics3DDebugCamera", argc(L), 1, kCountErrorBlank);
    auto* camera = static_cast<Camera*>(objectAt(L, 2, "ts.Camera"));
    // objectAt gives null both for nil and for something that is no camera, so the nil test tells
    // them apart: nil is passed on as a null camera, anything else is an error.
    if (camera == nullptr && !lua_isnil(L, 2)) return invalidArguments(L, "lua_tessera_Scene_setPhysics3DDebugCamera");
    scene->setPhysics3DDebugCamera(camera);
    // Returns nothing, unlike the navigation mesh setters below, so a script cannot chain a call
    // onto it.
    return 0;
}

int lua_tessera_Scene_setNavMeshDebugCamera(lua_State* L) {
    auto* scene = self<Scene>(L, "ts.Scene", "lua_tessera_Scene_setNavMeshDebugCamera");
    if (argc(L) != 1) return countError(L, "ts.Scene:setNavMeshDebugCamera", argc(L), 1, kCountErrorBlank);
    auto* camera = static_cast<Camera*>(objectAt(L, 2, "ts.Camera"));
    // Nil is refused here, unlike in setPhysics3DDebugCamera.
    if (camera == nullptr) return invalidArguments(L, "lua_tessera_Scene_setNavMeshDebugCamera");
    scene->setNavMeshDebugCamera(camera);
    return returnSelf(L);
}

int lua_tessera_Scene_setNavMesh(lua_State* L) {
    auto* scene = self<Scene>(L, "ts.Scene", "lua_tessera_Scene_setNavMesh");
    if (argc(L) != 1) return countError(L, "ts.Scene:setNavMesh", argc(L), 1, kCountErrorBlank);
    auto* mesh = static_cast<NavMesh*>(objectAt(L, 2, "ts.NavMesh"));
    // Nil is an error too, so a script can replace the mesh through this function but not take it
    // away.
    if (mesh == nullptr) return invalidArguments(L, "lua_tessera_Scene_setNavMesh");
    scene->setNavMesh(mesh);
    return returnSelf(L);
}

int lua_tessera_Scene_getNavMesh(lua_State* L) {
    auto* scene = self<Scene>(L, "ts.Scene", "lua_tessera_Scene_getNavMesh");
    if (argc(L) != 0) return countError(L, "ts.Scene:getNavMesh", argc(L), 0, kCountErrorBlank);
    pushObject(L, scene->getNavMesh(), "ts.NavMesh");
    return 1;
}

const luaL_Reg kManualSceneFunctions[] = {
    {"getPhysics3DWorld", lua_tessera_Scene_getPhysics3DWorld},
    {"setPhysics3DDebugCamera", lua_tessera_Scene_setPhysics3DDebugCamera},
    {"setNavMeshDebugCamera", lua_tessera_Scene_setNavMeshDebugCamera},
    {"setNavMesh", lua_tessera_Scene_setNavMesh},
    {"getNavMesh", lua_tessera_Scene_getNavMesh},
    {nullptr, nullptr},
};

// ---- ts.GLView, ts.Application ----

int lua_tessera_GLView_getAllTouches(lua_State* L) {
    auto* view = self<GLView>(L, "ts.GLView", "lua_tessera_GLView_getAllTouches");
    if (argc(L) != 0) return countError(L, "ts.GLView:getAllTouches", argc(L), 0, kCountErrorBlank);
    pushObjectList(L, view->getAllTouches(), "ts.Touch");
    return 1;
}

const luaL_Reg kManualGLViewFunctions[] = {
    {"getAllTouches", lua_tessera_GLView_getAllTouches},
    {nullptr, nullptr},
};

// Every device of this platform is a 64-bit iPhone or iPad; so is a run without an
// application object (tests).
template <const char* LuaName>
int applicationIs64Bit(lua_State* L) {
    // The object it is called on is not looked at; the answer comes from the application instance.
    // LuaName serves only the error text, so two script names share one body.
    if (argc(L) != 0) return countError(L, LuaName, argc(L), 0, kCountErrorBlank);
    Application* app = Application::getInstance();
    // Stays true when there is no application object; with one, a platform other than the two
    // below gives false.
    bool is64 = true;
    if (app != nullptr) {
        auto platform = app->getTargetPlatform();
        is64 = platform == ApplicationProtocol::Platform::OS_IPHONE || platform == ApplicationProtocol::Platform::OS_IPAD;
    }
    lua_pushboolean(L, is64 ? 1 : 0);
    return 1;
}

// Named arrays because the language does not accept a string literal as a template argument; the
// pointer must name an object with static storage.
constexpr char kSceneIsIOS64bit[] = "ts.Application:isIOS64bit";
constexpr char kSceneIs64BitIOSDevice[] = "ts.Application:is64BitIOSDevice";

const luaL_Reg kManualApplicationFunctions[] = {
    {"isIOS64bit", applicationIs64Bit<kSceneIsIOS64bit>},
    {"is64BitIOSDevice", applicationIs64Bit<kSceneIs64BitIOSDevice>},
    {nullptr, nullptr},
};

// ---- ts.Properties, ts.FileUtils, ts.UserDefault ----

int lua_tessera_Properties_createNonRefCounted(lua_State* L) {
    // The format takes the name, the count given and the count expected, in that order.
    if (argc(L) != 1) {
        return countError(L, "ts.Properties:createNonRefCounted", argc(L), 1,
                          "%s has wrong number of arguments: %d, was expecting %d\n ");
    }
    // Tests the exact type, as lua_isstring would also accept a number: createNonRefCounted(5) is
    // an error and is not read as a file named "5".
    if (lua_type(L, 2) != LUA_TSTRING) return invalidArguments(L, "lua_tessera_Properties_createNonRefCounted");
    Properties* properties = Properties::createNonRefCounted(lua_tostring(L, 2));
    // A null result becomes nil and not an error, so the script has to test what it gets. It also
    // keeps a null from being handed to Lua as an owned object.
    if (properties == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    // Lua owns it: the collector of the generated class deletes it.
    tolua_pushusertype_and_takeownership(L, properties, "ts.Properties");
    return 1;
}

const luaL_Reg kManualPropertiesFunctions[] = {
    {"createNonRefCounted", lua_tessera_Properties_createNonRefCounted},
    {nullptr, nullptr},
};

int lua_tessera_FileUtils_getStringFromFile(lua_State* L) {
    auto* files = self<FileUtils>(L, "ts.FileUtils", "lua_tessera_FileUtils_getStringFromFile");
    if (argc(L) != 1) return countError(L, "ts.FileUtils:getStringFromFile", argc(L), 1, kCountErrorBlank);
    if (!luaconv_is_string(L, 2)) return invalidArguments(L, "lua_tessera_FileUtils_getStringFromFile");
    // Stays null when no text could be made from the file, and the script then gets "", the same
    // as for an empty file.
    __String* text = nullptr;
    {
        // The block ends the name's life before the result is pushed: a Lua error raised by a push
        // may jump out of the function without running destructors, and the string's memory would
        // be lost.
        std::string name;
        luaconv_read_string(L, 2, &name);
        text = __String::createWithContentsOfFile(files->fullPathForFilename(name));
    }
    // The text up to its first zero byte, as a C string reads it.
    lua_pushstring(L, text != nullptr ? text->getCString() : "");
    return 1;
}

// getValueMapFromData(text, size): the size never reaches past the text, judged on the
// script's number (one past the int32 range wrapped to a size the reader trusted).
int lua_tessera_FileUtils_getValueMapFromData(lua_State* L) {
    auto* files = self<FileUtils>(L, "ts.FileUtils", "lua_ts_FileUtils_getValueMapFromData");
    if (argc(L) != 2) return countError(L, "ts.FileUtils:getValueMapFromData", argc(L), 2, kCountErrorBlank);
    // lua_isnumber also accepts a string that reads as a number, so "12" passes as a size.
    if (!luaconv_is_string(L, 2) || !lua_isnumber(L, 3)) {
        return invalidArguments(L, "lua_ts_FileUtils_getValueMapFromData");
    }
    size_t available = 0;
    // lua_tolstring gives null for nil, so nil is turned into an empty text here and available
    // stays 0.
    const char* text = lua_isnil(L, 2) ? "" : lua_tolstring(L, 2, &available);
    // The upper limit is the smaller of the text's length and INT32_MAX, which keeps the cast to
    // int below in range: 10 bytes give a limit of 10, and a text of 3221225472 bytes a limit of
    // 2147483647.
    const size_t size = clampedCount(L, 3, std::min<size_t>(available, INT32_MAX));
    luaconv_push_valuemap(L, files->getValueMapFromData(text, static_cast<int>(size)));
    return 1;
}

const luaL_Reg kManualFileUtilsFunctions[] = {
    {"getStringFromFile", lua_tessera_FileUtils_getStringFromFile},
    {"getValueMapFromData", lua_tessera_FileUtils_getValueMapFromData},
    {nullptr, nullptr},
};

int lua_tessera_UserDefault_getInstance(lua_State* L) {
    if (argc(L) != 0) return countError(L, "ts.UserDefault:getInstance", argc(L), 0, kCountErrorBlank);
    // Not reference counted: a plain userdata, cut loose when the instance dies.
    luaconv_push_plain_object(L, UserDefault::getInstance(), "ts.UserDefault");
    return 1;
}

const luaL_Reg kManualUserDefaultFunctions[] = {
    {"getInstance", lua_tessera_UserDefault_getInstance},
    {nullptr, nullptr},
};

// ---- ts.ComponentLua ----

int lua_tessera_ComponentLua_getScriptObject(lua_State* L) {
    auto* component = self<ComponentLua>(L, "ts.ComponentLua", "lua_tessera_ComponentLua_getScriptObject");
    if (argc(L) != 0) return countError(L, "ts.ComponentLua:getScriptObject", argc(L), 0, kCountErrorBlank);
    // The call itself must leave the object on the Lua stack: nothing is pushed here, and the 1
    // below hands over whatever is on top.
    component->getScriptObject();
    return 1;
}

const luaL_Reg kManualComponentLuaFunctions[] = {
    {"getScriptObject", lua_tessera_ComponentLua_getScriptObject},
    {nullptr, nullptr},
};

// ---- ts.utils ----

// utils:captureScreen(function, fileName): the function gets (succeeded, path) once.
int lua_tessera_utils_captureScreen(lua_State* L) {
    if (argc(L) != 2) return countError(L, "ts.utils:captureScreen", argc(L), 2);
    // Checked before the function is stored, so a refused call leaves no stored handler behind.
    if (!lua_isfunction(L, 2) || !luaconv_is_string(L, 3)) return invalidArguments(L, "lua_tessera_utils_captureScreen");
    const int handler = storeFunction(L, 2);
    std::string name;
    luaconv_read_string(L, 3, &name);
    utils::captureScreen(
        [handler](bool succeeded, const std::string& path) {
            LuaEngine* engine = LuaEngine::getInstance();
            LuaStack* stack = engine->getLuaStack();
            // Pushed in the order of the script function's parameters; the 2 below must match the
            // number of pushes.
            stack->pushBoolean(succeeded);
            stack->pushString(path.c_str());
            stack->executeHandler(handler, 2);
            // Released only after the run, as the number must still lead to the function while it
            // is called. After that the number is dead, so this callback is good for one call.
            engine->removeScriptHandler(handler);
        },
        name);
    return 0;
}

int lua_tessera_utils_findChildren(lua_State* L) {
    if (argc(L) != 2) return countError(L, "ts.utils:findChildren", argc(L), 2);
    auto* node = static_cast<Node*>(objectAt(L, 2, "ts.Node"));
    // Nil or a wrong type as the node ends here, so the dereference below has a real node.
    if (node == nullptr || !luaconv_is_string(L, 3)) return invalidArguments(L, "lua_tessera_utils_findChildren");
    // Declared outside the block because the list is needed after the name is gone.
    std::vector<Node*> found;
    {
        std::string name;
        luaconv_read_string(L, 3, &name);
        found = utils::findChildren(*node, name);
    }
    pushObjectList(L, found, "ts.Node");
    return 1;
}

} // namespace

namespace tessera {

namespace luamanual {
// The class tables leave this file through these pointers; the "utils" functions have none and are
// registered directly below.
const luaL_Reg* const kCameraFunctions = kManualCameraFunctions;
const luaL_Reg* const kSceneFunctions = kManualSceneFunctions;
const luaL_Reg* const kGLViewFunctions = kManualGLViewFunctions;
const luaL_Reg* const kApplicationFunctions = kManualApplicationFunctions;
const luaL_Reg* const kPropertiesFunctions = kManualPropertiesFunctions;
const luaL_Reg* const kFileUtilsFunctions = kManualFileUtilsFunctions;
const luaL_Reg* const kUserDefaultFunctions = kManualUserDefaultFunctions;
const luaL_Reg* const kComponentLuaFunctions = kManualComponentLuaFunctions;
} // namespace luamanual

// Each tolua_beginmodule makes a table the current one and needs its tolua_endmodule: globals,
// then "ts", then "utils", closed in reverse. A missing end would leave later registrations in the
// wrong table. An existing "ts" table is reused, so its other entries stay.
int register_tessera_utils(lua_State* L) {
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ts", 0);
    tolua_beginmodule(L, "ts");
    tolua_module(L, "utils", 0);
    tolua_beginmodule(L, "utils");
    // Scripts call these with a colon, as in ts.utils:captureScreen(f, name): the table takes
    // position 1, which is why the functions read their arguments from position 2.
    tolua_function(L, "captureScreen", lua_tessera_utils_captureScreen);
    tolua_function(L, "findChildren", lua_tessera_utils_findChildren);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

} // namespace tessera
