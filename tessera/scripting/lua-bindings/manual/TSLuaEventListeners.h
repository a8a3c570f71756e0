#pragma once
// Acceleration and custom-event listeners whose callback is the Lua handler registered
// on the listener (handler types 36 and 37).

#include <string>

#include "tessera/events/TSEventListenerAcceleration.h"
#include "tessera/events/TSEventListenerCustom.h"

namespace tessera {

class LuaEventListenerAcceleration : public EventListenerAcceleration {
public:
    // Autoreleased; null when the listener cannot be made.
    static LuaEventListenerAcceleration* create();

protected:
    LuaEventListenerAcceleration() = default;
};

class LuaEventListenerCustom : public EventListenerCustom {
public:
    // Listens for custom events named `eventName`; autoreleased, null on failure.
    static LuaEventListenerCustom* create(const std::string& eventName);

protected:
    LuaEventListenerCustom() = default;
};

} // namespace tessera
