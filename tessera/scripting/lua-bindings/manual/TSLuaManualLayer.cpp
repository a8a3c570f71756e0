// Layer script input: touch, keypad and accelerometer handlers on a layer (handler
// types 4, 5 and 6), with the settings and the listeners they build kept in a
// dictionary that is the layer's user object.

#include <string>
#include <vector>

#include "tessera/core/TSScriptSupport.h"
#include "tessera/core/TSUtils.h"
#include "tessera/core/deprecated/TSBool.h"
#include "tessera/core/deprecated/TSDictionary.h"
#include "tessera/core/deprecated/TSInteger.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerAcceleration.h"
#include "tessera/events/TSEventListenerKeyboard.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/scene2d/TSLayer.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualBindings.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaManualSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"

using namespace tessera;
using namespace tessera::luamanual;

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Lets Lua scripts receive a layer's input and choose how it arrives. Registering a handler and
// enabling the input are separate steps: the register functions pass a Lua function to
// ScriptHandlerMgr, while the enable functions put a listener on the layer's event dispatcher.
// When input arrives, the listener packs it with the layer into a script event for the current
// script engine. Touch settings changed while touch is on rebuild the listener at once; otherwise
// they wait in the dictionary for the next enable. The keys below are the only link between the
// functions that write a setting and those that read it.
const char kLayerTouchEnabled[] = "touchEnabled";
const char kLayerTouchMode[] = "touchMode";
const char kLayerSwallowTouches[] = "swallowTouches";
const char kLayerPriority[] = "priority";
const char kLayerTouchListenerAllAtOnce[] = "touchListenerAllAtOnce";
const char kLayerTouchListenerOneByOne[] = "touchListenerOneByOne";
const char kLayerKeyboardEnabled[] = "keyboardEnabled";
const char kLayerKeyboardListener[] = "keyboardListener";
const char kLayerAccelerometerEnabled[] = "accelerometerEnabled";
const char kLayerAccListener[] = "accListener";

// The layer's settings; null when it has none. Another kind of user object raises the
// invalid-arguments error of `bindingName`.
__Dictionary* layerSettings(lua_State* L, Layer* layer, const char* bindingName) {
    Ref* object = layer->getUserObject();
    if (object == nullptr) return nullptr;
    // The user object is a single slot on the layer, so these functions can't share a layer with
    // code that keeps something other than a dictionary there.
    auto* dict = dynamic_cast<__Dictionary*>(object);
    if (dict == nullptr) invalidArguments(L, bindingName);
    return dict;
}

// The settings, created empty when the layer has none yet.
__Dictionary* layerSettingsForWrite(lua_State* L, Layer* layer, const char* bindingName) {
    __Dictionary* dict = layerSettings(L, layer, bindingName);
    // Null here means the slot is empty, since a foreign object has already raised its error in
    // layerSettings. The new dictionary therefore never replaces someone else's user object.
    if (dict == nullptr) {
        dict = __Dictionary::create();
        layer->setUserObject(dict);
    }
    return dict;
}

// A flag stored as __Bool or as an integer (0 false); absent is false.
bool layerFlag(const __Dictionary* dict, const char* key) {
    if (dict == nullptr) return false;
    // An absent key gives null, and dynamic_cast of null is null, so both casts fail and the
    // result is false. Both types are needed: the enabled flags are written as __Bool, the swallow
    // flag as __Integer 1 or 0.
    Ref* value = dict->objectForKey(key);
    if (auto* flag = dynamic_cast<__Bool*>(value)) return flag->getValue();
    if (auto* number = dynamic_cast<__Integer*>(value)) return number->getValue() != 0;
    return false;
}

// Gives 0 for a missing dictionary, a missing key or a value that isn't an __Integer, so callers
// can't tell a stored 0 from a setting that was never made.
int layerInteger(const __Dictionary* dict, const char* key) {
    if (dict == nullptr) return 0;
    auto* number = dynamic_cast<__Integer*>(dict->objectForKey(key));
    return number != nullptr ? number->getValue() : 0;
}

// Casting to the common base EventListener lets one helper serve the touch, keyboard and
// accelerometer keys. A null dictionary is accepted because the unregister functions may run on a
// layer without settings.
EventListener* layerListener(const __Dictionary* dict, const char* key) {
    return dict != nullptr ? dynamic_cast<EventListener*>(dict->objectForKey(key)) : nullptr;
}

// The engine is looked up for each event, not kept by the listeners. `data` points to a local of
// the calling callback, so it is valid only until sendEvent returns. Without an engine the result
// is 0, which a touch-began callback turns into false.
int sendLayerScriptEvent(ScriptEventType type, void* data) {
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (engine == nullptr) return 0;
    ScriptEvent event(type, data);
    return engine->sendEvent(&event);
}

// Applies the touch settings by dropping the present listener and, when enabling, building a new
// one from what the dictionary holds now. Mode, swallow and priority must therefore be stored
// before the call. They survive a disable, so a later enable brings back the same behaviour.
void layerSetTouchEnabled(Layer* layer, __Dictionary* dict, bool enabled) {
    if (layer == nullptr || dict == nullptr) return;
    // Stored before the dispatcher is looked at, so isTouchEnabled reports the requested state
    // even when no listener can be built.
    dict->setObject(__Bool::create(enabled), kLayerTouchEnabled);
    EventListener* allAtOnce = layerListener(dict, kLayerTouchListenerAllAtOnce);
    EventListener* oneByOne = layerListener(dict, kLayerTouchListenerOneByOne);
    const int mode = layerInteger(dict, kLayerTouchMode);
    const bool swallow = layerFlag(dict, kLayerSwallowTouches);
    const int priority = layerInteger(dict, kLayerPriority);
    // An absent priority reads as 0, so a stored 0 and no priority both lead to scene graph order
    // below.
    const bool hasPriority = dict->objectForKey(kLayerPriority) != nullptr && priority != 0;

    EventDispatcher* dispatcher = layer->getEventDispatcher();
    // Both kinds are removed whatever the current mode is, because the mode may have changed since
    // the listener was built. Skipping this would leave the old listener delivering touches beside
    // the new one. Usually one of the two pointers is null, and it is passed on as it is.
    if (dispatcher != nullptr && (allAtOnce != nullptr || oneByOne != nullptr)) {
        dispatcher->removeEventListener(allAtOnce);
        dispatcher->removeEventListener(oneByOne);
        dict->removeObjectForKey(kLayerTouchListenerAllAtOnce);
        dict->removeObjectForKey(kLayerTouchListenerOneByOne);
    }
    if (!enabled || dispatcher == nullptr) return;

    EventListener* listener = nullptr;
    // Any stored number other than kTouchesAllAtOnce selects one-by-one delivery, so a mode that
    // matches neither constant still gives a working listener.
    if (mode != Layer::kTouchesAllAtOnce) {
        auto* one = EventListenerTouchOneByOne::create();
        one->setSwallowTouches(swallow);
        // The layer is captured as a plain pointer, which doesn't keep it alive, so the listener
        // must not fire after the layer is gone. The phase numbers are 0 began, 1 moved, 2 ended
        // and 3 cancelled, the same as in the all-at-once branch.
        auto send = [layer](int phase, Touch* touch, Event* event) {
            LayerTouchEventData data(phase, layer, touch, event);
            return sendLayerScriptEvent(kLayerTouchEvent, &data);
        };
        // The only phase whose script result matters: a handler result of 0 makes this callback
        // return false, anything else true. The other three discard it.
        one->onTouchBegan = [send](Touch* touch, Event* event) { return send(0, touch, event) != 0; };
        one->onTouchMoved = [send](Touch* touch, Event* event) { send(1, touch, event); };
        one->onTouchEnded = [send](Touch* touch, Event* event) { send(2, touch, event); };
        one->onTouchCancelled = [send](Touch* touch, Event* event) { send(3, touch, event); };
        // Kept under its own key so that the next call can find this listener and take it off the
        // dispatcher.
        dict->setObject(one, kLayerTouchListenerOneByOne);
        listener = one;
    } else {
        auto* all = EventListenerTouchAllAtOnce::create();
        auto send = [layer](int phase, const std::vector<Touch*>& touches, Event* event) {
            // The event data takes a non-const vector pointer, hence the cast. It points at the
            // dispatcher's own vector, so it must not be kept after the callback or used to change
            // the list.
            LayerTouchesEventData data(phase, layer, const_cast<std::vector<Touch*>*>(&touches), event);
            sendLayerScriptEvent(kLayerTouchesEvent, &data);
        };
        all->onTouchesBegan = [send](const std::vector<Touch*>& t, Event* e) { send(0, t, e); };
        all->onTouchesMoved = [send](const std::vector<Touch*>& t, Event* e) { send(1, t, e); };
        all->onTouchesEnded = [send](const std::vector<Touch*>& t, Event* e) { send(2, t, e); };
        all->onTouchesCancelled = [send](const std::vector<Touch*>& t, Event* e) { send(3, t, e); };
        dict->setObject(all, kLayerTouchListenerAllAtOnce);
        listener = all;
    }
    // A priority of -5, for example, registers with fixed priority -5 and no tie to the layer's
    // place in the scene, while 0 registers by scene graph with the layer as its node.
    if (hasPriority) {
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
    } else {
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
    }
}

// A touch setting changed: rebuild the listener when touch input is on.
void layerRebuildTouch(Layer* layer, __Dictionary* dict) {
    // With touch off nothing is rebuilt; the changed setting is picked up by the next enable. With
    // touch on, the flag passes through false and ends as true again.
    if (!layerFlag(dict, kLayerTouchEnabled)) return;
    layerSetTouchEnabled(layer, dict, false);
    layerSetTouchEnabled(layer, dict, true);
}

// Common entry check for the bindings: fetches the layer, then tests the argument count against
// the inclusive range. The count leaves out the layer itself, so argument 1 is at Lua stack index
// 2. `expected` is used only for the error message.
Layer* layerSelf(lua_State* L, const char* bindingName, const char* luaName, int minCount, int maxCount,
                 int expected) {
    auto* layer = self<Layer>(L, "ts.Layer", bindingName);
    const int count = argc(L);
    if (count < minCount || count > maxCount) countError(L, luaName, count, expected);
    return layer;
}

// Takes the handler and optionally multi-touch, priority and swallow, defaulting to one-by-one, 0
// and true. Omitted arguments are applied as their defaults, not left alone: a layer registered
// earlier with priority 3 goes back to 0 when registered again with only a handler. Touch input
// isn't switched on here; that takes setTouchEnabled.
int lua_tessera_Layer_registerScriptTouchHandler(lua_State* L) {
    const char* name = "lua_tessera_Layer_registerScriptTouchHandler";
    Layer* layer = layerSelf(L, name, "ts.Layer:registerScriptTouchHandler", 1, 4, 1);
    const int count = argc(L);
    bool multiTouches = false;
    int32_t priority = 0;
    bool swallow = true;
    if (count >= 2) luaconv_read_bool(L, 3, &multiTouches);
    if (count >= 3) luaconv_read_int32(L, 4, &priority);
    if (count >= 4) luaconv_read_bool(L, 5, &swallow);
    // Fetched before the function is stored, so a layer with the wrong kind of user object raises
    // its error before anything is stored for the handler.
    __Dictionary* dict = layerSettingsForWrite(L, layer, name);
    int handler = storeFunction(L, 2);

    const int mode = multiTouches ? Layer::kTouchesAllAtOnce : Layer::kTouchesOneByOne;
    // Each setting is written only if it differs from what is read back, where absent counts as 0
    // or false. On a fresh layer, priority 0 stores nothing, while the default swallow of true
    // differs from false and stores 1. Up to three rebuilds can follow, and the last one sees all
    // the new values.
    if (mode != layerInteger(dict, kLayerTouchMode)) {
        dict->setObject(__Integer::create(mode), kLayerTouchMode);
        layerRebuildTouch(layer, dict);
    }
    if (priority != layerInteger(dict, kLayerPriority)) {
        dict->setObject(__Integer::create(priority), kLayerPriority);
        layerRebuildTouch(layer, dict);
    }
    if (swallow != layerFlag(dict, kLayerSwallowTouches)) {
        dict->setObject(__Integer::create(swallow ? 1 : 0), kLayerSwallowTouches);
        layerRebuildTouch(layer, dict);
    }
    ScriptHandlerMgr::getInstance()->registerScriptHandler(layer, handler, HandlerType::LayerTouch);
    return 0;
}

// Takes the listeners off the dispatcher and then drops the handler. The settings are only read,
// so a layer without any doesn't get a dictionary from this call.
int lua_tessera_Layer_unregisterScriptTouchHandler(lua_State* L) {
    const char* name = "lua_tessera_Layer_unregisterScriptTouchHandler";
    Layer* layer = layerSelf(L, name, "ts.Layer:unregisterScriptTouchHandler", 0, 0, 0);
    __Dictionary* dict = layerSettings(L, layer, name);
    if (EventDispatcher* dispatcher = layer->getEventDispatcher()) {
        dispatcher->removeEventListener(layerListener(dict, kLayerTouchListenerAllAtOnce));
        dispatcher->removeEventListener(layerListener(dict, kLayerTouchListenerOneByOne));
    }
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(layer, HandlerType::LayerTouch);
    return 0;
}

// One body for the keypad and accelerometer handlers; Type picks the names used in error messages
// and the slot in ScriptHandlerMgr. No listener is made here, so events start only once
// setKeyboardEnabled or setAccelerometerEnabled has been called with true.
template <HandlerType Type>
int layerRegisterHandler(lua_State* L) {
    constexpr bool keypad = Type == HandlerType::LayerKeypad;
    Layer* layer = layerSelf(L,
                             keypad ? "lua_tessera_Layer_registerScriptKeypadHandler"
                                    : "lua_tessera_Layer_registerScriptAccelerateHandler",
                             keypad ? "ts.Layer:registerScriptKeypadHandler" : "ts.Layer:registerScriptAccelerateHandler",
                             1, 1, 1);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(layer, storeFunction(L, 2), Type);
    return 0;
}

// Counterpart of layerRegisterHandler, where Type also picks the dictionary key of the listener to
// remove. Any Type other than LayerKeypad would be treated as the accelerometer.
template <HandlerType Type>
int layerUnregisterHandler(lua_State* L) {
    constexpr bool keypad = Type == HandlerType::LayerKeypad;
    const char* name = keypad ? "lua_tessera_Layer_unregisterScriptKeypadHandler"
                              : "lua_tessera_Layer_unregisterScriptAccelerateHandler";
    Layer* layer = layerSelf(L, name,
                             keypad ? "ts.Layer:unregisterScriptKeypadHandler"
                                    : "ts.Layer:unregisterScriptAccelerateHandler",
                             0, 0, 0);
    __Dictionary* dict = layerSettings(L, layer, name);
    if (EventDispatcher* dispatcher = layer->getEventDispatcher()) {
        dispatcher->removeEventListener(layerListener(dict, keypad ? kLayerKeyboardListener : kLayerAccListener));
    }
    ScriptHandlerMgr::getInstance()->unregisterScriptHandler(layer, Type);
    return 0;
}

int lua_tessera_Layer_setTouchEnabled(lua_State* L) {
    const char* name = "lua_tessera_Layer_setTouchEnabled";
    Layer* layer = layerSelf(L, name, "ts.Layer:setTouchEnabled", 1, 1, 1);
    bool enabled = false;
    // The argument is checked before the settings are fetched for writing, so a rejected value
    // doesn't leave an empty dictionary on the layer.
    if (!luaconv_read_bool(L, 2, &enabled)) return invalidArguments(L, name);
    layerSetTouchEnabled(layer, layerSettingsForWrite(L, layer, name), enabled);
    return 0;
}

// The is/get functions: no result when the layer has no settings.
template <typename Read>
int layerRead(lua_State* L, const char* bindingName, const char* luaName, Read read) {
    Layer* layer = layerSelf(L, bindingName, luaName, 0, 0, 0);
    __Dictionary* dict = layerSettings(L, layer, bindingName);
    if (dict == nullptr) return 0;
    // `read` must push exactly one value, because the 1 returned below tells Lua to take one
    // result from the stack. When the dictionary is missing, an assignment in the script receives
    // nil, not false or 0.
    read(dict);
    return 1;
}

int lua_tessera_Layer_isTouchEnabled(lua_State* L) {
    return layerRead(L, "lua_tessera_Layer_isTouchEnabled", "ts.Layer:isTouchEnabled",
                     [L](__Dictionary* d) { lua_pushboolean(L, layerFlag(d, kLayerTouchEnabled)); });
}

int lua_tessera_Layer_getTouchMode(lua_State* L) {
    return layerRead(L, "lua_tessera_Layer_getTouchMode", "ts.Layer:getTouchMode",
                     [L](__Dictionary* d) { lua_pushinteger(L, layerInteger(d, kLayerTouchMode)); });
}

int lua_tessera_Layer_isSwallowsTouches(lua_State* L) {
    return layerRead(L, "lua_tessera_Layer_isSwallowsTouches", "ts.Layer:isSwallowsTouches",
                     [L](__Dictionary* d) { lua_pushboolean(L, layerFlag(d, kLayerSwallowTouches)); });
}

int lua_tessera_Layer_isKeyboardEnabled(lua_State* L) {
    return layerRead(L, "lua_tessera_Layer_isKeyboardEnabled", "ts.Layer:isKeyboardEnabled",
                     [L](__Dictionary* d) { lua_pushboolean(L, layerFlag(d, kLayerKeyboardEnabled)); });
}

int lua_tessera_Layer_isAccelerometerEnabled(lua_State* L) {
    return layerRead(L, "lua_tessera_Layer_isAccelerometerEnabled", "ts.Layer:isAccelerometerEnabled",
                     [L](__Dictionary* d) { lua_pushboolean(L, layerFlag(d, kLayerAccelerometerEnabled)); });
}

int lua_tessera_Layer_setTouchMode(lua_State* L) {
    const char* name = "lua_tessera_Layer_setTouchMode";
    Layer* layer = layerSelf(L, name, "ts.Layer:setTouchMode", 1, 1, 1);
    if (!luaconv_is_number(L, 2)) return invalidArguments(L, name);
    const int mode = utils::clampToInt(lua_tonumber(L, 2));
    __Dictionary* dict = layerSettingsForWrite(L, layer, name);
    // Setting mode 0 on a fresh layer stores no entry, since absent already reads as 0. The
    // dictionary now exists, though, so getTouchMode returns 0 where it returned nothing before.
    if (mode != layerInteger(dict, kLayerTouchMode)) {
        dict->setObject(__Integer::create(mode), kLayerTouchMode);
        layerRebuildTouch(layer, dict);
    }
    return 0;
}

int lua_tessera_Layer_setSwallowsTouches(lua_State* L) {
    const char* name = "lua_tessera_Layer_setSwallowsTouches";
    Layer* layer = layerSelf(L, name, "ts.Layer:setSwallowsTouches", 1, 1, 1);
    bool swallow = false;
    if (!luaconv_read_bool(L, 2, &swallow)) return invalidArguments(L, name);
    __Dictionary* dict = layerSettingsForWrite(L, layer, name);
    // Comparing first avoids replacing a live listener when the value is unchanged.
    if (swallow != layerFlag(dict, kLayerSwallowTouches)) {
        dict->setObject(__Integer::create(swallow ? 1 : 0), kLayerSwallowTouches);
        layerRebuildTouch(layer, dict);
    }
    return 0;
}

int lua_tessera_Layer_setKeyboardEnabled(lua_State* L) {
    const char* name = "lua_tessera_Layer_setKeyboardEnabled";
    Layer* layer = layerSelf(L, name, "ts.Layer:setKeyboardEnabled", 1, 1, 1);
    bool enabled = false;
    if (!luaconv_read_bool(L, 2, &enabled)) return invalidArguments(L, name);
    __Dictionary* dict = layerSettingsForWrite(L, layer, name);
    dict->setObject(__Bool::create(enabled), kLayerKeyboardEnabled);
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (dispatcher == nullptr) return 0;
    // The previous listener goes first whether enabling or disabling, so calling this twice with
    // true still leaves one active keyboard listener.
    dispatcher->removeEventListener(layerListener(dict, kLayerKeyboardListener));
    if (enabled) {
        auto* keyboard = EventListenerKeyboard::create();
        // Key presses are ignored; scripts hear of a key only when it is released, through the
        // callback below.
        keyboard->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
        keyboard->onKeyReleased = [layer](EventKeyboard::KeyCode code, Event*) {
            KeypadEventData data(static_cast<int>(code), layer);
            sendLayerScriptEvent(kKeypadEvent, &data);
        };
        dispatcher->addEventListenerWithSceneGraphPriority(keyboard, layer);
        // Replaces the entry of the listener removed above, so the key names the one now on the
        // dispatcher.
        dict->setObject(keyboard, kLayerKeyboardListener);
    }
    return 0;
}

int lua_tessera_Layer_setAccelerometerEnabled(lua_State* L) {
    const char* name = "lua_tessera_Layer_setAccelerometerEnabled";
    Layer* layer = layerSelf(L, name, "ts.Layer:setAccelerometerEnabled", 1, 1, 1);
    bool enabled = false;
    if (!luaconv_read_bool(L, 2, &enabled)) return invalidArguments(L, name);
    __Dictionary* dict = layerSettingsForWrite(L, layer, name);
    dict->setObject(__Bool::create(enabled), kLayerAccelerometerEnabled);
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (dispatcher != nullptr) dispatcher->removeEventListener(layerListener(dict, kLayerAccListener));
    // This switch takes no layer, so it acts on the device as a whole: the latest call decides,
    // whichever layer made it. It runs even when the layer has no dispatcher.
    Device::setAccelerometerEnabled(enabled);
    if (enabled && dispatcher != nullptr) {
        auto* acc = EventListenerAcceleration::create([layer](Acceleration* value, Event*) {
            AccelerometerEventData data(layer, value);
            sendLayerScriptEvent(kAccelerometerEvent, &data);
        });
        dispatcher->addEventListenerWithSceneGraphPriority(acc, layer);
        dict->setObject(acc, kLayerAccListener);
    }
    return 0;
}

int lua_tessera_Layer_setAccelerometerInterval(lua_State* L) {
    const char* name = "lua_tessera_Layer_setAccelerometerInterval";
    // Called just for its checks on the layer and the count. The interval goes to the device and
    // isn't kept in the layer's settings, so it isn't specific to this layer.
    layerSelf(L, name, "ts.Layer:setAccelerometerInterval", 1, 1, 1);
    float seconds = 0;
    if (!luaconv_read_float(L, 2, &seconds)) return invalidArguments(L, name);
    Device::setAccelerometerInterval(seconds);
    return 0;
}

// Maps the Lua method names to the functions above. The null pair marks the end for code that
// walks the table, so new entries must go before it.
const luaL_Reg kManualLayerFunctions[] = {
    {"registerScriptTouchHandler", lua_tessera_Layer_registerScriptTouchHandler},
    {"unregisterScriptTouchHandler", lua_tessera_Layer_unregisterScriptTouchHandler},
    {"registerScriptKeypadHandler", layerRegisterHandler<HandlerType::LayerKeypad>},
    {"unregisterScriptKeypadHandler", layerUnregisterHandler<HandlerType::LayerKeypad>},
    {"registerScriptAccelerateHandler", layerRegisterHandler<HandlerType::LayerAccelerometer>},
    {"unregisterScriptAccelerateHandler", layerUnregisterHandler<HandlerType::LayerAccelerometer>},
    {"setTouchEnabled", lua_tessera_Layer_setTouchEnabled},
    {"isTouchEnabled", lua_tessera_Layer_isTouchEnabled},
    {"setTouchMode", lua_tessera_Layer_setTouchMode},
    {"getTouchMode", lua_tessera_Layer_getTouchMode},
    {"setSwallowsTouches", lua_tessera_Layer_setSwallowsTouches},
    {"isSwallowsTouches", lua_tessera_Layer_isSwallowsTouches},
    {"setKeyboardEnabled", lua_tessera_Layer_setKeyboardEnabled},
    {"isKeyboardEnabled", lua_tessera_Layer_isKeyboardEnabled},
    {"setAccelerometerEnabled", lua_tessera_Layer_setAccelerometerEnabled},
    {"isAccelerometerEnabled", lua_tessera_Layer_isAccelerometerEnabled},
    {"setAccelerometerInterval", lua_tessera_Layer_setAccelerometerInterval},
    {nullptr, nullptr},
};

} // namespace

namespace tessera {
namespace luamanual {
// The table has internal linkage, so other sources reach it through this pointer. A const variable
// at namespace scope is also internal unless an extern declaration comes before it, so that
// declaration must stay visible here.
const luaL_Reg* const kLayerFunctions = kManualLayerFunctions;
} // namespace luamanual
} // namespace tessera
