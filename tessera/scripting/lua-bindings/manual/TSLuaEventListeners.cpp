/*
 * Makes two kinds of event listener whose C++ callback does no work of its own: it packs the event
 * into a stack record and passes it to LuaEngine::handleEvent, with the listener's address as the
 * object whose handler is wanted.
 */
#include "tessera/scripting/lua-bindings/manual/TSLuaEventListeners.h"

#include <new>

#include "tessera/scripting/lua-bindings/manual/TSLuaEngine.h"

namespace tessera {

LuaEventListenerAcceleration* LuaEventListenerAcceleration::create() {
    auto* listener = new (std::nothrow) LuaEventListenerAcceleration();
    if (listener == nullptr) return nullptr;
    bool ok = listener->init([listener](Acceleration* acc, Event* event) {
        // Both records live on this stack frame, so the pointers inside them are good only until
        // handleEvent returns.
        LuaEventAccelerationData values(acc, event);
        BasicScriptData record(listener, &values);
        LuaEngine::getInstance()->handleEvent(ScriptHandlerMgr::HandlerType::ListenerAcceleration, &record);
    });
    // A failed init comes before autorelease, so the listener is still owned here and must be
    // deleted directly.
    if (!ok) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

LuaEventListenerCustom* LuaEventListenerCustom::create(const std::string& eventName) {
    auto* listener = new (std::nothrow) LuaEventListenerCustom();
    if (listener == nullptr) return nullptr;
    bool ok = listener->init(eventName, [listener](EventCustom* event) {
        BasicScriptData record(listener, event);
        LuaEngine::getInstance()->handleEvent(ScriptHandlerMgr::HandlerType::ListenerCustom, &record);
    });
    if (!ok) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

} // namespace tessera
