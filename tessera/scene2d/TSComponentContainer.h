#pragma once

#include <string>
#include <unordered_map>

namespace tessera {

class Component;
class Node;

// The components of one node, by name. Owned by the node, not reference counted;
// retains each component while it is filed. Walks follow the table's own order,
// not the order of adding.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    // Frees the table only: the node removes the components first.
    ~ComponentContainer();

    Component* get(const std::string& name) const;
    // False, changing nothing, when a component of that name is already filed.
    bool add(Component* component);
    bool remove(const std::string& name);
    bool remove(Component* component);
    // Also cancels the owner's per-frame update, unless there was nothing to remove.
    void removeAll();
    // delta in seconds. Updates every component; the owner is kept alive meanwhile.
    void visit(float delta);
    void onEnter();
    void onExit();
    bool isEmpty() const { return _componentMap.empty(); }

private:
    std::unordered_map<std::string, Component*> _componentMap;
    Node* _owner;  // not retained
};

} // namespace tessera
