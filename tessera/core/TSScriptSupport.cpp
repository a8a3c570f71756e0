#include "tessera/core/TSScriptSupport.h"

#include <cstring>

namespace tessera {

namespace {
ScriptEngineManager* s_manager = nullptr;
int s_entryCounter = 0;

void copyName(char (&dst)[64], const char* src) {
    if (src == nullptr) {
        dst[0] = '\0';
        return;
    }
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
    if (s_manager == nullptr) s_manager = new ScriptEngineManager();
    return s_manager;
}

void ScriptEngineManager::destroyInstance() {
    delete s_manager;
    s_manager = nullptr;
}

ScriptEngineProtocol* ScriptEngineManager::currentEngine() {
    return s_manager ? s_manager->_scriptEngine : nullptr;
}

void ScriptEngineManager::removePlainObject(void* object) {
    if (ScriptEngineProtocol* engine = currentEngine()) engine->removeScriptPlainObject(object);
}

ScriptEngineManager::~ScriptEngineManager() { removeScriptEngine(); }

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    if (_scriptEngine == engine) return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* old = _scriptEngine;
    _scriptEngine = nullptr;
    delete old;
}

bool ScriptEngineManager::sendNodeEvent(Ref* node, int action) {
    ScriptEngineProtocol* engine = getInstance()->getScriptEngine();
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
    if (engine->isCalledFromScript()) return false;
    ObjectEventData data(node, &action);
    ScriptEvent event(kNodeEvent, &data);
    return engine->sendEvent(&event) != 0;
}

int ScriptEngineManager::sendNodeEventToLua(Ref* node, int action) {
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
    entry->autorelease();
    return entry;
}

ScriptHandlerEntry::ScriptHandlerEntry(int handler) : _handler(handler), _entryId(++s_entryCounter) {}

ScriptHandlerEntry::~ScriptHandlerEntry() {
    if (_handler != 0) {
        ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
        if (engine) engine->removeScriptHandler(_handler);
        _handler = 0;
    }
}

} // namespace tessera
