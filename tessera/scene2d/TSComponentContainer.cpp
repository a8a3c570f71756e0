#include "tessera/scene2d/TSComponentContainer.h"

#include <vector>

#include "tessera/core/TSRefHold.h"
#include "tessera/scene2d/TSComponent.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

namespace {
// Components may add or remove components from their hooks: walk a retained copy of the
// table so that it can change under the walk, and nothing walked is freed mid-call.
template <typename F>
void forEachRetained(const std::unordered_map<std::string, Component*>& map, F call) {
    std::vector<Component*> components;
    components.reserve(map.size());
    for (auto& entry : map) {
        entry.second->retain();
        components.push_back(entry.second);
    }
    for (Component* component : components) {
        call(component);
        component->release();
    }
}
}  // namespace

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
    // A hook may let go of the owner (a physics body's separate handlers run as it leaves the
    // world), whose destructor deletes this container: the owner is held across them.
    Node* owner = _owner;
    RefHold<Node> holdOwner(owner);
    // Emptied before the hooks run, so that a hook that touches the container sees it empty.
    std::unordered_map<std::string, Component*> removed;
    removed.swap(_componentMap);
    for (auto& entry : removed) {
        entry.second->onRemove();
        entry.second->setOwner(nullptr);
        entry.second->release();
    }
    if (owner) owner->unscheduleUpdate();
}

void ComponentContainer::visit(float delta) {
    if (_componentMap.empty()) return;
    // A component may take its node off the scene; the node, and with it this container,
    // must outlive the walk.
    RefHold<Node> holdOwner(_owner);
    forEachRetained(_componentMap, [delta](Component* component) { component->update(delta); });
}

void ComponentContainer::onEnter() {
    forEachRetained(_componentMap, [](Component* component) { component->onEnter(); });
}

void ComponentContainer::onExit() {
    forEachRetained(_componentMap, [](Component* component) { component->onExit(); });
}

} // namespace tessera
