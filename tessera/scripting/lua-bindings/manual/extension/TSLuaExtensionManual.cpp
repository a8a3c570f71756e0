/*
 * Connects extension controls, list views and asset updaters to Lua functions. Registration stores
 * a function as an integer id under an object and a handler type; when the engine calls a delegate
 * or data source made here, that object packs the arguments and has the function looked up by the
 * same pair. Scripts name an event by a small number that is added to a base HandlerType, so the
 * order of that enum is part of their interface. For views, setDelegate installs the forwarding
 * object and registerScriptHandler supplies the function it looks for.
 */
#include "tessera/scripting/lua-bindings/manual/extension/TSLuaExtensionManual.h"

#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/core/deprecated/TSDictionary.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/extension/TSControl.h"
#include "tessera/updater/TSAssetsManager.h"
#include "tessera/updater/TSEventListenerAssetsManagerEx.h"

namespace tessera {

using HandlerType = ScriptHandlerMgr::HandlerType;

// The record names this delegate as the source, which is why the binding registers the updater's
// functions under the delegate and not under the updater. It holds the address of a parameter, so
// the code has to be read before handleEvent returns.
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

void LuaScrollViewDelegate::scrollViewDidScroll(extension::ScrollView* view) {
    if (view == nullptr) return;
    // Functions are registered under the view itself, not this delegate. An id of 0 means the
    // script has none for scrolling, and no event is built.
    int handler = ScriptHandlerMgr::getInstance()->findScriptHandler(view, HandlerType::ScrollViewScroll);
    if (handler == 0) return;
    CommonEventData data(handler, "");
    ScriptEvent event(kCommonEvent, &data);
    LuaEngine::getInstance()->sendEvent(&event);
}

void LuaScrollViewDelegate::scrollViewDidZoom(extension::ScrollView* view) {
    if (view == nullptr) return;
    int handler = ScriptHandlerMgr::getInstance()->findScriptHandler(view, HandlerType::ScrollViewZoom);
    if (handler == 0) return;
    CommonEventData data(handler, "");
    ScriptEvent event(kCommonEvent, &data);
    LuaEngine::getInstance()->sendEvent(&event);
}

namespace {

// Common path of the table delegate. Unlike LuaScrollViewDelegate it does not look up the id
// first; it names the view and the type and leaves the search to handleEvent. Scroll and zoom pass
// a null cell because they concern the whole view.
void luaTableViewSend(extension::ScrollView* view, HandlerType type, extension::TableViewCell* cell) {
    if (view == nullptr) return;
    BasicScriptData data(view, cell);
    LuaEngine::getInstance()->handleEvent(type, &data);
}

} // namespace

void LUA_TableViewDelegate::scrollViewDidScroll(extension::ScrollView* view) {
    luaTableViewSend(view, HandlerType::ScrollViewScroll, nullptr);
}

void LUA_TableViewDelegate::scrollViewDidZoom(extension::ScrollView* view) {
    luaTableViewSend(view, HandlerType::ScrollViewZoom, nullptr);
}

void LUA_TableViewDelegate::cellTouched(extension::TableView* table, extension::TableViewCell* cell) {
    // A null cell is dropped here, as luaTableViewSend would accept it and pass on a touch without
    // a cell; the three cell events below do the same.
    if (cell != nullptr) luaTableViewSend(table, HandlerType::TableCellTouched, cell);
}

void LUA_TableViewDelegate::cellHighlighted(extension::TableView* table, extension::TableViewCell* cell) {
    if (cell != nullptr) luaTableViewSend(table, HandlerType::TableCellHighlight, cell);
}

void LUA_TableViewDelegate::cellUnhighlighted(extension::TableView* table, extension::TableViewCell* cell) {
    if (cell != nullptr) luaTableViewSend(table, HandlerType::TableCellUnhighlight, cell);
}

void LUA_TableViewDelegate::cellWillRecycle(extension::TableView* table, extension::TableViewCell* cell) {
    if (cell != nullptr) luaTableViewSend(table, HandlerType::TableCellWillRecycle, cell);
}

Size LUA_TableViewDataSource::tableCellSizeForIndex(extension::TableView* table, ssize_t idx) {
    Size size = Size::ZERO;
    if (table == nullptr) return size;
    BasicScriptData data(table, &idx);
    // The lambda writes to a local by reference, so it has to run before handleEventWithResults
    // returns. With fewer than two results the size stays zero.
    LuaEngine::getInstance()->handleEventWithResults(
        HandlerType::TableCellSizeForIndex, &data, 2, [&size](lua_State* L, int count) {
            // The last result is on top.
            if (count >= 2) {
                // A script that returns 120, 40 leaves 40 on top, so the height is read first and
                // the width, 120, after the pop.
                size.height = static_cast<float>(tolua_tonumber(L, -1, 0));
                lua_pop(L, 1);
                size.width = static_cast<float>(tolua_tonumber(L, -1, 0));
                lua_pop(L, 1);
            }
        });
    return size;
}

extension::TableViewCell* LUA_TableViewDataSource::tableCellAtIndex(extension::TableView* table, ssize_t idx) {
    extension::TableViewCell* cell = nullptr;
    if (table == nullptr) return cell;
    BasicScriptData data(table, &idx);
    LuaEngine::getInstance()->handleEventWithResults(
        HandlerType::TableCellAtIndex, &data, 1, [&cell](lua_State* L, int count) {
            if (count < 1) return;
            // Only a live cell is taken; anything else is the skipped row of the table.
            tolua_Error error;
            // The type test comes before the static_cast, which checks nothing itself. When it
            // fails, the message is logged, the value is still popped and the table gets a null
            // cell.
            if (tolua_isusertype(L, -1, "ts.TableViewCell", 0, &error)) {
                cell = static_cast<extension::TableViewCell*>(luamanual::objectAt(L, -1, "ts.TableViewCell"));
            } else {
                log("TableView: the cell handler gave no ts.TableViewCell");
            }
            lua_pop(L, 1);
        });
    return cell;
}

ssize_t LUA_TableViewDataSource::numberOfCellsInTableView(extension::TableView* table) {
    ssize_t count = 0;
    if (table == nullptr) return count;
    // The other table queries pass an index in this place; a count has none, so the record points
    // at a zero.
    ssize_t unused = 0;
    BasicScriptData data(table, &unused);
    LuaEngine::getInstance()->handleEventWithResults(
        HandlerType::TableViewCellCount, &data, 1, [&count](lua_State* L, int results) {
            if (results < 1) return;
            // Without a result the count stays 0, and a fraction is cut off, so 7.9 gives 7 rows.
            count = static_cast<ssize_t>(tolua_tonumber(L, -1, 0));
            lua_pop(L, 1);
        });
    return count;
}

namespace {

using luamanual::argc;
using luamanual::countError;
using luamanual::invalidArguments;

int lua_tessera_extension_AssetsManager_new(lua_State* L) {
    if (argc(L) != 3) return countError(L, "ts.AssetsManager:new", argc(L), 3);
    for (int i = 2; i <= 4; ++i) {
        // The exact type is tested because lua_isstring would also accept numbers. The three
        // strings are at 2 to 4, after the class at 1.
        if (lua_type(L, i) != LUA_TSTRING) return invalidArguments(L, "lua_tessera_extension_AssetsManager_new");
    }
    auto* manager = new extension::AssetsManager(lua_tostring(L, 2), lua_tostring(L, 3), lua_tostring(L, 4));
    // Hands the creation reference to the autorelease pool, so an updater that nothing else
    // retains ends with the pool.
    manager->autorelease();
    luamanual::pushObject(L, manager, "ts.AssetsManager");
    return 1;
}

// Takes a function and the number of the outcome it is for, so a script calls it once for each of
// progress, success and error. The first call creates the delegate and later ones add to it.
int lua_tessera_extension_AssetsManager_setDelegate(lua_State* L) {
    auto* manager = luamanual::self<extension::AssetsManager>(L, "ts.AssetsManager",
                                                              "lua_tessera_extension_AssetsManager_setDelegate");
    if (argc(L) != 2) return countError(L, "ts.AssetsManager:setDelegate", argc(L), 2);
    if (!lua_isfunction(L, 2) || !lua_isnumber(L, 3)) {
        return invalidArguments(L, "lua_tessera_extension_AssetsManager_setDelegate");
    }
    // Progress, success and error: any other number names no outcome, and would name another
    // handler type (or overflow the sum) if added to the first.
    constexpr int kKinds = static_cast<int>(HandlerType::AssetsManagerError) -
                           static_cast<int>(HandlerType::AssetsManagerProgress) + 1;
    const int kind = luamanual::handlerKind(L, 3, kKinds);
    // Leaves before the function is stored, so a rejected number keeps no Lua function alive.
    if (kind < 0) return 0;
    // The cast gives null when there is no delegate or it is of another class; both lead to a new
    // one. Reusing an existing one matters because functions from earlier calls are registered
    // under it.
    auto* delegate = dynamic_cast<LuaAssetsManagerDelegateProtocol*>(manager->getDelegate());
    if (delegate == nullptr) {
        delegate = new LuaAssetsManagerDelegateProtocol();
        manager->setUserObject(delegate);
        // Kept alive with the updater: the script may put another user object in its place.
        manager->keepAlongside("script delegate", delegate);
        manager->setDelegate(delegate);
        // The updater keeps the delegate through the calls above, so the creation reference can
        // go; releasing it before them would destroy the object.
        delegate->release();
    }
    const int handler = luamanual::storeFunction(L, 2);
    // Kind 0 is AssetsManagerEvent itself and kind 2 the type two places after it.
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
    // The listener is called long after this function returns, so the closure copies only the
    // integer id and fetches the engine's stack for each event.
    auto* listener = extension::EventListenerAssetsManagerEx::create(
        manager, [handler](extension::EventAssetsManagerEx* event) {
            LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
            if (event != nullptr) {
                stack->pushObject(event, "ts.EventAssetsManagerEx");
            } else {
                // Nil fills the argument's place, because executeHandler is told of one argument
                // in either case.
                stack->pushNil();
            }
            stack->executeHandler(handler, 1);
            // Drops anything the handler left behind, so results do not pile up from one event to
            // the next.
            stack->clearStack();
        });
    luamanual::pushObject(L, listener, "ts.EventListenerAssetsManagerEx");
    return 1;
}

constexpr const char* kExtensionControlCountError =
    "%s function of Control has wrong number of arguments: %d, was expecting %d\n";
constexpr const char* kExtensionControlUnregisterCountError =
    "%s function of Control  has wrong number of arguments: %d, was expecting %d\n";

// tolua++ writes what it found into the error record whenever the test fails: it needs one.
bool extensionIsNumber(lua_State* L, int index) {
    tolua_Error err;
    return tolua_isnumber(L, index, 0, &err) != 0;
}

int extensionControlMask(lua_State* L, int index) {
    // Clamped first, because casting a double outside the int range is undefined.
    return utils::clampToInt(tolua_tonumber(L, index, 0));
}

// Registers one function for several events at once: each set bit of the mask is its own handler
// type, counted from ControlEvent. A mask with none of the known bits stores nothing.
int lua_tessera_extension_Control_registerControlEventHandler(lua_State* L) {
    auto* control = luamanual::self<extension::Control>(L, "ts.Control",
                                                        "lua_tessera_extension_Control_registerControlEventHandler");
    if (argc(L) != 2) {
        return countError(L, "ts.Control:registerControlEventHandler", argc(L), 2, kExtensionControlCountError);
    }
    if (!lua_isfunction(L, 2) || !extensionIsNumber(L, 3)) {
        return invalidArguments(L, "lua_tessera_extension_Control_registerControlEventHandler");
    }
    const int mask = extensionControlMask(L, 3);
    // Each bit gets its own id of the function: removing one bit releases only its own.
    int handler = 0;
    // Mask 5 stores the function for bit 0 and a duplicate for bit 2, under ControlEvent and
    // ControlEvent + 2. Bits from kEventBits upward are ignored.
    for (int bit = 0; bit < extension::Control::kEventBits; ++bit) {
        if ((mask & (1 << bit)) == 0) continue;
        int id = handler == 0 ? luamanual::storeFunction(L, 2) : LuaEngine::getInstance()->duplicateScriptHandler(handler);
        // The first id stays the source of every later duplicate.
        if (handler == 0) handler = id;
        ScriptHandlerMgr::getInstance()->registerScriptHandler(
            control, id, static_cast<HandlerType>(static_cast<int>(HandlerType::ControlEvent) + bit));
    }
    return 0;
}

// Takes only the mask, since a function is found by control and event type; mask 6 removes those
// of ControlEvent + 1 and ControlEvent + 2.
int lua_tessera_extension_Control_unregisterControlEventHandler(lua_State* L) {
    auto* control = luamanual::self<extension::Control>(
        L, "ts.Control", "lua_tessera_extension_Control_unregisterControlEventHandler");
    if (argc(L) != 1) {
        return countError(L, "ts.Control:unregisterControlEventHandler", argc(L), 1,
                          kExtensionControlUnregisterCountError);
    }
    if (!extensionIsNumber(L, 2)) {
        return invalidArguments(L, "lua_tessera_extension_Control_unregisterControlEventHandler");
    }
    const int mask = extensionControlMask(L, 2);
    // Every set bit is removed, not only the lowest.
    for (int bit = 0; bit < extension::Control::kEventBits; ++bit) {
        if ((mask & (1 << bit)) == 0) continue;
        ScriptHandlerMgr::getInstance()->unregisterScriptHandler(
            control, static_cast<HandlerType>(static_cast<int>(HandlerType::ControlEvent) + bit));
    }
    return 0;
}

// The table's user object is the dictionary that names its Lua delegate and data source; each
// is kept alive with the table apart from it (`keepAlongside`), as the script may replace it.
__Dictionary* extensionTableDictionary(extension::TableView* table) {
    // Null when the table has no user object or the script has set one of another class; a new
    // dictionary then takes that place.
    auto* dict = dynamic_cast<__Dictionary*>(table->getUserObject());
    if (dict == nullptr) {
        dict = __Dictionary::create();
        table->setUserObject(dict);
    }
    return dict;
}

int lua_tessera_extension_ScrollView_setDelegate(lua_State* L) {
    auto* view = luamanual::self<extension::ScrollView>(L, "ts.ScrollView", "lua_tessera_extension_ScrollView_setDelegate");
    if (argc(L) != 0) {
        return luaL_error(L, "'setDelegate' function of ScrollView wrong number of arguments: %d, was expecting %d\n",
                          argc(L), 0);
    }
    auto* delegate = new LuaScrollViewDelegate();
    view->setUserObject(delegate);
    // Kept alive with the view: the script may put another user object in its place.
    view->keepAlongside("scroll view delegate", delegate);
    view->setDelegate(delegate);
    // Comes last, once the view holds the delegate; until then the creation reference is what
    // keeps it alive.
    delegate->release();
    return 0;
}

// The scroll and table views' handler kinds: ScrollViewScroll .. TableViewCellCount.
constexpr int kViewHandlerKinds = static_cast<int>(HandlerType::TableViewCellCount) -
                                  static_cast<int>(HandlerType::ScrollTableEvent) + 1;

// Common body of both registerScriptHandler bindings, which differ only in the type, the names and
// the message format they pass. The function is at index 2 and the kind at 3; kind 0 is
// ScrollTableEvent and the highest, kViewHandlerKinds - 1, is TableViewCellCount.
int extensionRegisterViewHandler(lua_State* L, const char* luaType, const char* luaName, const char* format,
                                 const char* bindingName) {
    auto* view = luamanual::self<Ref>(L, luaType, bindingName);
    if (argc(L) != 2) return countError(L, luaName, argc(L), 2, format);
    if (!lua_isfunction(L, 2) || !extensionIsNumber(L, 3)) return invalidArguments(L, bindingName);
    const int kind = luamanual::handlerKind(L, 3, kViewHandlerKinds);
    if (kind < 0) return 0;  // no such event: nothing would ever call it
    // Stored only after every check has passed, so no early return leaves a function without an
    // owner.
    const int handler = luamanual::storeFunction(L, 2);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(
        view, handler, static_cast<HandlerType>(static_cast<int>(HandlerType::ScrollTableEvent) + kind));
    return 0;
}

// Counterpart of extensionRegisterViewHandler. The kind is at index 2 here because no function is
// passed: view and type are enough to find it, and both sides must compute the type in the same
// way.
int extensionUnregisterViewHandler(lua_State* L, const char* luaType, const char* luaName, const char* format,
                                   const char* bindingName) {
    auto* view = luamanual::self<Ref>(L, luaType, bindingName);
    if (argc(L) != 1) return countError(L, luaName, argc(L), 1, format);
    if (!extensionIsNumber(L, 2)) return invalidArguments(L, bindingName);
    const int kind = luamanual::handlerKind(L, 2, kViewHandlerKinds);
    if (kind < 0) return 0;
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(
        view, static_cast<HandlerType>(static_cast<int>(HandlerType::ScrollTableEvent) + kind));
    return 0;
}

int lua_tessera_extension_ScrollView_registerScriptHandler(lua_State* L) {
    return extensionRegisterViewHandler(L, "ts.ScrollView", "ts.ScrollView:registerScriptHandler",
                                        "%s function of ScrollView has wrong number of arguments: %d, was expecting %d\n",
                                        "lua_tessera_extension_ScrollView_registerScriptHandler");
}

int lua_tessera_extension_ScrollView_unregisterScriptHandler(lua_State* L) {
    return extensionUnregisterViewHandler(
        L, "ts.ScrollView", "ts.ScrollView:unregisterScriptHandler",
        "%s function of ScrollView  has wrong number of arguments: %d, was expecting %d\n",
        "lua_tessera_extension_ScrollView_unregisterScriptHandler");
}

int lua_tessera_extension_TableView_setDelegate(lua_State* L) {
    auto* table = luamanual::self<extension::TableView>(L, "ts.TableView", "lua_tessera_extension_TableView_setDelegate");
    if (argc(L) != 0) {
        return luaL_error(L, "'setDelegate' function of TableView wrong number of arguments: %d, was expecting %d\n",
                          argc(L), 0);
    }
    auto* delegate = new LUA_TableViewDelegate();
    // The dictionary has separate keys for delegate and data source, so setting one leaves the
    // entry of the other alone.
    extensionTableDictionary(table)->setObject(delegate, "TableViewDelegate");
    table->keepAlongside("table view delegate", delegate);
    table->setDelegate(delegate);
    delegate->release();
    return 0;
}

int lua_tessera_extension_TableView_setDataSource(lua_State* L) {
    auto* table =
        luamanual::self<extension::TableView>(L, "ts.TableView", "lua_tessera_extension_TableView_setDataSource");
    if (argc(L) != 0) {
        return luaL_error(L, "'setDataSource' function of TableView wrong number of arguments: %d, was expecting %d\n",
                          argc(L), 0);
    }
    auto* source = new LUA_TableViewDataSource();
    extensionTableDictionary(table)->setObject(source, "TableViewDataSource");
    table->keepAlongside("table view data source", source);
    table->setDataSource(source);
    source->release();
    return 0;
}

// Takes the size at index 2 and an optional container node at 3, and gives the new table a Lua
// data source at once, so a script needs setDataSource only to replace it.
int lua_tessera_extension_TableView_create(lua_State* L) {
    const int given = argc(L);
    if (given != 1 && given != 2) {
        return luaL_error(L, "'create' function of TableView wrong number of arguments: %d, was expecting %d\n", given,
                          1);
    }
    Node* container = nullptr;
    if (given == 2) {
        // The container must be a node: anything else is an invalid argument.
        tolua_Error error;
        if (!tolua_isusertype(L, 3, "ts.Node", 0, &error)) {
            return invalidArguments(L, "lua_tessera_extension_TableView_create");
        }
        container = static_cast<Node*>(luamanual::objectAt(L, 3, "ts.Node"));
    }
    Size size = Size::ZERO;
    // A first argument that is not a table raises no error; the view is then created with zero
    // size.
    if (lua_istable(L, 2)) luaconv_read_size(L, 2, &size);
    auto* source = new LUA_TableViewDataSource();
    extension::TableView* table = extension::TableView::create(source, size, container);
    if (table == nullptr) {
        // Nothing else took over the source, so this release destroys it; the script gets no
        // value.
        source->release();
        return 0;
    }
    // The script has not received the table yet and so cannot have registered functions for it.
    // Questions put to the source now get the defaults, such as 0 cells, and a script has to
    // reload again once its functions are in place.
    table->reloadData();
    __Dictionary* dict = __Dictionary::create();
    dict->setObject(source, "TableViewDataSource");
    // Set directly, without extensionTableDictionary, because a table just created has no
    // dictionary to preserve.
    table->setUserObject(dict);
    table->keepAlongside("table view data source", source);
    source->release();
    luamanual::pushObject(L, table, "ts.TableView");
    return 1;
}

int lua_tessera_extension_TableView_registerScriptHandler(lua_State* L) {
    return extensionRegisterViewHandler(L, "ts.TableView", "ts.TableView:registerScriptHandler",
                                        luamanual::kCountError, "lua_tessera_extension_TableView_registerScriptHandler");
}

int lua_tessera_extension_TableView_unregisterScriptHandler(lua_State* L) {
    return extensionUnregisterViewHandler(L, "ts.TableView", "ts.TableView:unregisterScriptHandler",
                                          luamanual::kCountError,
                                          "lua_tessera_extension_TableView_unregisterScriptHandler");
}

// In this list and those below, the null pair marks the end and must stay last.
const luaL_Reg kExtensionScrollViewFunctions[] = {
    {"setDelegate", lua_tessera_extension_ScrollView_setDelegate},
    {"registerScriptHandler", lua_tessera_extension_ScrollView_registerScriptHandler},
    {"unregisterScriptHandler", lua_tessera_extension_ScrollView_unregisterScriptHandler},
    {nullptr, nullptr},
};

const luaL_Reg kExtensionTableViewFunctions[] = {
    {"setDelegate", lua_tessera_extension_TableView_setDelegate},
    {"setDataSource", lua_tessera_extension_TableView_setDataSource},
    {"create", lua_tessera_extension_TableView_create},
    {"registerScriptHandler", lua_tessera_extension_TableView_registerScriptHandler},
    {"unregisterScriptHandler", lua_tessera_extension_TableView_unregisterScriptHandler},
    {nullptr, nullptr},
};

const luaL_Reg kExtensionControlFunctions[] = {
    {"registerControlEventHandler", lua_tessera_extension_Control_registerControlEventHandler},
    {"unregisterControlEventHandler", lua_tessera_extension_Control_unregisterControlEventHandler},
    {nullptr, nullptr},
};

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

// Finds each class by its Lua type name, so the generated registration has to run before it.
int register_extension_manual_bindings(lua_State* L) {
    // The other classes of the extension module come with their own subsystems.
    luamanual::addFunctions(L, "ts.Control", kExtensionControlFunctions);
    luamanual::addFunctions(L, "ts.ScrollView", kExtensionScrollViewFunctions);
    luamanual::addFunctions(L, "ts.TableView", kExtensionTableViewFunctions);
    luamanual::addFunctions(L, "ts.AssetsManager", kExtensionAssetsManagerFunctions);
    luamanual::addFunctions(L, "ts.EventListenerAssetsManagerEx", kExtensionEventListenerAssetsManagerExFunctions);
    return 0;
}

int open_extension_bindings(lua_State* L) {
    // 0 is returned only without a state; a global "_G" that is not a table registers nothing but
    // still gives 1.
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        register_all_tessera_extension(L);
        // Second, so that entries such as `new` of ts.AssetsManager are added over the generated
        // ones.
        register_extension_manual_bindings(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
