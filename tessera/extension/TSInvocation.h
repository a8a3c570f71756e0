#pragma once
// One target-action pair of a control, registered for a single event bit.

#include "tessera/core/TSRef.h"

namespace tessera {
namespace extension {

// A member operation of the target taking the sender and the event value.
typedef void (Ref::*ControlHandler)(Ref* sender, int controlEvent);
#define tscontrol_selector(_SELECTOR) static_cast<::tessera::extension::ControlHandler>(&_SELECTOR)

class Invocation : public Ref {
public:
    static Invocation* create(Ref* target, ControlHandler action, int controlEvent);
    Invocation(Ref* target, ControlHandler action, int controlEvent);
    ~Invocation() override;

    virtual ControlHandler getAction() const { return _action; }
    virtual Ref* getTarget() const { return _target; }
    virtual int getControlEvent() const { return _controlEvent; }

    // Calls the action on the target with (sender, event); nothing when either is null.
    void invoke(Ref* sender);

protected:
    ControlHandler _action;
    Ref* _target;  // not retained: the target removes its pairs or outlives the control
    int _controlEvent;
};

} // namespace extension
} // namespace tessera
