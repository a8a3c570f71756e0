/*
 * Builds autoreleased target-action pairs and fires them by calling the stored member pointer on
 * the stored target, passing on the sender and the event value fixed at construction.
 */
#include "tessera/extension/TSInvocation.h"

namespace tessera {
namespace extension {

Invocation* Invocation::create(Ref* target, ControlHandler action, int controlEvent) {
    auto* invocation = new Invocation(target, action, controlEvent);
    invocation->autorelease();
    return invocation;
}

Invocation::Invocation(Ref* target, ControlHandler action, int controlEvent)
    : _action(action), _target(target), _controlEvent(controlEvent) {}

Invocation::~Invocation() = default;

void Invocation::invoke(Ref* sender) {
    if (_target != nullptr && _action != nullptr) (_target->*_action)(sender, _controlEvent);
}

} // namespace extension
} // namespace tessera
