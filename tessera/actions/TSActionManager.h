#pragma once
// Minimal version for now: the running actions per node, without re-entrancy salvage.

#include <vector>

#include "tessera/core/TSRef.h"

namespace tessera {

class Action;
class Node;

// Holds the running actions of every node and steps them once per frame. Retains
// each target while it has an entry and each action while it is registered.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // An existing entry keeps its paused flag; `paused` only applies to a new one.
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    void removeActionsByFlags(unsigned int flags, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    int getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);

    // dt: the frame's time in seconds.
    void update(float dt);

private:
    struct Entry {
        Node* target;
        std::vector<Action*> actions;
        bool paused;
    };

    Entry* find(const Node* target);
    const Entry* find(const Node* target) const;
    void removeAt(Entry* entry, size_t index);
    void dropEntry(const Node* target);

    // Insertion order is stepping order; entries are heap-held so pointers stay put.
    std::vector<Entry*> _entries;
};

} // namespace tessera
