/*
 * Lets scripts create skeletal animation nodes, play animations on them and listen to their track
 * events. Registering a listener stores the Lua function as a handler id, captures that id in a
 * callback on the node and records it with ScriptHandlerMgr. When the event fires, the callback
 * goes through sendSpineEventToLua, which builds an event table and runs the handler. The node's
 * destructor removes its recorded handlers. Listeners may run while a binding is still busy, so
 * the animation bindings rebuild their stack before returning.
 */
#include "tessera/scripting/lua-bindings/manual/spine/TSLuaSpineManual.h"

#include <cstdio>
#include <new>
#include <typeinfo>

#include "tessera/core/TSUtils.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaVariant.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

namespace {

constexpr const char* kSpineAnimationLuaType = "sp.SkeletonAnimation";
// Indexed by event kind, so the order must follow the values of the skeletal::EVENT_ constants.
// sendSpineEventToLua lets only 0 to 3 through to this array.
constexpr const char* kSpineEventTypes[] = {"start", "end", "complete", "event"};

int spineTypeError(lua_State* L, const char* function, tolua_Error* err) {
    // No local with a destructor: tolua_error does not return.
    char message[96];
    // The leading "#f" tells tolua_error that a function argument had the wrong type, and it then
    // adds the details held in err. A name too long for the buffer is cut off, not written past
    // its end.
    std::snprintf(message, sizeof message, "#ferror in function '%s'.", function);
    tolua_error(L, message, err);
    return 0;
}

// A null node raises a Lua error, which does not return, so callers use the result without testing
// it.
spine::SkeletonAnimation* spineSelf(lua_State* L, const char* function) {
    auto* node = static_cast<spine::SkeletonAnimation*>(tolua_tousertype(L, 1, nullptr));
    if (node == nullptr) {
        char message[96];
        std::snprintf(message, sizeof message, "invalid 'self' in function '%s'", function);
        tolua_error(L, message, nullptr);
    }
    return node;
}

// The node as the only result. Listeners that ran during the call reached Lua through the
// handler call, which empties this frame's stack: the node is pushed again, not kept.
int spinePushSelf(lua_State* L, spine::SkeletonAnimation* node) {
    lua_settop(L, 0);
    toluafix_push_ref_object(L, static_cast<int>(node->_ID), &node->_luaID, node, kSpineAnimationLuaType);
    return 1;
}

int lua_tessera_spine_SkeletonAnimation_create(lua_State* L) {
    // Leaves out the class table at index 1. Two arguments are the skeleton and atlas files, and a
    // third is the scale at index 4.
    const int given = lua_gettop(L) - 1;
    if (given != 2 && given != 3) {
        return luaL_error(L, "'createWithFile' function of SkeletonAnimation has wrong number of arguments: %d, "
                             "was expecting %d\n",
                          given, 2);
    }
    const char* skeleton = tolua_tostring(L, 2, "");
    const char* atlas = tolua_tostring(L, 3, "");
    const float scale = given == 3 ? static_cast<float>(tolua_tonumber(L, 4, 1)) : 1.0f;
    LuaSkeletonAnimation* node = LuaSkeletonAnimation::createWithFile(skeleton, atlas, scale);
    // A failed load gives the script nil instead of an error, so scripts should test the result.
    if (node == nullptr) {
        lua_pushnil(L);
        return 1;
    }
    // The node is a LuaSkeletonAnimation but goes by the Lua type of its base. Scripts see one
    // class and still get the handler clean-up of the derived destructor.
    toluafix_push_ref_object(L, static_cast<int>(node->_ID), &node->_luaID, node, kSpineAnimationLuaType);
    return 1;
}

int tolua_Tessera_TSSkeletonAnimation_registerSpineEventHandler00(lua_State* L) {
    tolua_Error err;
    // Index 4 must be empty: the call takes exactly the node, a function and the event kind.
    if (!tolua_isusertype(L, 1, kSpineAnimationLuaType, 0, &err) ||
        !toluafix_check_function(L, 2, "LUA_FUNCTION", 0, &err) || !tolua_isnumber(L, 3, 0, &err) ||
        !tolua_isnoobj(L, 4, &err)) {
        return spineTypeError(L, "registerSpineEventHandler", &err);
    }
    auto* node = static_cast<spine::SkeletonAnimation*>(tolua_tousertype(L, 1, nullptr));
    if (node == nullptr) return 0;
    // Stored only once the arguments have passed, so the error path above has nothing to release.
    const int id = toluafix_store_function(L, 2);
    const int kind = utils::clampToInt(tolua_tonumber(L, 3, 0));
    // Each callback holds the node as a plain pointer, without retaining it, and the id by value.
    // Only the complete event passes a loop count and only the user event passes event data; the
    // others send 0 and null.
    switch (kind) {
    case skeletal::EVENT_START:
        node->setStartListener([node, id](int track) { sendSpineEventToLua(node, id, skeletal::EVENT_START, track, 0, nullptr); });
        break;
    case skeletal::EVENT_END:
        node->setEndListener([node, id](int track) { sendSpineEventToLua(node, id, skeletal::EVENT_END, track, 0, nullptr); });
        break;
    case skeletal::EVENT_COMPLETE:
        node->setCompleteListener([node, id](int track, int loops) {
            sendSpineEventToLua(node, id, skeletal::EVENT_COMPLETE, track, loops, nullptr);
        });
        break;
    case skeletal::EVENT_USER:
        node->setEventListener([node, id](int track, const skeletal::Event* event) {
            sendSpineEventToLua(node, id, skeletal::EVENT_USER, track, 0, event);
        });
        break;
    default:
        // Nothing will ever call it: give the stored function back.
        LuaEngine::getInstance()->removeScriptHandler(id);
        // Returns before the registration below, so the released id is not recorded for the node.
        return 0;
    }
    // The handler type is SkeletonStart plus the kind, so kind 2 is recorded as SkeletonStart + 2.
    // The four types must stay consecutive and in the order of the event kinds, because
    // unregistering computes the type in the same way.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(
        node, id, static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(ScriptHandlerMgr::HandlerType::SkeletonStart) + kind));
    return 0;
}

int tolua_Tessera_TSSkeletonAnimation_unregisterSpineEventHandler00(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, kSpineAnimationLuaType, 0, &err) || !tolua_isnumber(L, 2, 0, &err) ||
        !tolua_isnoobj(L, 3, &err)) {
        return spineTypeError(L, "unregisterSpineEventHandler", &err);
    }
    auto* node = static_cast<spine::SkeletonAnimation*>(tolua_tousertype(L, 1, nullptr));
    if (node == nullptr) return 0;
    int kind = utils::clampToInt(tolua_tonumber(L, 2, 0));
    // A kind outside the range counts as EVENT_START, so passing 99 removes the start handler.
    // Registration treats such a kind differently and refuses it.
    if (kind < skeletal::EVENT_START || kind > skeletal::EVENT_USER) kind = skeletal::EVENT_START;
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(
        node, static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(ScriptHandlerMgr::HandlerType::SkeletonStart) + kind));
    return 0;
}

int lua_tessera_spine_SkeletonAnimation_setBlendFunc(lua_State* L) {
    // Three values are the node, the source factor and the destination factor.
    if (lua_gettop(L) != 3) {
        // Other forms go to the renderer's generated setter, which takes one table.
        const int count = lua_gettop(L);
        // tolua keeps class tables in the registry under their type names. Fetching the renderer's
        // table by name avoids finding this same function again through the node.
        lua_pushstring(L, "sp.SkeletonRenderer");
        lua_rawget(L, LUA_REGISTRYINDEX);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "setBlendFunc");
            lua_rawget(L, -2);
            // Drops the class table and leaves the function on top. If the class was not found,
            // the top is not a function either, so one test below covers both cases.
            lua_remove(L, -2);
        }
        if (!lua_isfunction(L, -1)) return luaL_error(L, "'setBlendFunc' of sp.SkeletonRenderer is not registered");
        // lua_call wants the function beneath its arguments. For a node and a table, count is 2
        // and the stack becomes function, node, table. The count was taken before the lookup
        // pushed anything.
        lua_insert(L, 1);
        lua_call(L, count, LUA_MULTRET);
        // The call consumed the function and its arguments, so all that remains on the stack is
        // results.
        return lua_gettop(L);
    }
    spine::SkeletonAnimation* node = spineSelf(L, "lua_tessera_spine_SkeletonAnimation_setBlendFunc");
    int32_t src = 0, dst = 0;
    if (!luaconv_read_int32(L, 2, &src) || !luaconv_read_int32(L, 3, &dst)) return 0;
    node->setBlendFunc(BlendFunc{uint32_t(src), uint32_t(dst)});
    return 0;
}

int lua_tessera_spine_SkeletonAnimation_setAnimation(lua_State* L) {
    // The stack holds the node, track, name and loop flag. The message leaves out the node, hence
    // the minus one.
    if (lua_gettop(L) != 4) return luaL_error(L, luamanual::kCountErrorBlank, "setAnimation", lua_gettop(L) - 1, 3);
    spine::SkeletonAnimation* node = spineSelf(L, "lua_tessera_spine_SkeletonAnimation_setAnimation");
    int32_t track = 0;
    bool loop = false;
    {
        // The inner block destroys the string before spinePushSelf calls into Lua, where an error
        // could leave the function without running destructors.
        std::string name;
        // The runtime refuses a track outside its range: a track past the int32 range must not wrap into it.
        if (!luamanual::wholeNumberIn(L, 2, INT32_MIN, INT32_MAX, &track) || !luaconv_read_string(L, 3, &name) ||
            !luaconv_read_bool(L, 4, &loop)) {
            // A bad argument ends the call with no result and leaves the animation unchanged; a
            // good call returns the node, so scripts can chain calls.
            return 0;
        }
        node->setAnimation(track, name, loop);
    }
    return spinePushSelf(L, node);
}

int lua_tessera_spine_SkeletonAnimation_addAnimation(lua_State* L) {
    const int top = lua_gettop(L);
    if (top != 4 && top != 5) return luaL_error(L, luamanual::kCountErrorBlank, "addAnimation", top - 1, 3);
    spine::SkeletonAnimation* node = spineSelf(L, "lua_tessera_spine_SkeletonAnimation_addAnimation");
    int32_t track = 0;
    bool loop = false;
    double delay = 0;
    {
        std::string name;
        // The tests stop at the first failure, and the delay is read only when a fifth value was
        // given. Otherwise it stays 0.
        if (!luamanual::wholeNumberIn(L, 2, INT32_MIN, INT32_MAX, &track) || !luaconv_read_string(L, 3, &name) ||
            !luaconv_read_bool(L, 4, &loop) || (top == 5 && !luaconv_read_double(L, 5, &delay))) {
            return 0;
        }
        node->addAnimation(track, name, loop, static_cast<float>(delay));
    }
    return spinePushSelf(L, node);
}

// These go into the table of "sp.SkeletonAnimation", so its setBlendFunc hides the renderer's
// without replacing it, and the fallback can still reach that one.
const luaL_Reg kSpineSkeletonAnimationFunctions[] = {
    {"create", lua_tessera_spine_SkeletonAnimation_create},
    {"registerSpineEventHandler", tolua_Tessera_TSSkeletonAnimation_registerSpineEventHandler00},
    {"unregisterSpineEventHandler", tolua_Tessera_TSSkeletonAnimation_unregisterSpineEventHandler00},
    {"setBlendFunc", lua_tessera_spine_SkeletonAnimation_setBlendFunc},
    {"addAnimation", lua_tessera_spine_SkeletonAnimation_addAnimation},
    {"setAnimation", lua_tessera_spine_SkeletonAnimation_setAnimation},
    {nullptr, nullptr},
};

} // namespace

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                           const std::string& atlasFile, float scale) {
    auto* node = new (std::nothrow) LuaSkeletonAnimation();
    if (node != nullptr && node->initWithFile(skeletonDataFile, atlasFile, scale)) {
        node->autorelease();
        return node;
    }
    // Covers both failures: deleting null does nothing, and a node whose files did not load is not
    // in the autorelease pool yet.
    delete node;
    return nullptr;
}

// ScriptHandlerMgr knows the node by its address, so entries left behind would refer to a dead
// object.
LuaSkeletonAnimation::~LuaSkeletonAnimation() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

void sendSpineEventToLua(spine::SkeletonAnimation* node, int id, int kind, int trackIndex, int loopCount,
                         const skeletal::Event* event) {
    // The bounds on kind also guard the index into kSpineEventTypes. An id of 0 stands for no
    // handler.
    if (node == nullptr || id == 0 || kind < 0 || kind > 3) return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    if (stack == nullptr || stack->getLuaState() == nullptr) return;
    const skeletal::TrackEntry* entry = skeletal::getCurrentTrackEntry(node->getState(), trackIndex);
    // The track may have no current entry, or an entry without an animation; the script then gets
    // an empty name and not nil.
    const char* animation = entry != nullptr && entry->animation != nullptr ? entry->animation->name.c_str() : "";
    LuaVariantDict table;
    table["type"] = LuaVariant(kSpineEventTypes[kind]);
    table["trackIndex"] = LuaVariant(trackIndex);
    table["animation"] = LuaVariant(animation);
    // The second completed loop of "walk" on track 0 arrives as type "complete", trackIndex 0,
    // animation "walk" and loopCount 2. The other kinds report 0 whatever was passed.
    table["loopCount"] = LuaVariant(kind == skeletal::EVENT_COMPLETE ? loopCount : 0);
    // Only user events carry "eventData", so scripts must expect the field to be absent for the
    // rest.
    if (kind == skeletal::EVENT_USER && event != nullptr) {
        LuaVariantDict data;
        data["name"] = LuaVariant(event->data != nullptr ? event->data->name.c_str() : "");
        data["intValue"] = LuaVariant(event->intValue);
        data["floatValue"] = LuaVariant(event->floatValue);
        data["stringValue"] = LuaVariant(event->stringValue.c_str());
        table["eventData"] = LuaVariant(data);
    }
    stack->pushVariantDict(table);
    // The 1 counts the table just pushed as the handler's single argument.
    stack->executeHandler(id, 1);
}

int register_spine_manual_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    luamanual::addFunctions(L, kSpineAnimationLuaType, kSpineSkeletonAnimationFunctions);
    // The derived class is recorded under the Lua type of its base, matching how create pushes it.
    recordLuaTypeName(typeid(LuaSkeletonAnimation).name(), "SkeletonAnimation", kSpineAnimationLuaType);
    return 0;
}

int open_spine_bindings(lua_State* L) {
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated classes come first, since the hand-written functions are added to the
        // table of one of them.
        register_all_tessera_spine(L);
        register_spine_manual_bindings(L);
    }
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
