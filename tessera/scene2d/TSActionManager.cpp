/*
 * Steps the actions of many nodes in one pass per frame while letting those actions add and remove
 * others. Each node with actions has one entry, reachable through a map for lookups and through a
 * linked list for the pass; both must change together. Every removal ends either in deleteEntry
 * or, for the entry the pass is inside, in a salvage flag that update acts on once that entry's
 * loop is over. The same idea protects a single action: one removed during its own step gets an
 * extra retain, which update gives back.
 */
#include "tessera/scene2d/TSActionManager.h"

#include <vector>

#include "tessera/core/TSLog.h"
#include "tessera/core/TSStepGuard.h"
#include "tessera/scene2d/TSAction.h"
#include "tessera/core/deprecated/TSCArray.h"
#include "tessera/scene2d/TSNode.h"

namespace tessera {

ActionManager::ActionManager()
    : _head(nullptr), _tail(nullptr), _currentTarget(nullptr), _currentTargetSalvaged(false) {}

ActionManager::~ActionManager() { removeAllActions(); }

// A null target finds nothing, since addAction refuses null nodes.
ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = _targets.find(target);
    return it == _targets.end() ? nullptr : it->second;
}

void ActionManager::deleteEntry(Entry* entry) {
    tsArrayFree(entry->actions);  // releases what is left
    if (entry->prev) entry->prev->next = entry->next; else _head = entry->next;
    if (entry->next) entry->next->prev = entry->prev; else _tail = entry->prev;
    _targets.erase(entry->target);
    Node* target = entry->target;
    delete entry;
    // Comes last because it may destroy the node; by now the entry is out of the list and the map,
    // so a lookup made meanwhile cannot reach it.
    target->release();
}

// Lets update tell whether the node an action was last started on still holds it.
bool ActionManager::runsOn(Action* action, const Node* target) const {
    Entry* entry = find(target);
    return entry != nullptr && entry->actions != nullptr && tsArrayContainsObject(entry->actions, action);
}

// May delete the entry, so a caller must not touch it after removing its last action.
void ActionManager::removeActionAtIndex(ssize_t index, Entry* entry) {
    Action* action = static_cast<Action*>(entry->actions->arr[index]);
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        // Removed during its own step: keep it alive until the step returns.
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    tsArrayRemoveObjectAtIndex(entry->actions, index, true);
    // Later actions move down one place, and the index follows so that none is skipped. If index 1
    // goes while 2 is being stepped, the index drops to 1 and the loop's increment leads to 2,
    // where the former 3 now is. Removing 0 during its own step gives -1, then 0 again.
    if (entry->actionIndex >= index) entry->actionIndex--;
    if (entry->actions->count == 0) {
        if (_currentTarget == entry) {
            _currentTargetSalvaged = true;
        } else {
            deleteEntry(entry);
        }
    }
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) return;
    if (_retired) {
        log("ActionManager: the director of this node has ended; the action does not run");
        return;
    }
    Entry* entry = find(target);
    if (entry == nullptr) {
        entry = new Entry();
        entry->paused = paused;
        target->retain();
        entry->target = target;
        // Appended at the tail, so a node that gets its first action during a pass is still
        // reached in that pass.
        entry->prev = _tail;
        if (_tail) _tail->next = entry; else _head = entry;
        _tail = entry;
        _targets.emplace(target, entry);
    }
    if (entry->actions == nullptr) {
        entry->actions = tsArrayNew(4);
    } else if (entry->actions->count == entry->actions->capacity) {
        // Makes room before the append: a full array of 4 grows to 8 for the fifth action.
        tsArrayDoubleCapacity(entry->actions);
    }
    tsArrayAppendObject(entry->actions, action);
    // Started after the append, when the array already holds its reference to the action.
    action->startWithTarget(target);
}

void ActionManager::retire() {
    // Set before the removal, so an action added while nodes and actions are being released is
    // refused too.
    _retired = true;
    removeAllActions();
}

void ActionManager::removeAllActions() {
    // A target released here may free others (its children) and their entries with them:
    // every target is held until all are done.
    std::vector<Node*> targets;
    targets.reserve(_targets.size());
    for (Entry* entry = _head; entry != nullptr; entry = entry->next) {
        entry->target->retain();
        targets.push_back(entry->target);
    }
    for (Node* target : targets) removeAllActionsFromTarget(target);
    for (Node* target : targets) target->release();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (target == nullptr) return;
    Entry* entry = find(target);
    if (entry == nullptr) return;
    if (entry->actions && tsArrayContainsObject(entry->actions, entry->currentAction) &&
        !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    if (entry->actions) tsArrayRemoveAllObjects(entry->actions);
    // The pass still reads this entry after the step returns, so it is only emptied here and
    // update deletes it.
    if (_currentTarget == entry) {
        _currentTargetSalvaged = true;
    } else {
        deleteEntry(entry);
    }
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) return;
    // Looks under the node of the last start only; an action also registered on an earlier node
    // stays there.
    Entry* entry = find(action->getOriginalTarget());
    if (entry == nullptr || entry->actions == nullptr) return;
    const ssize_t index = tsArrayGetIndexOfObject(entry->actions, action);
    if (index != -1) removeActionAtIndex(index, entry);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* entry = find(target);
    if (entry == nullptr || entry->actions == nullptr) return;
    const ssize_t limit = entry->actions->count;
    for (ssize_t i = 0; i < limit; ++i) {
        auto* action = static_cast<Action*>(entry->actions->arr[i]);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, entry);
            // Leaves at once, as the entry may be gone; later actions with the same tag stay.
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Entry* entry = find(target);
    if (entry == nullptr || entry->actions == nullptr) return;
    ssize_t limit = entry->actions->count;
    for (ssize_t i = 0; i < limit;) {
        auto* action = static_cast<Action*>(entry->actions->arr[i]);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            // May delete the entry when it empties (outside the update pass): stop then.
            const bool last = limit == 1;
            removeActionAtIndex(i, entry);
            if (last) return;
            // The next action has moved into slot i, so i stays. With tags 5, 5, 7 and tag 5 to
            // remove, slot 0 is cleared twice, limit falls from 3 to 1, and the 7 ends the loop.
            --limit;
        } else {
            ++i;
        }
    }
}

void ActionManager::removeActionsByFlags(unsigned int flags, Node* target) {
    if (flags == 0) return;
    Entry* entry = find(target);
    if (entry == nullptr || entry->actions == nullptr) return;
    ssize_t limit = entry->actions->count;
    for (ssize_t i = 0; i < limit;) {
        auto* action = static_cast<Action*>(entry->actions->arr[i]);
        // With flags 6, actions flagged 2 or 12 go and one flagged 1 stays.
        if ((action->getFlags() & flags) != 0 && action->getOriginalTarget() == target) {
            const bool last = limit == 1;
            removeActionAtIndex(i, entry);
            if (last) return;
            --limit;
        } else {
            ++i;
        }
    }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* entry = find(target);
    if (entry == nullptr || entry->actions == nullptr) return nullptr;
    for (ssize_t i = 0; i < entry->actions->count; ++i) {
        auto* action = static_cast<Action*>(entry->actions->arr[i]);
        // The earliest added match wins.
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

int ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = find(target);
    if (entry == nullptr || entry->actions == nullptr) return 0;
    return static_cast<int>(entry->actions->count);
}

void ActionManager::pauseTarget(Node* target) {
    // Without an entry nothing is remembered, and a later addAction goes by its own paused
    // argument. Pausing a node from one of its own steps does not stop its remaining actions in
    // that pass, because update reads the flag once per entry.
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    for (Entry* entry = _head; entry != nullptr; entry = entry->next) {
        // Targets that were already paused are left out, so resuming the returned list does not
        // wake them.
        if (!entry->paused) {
            entry->paused = true;
            paused.pushBack(entry->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targetsToResume) {
    // A node whose entry has gone in the meantime is passed over.
    for (Node* node : targetsToResume) resumeTarget(node);
}

void ActionManager::update(float dt) {
    // A pass from an action's callback would finish and free the actions, and the entries,
    // this pass is inside.
    const StepGuard step(this, _stepping, "ActionManager: update");
    if (!step.entered()) return;
    for (Entry* entry = _head; entry != nullptr;) {
        // Set before any step, since removals compare against it to decide whether the entry may
        // be deleted at once.
        _currentTarget = entry;
        _currentTargetSalvaged = false;
        if (!entry->paused) {
            // Count and array are read again before every action: steps may add or
            // remove actions of this entry.
            for (entry->actionIndex = 0;
                 entry->actions != nullptr && entry->actionIndex < entry->actions->count;
                 ++entry->actionIndex) {
                entry->currentAction = static_cast<Action*>(entry->actions->arr[entry->actionIndex]);
                if (entry->currentAction == nullptr) continue;
                entry->currentActionSalvaged = false;
                Action* action = entry->currentAction;
                if (action->getOriginalTarget() != entry->target &&
                    !runsOn(action, action->getOriginalTarget())) {
                    // Run on two nodes, it works on the last; that one let it go and may be
                    // freed: it goes on here, from the start.
                    action->startWithTarget(entry->target);
                }
                entry->currentAction->step(dt);
                if (entry->currentActionSalvaged) {
                    // Removed during its own step: drop the retain that kept it alive.
                    entry->currentAction->release();
                } else if (entry->currentAction->isDone()) {
                    // Stopped while still registered; removeAction then finds it by its original
                    // target, which the base stop keeps.
                    entry->currentAction->stop();
                    Action* finished = entry->currentAction;
                    // Cleared first, or removeActionAtIndex would take this for a removal during
                    // the step and add a retain that nothing releases.
                    entry->currentAction = nullptr;
                    removeAction(finished);
                }
                entry->currentAction = nullptr;
            }
        }
        // Read after the actions ran: entries unlinked or appended meanwhile count.
        Entry* next = entry->next;
        // The count is checked as well as the flag: a step may empty the entry and then add a new
        // action to it, and such an entry must live on.
        if (_currentTargetSalvaged && (entry->actions == nullptr || entry->actions->count == 0)) {
            deleteEntry(entry);
        }
        entry = next;
    }
    // From here on, a removal that empties an entry deletes it directly.
    _currentTarget = nullptr;
}

} // namespace tessera
