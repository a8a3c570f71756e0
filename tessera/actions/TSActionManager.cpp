/*
 * Keeps one heap-held entry per node, listing that node's actions in the order they were added,
 * and steps them from update. addAction retains and starts an action. The removal methods end in
 * removeAt or dropEntry, which give those references back. An entry lives only as long as it has
 * actions, so an Entry pointer may be stale after a removal and has to be looked up again. Only
 * update calls stop, on an action that is done; the other removals just release it.
 */
#include "tessera/actions/TSActionManager.h"

#include <algorithm>

#include "tessera/actions/TSAction.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

ActionManager::ActionManager() {}

ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Entry* ActionManager::find(const Node* target) {
    for (Entry* entry : _entries) {
        if (entry->target == target) return entry;
    }
    return nullptr;
}

const ActionManager::Entry* ActionManager::find(const Node* target) const {
    return const_cast<ActionManager*>(this)->find(target);
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) return;
    Entry* entry = find(target);
    if (entry == nullptr) {
        // Retaining the target with the new entry keeps the node alive until dropEntry releases
        // it.
        entry = new Entry{target, {}, paused};
        target->retain();
        _entries.push_back(entry);
    }
    action->retain();
    entry->actions.push_back(action);
    // Started last, when the manager already lists and retains the action.
    action->startWithTarget(target);
}

void ActionManager::dropEntry(const Node* target) {
    auto it = std::find_if(_entries.begin(), _entries.end(),
                           [target](Entry* e) { return e->target == target; });
    if (it == _entries.end()) return;
    Entry* entry = *it;
    // The entry leaves the list before anything is released, so a destructor that calls back into
    // the manager no longer finds it.
    _entries.erase(it);
    for (Action* action : entry->actions) action->release();
    // Copied out because the entry is deleted before the node's release, which may destroy the
    // node.
    Node* node = entry->target;
    delete entry;
    node->release();
}

void ActionManager::removeAllActions() {
    while (!_entries.empty()) dropEntry(_entries.front()->target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (target == nullptr) return;
    dropEntry(target);
}

// Deletes the entry itself when its last action goes, so callers must not touch `entry` afterwards
// without a new find.
void ActionManager::removeAt(Entry* entry, size_t index) {
    Action* action = entry->actions[index];
    entry->actions.erase(entry->actions.begin() + static_cast<long>(index));
    action->release();
    if (entry->actions.empty()) dropEntry(entry->target);
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) return;
    // An action without a target finds nothing here, since addAction never stores a null target.
    Entry* entry = find(action->getOriginalTarget());
    if (entry == nullptr) return;
    auto it = std::find(entry->actions.begin(), entry->actions.end(), action);
    if (it != entry->actions.end()) removeAt(entry, static_cast<size_t>(it - entry->actions.begin()));
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* entry = find(target);
    if (entry == nullptr) return;
    for (size_t i = 0; i < entry->actions.size(); ++i) {
        Action* action = entry->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeAt(entry, i);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Entry* entry = find(target);
    size_t i = 0;
    while (entry != nullptr && i < entry->actions.size()) {
        Action* action = entry->actions[i];
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            // Read before removeAt, because afterwards the loop condition would look into a
            // deleted entry.
            bool last = entry->actions.size() == 1;
            removeAt(entry, i);
            if (last) return;  // the entry is gone with its last action
        } else {
            // Advances only when nothing was removed, as a removal slides the next action into
            // slot i.
            ++i;
        }
    }
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target) {
    if (flags == 0) return;
    Entry* entry = find(target);
    size_t i = 0;
    while (entry != nullptr && i < entry->actions.size()) {
        Action* action = entry->actions[i];
        // One shared bit is enough: flags 6 match an action whose flags are 2.
        if ((action->getFlags() & flags) != 0 && action->getOriginalTarget() == target) {
            bool last = entry->actions.size() == 1;
            removeAt(entry, i);
            if (last) return;
        } else {
            ++i;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Entry* entry = find(target);
    if (entry == nullptr) return nullptr;
    for (Action* action : entry->actions) {
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

int ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Entry* entry = find(target);
    return entry ? static_cast<int>(entry->actions.size()) : 0;
}

void ActionManager::pauseTarget(Node* target) {
    // Without an entry the pause is not remembered; a later addAction decides by its own argument.
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

void ActionManager::update(float dt) {
    // Entries and actions are looked up again after every step: a step may add or
    // remove actions, or drop its target's entry.
    for (size_t e = 0; e < _entries.size(); ++e) {
        Node* target = _entries[e]->target;
        if (_entries[e]->paused) continue;
        for (size_t i = 0;; ++i) {
            Entry* entry = find(target);
            if (entry == nullptr || entry->paused || i >= entry->actions.size()) break;
            Action* action = entry->actions[i];
            // Holds the action through its step, which may remove it and drop the manager's
            // reference.
            action->retain();
            action->step(dt);
            if (action->isDone()) {
                action->stop();
                Entry* again = find(target);
                if (again && i < again->actions.size() && again->actions[i] == action) {
                    removeAt(again, i);
                    // At i = 0 this wraps round, and the loop's ++i brings it back to 0, so the
                    // action that slid into the slot is stepped next.
                    --i;
                } else {
                    // The step moved or removed the action, so it is searched for by pointer
                    // instead of by index.
                    removeAction(action);
                }
            }
            action->release();
        }
        // Another target in slot e means this entry was dropped and its successor slid in;
        // stepping back keeps the successor from being skipped.
        if (e < _entries.size() && _entries[e]->target != target) --e;
    }
}

} // namespace tessera
