#pragma once
#include <vector>

#include "tessera/events/TSEvent.h"

namespace tessera {

class Touch;

// The touches of one phase. The touches are not retained: the GL view owns them.
class EventTouch : public Event {
public:
    // Touch slots of the GL view; the list reserves room for all of them.
    static const int MAX_TOUCHES = 15;

    enum class EventCode : int {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    // Unset until the producer calls setEventCode.
    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    const std::vector<Touch*>& getTouches() const { return _touches; }
    void setTouches(const std::vector<Touch*>& touches) { _touches = touches; }

private:
    EventCode _eventCode;
    std::vector<Touch*> _touches;
};

} // namespace tessera
