/*
 * Carries engine events to the Lua functions registered for them, and clears away script-side
 * records when native objects or handlers die. sendEvent and handleEvent pick a routine by event
 * type; it casts the untyped record, finds a handler id, pushes the arguments, runs the handler
 * and clears the stack. The routines check their record and handler before the first push, so an
 * early return leaves nothing on the stack. Deaths reported on another thread are queued under a
 * mutex and replayed on the engine's own thread, because the Lua state must not be touched from
 * two threads at once.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

#include <atomic>

#include "tessera/scripting/lua-bindings/manual/TSLuaBasicConversions.h"
#include "tessera/scripting/lua-bindings/manual/tolua_fix.h"

#include "tessera/director/TSDirector.h"
#include "tessera/events/TSEvent.h"
#include "tessera/events/TSEventAcceleration.h"
#include "tessera/events/TSTouch.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

namespace {
LuaEngine* s_engine = nullptr;
// Set when a death elsewhere is noted, cleared when the noted ones are taken up.
std::atomic<bool> s_deathsNoted{false};

using HandlerType = ScriptHandlerMgr::HandlerType;

// An id of 0 means that nothing is registered for this object and type; callers then return or
// move on without touching the stack.
int findHandler(void* object, HandlerType type) {
    return ScriptHandlerMgr::getInstance()->findScriptHandler(object, type);
}

// Maps 0 to "began" and 3 to "cancelled". A phase outside 0 to 3 gives null, which makes the touch
// routines drop the event.
const char* touchPhaseName(int phase) {
    static const char* const kNames[] = {"began", "moved", "ended", "cancelled"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == 4, "one name per touch phase");
    return phase >= 0 && phase < 4 ? kNames[phase] : nullptr;
}

// The action value itself is the array index, so the names must stay in the order of the node
// event constants. The assertion catches a changed count, not a changed order.
const char* nodeEventName(int action) {
    static const char* const kNames[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart", "cleanup"};
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == kNodeOnCleanup + 1, "one name per node event");
    return action >= kNodeOnEnter && action <= kNodeOnCleanup ? kNames[action] : nullptr;
}
} // namespace

// Created on first use. The destructor resets s_engine, so a call after the engine's destruction
// builds a new engine with a new Lua state.
LuaEngine* LuaEngine::getInstance() {
    if (s_engine == nullptr) {
        s_engine = new LuaEngine();
        s_engine->init();
    }
    return s_engine;
}

LuaEngine::~LuaEngine() {
    // Clear the singleton first: releasing the stack closes the state, whose userdata
    // finalisers may ask for the engine.
    if (s_engine == this) s_engine = nullptr;
    // What died elsewhere goes with the state, unforgotten: nothing of it is left to meet.
    {
        std::lock_guard<std::mutex> lock(_deathsMutex);
        _deaths.clear();
        s_deathsNoted.store(false);
    }
    if (_stack) _stack->release();
    _stack = nullptr;
}

bool LuaEngine::init() {
    // The thread that first asks for the engine becomes its own thread; removals arriving on
    // others are queued instead of run.
    _thread = std::this_thread::get_id();
    _stack = LuaStack::create();
    if (_stack == nullptr) return false;
    // This reference is the engine's own hold on the stack, paired with the release in the
    // destructor.
    _stack->retain();
    return true;
}

void LuaEngine::removeScriptObject(Ref* object) {
    if (!onOwnThread()) {
        // The Lua id is copied out now, while the object can still be read; by the time the note
        // is taken up its memory may be gone or reused.
        noteDeathElsewhere({DeathElsewhere::Kind::Object, object, object->_luaID});
        return;
    }
    // Older deaths go first. They are recorded by address, so one replayed late could strip the
    // handlers of a newer object that was born at the same address.
    forgetDeathsElsewhere();
    _stack->removeScriptObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::removeScriptPlainObject(void* object) {
    if (!onOwnThread()) {
        // An object that is not reference counted has no Lua id; it is found again by its address
        // alone, hence the 0.
        noteDeathElsewhere({DeathElsewhere::Kind::PlainObject, object, 0});
        return;
    }
    forgetDeathsElsewhere();
    luaconv_forget_plain_object(_stack->getLuaState(), object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::removeScriptHandler(int handler) {
    if (!onOwnThread()) {
        // A handler is known by its id only, so the address stays null. The id is not reused for
        // an object here: the kind tells forget how to read it.
        noteDeathElsewhere({DeathElsewhere::Kind::Handler, nullptr, handler});
        return;
    }
    _stack->removeScriptHandler(handler);
}

void LuaEngine::noteDeathElsewhere(const DeathElsewhere& death) {
    std::lock_guard<std::mutex> lock(_deathsMutex);
    _deaths.push_back(death);
    // Stored before the dying object's memory is freed: a thread handed that memory again
    // sees the flag, and takes the death up before it tracks what is born there.
    s_deathsNoted.store(true, std::memory_order_release);
}

void LuaEngine::forgetDeathsElsewhere() {
    // With nothing noted this costs one atomic load and no lock. The acquire pairs with the
    // release store in noteDeathElsewhere.
    if (!s_deathsNoted.load(std::memory_order_acquire)) return;
    // On a foreign thread nothing happens and the flag stays set, so the next call on the engine's
    // thread still finds the work.
    if (s_engine != nullptr && s_engine->onOwnThread()) s_engine->forgetNotedDeaths();
}

void LuaEngine::forgetNotedDeaths() {
    // Forgetting releases functions and handlers, which may come back here: the outer call
    // takes up whatever is noted meanwhile.
    if (_forgetting) return;
    _forgetting = true;
    for (;;) {
        std::vector<DeathElsewhere> deaths;
        {
            // The list is taken and the flag cleared under the same lock that guards adding. A
            // death noted just after the swap therefore sets the flag again and lands in the new
            // list, so none is lost.
            std::lock_guard<std::mutex> lock(_deathsMutex);
            deaths.swap(_deaths);
            s_deathsNoted.store(false, std::memory_order_relaxed);
        }
        if (deaths.empty()) break;
        // Runs without the lock, since forgetting may release objects whose death is noted in
        // turn, and locking a std::mutex twice on one thread is undefined. If two deaths are taken
        // and a third is noted meanwhile, the next round finds the third and the round after that
        // finds an empty list and stops.
        for (const DeathElsewhere& death : deaths) forget(death);
    }
    _forgetting = false;
}

// Replays one noted death on the engine's thread. The object no longer exists, so its address
// serves only to look up records and must not be dereferenced.
void LuaEngine::forget(const DeathElsewhere& death) {
    lua_State* L = _stack->getLuaState();
    switch (death.kind) {
    case DeathElsewhere::Kind::Object:
        // The id saved at the time of death stands in for the object, whose own _luaID can no
        // longer be read.
        toluafix_remove_ref_object(L, death.id);
        luaconv_forget_members(L, death.address);
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(death.address);
        break;
    case DeathElsewhere::Kind::PlainObject:
        luaconv_forget_plain_object(L, death.address);
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(death.address);
        break;
    case DeathElsewhere::Kind::Handler:
        _stack->removeScriptHandler(death.id);
        break;
    }
}

// Gives the same Lua function a second id, which is removed independently of the first;
// LuaCallFunc::clone relies on this so that each action has its own handler.
int LuaEngine::duplicateScriptHandler(int handler) {
    int id = _stack->duplicateScriptHandler(handler);
    _stack->clearStack();
    return id;
}

// As in the other execute calls, the result is already a C++ int when the stack is cleared, so
// clearing cannot lose it.
int LuaEngine::executeString(const char* code) {
    int result = _stack->executeString(code);
    _stack->clearStack();
    return result;
}

int LuaEngine::executeScriptFile(const char* path) {
    int result = _stack->executeScriptFile(path);
    _stack->clearStack();
    return result;
}

int LuaEngine::executeGlobalFunction(const char* name) {
    int result = _stack->executeGlobalFunction(name);
    _stack->clearStack();
    return result;
}

bool LuaEngine::handleAssert(const char* message) {
    bool result = _stack->handleAssert(message);
    _stack->clearStack();
    return result;
}

// Hands the text to the global Lua function __onParseConfig as (configType, text). Returns false
// when no such function is defined or when the call yields 0.
bool LuaEngine::parseConfig(int configType, const char* text) {
    lua_State* L = _stack->getLuaState();
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) {
        // lua_getglobal pushes a value even when the global is undefined (nil), so it has to be
        // removed here.
        lua_pop(L, 1);
        return false;
    }
    _stack->pushInt(configType);
    // Null text becomes an empty string, so the script gets a string in either case.
    _stack->pushString(text ? text : "");
    bool result = _stack->executeFunction(2) != 0;
    _stack->clearStack();
    return result;
}

void LuaEngine::addSearchPath(const char* path) { _stack->addSearchPath(path); }
void LuaEngine::addLoader(lua_CFunction loader) { _stack->addLoader(loader); }
int LuaEngine::reloadModule(const char* name) { return _stack->reloadModule(name); }

// ---- script events from the engine core ----

int LuaEngine::sendEvent(ScriptEvent* event) {
    // The type alone decides how the untyped data is cast, so a sender must pair each type with
    // the record its routine expects. A null event or an unknown type gives 0, which is also what
    // a missing handler gives.
    if (event == nullptr) return 0;
    switch (event->type) {
    case kNodeEvent: return handleNodeEvent(event->data);
    case kMenuClickedEvent: return handleMenuClickedEvent(event->data);
    case kCallFuncEvent: return handleCallFuncActionEvent(event->data);
    case kScheduleEvent: return handleScheduler(event->data);
    case kLayerTouchEvent: return handleLayerTouchEvent(event->data);
    case kLayerTouchesEvent: return handleLayerTouchesEvent(event->data);
    case kKeypadEvent: return handleKeypadEvent(event->data);
    case kAccelerometerEvent: return handleAccelerometerEvent(event->data);
    case kControlEvent: return handleControlEvent(event->data);
    case kCommonEvent: return handleCommonEvent(event->data);
    default: return 0;
    }
}

int LuaEngine::handleNodeEvent(void* data) {
    auto* record = static_cast<ObjectEventData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    int handler = findHandler(record->nativeObject, HandlerType::NodeEvent);
    if (handler == 0) return 0;
    // Here value points to an int holding the node event, not to an object.
    const char* name = nodeEventName(*static_cast<int*>(record->value));
    if (name == nullptr) return 0;
    _stack->pushString(name);
    int result = _stack->executeHandler(handler, 1);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleMenuClickedEvent(void* data) {
    auto* record = static_cast<ObjectEventData*>(data);
    if (record == nullptr || record->nativeObject == nullptr) return 0;
    int handler = findHandler(record->nativeObject, HandlerType::MenuItemTap);
    if (handler == 0) return 0;
    // A cast from void* does no pointer adjustment, so the sender must have stored the address of
    // the Node itself. The script receives the item's tag first and the item second.
    auto* item = static_cast<Node*>(record->nativeObject);
    _stack->pushInt(item->getTag());
    _stack->pushObject(item, "ts.MenuItem");
    int result = _stack->executeHandler(handler, 2);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleCallFuncActionEvent(void* data) {
    auto* record = static_cast<ObjectEventData*>(data);
    if (record == nullptr || record->nativeObject == nullptr) return 0;
    int handler = findHandler(record->nativeObject, HandlerType::CallFuncAction);
    if (handler == 0) return 0;
    auto* target = static_cast<Ref*>(record->value);
    int numArgs = 0;
    // The target is optional: without one the handler runs with no arguments rather than with nil.
    if (target != nullptr) {
        _stack->pushObject(target, "ts.Node");
        numArgs = 1;
    }
    int result = _stack->executeHandler(handler, numArgs);
    _stack->clearStack();
    return result;
}

// The record carries the handler id itself, so there is no lookup by object; the script gets the
// elapsed time as its only argument.
int LuaEngine::handleScheduler(void* data) {
    auto* record = static_cast<ScheduleEventData*>(data);
    if (record == nullptr || record->handler == 0) return 0;
    _stack->pushFloat(record->elapse);
    int result = _stack->executeHandler(record->handler, 1);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleLayerTouchEvent(void* data) {
    auto* record = static_cast<LayerTouchEventData*>(data);
    if (record == nullptr || record->layer == nullptr || record->touch == nullptr) return 0;
    int handler = findHandler(record->layer, HandlerType::LayerTouch);
    if (handler == 0) return 0;
    const char* phase = touchPhaseName(record->phase);
    if (phase == nullptr) return 0;
    // Scripts get the point in GL coordinates, converted from the touch's view position, as
    // (phase, x, y).
    Vec2 point = Director::getInstance()->convertToGL(static_cast<Touch*>(record->touch)->getLocationInView());
    _stack->pushString(phase);
    _stack->pushFloat(point.x);
    _stack->pushFloat(point.y);
    int result = _stack->executeHandler(handler, 3);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleLayerTouchesEvent(void* data) {
    auto* record = static_cast<LayerTouchesEventData*>(data);
    if (record == nullptr || record->layer == nullptr || record->touches == nullptr) return 0;
    const auto& touches = *static_cast<const std::vector<Touch*>*>(record->touches);
    if (touches.empty()) return 0;
    // Uses the same handler type as the single touch event, but the function is called as (phase,
    // table) instead of (phase, x, y).
    int handler = findHandler(record->layer, HandlerType::LayerTouch);
    if (handler == 0) return 0;
    const char* phase = touchPhaseName(record->phase);
    if (phase == nullptr) return 0;
    lua_State* L = _stack->getLuaState();
    _stack->pushString(phase);
    lua_newtable(L);
    Director* director = Director::getInstance();
    // The table is flat, three entries per touch in the order x, y, id. With two touches the first
    // fills keys 1 to 3 and the second 4 to 6, so a script steps through it by three.
    int key = 1;
    for (Touch* touch : touches) {
        Vec2 point = director->convertToGL(touch->getLocationInView());
        lua_pushnumber(L, point.x);
        lua_rawseti(L, -2, key++);
        lua_pushnumber(L, point.y);
        lua_rawseti(L, -2, key++);
        lua_pushinteger(L, touch->getID());
        lua_rawseti(L, -2, key++);
    }
    int result = _stack->executeHandler(handler, 2);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleKeypadEvent(void* data) {
    auto* record = static_cast<KeypadEventData*>(data);
    if (record == nullptr || record->layer == nullptr) return 0;
    int handler = findHandler(record->layer, HandlerType::LayerKeypad);
    if (handler == 0) return 0;
    // Only the codes 7 and 18 reach the script, under these names; other keys are dropped without
    // calling the handler.
    const char* name = record->keyCode == 7 ? "backClicked" : record->keyCode == 18 ? "menuClicked" : nullptr;
    if (name == nullptr) return 0;
    _stack->pushString(name);
    int result = _stack->executeHandler(handler, 1);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleAccelerometerEvent(void* data) {
    auto* record = static_cast<AccelerometerEventData*>(data);
    if (record == nullptr || record->layer == nullptr || record->acc == nullptr) return 0;
    int handler = findHandler(record->layer, HandlerType::LayerAccelerometer);
    if (handler == 0) return 0;
    auto* acc = static_cast<const Acceleration*>(record->acc);
    // All four values are narrowed to float on their way to the script, the timestamp included;
    // handleEventAcc passes its values on without that cast.
    _stack->pushFloat(static_cast<float>(acc->x));
    _stack->pushFloat(static_cast<float>(acc->y));
    _stack->pushFloat(static_cast<float>(acc->z));
    _stack->pushFloat(static_cast<float>(acc->timestamp));
    int result = _stack->executeHandler(handler, 4);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleControlEvent(void* data) {
    auto* record = static_cast<ObjectEventData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    int mask = *static_cast<int*>(record->value);
    int result = 0;
    // Bits 0 to 8 each select the handler type that lies that far after ControlEvent, so those
    // nine types must stay consecutive. A mask of 5 looks up offsets 0 and 2, and both handlers
    // are given the full mask 5. The return value is that of the last handler run, or 0 if none
    // was.
    for (int bit = 0; bit <= 8; ++bit) {
        if ((mask & (1 << bit)) == 0) continue;
        auto type = static_cast<HandlerType>(static_cast<int>(HandlerType::ControlEvent) + bit);
        int handler = findHandler(record->nativeObject, type);
        if (handler == 0) continue;
        _stack->pushObject(static_cast<Ref*>(record->nativeObject), "ts.Ref");
        _stack->pushInt(mask);
        result = _stack->executeHandler(handler, 2);
        _stack->clearStack();
    }
    return result;
}

int LuaEngine::handleCommonEvent(void* data) {
    auto* record = static_cast<CommonEventData*>(data);
    if (record == nullptr || record->handler == 0) return 0;
    _stack->pushString(record->eventName);
    int numArgs = 1;
    if (record->eventSource != nullptr) {
        // An empty class name falls back to the base type. Without an event source the script
        // receives the event name alone.
        const char* typeName = record->eventSourceClassName[0] != '\0' ? record->eventSourceClassName : "ts.Ref";
        _stack->pushObject(static_cast<Ref*>(record->eventSource), typeName);
        numArgs = 2;
    }
    int result = _stack->executeHandler(record->handler, numArgs);
    _stack->clearStack();
    return result;
}

// ---- binding callbacks by handler type ----

int LuaEngine::handleEvent(ScriptHandlerMgr::HandlerType type, void* data) {
    // The range tests compare enum values, so a type inserted between two bounds is routed to that
    // group's routine. Types that match no group return 0.
    const int t = static_cast<int>(type);
    if (t >= static_cast<int>(HandlerType::ScrollViewScroll) && t <= static_cast<int>(HandlerType::TableCellWillRecycle))
        return handleTableViewEvent(type, data);
    if (t >= static_cast<int>(HandlerType::AssetsManagerProgress) && t <= static_cast<int>(HandlerType::AssetsManagerError))
        return handleAssetsManagerEvent(type, data);
    if (type == HandlerType::ArmatureEvent) return handleArmatureWrapper(type, data);
    if (type == HandlerType::ListenerAcceleration) return handleEventAcc(data);
    if (type == HandlerType::ListenerCustom) return handleEventCustom(data);
    if (type == HandlerType::ListenerKeyPressed || type == HandlerType::ListenerKeyReleased)
        return handleEventKeyboard(type, data);
    if (t >= static_cast<int>(HandlerType::ListenerTouchBegan) && t <= static_cast<int>(HandlerType::ListenerTouchCancelled))
        return handleEventTouch(type, data);
    if (t >= static_cast<int>(HandlerType::ListenerTouchesBegan) &&
        t <= static_cast<int>(HandlerType::ListenerTouchesCancelled))
        return handleEventTouches(type, data);
    if (t >= static_cast<int>(HandlerType::ListenerMouseDown) && t <= static_cast<int>(HandlerType::ListenerMouseScroll))
        return handleEventMouse(type, data);
    return 0;
}

int LuaEngine::handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr) return 0;
    int handler = findHandler(record->nativeObject, type);
    if (handler == 0) return 0;
    auto* view = static_cast<Ref*>(record->nativeObject);
    int numArgs = 1;
    // From TableCellTouched onwards the events concern one cell, passed as second argument and
    // required to be non-null. Earlier types pass the view alone, and their value is not looked
    // at.
    if (static_cast<int>(type) >= static_cast<int>(HandlerType::TableCellTouched)) {
        if (record->value == nullptr) return 0;
        _stack->pushObject(view, "ts.TableView");
        _stack->pushObject(static_cast<Ref*>(record->value), "ts.TableViewCell");
        numArgs = 2;
    } else {
        _stack->pushObject(view, "ts.TableView");
    }
    int result = _stack->executeHandler(handler, numArgs);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr) return 0;
    int handler = findHandler(record->nativeObject, type);
    if (handler == 0) return 0;
    int numArgs = 0;
    // Success is reported without arguments; the other types pass on the int that value points to.
    if (type != HandlerType::AssetsManagerSuccess) {
        if (record->value == nullptr) return 0;
        _stack->pushInt(*static_cast<int*>(record->value));
        numArgs = 1;
    }
    int result = _stack->executeHandler(handler, numArgs);
    _stack->clearStack();
    return result;
}

// Unwraps two layers: the record's value holds a wrapper, whose eventType says which structure
// eventData points to. Handler results are discarded and the routine returns 0 in every case.
int LuaEngine::handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    int handler = findHandler(record->nativeObject, type);
    if (handler == 0) return 0;
    auto* wrapper = static_cast<LuaArmatureWrapperEventData*>(record->value);
    using Kind = LuaArmatureWrapperEventData::LuaArmatureWrapperEventType;
    switch (wrapper->eventType) {
    case Kind::MOVEMENT_EVENT: {
        auto* movement = static_cast<LuaArmatureMovementEventData*>(wrapper->eventData);
        _stack->pushObject(static_cast<Ref*>(movement->objTarget), "tss.Armature");
        _stack->pushInt(movement->movementType);
        _stack->pushString(movement->movementID.c_str());
        _stack->executeHandler(handler, 3);
        break;
    }
    case Kind::FRAME_EVENT: {
        auto* frame = static_cast<LuaArmatureFrameEventData*>(wrapper->eventData);
        _stack->pushObject(static_cast<Ref*>(frame->objTarget), "tss.Bone");
        _stack->pushString(frame->frameEventName.c_str());
        _stack->pushInt(frame->originFrameIndex);
        _stack->pushInt(frame->currentFrameIndex);
        _stack->executeHandler(handler, 4);
        break;
    }
    case Kind::FILE_ASYNC:
        // For this kind eventData points to a bare float rather than to a structure.
        _stack->pushFloat(*static_cast<float*>(wrapper->eventData));
        _stack->executeHandler(handler, 1);
        break;
    }
    _stack->clearStack();
    return 0;
}

int LuaEngine::handleEventAcc(void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    int handler = findHandler(record->nativeObject, HandlerType::ListenerAcceleration);
    if (handler == 0) return 0;
    auto* values = static_cast<LuaEventAccelerationData*>(record->value);
    // The reading can be missing even when the wrapper around it is present, so it is tested
    // before anything is pushed.
    if (values->acc == nullptr) return 0;
    auto* acc = static_cast<const Acceleration*>(values->acc);
    lua_State* L = _stack->getLuaState();
    _stack->pushObject(values->event, "ts.Event");
    lua_pushnumber(L, acc->x);
    lua_pushnumber(L, acc->y);
    lua_pushnumber(L, acc->z);
    lua_pushnumber(L, acc->timestamp);
    int result = _stack->executeHandler(handler, 5);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleEventCustom(void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    int handler = findHandler(record->nativeObject, HandlerType::ListenerCustom);
    if (handler == 0) return 0;
    // The value is the event object itself, with no wrapper record as the other listener routines
    // have.
    _stack->pushObject(static_cast<Ref*>(record->value), "ts.EventCustom");
    int result = _stack->executeHandler(handler, 1);
    _stack->clearStack();
    return result;
}

// Pressed and released share this routine; type only selects which handler is looked up. The
// script gets the key code, then the event.
int LuaEngine::handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    int handler = findHandler(record->nativeObject, type);
    if (handler == 0) return 0;
    auto* values = static_cast<LuaEventKeyboarData*>(record->value);
    _stack->pushInt(values->keyCode);
    _stack->pushObject(values->event, "ts.Event");
    int result = _stack->executeHandler(handler, 2);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    auto* values = static_cast<LuaEventTouchData*>(record->value);
    // Both objects are required, so a handler can count on a touch and an event that are not nil.
    if (values->touch == nullptr || values->event == nullptr) return 0;
    int handler = findHandler(record->nativeObject, type);
    if (handler == 0) return 0;
    _stack->pushObject(values->touch, "ts.Touch");
    _stack->pushObject(values->event, "ts.Event");
    int result = _stack->executeHandler(handler, 2);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    auto* values = static_cast<LuaEventTouchesData*>(record->value);
    if (values->event == nullptr || values->touches.empty()) return 0;
    int handler = findHandler(record->nativeObject, type);
    if (handler == 0) return 0;
    lua_State* L = _stack->getLuaState();
    lua_newtable(L);
    int key = 1;
    // Touches keep their order and fill keys 1 to n. pushObject leaves the touch above the table,
    // which is why the table sits at -2 for lua_rawseti.
    for (Touch* touch : values->touches) {
        _stack->pushObject(touch, "ts.Touch");
        lua_rawseti(L, -2, key++);
    }
    _stack->pushObject(values->event, "ts.Event");
    int result = _stack->executeHandler(handler, 2);
    _stack->clearStack();
    return result;
}

int LuaEngine::handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data) {
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    auto* values = static_cast<LuaEventMouseData*>(record->value);
    if (values->event == nullptr) return 0;
    int handler = findHandler(record->nativeObject, type);
    if (handler == 0) return 0;
    // One routine serves all the mouse types; the handler gets only the event object and reads the
    // details from it.
    _stack->pushObject(values->event, "ts.Event");
    int result = _stack->executeHandler(handler, 1);
    _stack->clearStack();
    return result;
}

// For table view queries whose answer the engine needs back. The handler's results go to reader
// instead of being reduced to one int. numResults only has to be positive: how many results are
// requested depends on the type, below.
int LuaEngine::handleEventWithResults(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                                      const std::function<void(lua_State*, int)>& reader) {
    if (numResults <= 0) return 0;
    if (type != HandlerType::TableCellSizeForIndex && type != HandlerType::TableCellAtIndex &&
        type != HandlerType::TableViewCellCount)
        return 0;
    auto* record = static_cast<BasicScriptData*>(data);
    if (record == nullptr || record->nativeObject == nullptr || record->value == nullptr) return 0;
    int handler = findHandler(record->nativeObject, type);
    if (handler == 0) return 0;
    _stack->pushObject(static_cast<Ref*>(record->nativeObject), "ts.TableView");
    int numArgs = 1;
    int results = 1;
    if (type != HandlerType::TableViewCellCount) {
        _stack->pushLong(static_cast<long>(*static_cast<ssize_t*>(record->value)));
        numArgs = 2;
        // A size query asks for two results, while a cell query and the count ask for one. The
        // first two also send the index as second argument; the count sends just the view.
        results = type == HandlerType::TableCellSizeForIndex ? 2 : 1;
    }
    return _stack->executeHandlerWithResults(handler, numArgs, results, reader);
}

} // namespace tessera
