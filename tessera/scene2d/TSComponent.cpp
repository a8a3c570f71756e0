/*
 * Forwards a component's hooks to the script engine. Each hook hands its event number to one
 * helper, which decides whether the event is sent.
 */
#include "tessera/scene2d/TSComponent.h"

#include <new>

#include "tessera/core/TSScriptSupport.h"

namespace tessera {

namespace {
// Event numbers carried by the component script event.
enum { kComponentOnEnter = 0, kComponentOnExit = 1, kComponentOnAdd = 2, kComponentOnRemove = 3,
       kComponentOnUpdate = 4 };
constexpr int kComponentScriptEvent = 10;

void sendComponentEvent(Component* component, int scriptType, int event) {
    if (scriptType != kScriptTypeOwnsObjects) return;
    ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine();
    if (engine == nullptr) return;
    // A hook reached from script uses up this flag and sends nothing, so a script handler that
    // calls the native method does not set off the same event again.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    // The data points at the local `event`, so it is valid only during sendEvent().
    ObjectEventData data(component, &event);
    ScriptEvent scriptEvent(static_cast<ScriptEventType>(kComponentScriptEvent), &data);
    engine->sendEvent(&scriptEvent);
}
}  // namespace

Component::Component() : _owner(nullptr), _enabled(true), _scriptType(0) {
    // The script type is read once, here. A component made while no engine exists keeps 0 and
    // stays silent even if an engine is installed later.
    if (ScriptEngineProtocol* engine = ScriptEngineManager::currentEngine()) {
        _scriptType = engine->getScriptType();
    }
}

Component::~Component() {}

Component* Component::create() {
    Component* component = new (std::nothrow) Component();
    if (component && component->init()) {
        component->autorelease();
        return component;
    }
    delete component;
    return nullptr;
}

void Component::update(float) { sendComponentEvent(this, _scriptType, kComponentOnUpdate); }

bool Component::serialize(void*) { return true; }

void Component::onEnter() { sendComponentEvent(this, _scriptType, kComponentOnEnter); }

void Component::onExit() { sendComponentEvent(this, _scriptType, kComponentOnExit); }

void Component::onAdd() { sendComponentEvent(this, _scriptType, kComponentOnAdd); }

void Component::onRemove() { sendComponentEvent(this, _scriptType, kComponentOnRemove); }

} // namespace tessera
