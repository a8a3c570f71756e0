// Hand-written script functions of nodes, the scheduler, call-function and composite
// actions, Bezier actions, menus, menu items and the layer multiplexer.

#include <new>
#include <string>
#include <vector>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSValue.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/text/TSMenu.h"
#include "tessera/text/TSMenuItem.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaCallFunc.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Checks the arguments of script calls on nodes, the scheduler, actions, menus and layers, then
// forwards them to the native objects. Index 1 holds the object or, for the create functions, the
// class, so arguments start at index 2. A Lua function becomes an int id through storeFunction;
// the id goes to the scheduling calls directly or is kept by this manager under an object and a
// handler type, where manualCallFuncFire looks it up. Functions that gather objects in a container
// check them first, since a Lua error raised while the container exists could skip its destructor.
ScriptHandlerMgr* manualNodeHandlers() { return ScriptHandlerMgr::getInstance(); }

// ---- ts.Node ----

int lua_tessera_Node_registerScriptHandler(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_registerScriptHandler");
    if (argc(L) != 1) return countError(L, "ts.Node:registerScriptHandler", argc(L), 1);
    // The id is kept under this node and NodeEvent, the same pair that unregisterScriptHandler
    // passes, so removal needs no id from the script.
    manualNodeHandlers()->registerScriptHandler(node, storeFunction(L, 2), HandlerType::NodeEvent);
    return 0;
}

int lua_tessera_Node_unregisterScriptHandler(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_unregisterScriptHandler");
    if (argc(L) != 0) return countError(L, "ts.Node:unregisterScriptHandler", argc(L), 0);
    manualNodeHandlers()->unregisterScriptHandler(node, HandlerType::NodeEvent);
    return 0;
}

int lua_tessera_Node_scheduleUpdateWithPriorityLua(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_scheduleUpdateWithPriorityLua");
    if (argc(L) != 2) return countError(L, "ts.Node:scheduleUpdateWithPriorityLua", argc(L), 2);
    int handler = storeFunction(L, 2);
    int32_t priority = 0;
    // A priority that is not a number schedules nothing; the function stays stored.
    if (!luaconv_read_int32(L, 3, &priority)) return 0;
    node->scheduleUpdateWithPriorityLua(handler, priority);
    return 0;
}

int lua_tessera_Node_unscheduleUpdate(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_unscheduleUpdate");
    if (argc(L) != 0) return countError(L, "ts.Node:unscheduleUpdate", argc(L), 0);
    node->unscheduleUpdate();
    return 0;
}

// Two numbers, not a table: the call every script makes per object per frame. The
// count is taken first, so the class test may leave its metatable under the results.
int lua_tessera_Node_getPosition(lua_State* L) {
    const int count = lua_gettop(L) - 1;
    void* object = luaconv_self_by_metatable(L, true);
    // The metatable test is the quick path; when it gives null, selfSlow looks the object up by
    // class name instead.
    auto* node = static_cast<Node*>(object != nullptr ? object
                                                      : selfSlow(L, "ts.Node", "lua_tessera_Node_getPosition"));
    // Up to two extra arguments are tolerated: getPosition(1, 2) still returns the position, while
    // three raise the error, whose text names 0 as the expected count.
    if (count > 2) {
        return luaL_error(L, "%s function in Node has wrong number of arguments: %d, was expecting %d\n",
                          "getPosition", count, 0);
    }
    const Vec2& position = node->getPosition();
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

// (x, y) or one table read by `readTable`; the node for chaining, nothing when a value
// does not convert.
template <typename Value, typename ReadTable, typename Apply>
int manualNodePairSetter(lua_State* L, const char* luaName, ReadTable readTable, Apply apply) {
    // The form is chosen by the number of arguments: one goes through readTable, two are read as
    // floats and joined as Value(a, b). So setContentSize(100, 50) has count 2 and applies
    // Size(100, 50). `apply` runs after the reads succeed, so a failed conversion leaves the node
    // unchanged.
    const int count = argc(L);
    if (count == 1) {
        Value value;
        if (!readTable(L, 2, &value)) return 0;
        apply(value);
        return returnSelf(L);
    }
    if (count == 2) {
        float a = 0;
        float b = 0;
        if (!luaconv_read_float(L, 2, &a) || !luaconv_read_float(L, 3, &b)) return 0;
        apply(Value(a, b));
        return returnSelf(L);
    }
    return countError(L, luaName, count, 1);
}

int lua_tessera_Node_setContentSize(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_setContentSize");
    // `Value` is named explicitly because it cannot be deduced from the arguments. The lambdas tie
    // the shared setter to the size converter and to this node.
    return manualNodePairSetter<Size>(
        L, "ts.Node:setContentSize", [](lua_State* S, int i, Size* out) { return luaconv_read_size(S, i, out); },
        [node](const Size& size) { node->setContentSize(size); });
}

int lua_tessera_Node_setAnchorPoint(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_setAnchorPoint");
    return manualNodePairSetter<Vec2>(
        L, "ts.Node:setAnchorPoint", [](lua_State* S, int i, Vec2* out) { return luaconv_read_vec2(S, i, out); },
        [node](const Vec2& point) { node->setAnchorPoint(point); });
}

int lua_tessera_Node_setAdditionalTransform(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_setAdditionalTransform");
    const int count = argc(L);
    if (count == 1 && lua_istable(L, 2)) {
        AffineTransform affine;
        // The affine form is tried first and the matrix after it fails, so a table that both
        // converters accept is applied as an affine transform.
        if (luaconv_read_affinetransform(L, 2, &affine)) {
            node->setAdditionalTransform(affine);
            return returnSelf(L);
        }
        Mat4 matrix;
        if (luaconv_read_mat4(L, 2, &matrix)) {
            node->setAdditionalTransform(&matrix);
            return returnSelf(L);
        }
    }
    // Reached with a wrong count, with an argument that is not a table, and with a table that
    // neither converter reads.
    return countError(L, "ts.Node:setAdditionalTransform", count, 1);
}

int lua_tessera_Node_setRotationQuat(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_setRotationQuat");
    const int count = argc(L);
    Quaternion quat;
    if (count == 1 && luaconv_read_quaternion(L, 2, &quat)) {
        node->setRotationQuat(quat);
        return returnSelf(L);
    }
    return countError(L, "ts.Node:setRotationQuat", count, 1);
}

int lua_tessera_Node_enumerateChildren(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_enumerateChildren");
    if (argc(L) != 2) return countError(L, "enumerateChildren", argc(L), 2, kCountErrorBlank);
    // Tested before storeFunction, so a refused name leaves no stored function.
    if (!luaconv_is_string(L, 2)) return invalidArguments(L, "lua_tessera_Node_enumerateChildren");
    int handler = storeFunction(L, 3);
    // The function may take the node out and let go of it; it is pushed after the walk, so it
    // stays to the end of the frame.
    node->retain();
    node->autorelease();
    {
        // The enclosing braces end the life of the string before the handler is removed and the
        // node is pushed.
        std::string name;
        luaconv_read_string(L, 2, &name);
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        // Each match is pushed as the handler's one argument, and the result goes back to the walk
        // as a bool: 0 becomes false, any other number true.
        node->enumerateChildren(name, [stack, handler](Node* match) {
            stack->pushObject(match, "ts.Node");
            return stack->executeHandler(handler, 1) != 0;
        });
    }
    // One call only: the function is not kept.
    LuaEngine::getInstance()->removeScriptHandler(handler);
    pushObject(L, node, "ts.Node");
    return 1;
}

// The parent link alone is not the tree: the parent's list would still hold the node and visit
// it, while the checks that keep a node from holding its own ancestors walk the links. A script
// moves a node with addChild and removeFromParent; asking for another parent is refused.
int lua_tessera_Node_setParent(lua_State* L) {
    auto* node = self<Node>(L, "ts.Node", "lua_tessera_Node_setParent");
    if (argc(L) != 1) return countError(L, "ts.Node:setParent", argc(L), 1);
    void* parent = nullptr;
    if (!luaconv_read_object(L, 2, "ts.Node", &parent)) return invalidArguments(L, "lua_tessera_Node_setParent");
    // Passing the present parent is accepted without a message. In both cases the node is returned
    // and its parent is left as it was.
    if (static_cast<Node*>(parent) != node->getParent()) {
        log("Node:setParent: refused; a script moves a node with addChild and removeFromParent");
    }
    return returnSelf(L);
}

const luaL_Reg kManualNodeFunctions[] = {
    {"registerScriptHandler", lua_tessera_Node_registerScriptHandler},
    {"unregisterScriptHandler", lua_tessera_Node_unregisterScriptHandler},
    {"scheduleUpdateWithPriorityLua", lua_tessera_Node_scheduleUpdateWithPriorityLua},
    {"unscheduleUpdate", lua_tessera_Node_unscheduleUpdate},
    {"getPosition", lua_tessera_Node_getPosition},
    {"setContentSize", lua_tessera_Node_setContentSize},
    {"setAnchorPoint", lua_tessera_Node_setAnchorPoint},
    {"setAdditionalTransform", lua_tessera_Node_setAdditionalTransform},
    {"setRotationQuat", lua_tessera_Node_setRotationQuat},
    {"enumerateChildren", lua_tessera_Node_enumerateChildren},
    {"setParent", lua_tessera_Node_setParent},
    {nullptr, nullptr},
};

// ---- ts.Scheduler ----

int lua_tessera_Scheduler_scheduleScriptFunc(lua_State* L) {
    auto* scheduler = self<Scheduler>(L, "ts.Scheduler", "lua_tessera_Scheduler_scheduleScriptFunc");
    if (argc(L) != 3) return countError(L, "ts.Scheduler:scheduleScriptFunc", argc(L), 3);
    float interval = 0;
    bool paused = false;
    // All three arguments are checked before storeFunction, so an invalid call stores nothing.
    if (!lua_isfunction(L, 2) || !luaconv_read_float(L, 3, &interval) || !luaconv_read_bool(L, 4, &paused)) {
        return invalidArguments(L, "lua_tessera_Scheduler_scheduleScriptFunc");
    }
    // The scheduler takes the handler id and returns an entry number. The script must keep that
    // number, since unscheduleScriptEntry asks for it and not for the function.
    int entry = scheduler->scheduleScriptFunc(storeFunction(L, 2), interval, paused);
    lua_pushinteger(L, entry);
    return 1;
}

int lua_tessera_Scheduler_unscheduleScriptEntry(lua_State* L) {
    auto* scheduler = self<Scheduler>(L, "ts.Scheduler", "lua_tessera_Scheduler_unscheduleScriptEntry");
    if (argc(L) != 1) return countError(L, "ts.Scheduler:unscheduleScriptEntry", argc(L), 1);
    int32_t entry = 0;
    if (!luaconv_read_int32(L, 2, &entry)) return 0;
    scheduler->unscheduleScriptEntry(entry);
    return 0;
}

const luaL_Reg kManualSchedulerFunctions[] = {
    {"scheduleScriptFunc", lua_tessera_Scheduler_scheduleScriptFunc},
    {"unscheduleScriptEntry", lua_tessera_Scheduler_unscheduleScriptEntry},
    {nullptr, nullptr},
};

// ---- ts.CallFunc ----

// The action's callback: the target (nil without one), then the extra value on the
// first call when it is a table.
void manualCallFuncFire(LuaCallFunc* action, Node* target) {
    // The action's own address is the key, matching the registration in
    // lua_tessera_CallFunc_create. An id of 0 means there is no function to call, and nothing is
    // pushed.
    int handler = manualNodeHandlers()->findScriptHandler(action, HandlerType::CallFuncAction);
    if (handler == 0) return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    lua_State* L = stack->getLuaState();
    // Arguments are passed in push order, so the target becomes the handler's first parameter and
    // a table, if present, the second.
    stack->pushObject(target, "ts.Node");
    int numArgs = 1;
    // True means that a value now lies on top of the stack. Anything but a table must be popped,
    // because the call takes the topmost numArgs values: with a number left there and numArgs 1,
    // the handler would receive the number in place of the target.
    if (action->pushAndReleaseExtraValue()) {
        if (lua_istable(L, -1)) {
            numArgs = 2;
        } else {
            lua_pop(L, 1);
        }
    }
    stack->executeHandler(handler, numArgs);
    // Clears what the call left on the engine's stack, so that repeated firings do not pile up
    // values.
    stack->clearStack();
}

int lua_tessera_CallFunc_create(lua_State* L) {
    const int count = argc(L);
    if (count != 1 && count != 2) return countError(L, "ts.CallFunc:create", count, 1);
    if (!lua_isfunction(L, 2)) return invalidArguments(L, "lua_tessera_CallFunc_create");
    LuaCallFunc* action = LuaCallFunc::create();
    if (action == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    // The callback is a plain function with no captured state. It finds the Lua function through
    // the action it is given, so the handler registered below must use this same object as its
    // key.
    action->initWithFunction(manualCallFuncFire);
    if (count == 2) {
        // The script may be running in a coroutine, and then L is that coroutine's state, which
        // can be collected before the action runs. The engine's state is stored instead; a
        // reference made through L works there too, as all threads of a Lua state share one
        // registry.
        lua_State* main = LuaEngine::getInstance()->getLuaStack()->getLuaState();
        // luaL_ref pops the value it stores, so a copy is pushed and the arguments keep their
        // indexes for storeFunction(L, 2).
        lua_pushvalue(L, 3);
        action->setExtraValue(main, luaL_ref(L, LUA_REGISTRYINDEX));
    }
    manualNodeHandlers()->registerScriptHandler(action, storeFunction(L, 2), HandlerType::CallFuncAction);
    pushObject(L, action, "ts.CallFunc");
    return 1;
}

const luaL_Reg kManualCallFuncFunctions[] = {
    {"create", lua_tessera_CallFunc_create},
    {nullptr, nullptr},
};

// ---- ts.Sequence, ts.Spawn ----

// The actions of a composite: one array table, or the arguments themselves (values
// that are not userdata skipped). With `out` null it only checks, raising for an
// element that is not an action; no local with a destructor exists then.
void manualCollectActions(lua_State* L, const char* bindingName, Vector<FiniteTimeAction*>* out) {
    const int count = argc(L);
    if (count == 1 && lua_istable(L, 2)) {
        // An empty table has length 0, so nothing is checked or added. In this form an element
        // that is not an action is refused, whatever its Lua type.
        const int n = static_cast<int>(lua_objlen(L, 2));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, 2, i);
            void* action = objectAt(L, -1, "ts.FiniteTimeAction");
            // Popping here keeps the stack from growing with the length of the table. The pointer
            // remains usable, because the table at index 2 still refers to the object.
            lua_pop(L, 1);
            if (action == nullptr) {
                invalidArguments(L, bindingName);
                return;
            }
            if (out != nullptr) out->pushBack(static_cast<FiniteTimeAction*>(action));
        }
        return;
    }
    // For create(a, nil, b) the count is 3: the loop visits indexes 2 to 4, skips the nil at 3 and
    // collects a and b in order.
    for (int i = 2; i <= count + 1; ++i) {
        if (lua_type(L, i) != LUA_TUSERDATA) continue;
        void* action = objectAt(L, i, "ts.FiniteTimeAction");
        if (action == nullptr) {
            invalidArguments(L, bindingName);
            return;
        }
        if (out != nullptr) out->pushBack(static_cast<FiniteTimeAction*>(action));
    }
}

template <typename Composite>
int manualCompositeCreate(lua_State* L, const char* luaName, const char* luaType, const char* bindingName) {
    if (argc(L) < 1) return countError(L, luaName, argc(L), 1);
    // This first pass has no container, so a bad element raises its error while nothing needs
    // destroying. The second pass reads the same stack and repeats the same tests, now filling the
    // vector.
    manualCollectActions(L, bindingName, nullptr);
    Composite* composite = nullptr;
    {
        // The inner scope destroys the vector before pushObject works on the Lua stack;
        // `composite` is declared outside to outlive it.
        Vector<FiniteTimeAction*> actions;
        manualCollectActions(L, bindingName, &actions);
        composite = Composite::create(actions);
    }
    pushObject(L, composite, luaType);
    return 1;
}

int lua_tessera_Sequence_create(lua_State* L) {
    return manualCompositeCreate<Sequence>(L, "ts.Sequence:create", "ts.Sequence", "lua_tessera_Sequence_create");
}

int lua_tessera_Spawn_create(lua_State* L) {
    return manualCompositeCreate<Spawn>(L, "ts.Spawn:create", "ts.Spawn", "lua_tessera_Spawn_create");
}

const luaL_Reg kManualSequenceFunctions[] = {
    {"create", lua_tessera_Sequence_create},
    {nullptr, nullptr},
};

const luaL_Reg kManualSpawnFunctions[] = {
    {"create", lua_tessera_Spawn_create},
    {nullptr, nullptr},
};

// ---- ts.BezierBy, ts.BezierTo ----

template <typename Bezier>
int manualBezierCreate(lua_State* L, const char* luaName, const char* luaType) {
    if (argc(L) != 2) return countError(L, luaName, argc(L), 2);
    float duration = 0;
    // Read before the points, so a bad duration returns before there is an array to free.
    if (!luaconv_read_float(L, 2, &duration)) return 0;
    Vec2* points = nullptr;
    int count = 0;
    // On success the array belongs to this function, which has to delete it on every later path.
    if (!luaconv_read_vec2_array(L, 3, &points, &count)) return 0;
    Bezier* action = nullptr;
    // Three points are needed. With five in the table the last two are ignored; with two, `action`
    // stays null and the script gets nothing.
    if (count >= 3) {
        BezierConfig config;
        config.controlPoint1 = points[0];
        config.controlPoint2 = points[1];
        config.endPosition = points[2];
        action = Bezier::create(duration, config);
    }
    // The config holds copies of the points, so the array can go once create has returned, ahead
    // of both exits below.
    delete[] points;
    if (action == nullptr) return 0;
    pushObject(L, action, luaType);
    return 1;
}

int lua_tessera_BezierBy_create(lua_State* L) {
    return manualBezierCreate<BezierBy>(L, "ts.BezierBy:create", "ts.BezierBy");
}

int lua_tessera_BezierTo_create(lua_State* L) {
    return manualBezierCreate<BezierTo>(L, "ts.BezierTo:create", "ts.BezierTo");
}

const luaL_Reg kManualBezierByFunctions[] = {
    {"create", lua_tessera_BezierBy_create},
    {nullptr, nullptr},
};

const luaL_Reg kManualBezierToFunctions[] = {
    {"create", lua_tessera_BezierTo_create},
    {nullptr, nullptr},
};

// ---- menus ----

int lua_tessera_MenuItem_registerScriptTapHandler(lua_State* L) {
    auto* item = self<MenuItem>(L, "ts.MenuItem", "lua_tessera_MenuItem_registerScriptTapHandler");
    if (argc(L) != 1) return countError(L, "ts.MenuItem:registerScriptTapHandler", argc(L), 1);
    manualNodeHandlers()->registerScriptHandler(item, storeFunction(L, 2), HandlerType::MenuItemTap);
    return 0;
}

int lua_tessera_MenuItem_unregisterScriptTapHandler(lua_State* L) {
    auto* item = self<MenuItem>(L, "ts.MenuItem", "lua_tessera_MenuItem_unregisterScriptTapHandler");
    if (argc(L) != 0) return countError(L, "ts.MenuItem:unregisterScriptTapHandler", argc(L), 0);
    manualNodeHandlers()->unregisterScriptHandler(item, HandlerType::MenuItemTap);
    return 0;
}

const luaL_Reg kManualMenuItemFunctions[] = {
    {"registerScriptTapHandler", lua_tessera_MenuItem_registerScriptTapHandler},
    {"unregisterScriptTapHandler", lua_tessera_MenuItem_unregisterScriptTapHandler},
    {nullptr, nullptr},
};

int lua_tessera_MenuItemImage_create(lua_State* L) {
    const int count = argc(L);
    // A single image is refused, with 2 given as the expected count. The accepted calls have no
    // arguments, normal and selected, or those two plus disabled.
    if (count != 0 && count != 2 && count != 3) return countError(L, "ts.MenuItemImage:create", count, 2);
    MenuItemImage* item = nullptr;
    if (count == 0) {
        item = MenuItemImage::create();
    } else {
        // Tests every name before an item is made. A value that is not a string returns nothing
        // instead of reporting invalid arguments.
        for (int i = 2; i <= count + 1; ++i) {
            if (!luaconv_is_string(L, i)) return 0;
        }
        std::string normal;
        std::string selected;
        std::string disabled;
        luaconv_read_string(L, 2, &normal);
        luaconv_read_string(L, 3, &selected);
        if (count == 3) {
            luaconv_read_string(L, 4, &disabled);
            item = MenuItemImage::create(normal, selected, disabled);
        } else {
            item = MenuItemImage::create(normal, selected);
        }
    }
    pushObject(L, item, "ts.MenuItemImage");
    return 1;
}

int lua_tessera_MenuItemLabel_create(lua_State* L) {
    if (argc(L) != 1) return countError(L, "ts.MenuItemLabel:create", argc(L), 1);
    // A nil label returns nothing without an error, while any other value that is not a node is
    // refused as an invalid argument.
    if (lua_isnil(L, 2)) return 0;
    auto* label = static_cast<Node*>(objectAt(L, 2, "ts.Node"));
    if (label == nullptr) return invalidArguments(L, "lua_tessera_MenuItemLabel_create");
    pushObject(L, MenuItemLabel::create(label), "ts.MenuItemLabel");
    return 1;
}

int lua_tessera_MenuItemFont_create(lua_State* L) {
    if (argc(L) != 1) return countError(L, "ts.MenuItemFont:create", argc(L), 1);
    if (!luaconv_is_string(L, 2)) return 0;
    MenuItemFont* item = nullptr;
    {
        std::string text;
        luaconv_read_string(L, 2, &text);
        item = MenuItemFont::create(text);
    }
    pushObject(L, item, "ts.MenuItemFont");
    return 1;
}

int lua_tessera_MenuItemSprite_create(lua_State* L) {
    const int count = argc(L);
    if (count < 2 || count > 3) return countError(L, "ts.MenuItemSprite:create", count, 2);
    // Missing and nil arguments both stay null: create(a, nil) has count 2 and leaves the array as
    // {a, null, null}. An argument that is neither nil nor a node is refused.
    Node* nodes[3] = {nullptr, nullptr, nullptr};
    for (int i = 0; i < count; ++i) {
        if (lua_isnil(L, i + 2)) continue;
        nodes[i] = static_cast<Node*>(objectAt(L, i + 2, "ts.Node"));
        if (nodes[i] == nullptr) return invalidArguments(L, "lua_tessera_MenuItemSprite_create");
    }
    pushObject(L, MenuItemSprite::create(nodes[0], nodes[1], nodes[2]), "ts.MenuItemSprite");
    return 1;
}

// Checks every argument that is a userdata: it must be a live `luaType` object.
void manualCheckObjectArguments(lua_State* L, const char* luaType, const char* bindingName) {
    // Values that are not userdata pass unexamined, since the callers skip them as well when they
    // collect.
    for (int i = 2; i <= lua_gettop(L); ++i) {
        if (lua_type(L, i) == LUA_TUSERDATA && objectAt(L, i, luaType) == nullptr) invalidArguments(L, bindingName);
    }
}

int lua_tessera_MenuItemToggle_create(lua_State* L) {
    if (argc(L) < 1) return countError(L, "ts.MenuItemToggle:create", argc(L), 1);
    // Runs before the toggle is created, so the loop below can cast and add what objectAt returns
    // without testing it again.
    manualCheckObjectArguments(L, "ts.MenuItem", "lua_tessera_MenuItemToggle_create");
    MenuItemToggle* toggle = MenuItemToggle::create();
    if (toggle != nullptr) {
        for (int i = 2; i <= lua_gettop(L); ++i) {
            if (lua_type(L, i) == LUA_TUSERDATA) toggle->addSubItem(static_cast<MenuItem*>(objectAt(L, i, "ts.MenuItem")));
        }
        // Comes after the loop, so that index 0 can refer to the first item added.
        toggle->setSelectedIndex(0);
    }
    pushObject(L, toggle, "ts.MenuItemToggle");
    return 1;
}

int lua_tessera_Menu_create(lua_State* L) {
    manualCheckObjectArguments(L, "ts.MenuItem", "lua_tessera_Menu_create");
    Menu* menu = nullptr;
    // Decided by the argument count, not by how many items are found: create(nil) has count 1 and
    // goes to createWithArray with an empty vector.
    if (argc(L) == 0) {
        menu = Menu::create();
    } else {
        Vector<MenuItem*> items;
        for (int i = 2; i <= lua_gettop(L); ++i) {
            if (lua_type(L, i) == LUA_TUSERDATA) items.pushBack(static_cast<MenuItem*>(objectAt(L, i, "ts.MenuItem")));
        }
        menu = Menu::createWithArray(items);
    }
    pushObject(L, menu, "ts.Menu");
    return 1;
}

template <bool Rows>
int manualMenuAlign(lua_State* L) {
    auto* menu = self<Menu>(L, "ts.Menu", Rows ? "tolua_tessera_Menu_alignItemsInRows"
                                                : "tolua_tessera_Menu_alignItemsInColumns");
    const int count = argc(L);
    // Tested before the ValueVector exists, because luaL_error does not return and could skip its
    // destructor.
    if (count < 1) {
        return luaL_error(L,
                          Rows ? "'alignItemsInRows' has wrong number of arguments in "
                                 "tolua_tessera_Menu_alignItemsInRows: %d, was expecting %d\n"
                               : "'alignItemsInColumns' has wrong number of arguments in "
                                 "tolua_tessera_Menu_alignItemsInColumns: %d, was expecting %d\n",
                          count, 1);
    }
    ValueVector counts;
    if (!luaconv_read_args_valuevector(L, count, &counts)) return 0;
    // Rows is a compile-time constant, so an instantiation takes the same branch on each call:
    // true serves alignItemsInRows, false alignItemsInColumns.
    if (Rows) {
        menu->alignItemsInRowsWithArray(counts);
    } else {
        menu->alignItemsInColumnsWithArray(counts);
    }
    return 0;
}

const luaL_Reg kManualMenuItemImageFunctions[] = {{"create", lua_tessera_MenuItemImage_create}, {nullptr, nullptr}};
const luaL_Reg kManualMenuItemLabelFunctions[] = {{"create", lua_tessera_MenuItemLabel_create}, {nullptr, nullptr}};
const luaL_Reg kManualMenuItemFontFunctions[] = {{"create", lua_tessera_MenuItemFont_create}, {nullptr, nullptr}};
const luaL_Reg kManualMenuItemSpriteFunctions[] = {{"create", lua_tessera_MenuItemSprite_create},
                                                   {nullptr, nullptr}};
const luaL_Reg kManualMenuItemToggleFunctions[] = {{"create", lua_tessera_MenuItemToggle_create},
                                                   {nullptr, nullptr}};
const luaL_Reg kManualMenuFunctions[] = {
    {"create", lua_tessera_Menu_create},
    {"alignItemsInRows", manualMenuAlign<true>},
    {"alignItemsInColumns", manualMenuAlign<false>},
    {nullptr, nullptr},
};

// ---- ts.LayerMultiplex ----

int lua_tessera_LayerMultiplex_create(lua_State* L) {
    if (argc(L) < 1) return countError(L, "ts.LayerMultiplex:create", argc(L), 1);
    for (int i = 2; i <= lua_gettop(L); ++i) {
        if (lua_type(L, i) != LUA_TUSERDATA) continue;
        // The wider class is tested first to separate two errors: a userdata that does not pass as
        // ts.Ref gets this message, while one that does but is not a layer gets the invalid
        // argument one. Both tests run before the vector exists.
        if (objectAt(L, i, "ts.Ref") == nullptr) return luaL_error(L, "error in tolua_tessera_LayerMultiplex_create \n");
        if (objectAt(L, i, "ts.Layer") == nullptr) return invalidArguments(L, "lua_tessera_LayerMultiplex_create");
    }
    LayerMultiplex* multiplex = nullptr;
    {
        Vector<Layer*> layers;
        for (int i = 2; i <= lua_gettop(L); ++i) {
            // Skipped arguments leave no gap: create(a, nil, b) gives a vector of two in which b
            // has index 1, not 2, and this is the order that LayerMultiplex receives.
            if (lua_type(L, i) == LUA_TUSERDATA) layers.pushBack(static_cast<Layer*>(objectAt(L, i, "ts.Layer")));
        }
        multiplex = LayerMultiplex::create(layers);
    }
    pushObject(L, multiplex, "ts.LayerMultiplex");
    return 1;
}

const luaL_Reg kManualLayerMultiplexFunctions[] = {{"create", lua_tessera_LayerMultiplex_create},
                                                   {nullptr, nullptr}};

} // namespace

namespace tessera {
namespace luamanual {

// These pointers give names in luamanual to arrays that are local to the unnamed namespace. They
// are initialized with addresses of static arrays, so they are set before dynamic initialization
// starts.
const luaL_Reg* const kNodeFunctions = kManualNodeFunctions;
const luaL_Reg* const kSchedulerFunctions = kManualSchedulerFunctions;
const luaL_Reg* const kCallFuncFunctions = kManualCallFuncFunctions;
const luaL_Reg* const kSequenceFunctions = kManualSequenceFunctions;
const luaL_Reg* const kSpawnFunctions = kManualSpawnFunctions;
const luaL_Reg* const kBezierByFunctions = kManualBezierByFunctions;
const luaL_Reg* const kBezierToFunctions = kManualBezierToFunctions;
const luaL_Reg* const kMenuItemFunctions = kManualMenuItemFunctions;
const luaL_Reg* const kMenuItemImageFunctions = kManualMenuItemImageFunctions;
const luaL_Reg* const kMenuItemLabelFunctions = kManualMenuItemLabelFunctions;
const luaL_Reg* const kMenuItemFontFunctions = kManualMenuItemFontFunctions;
const luaL_Reg* const kMenuItemSpriteFunctions = kManualMenuItemSpriteFunctions;
const luaL_Reg* const kMenuItemToggleFunctions = kManualMenuItemToggleFunctions;
const luaL_Reg* const kMenuFunctions = kManualMenuFunctions;
const luaL_Reg* const kLayerMultiplexFunctions = kManualLayerMultiplexFunctions;

} // namespace luamanual
} // namespace tessera
