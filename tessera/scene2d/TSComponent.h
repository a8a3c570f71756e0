#pragma once
#include <string>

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

} // namespace tessera
