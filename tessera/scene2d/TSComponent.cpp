#include "tessera/scene2d/TSComponent.h"

#include <new>
#include <vector>

#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSNode.h"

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
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    ObjectEventData data(component, &event);
    ScriptEvent scriptEvent(static_cast<ScriptEventType>(kComponentScriptEvent), &data);
    engine->sendEvent(&scriptEvent);
}
}  // namespace

Component::Component() : _owner(nullptr), _enabled(true), _scriptType(0) {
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

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() {}

Component* ComponentContainer::get(const std::string& name) const {
    auto it = _componentMap.find(name);
    return it == _componentMap.end() ? nullptr : it->second;
}

bool ComponentContainer::add(Component* component) {
    if (component == nullptr) return false;
    if (_componentMap.count(component->getName()) != 0) return false;
    _componentMap[component->getName()] = component;
    component->retain();
    component->setOwner(_owner);
    component->onAdd();
    return true;
}

bool ComponentContainer::remove(const std::string& name) {
    auto it = _componentMap.find(name);
    if (it == _componentMap.end()) return false;
    Component* component = it->second;
    _componentMap.erase(it);
    component->onRemove();
    component->setOwner(nullptr);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component) {
    return component != nullptr && remove(component->getName());
}

void ComponentContainer::removeAll() {
    if (_componentMap.empty()) return;
    for (auto& entry : _componentMap) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    _componentMap.clear();
    _owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta) {
    if (_componentMap.empty()) return;
    TS_SAFE_RETAIN(_owner);
    // A component may add or remove components while it updates: walk a retained
    // snapshot so that the table can change under the walk.
    std::vector<Component*> components;
    components.reserve(_componentMap.size());
    for (auto& entry : _componentMap) {
        entry.second->retain();
        components.push_back(entry.second);
    }
    for (Component* component : components) {
        component->update(delta);
        component->release();
    }
    TS_SAFE_RELEASE(_owner);
}

void ComponentContainer::onEnter() {
    for (auto& entry : _componentMap) entry.second->onEnter();
}

void ComponentContainer::onExit() {
    for (auto& entry : _componentMap) entry.second->onExit();
}

} // namespace tessera
