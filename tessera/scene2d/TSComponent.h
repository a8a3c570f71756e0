#pragma once
// Minimal version for now: the component contract and the node's container of them.

#include <string>
#include <unordered_map>

#include "tessera/core/TSRef.h"

namespace tessera {

class Node;

// A named piece of behaviour attached to one node. Only components of script type 2
// tell the script engine about their events; for others the hooks do nothing.
class Component : public Ref {
public:
    static Component* create();

    ~Component() override;
    virtual bool init() { return true; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual void setName(const std::string& name) { _name = name; }
    virtual void setOwner(Node* owner) { _owner = owner; }
    // delta in seconds.
    virtual void update(float delta);
    virtual bool serialize(void* data);
    virtual void onEnter();
    virtual void onExit();
    virtual void onAdd();
    virtual void onRemove();

    bool isEnabled() const { return _enabled; }
    const std::string& getName() const { return _name; }
    Node* getOwner() const { return _owner; }

protected:
    Component();

    Node* _owner;  // not retained
    std::string _name;
    bool _enabled;
    int _scriptType;
};

// The components of one node, by name. Owned by the node, not reference counted;
// retains each component while it is filed.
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
    // Also cancels the owner's per-frame update.
    void removeAll();
    // Updates every component; the owner is kept alive meanwhile.
    void visit(float delta);
    void onEnter();
    void onExit();
    bool isEmpty() const { return _componentMap.empty(); }

private:
    std::unordered_map<std::string, Component*> _componentMap;
    Node* _owner;  // not retained
};

} // namespace tessera
