/*
 * Starts each event unstopped and without a target, whatever its type.
 */
#include "tessera/events/TSEvent.h"

namespace tessera {

Event::Event(Type type) : _type(type), _isStopped(false), _currentTarget(nullptr) {}

Event::~Event() {}

} // namespace tessera
