#pragma once

#include <unordered_map>

#include "tessera/core/TSRef.h"
#include "tessera/core/TSVector.h"

namespace tessera {

class Action;
class Node;
struct tsArray;

// Holds the running actions of every node and steps them once per frame. Retains each
// target while it has an entry and each action while it is registered. Actions may add
// and remove actions (themselves and their node's whole entry included) from inside
// their own step: removals during the pass are made safe by salvage flags.
class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // An existing entry keeps its paused flag; `paused` only applies to a new one. The
    // same action may be added twice (it is then stepped twice per frame).
    void addAction(Action* action, Node* target, bool paused);
    void removeAllActions();
    // Releases the target's actions without stopping them.
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);
    // Removes the actions whose flags share a bit with `flags`; 0 removes nothing.
    void removeActionsByFlags(unsigned int flags, Node* target);
    // The original target is not compared here.
    Action* getActionByTag(int tag, const Node* target) const;
    int getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every running target and returns them, for resumeTargets.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targetsToResume);

    // dt: the frame's time in seconds. Ignored, with a log line, inside a pass of this
    // manager (from an action's callback).
    void update(float dt);

    // For a director that ends: nothing steps this manager again. Its actions go, and one a
    // node made under that director runs later is refused: the manager would hold the node,
    // which holds the manager, for good.
    void retire();

private:
    struct Entry {
        tsArray* actions = nullptr;  // retained actions, created on first need
        Node* target = nullptr;      // retained
        int actionIndex = 0;
        Action* currentAction = nullptr;
        bool currentActionSalvaged = false;
        bool paused = false;
        Entry* prev = nullptr;  // insertion order
        Entry* next = nullptr;
    };

    Entry* find(const Node* target) const;
    bool runsOn(Action* action, const Node* target) const;
    void removeActionAtIndex(ssize_t index, Entry* entry);
    void deleteEntry(Entry* entry);

    std::unordered_map<const Node*, Entry*> _targets;
    Entry* _head;  // iteration follows insertion order
    Entry* _tail;
    Entry* _currentTarget;  // the entry update is processing
    bool _currentTargetSalvaged;
    bool _retired = false;
    bool _stepping = false;  // inside update
};

} // namespace tessera
