#pragma once
// Touch helpers shared by the dispatcher tests: listeners that log what they are
// offered, and one call to dispatch a touch phase.

#include <string>
#include <vector>

#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/events/TSEventListenerTouch.h"
#include "tessera/events/TSEventTouch.h"
#include "tessera/events/TSTouch.h"

namespace tessera {
namespace testing {

// A one-by-one listener, not yet added, that appends "<tag>:began", ":moved" and
// ":ended" to `log` (which must outlive it) and claims a began touch when `claim`.
inline EventListenerTouchOneByOne* makeTouchLogger(std::vector<std::string>& log, const std::string& tag,
                                                   bool claim, bool swallow) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&log, tag, claim](Touch*, Event*) {
        log.push_back(tag + ":began");
        return claim;
    };
    listener->onTouchMoved = [&log, tag](Touch*, Event*) { log.push_back(tag + ":moved"); };
    listener->onTouchEnded = [&log, tag](Touch*, Event*) { log.push_back(tag + ":ended"); };
    listener->setSwallowTouches(swallow);
    return listener;
}

inline void dispatchTouches(EventDispatcher* dispatcher, EventTouch::EventCode code,
                            const std::vector<Touch*>& touches) {
    EventTouch event;
    event.setEventCode(code);
    event.setTouches(touches);
    dispatcher->dispatchEvent(&event);
}

} // namespace testing
} // namespace tessera
