/*
 * Installs the hand-written part of the "tss" script module on top of the generated classes.
 * Armature listeners store the Lua function as a handler id registered on a carrier object, and
 * engine callbacks send event records through that carrier to the Lua engine. Timeline listeners
 * skip the carrier and execute the stored id directly. The remaining functions convert between Lua
 * tables and engine values such as animation infos, bone lists and skin groups.
 * open_studio_bindings must run the generated registrations first, since the manual functions are
 * added to those classes.
 */
#include "tessera/scripting/lua-bindings/manual/studio/TSLuaStudioManual.h"

#include <map>
#include <memory>
#include <string>

#include "tessera/editor-support/armature/TSArmature.h"
#include "tessera/editor-support/armature/TSArmatureAnimation.h"
#include "tessera/editor-support/armature/TSArmatureDataManager.h"
#include "tessera/editor-support/armature/TSBone.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/editor-support/studio/timeline/TSActionTimelineCache.h"
#include "tessera/editor-support/studio/timeline/TSSkeletonNode.h"
#include "tessera/scripting/lua-bindings/auto/TSLuaAutoBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"
#include "tessera/scripting/lua-bindings/manual/studio/TSCustomGUIReader.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

namespace tessera {

using namespace luamanual;

// Carries an armature callback's handler: the handler is registered on the carrier under the
// armature-event type, and the carrier lives as long as the engine keeps the callback.
class LuaArmatureWrapper : public Ref {
public:
    LuaArmatureWrapper() = default;
    ~LuaArmatureWrapper() override = default;

    // Has the signature of a scheduled callback, so that the data manager can call it through
    // SEL_SCHEDULE with the carrier as target. It looks its handler up by carrier and handler
    // type, and a report without a registered handler is dropped.
    virtual void reportLoadProgress(float percent)
    {
        if (ScriptHandlerMgr::getInstance()->findScriptHandler(this, ScriptHandlerMgr::HandlerType::ArmatureEvent) == 0) {
            return;
        }
        send(LuaArmatureWrapperEventData::LuaArmatureWrapperEventType::FILE_ASYNC, &percent);
    }

    // Wraps the payload in two records that live on this stack frame, so they are valid only until
    // handleEvent returns. What `data` points to depends on `kind`: a float for FILE_ASYNC, a
    // LuaArmatureMovementEventData for MOVEMENT_EVENT and a LuaArmatureFrameEventData for
    // FRAME_EVENT.
    void send(LuaArmatureWrapperEventData::LuaArmatureWrapperEventType kind, void* data)
    {
        LuaArmatureWrapperEventData event(kind, data);
        BasicScriptData record(this, &event);
        LuaEngine::getInstance()->handleEvent(ScriptHandlerMgr::HandlerType::ArmatureEvent, &record);
    }
};

namespace {

// A carrier for the function at `index`, autoreleased; the caller's closure retains it.
LuaArmatureWrapper* studioCarrier(lua_State* L, int index, int* handlerOut)
{
    const int handler = storeFunction(L, index);
    auto* carrier = new LuaArmatureWrapper();
    // From here the autorelease pool owns the only reference made here, so a caller that needs the
    // carrier beyond the current pool must have it retained before it returns to the engine.
    carrier->autorelease();
    ScriptHandlerMgr::getInstance()->registerScriptHandler(carrier, handler,
                                                           ScriptHandlerMgr::HandlerType::ArmatureEvent);
    *handlerOut = handler;
    // The id also goes out through handlerOut, which lets the listener closures test for 0 without
    // a lookup.
    return carrier;
}

// Holds the carrier for as long as a closure copy lives.
struct StudioCarrierHold {
    // The list exists for its reference: pushing the carrier retains it, and destroying the hold
    // releases it.
    explicit StudioCarrierHold(LuaArmatureWrapper* carrier) { list.pushBack(carrier); }
    Vector<LuaArmatureWrapper*> list;
};

// Connects a Lua function to the animation's movement events. The function is stored under a
// carrier, and the closure given to the animation packs each event into a record and sends it
// through that carrier.
int lua_tessera_studio_ArmatureAnimation_setMovementEventCallFunc(lua_State* L)
{
    // The count includes self, so 2 means one real argument. luaL_error does not return, which is
    // why the count is tested before anything is stored or allocated.
    if (lua_gettop(L) != 2) {
        return luaL_error(L, "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of "
                             "arguments: %d, was expecting %d\n", argc(L), 1);
    }
    auto* animation = self<studio::ArmatureAnimation>(L, "tss.ArmatureAnimation",
                                                      "lua_tessera_studio_ArmatureAnimation_setMovementEventCallFunc");
    int handler = 0;
    LuaArmatureWrapper* carrier = studioCarrier(L, 2, &handler);
    // A std::function may be copied, and the copies share this one hold. The carrier is released
    // when the last of them is destroyed, for example when the animation gets another listener.
    auto hold = std::make_shared<StudioCarrierHold>(carrier);
    animation->setMovementEventCallFunc(
        [handler, hold](studio::Armature* armature, studio::MovementEventType type, const std::string& id) {
            if (handler == 0) return;
            // The event type travels to the script as its integer value. The record is a local,
            // which is enough because send has finished with it on return.
            LuaArmatureMovementEventData data{armature, static_cast<int>(type), id};
            hold->list.at(0)->send(LuaArmatureWrapperEventData::LuaArmatureWrapperEventType::MOVEMENT_EVENT, &data);
        });
    return 0;
}

// Follows the same steps as the movement listener, with the bone, the event name and the two frame
// indices as payload.
int lua_tessera_studio_ArmatureAnimation_setFrameEventCallFunc(lua_State* L)
{
    if (lua_gettop(L) != 2) {
        return luaL_error(L, "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number of arguments: "
                             "%d, was expecting %d\n", argc(L), 1);
    }
    auto* animation = self<studio::ArmatureAnimation>(L, "tss.ArmatureAnimation",
                                                      "lua_tessera_studio_ArmatureAnimation_setFrameEventCallFunc");
    int handler = 0;
    // Self is resolved before this line, so the function is stored only once there is an animation
    // to attach it to.
    LuaArmatureWrapper* carrier = studioCarrier(L, 2, &handler);
    auto hold = std::make_shared<StudioCarrierHold>(carrier);
    animation->setFrameEventCallFunc(
        [handler, hold](studio::Bone* bone, const std::string& name, int origin, int current) {
            if (handler == 0) return;
            LuaArmatureFrameEventData data{bone, name, origin, current};
            hold->list.at(0)->send(LuaArmatureWrapperEventData::LuaArmatureWrapperEventType::FRAME_EVENT, &data);
        });
    return 0;
}

// The carrier is the loader's target; its reportLoadProgress reaches the function at each pickup.
int lua_tessera_studio_ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L)
{
    // Two call shapes are accepted, counted with self: 3 is (self, config, function) and 5 is
    // (self, image, plist, config, function). A count of 4 is refused.
    const int given = lua_gettop(L);
    if (given != 3 && given != 5) {
        return luaL_error(L, "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of "
                             "arguments: %d, was expecting %d\n", argc(L), 1);
    }
    auto* manager = self<studio::ArmatureDataManager>(L, "tss.ArmatureDataManager",
                                                      "lua_tessera_studio_ArmatureDataManager_addArmatureFileInfoAsync");
    int handler = 0;
    // Converts a member pointer of the carrier class to one of its base. Calling it is valid only
    // on an object that really is a LuaArmatureWrapper, so the target passed beside it must be the
    // carrier.
    const auto progress = static_cast<SEL_SCHEDULE>(&LuaArmatureWrapper::reportLoadProgress);
    if (given == 5) {
        const std::string imagePath = tolua_tostring(L, 2, "");
        const std::string plistPath = tolua_tostring(L, 3, "");
        const std::string configPath = tolua_tostring(L, 4, "");
        // The id written to `handler` is not used further, because reportLoadProgress finds it
        // again through the carrier.
        LuaArmatureWrapper* carrier = studioCarrier(L, 5, &handler);
        manager->addArmatureFileInfoAsync(imagePath, plistPath, configPath, carrier, progress);
    } else {
        const std::string configPath = tolua_tostring(L, 2, "");
        LuaArmatureWrapper* carrier = studioCarrier(L, 3, &handler);
        manager->addArmatureFileInfoAsync(configPath, carrier, progress);
    }
    return 0;
}

// The flag follows Lua truth, so nil and false clear it and any other value, the number 0
// included, sets it.
int lua_tessera_studio_Bone_setIgnoreMovementBoneData(lua_State* L)
{
    if (lua_gettop(L) != 2) {
        return luaL_error(L, "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, "
                             "was expecting %d\n", argc(L), 1);
    }
    auto* bone = self<studio::Bone>(L, "tss.Bone", "lua_tessera_studio_Bone_setIgnoreMovementBoneData");
    bone->setIgnoreMovementBoneData(tolua_toboolean(L, 2, 0) != 0);
    return 0;
}

int lua_tessera_studio_Bone_getIgnoreMovementBoneData(lua_State* L)
{
    if (lua_gettop(L) != 1) {
        return luaL_error(L, "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: %d, "
                             "was expecting %d\n", argc(L), 0);
    }
    auto* bone = self<studio::Bone>(L, "tss.Bone", "lua_tessera_studio_Bone_getIgnoreMovementBoneData");
    lua_pushboolean(L, bone->getIgnoreMovementBoneData());
    return 1;
}

int lua_tessera_studio_ActionTimelineCache_getInstance(lua_State* L)
{
    // A colon call leaves just the class table on the stack, hence a count of 1 for no arguments.
    if (lua_gettop(L) != 1) {
        return countError(L, "tss.ActionTimelineCache:getInstance", argc(L), 0, "%s has wrong number of arguments: "
                                                                                 "%d, was expecting %d\n ");
    }
    // Not reference counted: a plain userdata, cut loose when the instance dies.
    luaconv_push_plain_object(L, studio::timeline::ActionTimelineCache::getInstance(), "tss.ActionTimelineCache");
    return 1;
}

// Works without a carrier: the closure keeps the handler id itself, pushes the frame as
// "tss.Frame" and runs the function with that one argument.
int lua_tessera_studio_ActionTimeline_setFrameEventCallFunc(lua_State* L)
{
    if (lua_gettop(L) != 2) {
        return luaL_error(L, "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: %d, "
                             "was expecting %d\n", argc(L), 1);
    }
    auto* action = self<studio::timeline::ActionTimeline>(L, "tss.ActionTimeline",
                                                          "lua_tessera_studio_ActionTimeline_setFrameEventCallFunc");
    const int handler = storeFunction(L, 2);
    action->setFrameEventCallFunc([L, handler](studio::timeline::Frame* frame) {
        pushObject(L, frame, "tss.Frame");
        LuaEngine::getInstance()->getLuaStack()->executeHandler(handler, 1);
    });
    return 0;
}

// An animation info as a table: "name", "startIndex", "endIndex".
void studioPushAnimationInfo(lua_State* L, const studio::timeline::AnimationInfo& info)
{
    // Each lua_setfield pops the value it stores, so the table is back on top after every pair and
    // index -2 fits all three. The table is left there as the caller's return value.
    lua_newtable(L);
    lua_pushstring(L, info.name.c_str());
    lua_setfield(L, -2, "name");
    lua_pushinteger(L, info.startIndex);
    lua_setfield(L, -2, "startIndex");
    lua_pushinteger(L, info.endIndex);
    lua_setfield(L, -2, "endIndex");
}

// Reads the table in argument 2 into an AnimationInfo. Missing fields do not fail: {name = "run",
// endIndex = 20} gives the name "run", startIndex 0 and endIndex 20.
int lua_tessera_studio_ActionTimeline_addAnimationInfo(lua_State* L)
{
    if (lua_gettop(L) != 2) return countError(L, "tss.ActionTimeline:addAnimationInfo", argc(L), 1);
    auto* action = self<studio::timeline::ActionTimeline>(L, "tss.ActionTimeline",
                                                          "lua_tessera_studio_ActionTimeline_addAnimationInfo");
    if (!lua_istable(L, 2)) return invalidArguments(L, "lua_tessera_studio_ActionTimeline_addAnimationInfo");
    studio::timeline::AnimationInfo info;
    // The three lookups leave their values on the stack, which does not disturb them because the
    // table is addressed by its absolute index 2. One lua_pop(L, 3) clears them together.
    lua_getfield(L, 2, "name");
    // The text is copied into the std::string while the Lua value is still on the stack, as the
    // pointer from lua_tostring may not outlive it. A number also passes lua_isstring, so a name
    // of 5 becomes "5".
    info.name = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_getfield(L, 2, "startIndex");
    // lua_tointeger yields 0 for nil or a value that is not a number.
    info.startIndex = static_cast<int>(lua_tointeger(L, -1));
    lua_getfield(L, 2, "endIndex");
    info.endIndex = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 3);
    action->addAnimationInfo(info);
    return 0;
}

int lua_tessera_studio_ActionTimeline_getAnimationInfo(lua_State* L)
{
    if (lua_gettop(L) != 2) return countError(L, "tss.ActionTimeline:getAnimationInfo", argc(L), 1);
    auto* action = self<studio::timeline::ActionTimeline>(L, "tss.ActionTimeline",
                                                          "lua_tessera_studio_ActionTimeline_getAnimationInfo");
    // lua_tostring returns null for nil, a table or a boolean, and a std::string must not be built
    // from null, so those look up the empty name.
    const char* name = lua_tostring(L, 2);
    studioPushAnimationInfo(L, action->getAnimationInfo(name != nullptr ? name : ""));
    return 1;
}

// The stored function is run with no arguments; the closure needs only the id, since nothing is
// pushed.
int lua_tessera_studio_ActionTimeline_setLastFrameCallFunc(lua_State* L)
{
    if (lua_gettop(L) != 2) return countError(L, "tss.ActionTimeline:setLastFrameCallFunc", argc(L), 1);
    auto* action = self<studio::timeline::ActionTimeline>(L, "tss.ActionTimeline",
                                                          "lua_tessera_studio_ActionTimeline_setLastFrameCallFunc");
    const int handler = storeFunction(L, 2);
    action->setLastFrameCallFunc(
        [handler] { LuaEngine::getInstance()->getLuaStack()->executeHandler(handler, 0); });
    return 0;
}

// The bone lists of a bone node as tables of objects.
int lua_tessera_studio_BoneNode_getChildBones(lua_State* L)
{
    // This getter and the three after it make no argument count check, so surplus arguments are
    // ignored.
    auto* bone = self<studio::timeline::BoneNode>(L, "tss.BoneNode", "lua_tessera_studio_BoneNode_getChildBones");
    pushObjectList(L, bone->getChildBones(), "tss.BoneNode");
    return 1;
}

int lua_tessera_studio_BoneNode_getAllSubBones(lua_State* L)
{
    auto* bone = self<studio::timeline::BoneNode>(L, "tss.BoneNode", "lua_tessera_studio_BoneNode_getAllSubBones");
    pushObjectList(L, bone->getAllSubBones(), "tss.BoneNode");
    return 1;
}

int lua_tessera_studio_BoneNode_getSkins(lua_State* L)
{
    // Skins are pushed under the general type "ts.Node", whereas the two bone lists use
    // "tss.BoneNode".
    auto* bone = self<studio::timeline::BoneNode>(L, "tss.BoneNode", "lua_tessera_studio_BoneNode_getSkins");
    pushObjectList(L, bone->getSkins(), "ts.Node");
    return 1;
}

int lua_tessera_studio_BoneNode_getVisibleSkins(lua_State* L)
{
    auto* bone = self<studio::timeline::BoneNode>(L, "tss.BoneNode", "lua_tessera_studio_BoneNode_getVisibleSkins");
    pushObjectList(L, bone->getVisibleSkins(), "ts.Node");
    return 1;
}

// Turns a Lua table of string pairs into a std::map and adds it to the skeleton under the group
// name in argument 2.
int lua_tessera_studio_SkeletonNode_addSkinGroup(lua_State* L)
{
    if (lua_gettop(L) != 3) return countError(L, "tss.SkeletonNode:addSkinGroup", argc(L), 2);
    auto* skeleton =
        self<studio::timeline::SkeletonNode>(L, "tss.SkeletonNode", "lua_tessera_studio_SkeletonNode_addSkinGroup");
    if (!lua_isstring(L, 2) || !lua_istable(L, 3)) {
        return invalidArguments(L, "lua_tessera_studio_SkeletonNode_addSkinGroup");
    }
    std::map<std::string, std::string> skins;
    // A nil key starts the lua_next walk; each round then pushes a key and its value.
    lua_pushnil(L);
    while (lua_next(L, 3) != 0) {
        // The key is tested with lua_type rather than lua_isstring because lua_tostring on a
        // numeric key would change it in place and confuse the next lua_next. Values may be
        // numbers. For example {head = "hat", size = 3, "x"} gives head to "hat" and size to "3",
        // and skips "x", whose key is the number 1.
        if (lua_type(L, -2) == LUA_TSTRING && lua_isstring(L, -1)) skins[lua_tostring(L, -2)] = lua_tostring(L, -1);
        // Removes only the value; the key must stay on the stack, as lua_next continues from it.
        lua_pop(L, 1);
    }
    // An empty table, or one with no usable pair, still adds the group, with an empty map.
    skeleton->addSkinGroup(lua_tostring(L, 2), skins);
    return 0;
}

// addFunctions receives a bare pointer without a length, so the null pair has to stay last in this
// and the following lists.
const luaL_Reg kStudioArmatureAnimationFunctions[] = {
    {"setMovementEventCallFunc", lua_tessera_studio_ArmatureAnimation_setMovementEventCallFunc},
    {"setFrameEventCallFunc", lua_tessera_studio_ArmatureAnimation_setFrameEventCallFunc},
    {nullptr, nullptr},
};

const luaL_Reg kStudioBoneFunctions[] = {
    {"setIgnoreMovementBoneData", lua_tessera_studio_Bone_setIgnoreMovementBoneData},
    {"getIgnoreMovementBoneData", lua_tessera_studio_Bone_getIgnoreMovementBoneData},
    {nullptr, nullptr},
};

const luaL_Reg kStudioActionTimelineCacheFunctions[] = {
    {"getInstance", lua_tessera_studio_ActionTimelineCache_getInstance},
    {nullptr, nullptr},
};

const luaL_Reg kStudioActionTimelineFunctions[] = {
    {"setFrameEventCallFunc", lua_tessera_studio_ActionTimeline_setFrameEventCallFunc},
    {"setLastFrameCallFunc", lua_tessera_studio_ActionTimeline_setLastFrameCallFunc},
    {"addAnimationInfo", lua_tessera_studio_ActionTimeline_addAnimationInfo},
    {"getAnimationInfo", lua_tessera_studio_ActionTimeline_getAnimationInfo},
    {nullptr, nullptr},
};

// Holds only the asynchronous load, whose progress function needs a carrier.
const luaL_Reg kStudioArmatureDataManagerFunctions[] = {
    {"addArmatureFileInfoAsync", lua_tessera_studio_ArmatureDataManager_addArmatureFileInfoAsync},
    {nullptr, nullptr},
};

const luaL_Reg kStudioBoneNodeFunctions[] = {
    {"getChildBones", lua_tessera_studio_BoneNode_getChildBones},
    {"getAllSubBones", lua_tessera_studio_BoneNode_getAllSubBones},
    {"getSkins", lua_tessera_studio_BoneNode_getSkins},
    {"getVisibleSkins", lua_tessera_studio_BoneNode_getVisibleSkins},
    {nullptr, nullptr},
};

const luaL_Reg kStudioSkeletonNodeFunctions[] = {
    {"addSkinGroup", lua_tessera_studio_SkeletonNode_addSkinGroup},
    {nullptr, nullptr},
};

} // namespace

// Returns 0 for a null state and otherwise 1, even when the global table was not found and nothing
// was registered.
int open_studio_bindings(lua_State* L)
{
    if (L == nullptr) return 0;
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The three generated registrations create the classes that the addFunctions calls below
        // extend by name, so they have to come first.
        register_all_tessera_studio(L);
        register_all_tessera_studio_timeline(L);
        register_all_tessera_csloader(L);
        addFunctions(L, "tss.ArmatureAnimation", kStudioArmatureAnimationFunctions);
        addFunctions(L, "tss.ArmatureDataManager", kStudioArmatureDataManagerFunctions);
        addFunctions(L, "tss.Bone", kStudioBoneFunctions);
        addFunctions(L, "tss.ActionTimelineCache", kStudioActionTimelineCacheFunctions);
        addFunctions(L, "tss.ActionTimeline", kStudioActionTimelineFunctions);
        addFunctions(L, "tss.BoneNode", kStudioBoneNodeFunctions);
        addFunctions(L, "tss.SkeletonNode", kStudioSkeletonNodeFunctions);
        // Extends "ts.CsbLoader", so it depends on register_all_tessera_csloader having run above.
        register_csloader_manual_bindings(L);
        register_custom_gui_reader_class(L);
    }
    // Removes the value pushed for "_G", whether or not it was a table, so the stack is balanced
    // on both paths.
    lua_pop(L, 1);
    return 1;
}

} // namespace tessera
