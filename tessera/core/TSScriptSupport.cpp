/*
 * Owns the one script engine and carries calls to it: node and action events, and notices that an
 * object or a script function id has died. Events are built on the stack, go straight to the
 * engine and need one installed. Death notices pass through withEngine, which does nothing without
 * an engine and locks when called off the script thread. The manager and engine pointers change
 * only under s_engineMutex, while the script thread reads them without it.
 */
#include "tessera/core/TSScriptSupport.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace tessera {

namespace {
ScriptEngineManager* s_manager = nullptr;
int s_entryCounter = 0;
// Taken by the script thread only to change the manager or its engine, and by other threads
// around their calls of the engine: an engine is never deleted under such a call.
std::mutex s_engineMutex;
// The thread that installed the engine.
std::atomic<std::thread::id> s_scriptThread{std::thread::id()};

// Calls `call(engine)` with the installed engine, if any: at once on the script thread;
// on another thread under the engine lock (the engine only notes what died there).
template <class Call>
void withEngine(Call call) {
    // The script thread makes the changes itself, so it can read without the lock. This also lets
    // an engine call that destroys another object re-enter here, which the non-recursive mutex
    // would not allow.
    if (std::this_thread::get_id() == s_scriptThread.load(std::memory_order_relaxed)) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) call(engine);
        return;
    }
    std::lock_guard<std::mutex> lock(s_engineMutex);
    // Looked up only once the lock is held, since the engine may have been removed during the
    // wait.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) call(engine);
}

void copyName(char (&dst)[64], const char* src) {
    if (src == nullptr) {
        dst[0] = '\0';
        return;
    }
    // strncpy writes no terminator when the source fills the limit: a 70-byte name keeps its first
    // 63 bytes and the next line ends it.
    std::strncpy(dst, src, sizeof(dst) - 1);
    dst[sizeof(dst) - 1] = '\0';
}
} // namespace

CommonEventData::CommonEventData(int inHandler, const char* inName, void* inSource,
                                 const char* inClassName)
    : handler(inHandler), eventSource(inSource) {
    copyName(eventName, inName);
    copyName(eventSourceClassName, inClassName);
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (s_manager == nullptr) {
        auto* manager = new ScriptEngineManager();
        std::lock_guard<std::mutex> lock(s_engineMutex);
        s_manager = manager;
    }
    return s_manager;
}

void ScriptEngineManager::destroyInstance() {
    ScriptEngineManager* manager = s_manager;
    {
        std::lock_guard<std::mutex> lock(s_engineMutex);
        s_manager = nullptr;
    }
    // Deleted outside the lock, because the destructor calls removeScriptEngine, which takes the
    // same mutex.
    delete manager;
}

ScriptEngineProtocol* ScriptEngineManager::currentEngine() {
    return s_manager ? s_manager->_scriptEngine : nullptr;
}

void ScriptEngineManager::removePlainObject(void* object) {
    withEngine([object](ScriptEngineProtocol* engine) { engine->removeScriptPlainObject(object); });
}

void ScriptEngineManager::removeObject(Ref* object) {
    withEngine([object](ScriptEngineProtocol* engine) {
        if (object->_luaID != 0 || engine->getScriptType() == kScriptTypeOwnsObjects) engine->removeScriptObject(object);
    });
}

void ScriptEngineManager::removeHandler(int handler) {
    withEngine([handler](ScriptEngineProtocol* engine) { engine->removeScriptHandler(handler); });
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Without this return, installing the current engine again would delete it and then store the
    // dangling pointer.
    if (_scriptEngine == engine) return;
    removeScriptEngine();
    std::lock_guard<std::mutex> lock(s_engineMutex);
    _scriptEngine = engine;
    s_scriptThread.store(std::this_thread::get_id());
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* old = nullptr;
    {
        // Once out of the lock, no other thread is inside the old engine or can reach it.
        std::lock_guard<std::mutex> lock(s_engineMutex);
        old = _scriptEngine;
        _scriptEngine = nullptr;
    }
    // The pointer is already null, so objects dying in the engine's destructor find no engine to
    // call back into.
    delete old;
}

bool ScriptEngineManager::sendNodeEvent(Ref* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    // The flag suppresses one event and is cleared here, so the next one is sent.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return false;
    }
    ObjectEventData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event) != 0;
}

bool ScriptEngineManager::sendNodeEventIfNotFromScript(Ref* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
    // Unlike sendNodeEvent, leaves the flag set, so later events are held back too.
    if (engine->isCalledFromScript()) return false;
    ObjectEventData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event) != 0;
}

int ScriptEngineManager::sendNodeEventToLua(Ref* node, int action) {
    // Sent whatever the called-from-script flag says, and the engine's raw result is returned.
    ObjectEventData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return getInstance()->getScriptEngine()->sendEvent(&event);
}

bool ScriptEngineManager::sendActionEvent(Ref* action, int eventType, void* param) {
    ActionEventData data(action, &eventType, param);
    ScriptEvent event(kActionEvent, &data);
    return getInstance()->getScriptEngine()->sendEvent(&event) != 0;
}

ScriptHandlerEntry* ScriptHandlerEntry::create(int handler) {
    auto* entry = new ScriptHandlerEntry(handler);
    // The caller must retain the entry to keep it, or the pool's release gives the function id
    // back.
    entry->autorelease();
    return entry;
}

ScriptHandlerEntry::ScriptHandlerEntry(int handler) : _handler(handler), _entryId(++s_entryCounter) {}

ScriptHandlerEntry::~ScriptHandlerEntry() {
    if (_handler != 0) {
        ScriptEngineManager::removeHandler(_handler);
        _handler = 0;
    }
}

} // namespace tessera
