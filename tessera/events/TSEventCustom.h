#pragma once
#include <string>

#include "tessera/events/TSEvent.h"

namespace tessera {

// A named event; the name is also the listener id its listeners wait under.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName)
        : Event(Type::CUSTOM), _userData(nullptr), _eventName(eventName) {}

    // Not owned.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData;
    std::string _eventName;
};

} // namespace tessera
