/*
 * Lets Lua scripts load scene files, learn the Lua type of a loaded node and hang Lua functions on
 * it. The binding functions check the argument count first, then read their arguments, call the
 * C++ method and push what it returned. A script function travels as an integer handler id: the
 * binding stores it, setCallback hands it to ScriptHandlerMgr, and the binding gives it back when
 * no node took it. The generated classes must be registered before the hand-written functions,
 * which are added to two of their tables.
 */
#include "tessera/scripting/lua-bindings/manual/scenebuilder/TSLuaScenebuilderManual.h"

#include <new>
#include <string>

#include "tessera/actions/TSActionInstant.h"
#include "tessera/editor-support/scenebuilder/TSBAnimationManager.h"
#include "tessera/editor-support/scenebuilder/TSBNodeLoaderLibrary.h"
#include "tessera/editor-support/scenebuilder/TSBReader.h"
#include "tessera/extension/TSControl.h"
#include "tessera/extension/TSControlButton.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/text/TSMenu.h"
#include "tessera/text/TSMenuItem.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSScale9Sprite.h"

using tessera::Node;
using tessera::ScriptHandlerMgr;
using tessera::scenebuilder::NodeLoaderLibrary;
using tessera::scenebuilder::TSBAnimationManager;
using tessera::scenebuilder::TSBReader;

TSBProxy* TSBProxy::create()
{
    // The proxy reaches the autorelease pool only after init succeeds, so a failed init has to
    // delete it here.
    auto* proxy = new (std::nothrow) TSBProxy();
    if (proxy == nullptr) return nullptr;
    if (!proxy->init()) {
        delete proxy;
        return nullptr;
    }
    return tessera::autoreleased(proxy);
}

TSBProxy::~TSBProxy() = default;

TSBReader* TSBProxy::createTSBReader()
{
    return tessera::autoreleased(new TSBReader(NodeLoaderLibrary::getInstance()));
}

Node* TSBProxy::readTSBFromFile(const char* fileName, TSBReader* reader, bool setOwner)
{
    // A missing or empty name, or no reader, gives null before the reader is touched. With
    // setOwner the proxy itself is passed as owner; otherwise the overload without an owner is
    // used.
    if (fileName == nullptr || fileName[0] == '\0' || reader == nullptr) return nullptr;
    return setOwner ? reader->loadNodeGraphFromFile(fileName, this) : reader->loadNodeGraphFromFile(fileName);
}

// The first matching test wins, so a new class must be placed above any base of it that is already
// tested. The results are string literals, which the caller must not free.
const char* TSBProxy::getNodeTypeName(Node* node)
{
    using namespace tessera;
    if (node == nullptr) return nullptr;
    // Derived classes before their bases.
    if (dynamic_cast<Label*>(node) != nullptr) return "ts.Label";
    if (dynamic_cast<Sprite*>(node) != nullptr) return "ts.Sprite";
    if (dynamic_cast<extension::ControlButton*>(node) != nullptr) return "ts.ControlButton";
    if (dynamic_cast<LayerGradient*>(node) != nullptr) return "ts.LayerGradient";
    if (dynamic_cast<LayerColor*>(node) != nullptr) return "ts.LayerColor";
    if (dynamic_cast<ui::Scale9Sprite*>(node) != nullptr) return "tsui.Scale9Sprite";
    if (dynamic_cast<Menu*>(node) != nullptr) return "ts.Menu";
    if (dynamic_cast<MenuItemAtlasFont*>(node) != nullptr) return "ts.MenuItemAtlasFont";
    if (dynamic_cast<MenuItemFont*>(node) != nullptr) return "ts.MenuItemFont";
    if (dynamic_cast<MenuItemLabel*>(node) != nullptr) return "ts.MenuItemLabel";
    if (dynamic_cast<MenuItemImage*>(node) != nullptr) return "ts.MenuItemImage";
    if (dynamic_cast<MenuItemToggle*>(node) != nullptr) return "ts.MenuItemToggle";
    if (dynamic_cast<MenuItemSprite*>(node) != nullptr) return "ts.MenuItemSprite";
    // Reached only by menu items that none of the more specific tests above matched.
    if (dynamic_cast<MenuItem*>(node) != nullptr) return "ts.MenuItem";
    if (dynamic_cast<Layer*>(node) != nullptr) return "ts.Layer";
    if (dynamic_cast<ParticleSystemQuad*>(node) != nullptr) return "ts.ParticleSystemQuad";
    // Differs from the null returned for no node, so a script can tell an unlisted class from a
    // missing node.
    return "No Support";
}

// Menu items are tested first and ignore controlEvents. For any node that is neither a menu item
// nor a control nothing is registered, and false tells the caller to release the handler.
bool TSBProxy::setCallback(Node* node, int handler, int controlEvents)
{
    if (node == nullptr) return false;
    using HandlerType = ScriptHandlerMgr::HandlerType;
    if (dynamic_cast<tessera::MenuItem*>(node) != nullptr) {
        ScriptHandlerMgr::getInstance()->registerScriptHandler(node, handler, HandlerType::MenuItemTap);
        return true;
    }
    if (dynamic_cast<tessera::extension::Control*>(node) != nullptr) {
        // Each set bit registers the same handler under its own type. With controlEvents = 5, bits
        // 0 and 2 are set, so the handler goes to ControlEvent + 0 and ControlEvent + 2, which are
        // types 7 and 9.
        for (int i = 0; i < tessera::extension::Control::kEventBits; ++i) {
            if ((controlEvents & (1 << i)) == 0) continue;
            ScriptHandlerMgr::getInstance()->registerScriptHandler(
                node, handler, static_cast<HandlerType>(static_cast<int>(HandlerType::ControlEvent) + i));
        }
        return true;
    }
    return false;
}

namespace {

using tessera::luamanual::argc;
using tessera::luamanual::invalidArguments;

// The three texts differ in wording and spacing only. Each takes the function name, the given
// count and the expected count, in that order.
constexpr const char* kTsbProxyCountError = "%s function of TSBProxy has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kTsbProxyCountErrorWide =
    "%s function of TSBProxy  has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kTsbProxyCountErrorLead = " %s has wrong number of arguments: %d, was expecting %d\n";

// The userdata at `index` as `luaType`; nil passes as null. Anything else raises the
// invalid-arguments error of `bindingName`.
template <class T>
T* tsbProxyArgument(lua_State* L, int index, const char* luaType, const char* bindingName)
{
    tolua_Error err;
    if (!tolua_isusertype(L, index, luaType, 0, &err)) {
        invalidArguments(L, bindingName);
        return nullptr;
    }
    // tolua_tousertype returns an untyped pointer, so this cast rests on the check above: luaType
    // must name the Lua class that belongs to T.
    return static_cast<T*>(tolua_tousertype(L, index, nullptr));
}

void tsbProxyPushNode(lua_State* L, Node* node)
{
    tessera::luamanual::pushObject(L, node, "ts.Node");
}

int lua_tsbproxy_create(lua_State* L)
{
    if (argc(L) != 0) return luaL_error(L, kTsbProxyCountError, "ts.TSBProxy:create", argc(L), 0);
    tessera::luamanual::pushObject(L, TSBProxy::create(), "ts.TSBProxy");
    return 1;
}

int lua_tsbproxy_createTSBReader(lua_State* L)
{
    if (argc(L) != 0) return luaL_error(L, kTsbProxyCountErrorWide, "ts.TSBProxy:createTSBReader", argc(L), 0);
    tessera::luamanual::pushObject(L, TSBProxy::createTSBReader(), "ts.TSBReader");
    return 1;
}

// argc leaves out self at index 1. A count of 2 therefore means the file name at index 2 and the
// reader at 3, and a count of 3 adds setOwner at index 4.
int lua_tsbproxy_readTSBFromFile(lua_State* L)
{
    const char* binding = "lua_tsbproxy_readTSBFromFile";
    int count = argc(L);
    if (count != 2 && count != 3) {
        return luaL_error(L, kTsbProxyCountErrorWide, "ts.TSBProxy:readTSBFromFile", count, 2);
    }
    auto* proxy = tessera::luamanual::self<TSBProxy>(L, "ts.TSBProxy", binding);
    auto* reader = tsbProxyArgument<TSBReader>(L, 3, "ts.TSBReader", binding);
    // A left-out setOwner counts as true. Lua treats only nil and false as false, so passing 0
    // also makes the proxy the owner.
    bool setOwner = count == 3 ? lua_toboolean(L, 4) != 0 : true;
    // This is null for a value that is neither a string nor a number, and readTSBFromFile answers
    // that with a null node.
    const char* fileName = lua_tostring(L, 2);
    tsbProxyPushNode(L, proxy->readTSBFromFile(fileName, reader, setOwner));
    return 1;
}

int lua_tsbproxy_getNodeTypeName(lua_State* L)
{
    const char* binding = "lua_tsbproxy_getNodeTypeName";
    if (argc(L) != 1) return luaL_error(L, kTsbProxyCountErrorLead, "ts.TSBProxy:getNodeTypeName", argc(L), 1);
    auto* proxy = tessera::luamanual::self<TSBProxy>(L, "ts.TSBProxy", binding);
    auto* node = tsbProxyArgument<Node>(L, 2, "ts.Node", binding);
    const char* name = proxy->getNodeTypeName(node);
    // Null comes back only for a nil node, which the argument check lets through.
    if (name == nullptr) lua_pushnil(L);
    else lua_pushstring(L, name);
    return 1;
}

int lua_tsbproxy_setCallback(lua_State* L)
{
    const char* binding = "lua_tsbproxy_setCallback";
    int count = argc(L);
    if (count != 2 && count != 3) {
        return luaL_error(L, kTsbProxyCountErrorLead, "ts.TSBProxy:setCallback", count, 2);
    }
    auto* proxy = tessera::luamanual::self<TSBProxy>(L, "ts.TSBProxy", binding);
    auto* node = tsbProxyArgument<Node>(L, 2, "ts.Node", binding);
    // Without a mask only bit 0 is set, so a control gets the handler for its first event type
    // alone.
    int controlEvents = count == 3 ? static_cast<int>(lua_tonumber(L, 4)) : 1;
    // The function is stored after the checks on self and node, because an error raised there does
    // not return and would leave a stored function that nobody releases.
    int handler = tessera::luamanual::storeFunction(L, 3);
    // A node that takes no handler must not keep the stored function alive for ever.
    if (!proxy->setCallback(node, handler, controlEvents) && handler != 0) {
        tessera::LuaEngine::getInstance()->removeScriptHandler(handler);
    }
    return 0;
}

// Takes a file name, then optionally an owner and a size: counts of 1, 2 and 3 pick the matching
// overload of loadNodeGraphFromFile.
int lua_tessera_scenebuilder_TSBReader_load(lua_State* L)
{
    const char* binding = "lua_tessera_scenebuilder_TSBReader_load";
    int count = argc(L);
    if (count < 1 || count > 3) return luaL_error(L, tessera::luamanual::kCountError, "ts.TSBReader:load", count, 1);
    auto* reader = tessera::luamanual::self<TSBReader>(L, "ts.TSBReader", binding);
    // Read before fileName exists: a Lua error raised here leaves the function without returning,
    // which could skip the string's destructor.
    tessera::Ref* owner = count >= 2 ? tsbProxyArgument<tessera::Ref>(L, 3, "ts.Ref", binding) : nullptr;
    std::string fileName;
    // A name that cannot be converted ends the call with no results, and the reader is not called.
    if (!luaconv_read_string(L, 2, &fileName)) return 0;
    Node* root = nullptr;
    if (count == 1) {
        root = reader->loadNodeGraphFromFile(fileName.c_str());
    } else if (count == 2) {
        root = reader->loadNodeGraphFromFile(fileName.c_str(), owner);
    } else {
        tessera::Size size;
        if (!luaconv_read_size(L, 4, &size)) return 0;
        root = reader->loadNodeGraphFromFile(fileName.c_str(), owner, size);
    }
    tsbProxyPushNode(L, root);
    return 1;
}

int lua_tessera_scenebuilder_TSBAnimationManager_setCallFuncForLuaCallbackNamed(lua_State* L)
{
    const char* binding = "lua_tessera_scenebuilder_TSBAnimationManager_setCallFuncForLuaCallbackNamed";
    if (argc(L) != 2) {
        return luaL_error(L, tessera::luamanual::kCountError, "ts.TSBAnimationManager:setCallFuncForLuaCallbackNamed",
                          argc(L), 2);
    }
    auto* manager = tessera::luamanual::self<TSBAnimationManager>(L, "ts.TSBAnimationManager", binding);
    auto* callFunc = tsbProxyArgument<tessera::CallFunc>(L, 2, "ts.CallFunc", binding);
    const char* key = tolua_tostring(L, 3, nullptr);
    // A nil key becomes an empty string, so the manager is never handed a null pointer as key.
    manager->setCallFuncForLuaCallbackNamed(callFunc, key != nullptr ? key : "");
    return 0;
}

// The row of nulls ends the list; new functions go above it.
const luaL_Reg kTsbReaderFunctions[] = {
    {"load", lua_tessera_scenebuilder_TSBReader_load},
    {nullptr, nullptr},
};

const luaL_Reg kTsbAnimationManagerFunctions[] = {
    {"setCallFuncForLuaCallbackNamed", lua_tessera_scenebuilder_TSBAnimationManager_setCallFuncForLuaCallbackNamed},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {

// Each tolua_beginmodule pushes a table that its tolua_endmodule pops, so the three calls of each
// must stay paired: the globals, "ts" and the class. The type is declared first because
// tolua_cclass needs its metatable.
int register_tsbproxy_bindings(lua_State* L)
{
    tolua_usertype(L, "ts.TSBProxy");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ts", 0);
    tolua_beginmodule(L, "ts");
    // With "ts.Layer" as base, scripts can call the layer's methods on a proxy too.
    tolua_cclass(L, "TSBProxy", "ts.TSBProxy", "ts.Layer", nullptr);
    tolua_beginmodule(L, "TSBProxy");
    tolua_function(L, "create", lua_tsbproxy_create);
    tolua_function(L, "createTSBReader", lua_tsbproxy_createTSBReader);
    tolua_function(L, "readTSBFromFile", lua_tsbproxy_readTSBFromFile);
    tolua_function(L, "getNodeTypeName", lua_tsbproxy_getNodeTypeName);
    tolua_function(L, "setCallback", lua_tsbproxy_setCallback);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Ties the C++ run-time type name to the Lua type.
    luaconv_register_type(typeid(TSBProxy).name(), "TSBProxy", "ts.TSBProxy");
    return 1;
}

int register_scenebuilder_manual_bindings(lua_State* L)
{
    register_tsbproxy_bindings(L);
    luamanual::addFunctions(L, "ts.TSBReader", kTsbReaderFunctions);
    luamanual::addFunctions(L, "ts.TSBAnimationManager", kTsbAnimationManagerFunctions);
    return 0;
}

int open_scenebuilder_bindings(lua_State* L)
{
    if (L == nullptr) return 0;
    // The value is popped at the end whether or not it is a table, which leaves the caller's stack
    // as it was.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // Must come first: the hand-written functions are added to "ts.TSBReader" and
        // "ts.TSBAnimationManager", which are generated classes.
        register_all_tessera_scenebuilder(L);
        register_scenebuilder_manual_bindings(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
