#pragma once
#include <cstdint>

#include "tessera/core/TSRef.h"

namespace tessera {

class TimerScriptHandler;
class Touch;
class Event;
class Acceleration;

enum ScriptType { kScriptTypeNone = 0, kScriptTypeLua = 1, kScriptTypeOwnsObjects = 2 };

enum ScriptEventType {
    kNodeEvent = 0,
    kMenuClickedEvent = 1,
    kCallFuncEvent = 2,
    kScheduleEvent = 3,
    kLayerTouchEvent = 4,
    kLayerTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kControlEvent = 8,
    kCommonEvent = 9,
    kRestartGameEvent = 11,
    kActionEvent = 12,
};

// Node event actions carried by kNodeEvent.
enum {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

// Event records live on the sender's stack for the duration of sendEvent only.
struct ScriptEvent {
    int type;
    void* data;
    ScriptEvent(ScriptEventType inType, void* inData) : type(inType), data(inData) {}
};

struct ObjectEventData {
    void* nativeObject;
    void* value;
    ObjectEventData(void* inObject = nullptr, void* inValue = nullptr)
        : nativeObject(inObject), value(inValue) {}
};

struct ScheduleEventData {
    int handler;
    float elapse;
    void* node;
    ScheduleEventData(int inHandler, float inElapse, void* inNode = nullptr)
        : handler(inHandler), elapse(inElapse), node(inNode) {}
};

struct LayerTouchEventData {
    int phase;
    void* layer;
    void* touch;
    void* event;
    LayerTouchEventData(int inPhase, void* inLayer, void* inTouch, void* inEvent)
        : phase(inPhase), layer(inLayer), touch(inTouch), event(inEvent) {}
};

struct LayerTouchesEventData {
    int phase;
    void* layer;
    void* touches;  // const std::vector<Touch*>*
    void* event;
    LayerTouchesEventData(int inPhase, void* inLayer, void* inTouches, void* inEvent)
        : phase(inPhase), layer(inLayer), touches(inTouches), event(inEvent) {}
};

struct KeypadEventData {
    int keyCode;
    void* layer;
    KeypadEventData(int inKeyCode, void* inLayer) : keyCode(inKeyCode), layer(inLayer) {}
};

struct AccelerometerEventData {
    void* layer;
    void* acc;  // const Acceleration*
    AccelerometerEventData(void* inLayer, void* inAcc) : layer(inLayer), acc(inAcc) {}
};

struct CommonEventData {
    int handler;
    char eventName[64];
    void* eventSource;
    char eventSourceClassName[64];
    CommonEventData(int inHandler, const char* inName, void* inSource = nullptr,
                    const char* inClassName = nullptr);
};

struct ActionEventData {
    void* nativeObject;
    int* eventType;
    void* param;
    ActionEventData(void* inObject, int* inType, void* inParam)
        : nativeObject(inObject), eventType(inType), param(inParam) {}
};

// The one script engine the engine talks to; installed by the application at launch.
// Everything runs on the thread that installed it (the script thread), except the three
// calls by which objects die (removeScriptObject, removeScriptPlainObject and
// removeScriptHandler): an object may die on any thread. Made on another thread, those
// calls come through ScriptEngineManager under the lock its engine removal takes, and the
// engine must only note there what to forget, for its own thread to do before its next use
// of what it tracks.
class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() {}
    virtual int getScriptType() { return kScriptTypeNone; }
    virtual void removeScriptObject(Ref* obj) = 0;
    virtual void removeScriptHandler(int handler) = 0;
    virtual int duplicateScriptHandler(int handler) = 0;
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    virtual int sendEvent(ScriptEvent* evt) = 0;
    virtual bool handleAssert(const char* msg) = 0;
    virtual void setCalledFromScript(bool callFromScript) = 0;
    virtual bool isCalledFromScript() = 0;
    virtual bool parseConfig(int type, const char* str) = 0;
    // An object that is not reference counted but may have reached scripts as a plain
    // userdata dies: a script that still holds it gets an error at its next use.
    virtual void removeScriptPlainObject(void* object) { (void)object; }
    // Reserved for engines that own the script side of objects; the Lua engine ignores both.
    virtual void reserved1(Ref*) {}
    virtual void reserved2(Ref*) {}
};

class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();
    // The installed engine, or null when there is no manager or no engine; never creates.
    // Script thread only.
    static ScriptEngineProtocol* currentEngine();
    // Called by an object that is not reference counted as it dies (see
    // removeScriptPlainObject); nothing without an engine. Any thread, as the two below.
    static void removePlainObject(void* object);
    // Called by a reference-counted object as it dies: the engine forgets it when scripts
    // were given it (or the engine owns the script side of every object).
    static void removeObject(Ref* object);
    // A script function id that an engine object held is given back.
    static void removeHandler(int handler);

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Takes ownership; deletes the engine it replaces. The calling thread becomes the
    // script thread.
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    static bool sendNodeEvent(Ref* node, int action);
    static bool sendNodeEventIfNotFromScript(Ref* node, int action);
    static int sendNodeEventToLua(Ref* node, int action);
    static bool sendActionEvent(Ref* action, int eventType, void* param);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

// Holds a script function id; the function lives exactly as long as the entry.
class ScriptHandlerEntry : public Ref {
public:
    static ScriptHandlerEntry* create(int handler);
    ~ScriptHandlerEntry() override;

    int getHandler() const { return _handler; }
    int getEntryId() const { return _entryId; }

protected:
    explicit ScriptHandlerEntry(int handler);

    int _handler;
    int _entryId;
};

} // namespace tessera
