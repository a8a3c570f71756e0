// Lua functions on event listeners: each attachment is a handler id registered on the
// listener under a handler type plus a native callback that asks the Lua engine to call
// it (handler types 36 to 51).

#include <vector>

#include "tessera/core/TSUtils.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerMouse.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaEventListeners.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Gives scripts create, registerScriptHandler and clone for the keyboard, mouse and touch
// listeners, and create alone for the acceleration and custom ones. Shared template functions do
// the work and take what differs between classes from ListenerTraits. Registering stores the Lua
// function as an id in ScriptHandlerMgr under the pair of listener and type, then attaches a
// native callback that packs its arguments into a data record and passes it here with the same
// pair. The callback holds no handler id, so the id must be registered under the very listener and
// type that the callback captured.
int listenerCall(void* listener, HandlerType type, void* values) {
    BasicScriptData record(listener, values);
    return LuaEngine::getInstance()->handleEvent(type, &record);
}

// Sets the listener's callback of `type` to a call of its Lua handler. False for a type
// the listener does not have.
bool attachListenerCallback(EventListenerKeyboard* listener, HandlerType type) {
    // The lambda is stored in the listener whose raw pointer it captures, and that pointer is the
    // key of the Lua handler. The values record is a local, so the pointer to it is valid for this
    // one call.
    auto call = [listener, type](EventKeyboard::KeyCode code, Event* event) {
        LuaEventKeyboarData values(static_cast<int>(code), event);
        listenerCall(listener, type, &values);
    };
    switch (type) {
    case HandlerType::ListenerKeyPressed: listener->onKeyPressed = call; return true;
    case HandlerType::ListenerKeyReleased: listener->onKeyReleased = call; return true;
    default: return false;
    }
}

// The four touch callbacks share one inner lambda that returns the handler's int result. Began
// turns it into a bool; the other three wrap the call to drop it.
bool attachListenerCallback(EventListenerTouchOneByOne* listener, HandlerType type) {
    auto call = [listener, type](Touch* touch, Event* event) {
        LuaEventTouchData values(touch, event);
        return listenerCall(listener, type, &values);
    };
    switch (type) {
    case HandlerType::ListenerTouchBegan:
        // A handler result of 0 reports false, and any other number true. The inner lambda is
        // captured by copy, since the local `call` is gone once this function returns.
        listener->onTouchBegan = [call](Touch* t, Event* e) { return call(t, e) != 0; };
        return true;
    case HandlerType::ListenerTouchMoved: listener->onTouchMoved = [call](Touch* t, Event* e) { call(t, e); }; return true;
    case HandlerType::ListenerTouchEnded: listener->onTouchEnded = [call](Touch* t, Event* e) { call(t, e); }; return true;
    case HandlerType::ListenerTouchCancelled:
        listener->onTouchCancelled = [call](Touch* t, Event* e) { call(t, e); };
        return true;
    default: return false;
    }
}

// All touches of an event go to the handler in one call as a vector, and the handler's result is
// not used for any of the four types.
bool attachListenerCallback(EventListenerTouchAllAtOnce* listener, HandlerType type) {
    auto call = [listener, type](const std::vector<Touch*>& touches, Event* event) {
        LuaEventTouchesData values(touches, event);
        listenerCall(listener, type, &values);
    };
    switch (type) {
    case HandlerType::ListenerTouchesBegan: listener->onTouchesBegan = call; return true;
    case HandlerType::ListenerTouchesMoved: listener->onTouchesMoved = call; return true;
    case HandlerType::ListenerTouchesEnded: listener->onTouchesEnded = call; return true;
    case HandlerType::ListenerTouchesCancelled: listener->onTouchesCancelled = call; return true;
    default: return false;
    }
}

bool attachListenerCallback(EventListenerMouse* listener, HandlerType type) {
    auto call = [listener, type](EventMouse* event) {
        LuaEventMouseData values(event);
        listenerCall(listener, type, &values);
    };
    switch (type) {
    case HandlerType::ListenerMouseDown: listener->onMouseDown = call; return true;
    case HandlerType::ListenerMouseUp: listener->onMouseUp = call; return true;
    case HandlerType::ListenerMouseMove: listener->onMouseMove = call; return true;
    case HandlerType::ListenerMouseScroll: listener->onMouseScroll = call; return true;
    default: return false;
    }
}

// What differs between the four listener classes.
template <typename Listener>
struct ListenerTraits;

// The primary template has no body, so using the shared functions with a class that lacks a
// specialization fails to compile. A specialization must supply the names, types() and copyExtras,
// because the templates use them all.
template <>
struct ListenerTraits<EventListenerKeyboard> {
    static constexpr const char* luaType = "ts.EventListenerKeyboard";
    static constexpr const char* registerName = "tolua_tessera_EventListenerKeyboard_registerScriptHandler";
    static constexpr const char* cloneName = "tolua_tessera_EventListenerKeyboard_clone";
    // Must name the same types as the switch in the matching attachListenerCallback. Registration
    // accepts what is listed here and ignores the bool that the attach returns, so a type missing
    // from the switch would be stored with no callback to call it.
    static std::vector<HandlerType> types() { return {HandlerType::ListenerKeyPressed, HandlerType::ListenerKeyReleased}; }
    static void copyExtras(const EventListenerKeyboard*, EventListenerKeyboard*) {}
};

template <>
struct ListenerTraits<EventListenerTouchOneByOne> {
    static constexpr const char* luaType = "ts.EventListenerTouchOneByOne";
    static constexpr const char* registerName = "tolua_tessera_EventListenerTouchOneByOne_registerScriptHandler";
    static constexpr const char* cloneName = "tolua_tessera_EventListenerTouchOneByOne_clone";
    static std::vector<HandlerType> types() {
        return {HandlerType::ListenerTouchBegan, HandlerType::ListenerTouchMoved, HandlerType::ListenerTouchEnded,
                HandlerType::ListenerTouchCancelled};
    }
    // The swallow flag is a setting and not a handler, so the loop over types() in listenerClone
    // does not carry it over.
    static void copyExtras(const EventListenerTouchOneByOne* from, EventListenerTouchOneByOne* to) {
        to->setSwallowTouches(from->isSwallowTouches());
    }
};

template <>
struct ListenerTraits<EventListenerTouchAllAtOnce> {
    static constexpr const char* luaType = "ts.EventListenerTouchAllAtOnce";
    static constexpr const char* registerName = "tolua_tessera_EventListenerTouchAllAtOnce_registerScriptHandler";
    static constexpr const char* cloneName = "tolua_tessera_EventListenerTouchAllAtOnce_clone";
    static std::vector<HandlerType> types() {
        return {HandlerType::ListenerTouchesBegan, HandlerType::ListenerTouchesMoved,
                HandlerType::ListenerTouchesEnded, HandlerType::ListenerTouchesCancelled};
    }
    static void copyExtras(const EventListenerTouchAllAtOnce*, EventListenerTouchAllAtOnce*) {}
};

template <>
struct ListenerTraits<EventListenerMouse> {
    static constexpr const char* luaType = "ts.EventListenerMouse";
    static constexpr const char* registerName = "tolua_tessera_EventListenerMouse_registerScriptHandler";
    static constexpr const char* cloneName = "tolua_tessera_EventListenerMouse_clone";
    // In the order clones copy them: down, move, scroll, up.
    static std::vector<HandlerType> types() {
        return {HandlerType::ListenerMouseDown, HandlerType::ListenerMouseMove, HandlerType::ListenerMouseScroll,
                HandlerType::ListenerMouseUp};
    }
    static void copyExtras(const EventListenerMouse*, EventListenerMouse*) {}
};

template <typename Listener>
int listenerCreate(lua_State* L) {
    using Traits = ListenerTraits<Listener>;
    const int count = argc(L);
    if (count != 0) {
        lua_pushfstring(L, "%s:create", Traits::luaType);
        // The formatted name stays on the Lua stack while countError uses it, which keeps its
        // characters from being collected. The count was taken before this push.
        return countError(L, lua_tostring(L, -1), count, 0);
    }
    Listener* listener = Listener::create();
    if (listener == nullptr) return 0;
    pushObject(L, listener, Traits::luaType);
    return 1;
}

template <typename Listener>
int listenerRegisterScriptHandler(lua_State* L) {
    using Traits = ListenerTraits<Listener>;
    auto* listener = self<Listener>(L, Traits::luaType, Traits::registerName);
    const int count = argc(L);
    if (count != 2) {
        lua_pushfstring(L, "%s:registerScriptHandler", Traits::luaType);
        return countError(L, lua_tostring(L, -1), count, 2);
    }
    // Index 1 is the listener, so the function is at 2 and the type at 3. Both are tested before
    // storeFunction runs, so a refused call leaves no stored function behind.
    if (!lua_isfunction(L, 2) || !luaconv_is_number(L, 3)) {
        return invalidArguments(L, Traits::registerName);
    }
    // Converting a floating value outside the range of int is undefined in C++, so the number goes
    // through clampToInt first. Whether it is a type of this listener is settled by the search
    // below.
    auto type = static_cast<HandlerType>(utils::clampToInt(lua_tonumber(L, 3)));
    const std::vector<HandlerType> types = Traits::types();
    bool known = false;
    for (HandlerType t : types) known = known || t == type;
    // Another type number registers nothing.
    if (!known) return 0;
    // The id is registered before the callback is attached, so once the listener can call out
    // there is a handler to find under this pair.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, storeFunction(L, 2), type);
    attachListenerCallback(listener, type);
    return 0;
}

template <typename Listener>
int listenerClone(lua_State* L) {
    using Traits = ListenerTraits<Listener>;
    auto* source = self<Listener>(L, Traits::luaType, Traits::cloneName);
    const int count = argc(L);
    if (count != 0) {
        lua_pushfstring(L, "%s:clone", Traits::luaType);
        return countError(L, lua_tostring(L, -1), count, 0);
    }
    Listener* copy = Listener::create();
    if (copy == nullptr) return 0;
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    LuaEngine* engine = LuaEngine::getInstance();
    for (HandlerType type : Traits::types()) {
        // An id of 0 means the source has no handler of this type; the copy then gets neither an
        // id nor a callback for it.
        int handler = handlers->findScriptHandler(source, type);
        if (handler == 0) continue;
        // The copy gets an id of its own from duplicateScriptHandler instead of sharing the
        // source's.
        handlers->registerScriptHandler(copy, engine->duplicateScriptHandler(handler), type);
        // The source's native callbacks cannot be reused: they captured the source's address and
        // would look up its handlers. A new one is built around the copy.
        attachListenerCallback(copy, type);
    }
    Traits::copyExtras(source, copy);
    pushObject(L, copy, Traits::luaType);
    return 1;
}

template <typename Listener>
struct ListenerFunctions {
    static const luaL_Reg list[];
};

template <typename Listener>
const luaL_Reg ListenerFunctions<Listener>::list[] = {
    {"create", listenerCreate<Listener>},
    {"registerScriptHandler", listenerRegisterScriptHandler<Listener>},
    {"clone", listenerClone<Listener>},
    {nullptr, nullptr},
};

// No callback is attached here, in contrast to the template functions; the function is just
// registered under the object and its type. The object is created before storeFunction, so a
// failed create returns with nothing stored.
int lua_tessera_EventListenerAcceleration_create(lua_State* L) {
    if (argc(L) != 1) return countError(L, "ts.EventListenerAcceleration:create", argc(L), 1);
    if (!lua_isfunction(L, 2)) return invalidArguments(L, "lua_tessera_EventListenerAcceleration_create");
    LuaEventListenerAcceleration* listener = LuaEventListenerAcceleration::create();
    if (listener == nullptr) return 0;
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, storeFunction(L, 2),
                                                           HandlerType::ListenerAcceleration);
    pushObject(L, listener, "ts.EventListenerAcceleration");
    return 1;
}

int lua_tessera_EventListenerCustom_create(lua_State* L) {
    if (argc(L) != 2) return countError(L, "ts.EventListenerCustom:create", argc(L), 2);
    // lua_type is used for the name because lua_isstring also accepts numbers: "5" passes here and
    // 5 is refused.
    if (lua_type(L, 2) != LUA_TSTRING || !lua_isfunction(L, 3)) {
        return invalidArguments(L, "lua_tessera_EventListenerCustom_create");
    }
    LuaEventListenerCustom* listener = LuaEventListenerCustom::create(lua_tostring(L, 2));
    if (listener == nullptr) return 0;
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, storeFunction(L, 3), HandlerType::ListenerCustom);
    pushObject(L, listener, "ts.EventListenerCustom");
    return 1;
}

const luaL_Reg kManualEventListenerAccelerationFunctions[] = {
    {"create", lua_tessera_EventListenerAcceleration_create},
    {nullptr, nullptr},
};

const luaL_Reg kManualEventListenerCustomFunctions[] = {
    {"create", lua_tessera_EventListenerCustom_create},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {
namespace luamanual {
// Naming `list` for a class instantiates the table and its three functions for that class. The
// initializer is the address of a static array, so the pointer is set before any dynamic
// initialization runs.
const luaL_Reg* const kEventListenerKeyboardFunctions = ListenerFunctions<EventListenerKeyboard>::list;
const luaL_Reg* const kEventListenerTouchOneByOneFunctions = ListenerFunctions<EventListenerTouchOneByOne>::list;
const luaL_Reg* const kEventListenerTouchAllAtOnceFunctions = ListenerFunctions<EventListenerTouchAllAtOnce>::list;
const luaL_Reg* const kEventListenerMouseFunctions = ListenerFunctions<EventListenerMouse>::list;
const luaL_Reg* const kEventListenerCustomFunctions = kManualEventListenerCustomFunctions;
const luaL_Reg* const kEventListenerAccelerationFunctions = kManualEventListenerAccelerationFunctions;
} // namespace luamanual
} // namespace tessera
