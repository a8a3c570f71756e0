#pragma once

#include "tessera/core/TSLog.h"
#include "tessera/core/TSRefHold.h"

namespace tessera {

// The scope of one step of an object whose step calls scripts: a scheduler's frame, an action
// manager's pass, a world's simulation, a navigation mesh's update. A handler may ask for a
// step of the same object (the step functions are bound); run inside the outer one, it would
// walk, and free, what the outer walk reads next. So the object is marked while it steps, and
// a step asked for while it is marked is refused with a log line. The object is held for the
// step too: a handler may let go of its last reference.
//
//     const StepGuard step(this, _stepping, "Scheduler: update");
//     if (!step.entered()) return;
class StepGuard {
public:
    // `stepping` is the object's own flag; `what` names the step in the log line.
    StepGuard(Ref* object, bool& stepping, const char* what)
        : _hold(object), _stepping(stepping), _entered(!stepping) {
        if (_entered) {
            _stepping = true;
        } else {
            log("%s asked for inside a step of the same object is ignored", what);
        }
    }
    // The flag is lowered while the object is still held.
    ~StepGuard() {
        if (_entered) _stepping = false;
    }
    StepGuard(const StepGuard&) = delete;
    StepGuard& operator=(const StepGuard&) = delete;

    bool entered() const { return _entered; }
    // Everything else let go of the object during the step: it goes when the step ends, and
    // a walk that checks this after its callbacks goes no further.
    bool isLastHold() const { return _hold.get() != nullptr && _hold->getReferenceCount() == 1; }

private:
    RefHold<> _hold;
    bool& _stepping;
    bool _entered;
};

} // namespace tessera
