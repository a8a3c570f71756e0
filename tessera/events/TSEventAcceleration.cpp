/*
 * Fills the event's sample from the caller's, value by value, leaving _acc's Ref base unassigned.
 */
#include "tessera/events/TSEventAcceleration.h"

namespace tessera {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION) {
    _acc.x = acc.x;
    _acc.y = acc.y;
    _acc.z = acc.z;
    _acc.timestamp = acc.timestamp;
}

} // namespace tessera
