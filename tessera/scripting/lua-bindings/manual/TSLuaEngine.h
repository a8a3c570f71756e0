#pragma once
// The program's script engine for Lua: turns engine events and binding callbacks into
// calls of Lua functions through the one LuaStack.

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessera/core/TSScriptSupport.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaScriptHandlerMgr.h"
#include "tessera/scripting/lua-bindings/manual/TSLuaStack.h"

namespace tessera {

class Event;
class Touch;

// Record handed to handleEvent: the object whose handler is wanted and the type's data.
struct BasicScriptData {
    void* nativeObject;
    void* value;
    BasicScriptData(void* inObject, void* inValue = nullptr) : nativeObject(inObject), value(inValue) {}
};

// Data records of the listener handler types (36-51); the custom listener (37) passes
// the EventCustom itself as the value.
struct LuaEventAccelerationData {
    void* acc;  // const Acceleration*
    Event* event;
    LuaEventAccelerationData(void* inAcc, Event* inEvent) : acc(inAcc), event(inEvent) {}
};

struct LuaEventKeyboarData {
    int keyCode;
    Event* event;
    LuaEventKeyboarData(int inKeyCode, Event* inEvent) : keyCode(inKeyCode), event(inEvent) {}
};

struct LuaEventTouchData {
    Touch* touch;
    Event* event;
    LuaEventTouchData(Touch* inTouch, Event* inEvent) : touch(inTouch), event(inEvent) {}
};

struct LuaEventTouchesData {
    std::vector<Touch*> touches;
    Event* event;
    LuaEventTouchesData(std::vector<Touch*> inTouches, Event* inEvent)
        : touches(std::move(inTouches)), event(inEvent) {}
};

struct LuaEventMouseData {
    Event* event;
    explicit LuaEventMouseData(Event* inEvent) : event(inEvent) {}
};

// Armature events (35): kind 0 movement, 1 frame event, 2 loading progress.
struct LuaArmatureWrapperEventData {
    enum class LuaArmatureWrapperEventType : int { MOVEMENT_EVENT = 0, FRAME_EVENT = 1, FILE_ASYNC = 2 };
    LuaArmatureWrapperEventType eventType;
    void* eventData;
    LuaArmatureWrapperEventData(LuaArmatureWrapperEventType inType, void* inData)
        : eventType(inType), eventData(inData) {}
};

struct LuaArmatureMovementEventData {
    void* objTarget;  // tss.Armature
    int movementType;
    std::string movementID;
};

struct LuaArmatureFrameEventData {
    void* objTarget;  // tss.Bone
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

class LuaEngine : public ScriptEngineProtocol {
public:
    // Creates the engine and its stack on first use.
    static LuaEngine* getInstance();

    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack; }

    int getScriptType() override { return kScriptTypeLua; }
    // From another thread than the engine's own these only note what died; the engine's
    // thread forgets it at its next forgetDeathsElsewhere.
    void removeScriptObject(Ref* object) override;
    void removeScriptPlainObject(void* object) override;
    void removeScriptHandler(int handler) override;
    // On the engine's thread: forgets what died on other threads since the last call (the
    // userdata, fields, handlers and functions of those objects). Every use of the tracking
    // (an object pushed, a handler looked up or filed, an object forgotten) calls it first,
    // so a userdata or handler of an object that died elsewhere never reaches one born
    // later at its address. Costs one atomic load when nothing died elsewhere; nothing on
    // another thread or without an engine.
    static void forgetDeathsElsewhere();
    int duplicateScriptHandler(int handler) override;
    int executeString(const char* code) override;
    int executeScriptFile(const char* path) override;
    int executeGlobalFunction(const char* name) override;
    int sendEvent(ScriptEvent* event) override;
    bool handleAssert(const char* message) override;
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() override { return false; }
    bool parseConfig(int configType, const char* text) override;

    virtual void addSearchPath(const char* path);
    virtual void addLoader(lua_CFunction loader);
    virtual int reloadModule(const char* name);

    // Binding callbacks by handler type; 0 when nothing is called.
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, void* data);
    // Table-view data-source types (27-29) only; `reader` reads and pops the results.
    virtual int handleEventWithResults(ScriptHandlerMgr::HandlerType type, void* data, int numResults,
                                       const std::function<void(lua_State*, int)>& reader);

private:
    // What died on another thread: an object scripts were given (address and Lua id), a
    // plain object, or a handler id.
    struct DeathElsewhere {
        enum class Kind { Object, PlainObject, Handler } kind;
        void* address;
        int id;
    };

    LuaEngine() = default;
    bool init();

    bool onOwnThread() const { return std::this_thread::get_id() == _thread; }
    void noteDeathElsewhere(const DeathElsewhere& death);
    void forgetNotedDeaths();
    void forget(const DeathElsewhere& death);

    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncActionEvent(void* data);
    int handleScheduler(void* data);
    int handleLayerTouchEvent(void* data);
    int handleLayerTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleControlEvent(void* data);
    int handleCommonEvent(void* data);

    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleAssetsManagerEvent(ScriptHandlerMgr::HandlerType type, void* data);
    int handleArmatureWrapper(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventAcc(void* data);
    int handleEventKeyboard(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouch(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventTouches(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventMouse(ScriptHandlerMgr::HandlerType type, void* data);
    int handleEventCustom(void* data);

    LuaStack* _stack = nullptr;  // retained
    std::thread::id _thread;     // the one that made the engine and its state
    std::mutex _deathsMutex;     // guards _deaths
    std::vector<DeathElsewhere> _deaths;
    bool _forgetting = false;
};

} // namespace tessera
