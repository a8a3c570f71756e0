#include "tessera/events/TSEventTouch.h"

namespace tessera {

// The code starts as BEGAN so that reading it before the producer sets it is defined.
EventTouch::EventTouch() : Event(Type::TOUCH), _eventCode(EventCode::BEGAN) {
    _touches.reserve(MAX_TOUCHES);
}

} // namespace tessera
