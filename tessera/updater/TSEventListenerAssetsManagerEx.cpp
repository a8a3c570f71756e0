/*
 * Ties a custom event listener to one updater by using the updater's address in the event name.
 * create builds and initialises the listener, and init wraps the typed callback in the generic one
 * that EventListenerCustom expects.
 */
#include "tessera/updater/TSEventListenerAssetsManagerEx.h"

#include <cstdio>
#include <new>

namespace tessera {
namespace extension {

const std::string EventListenerAssetsManagerEx::ID_PREFIX = "__ts_assets_manager_";

std::string EventListenerAssetsManagerEx::listenerIdFor(const AssetsManagerEx* manager) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(manager));
    return ID_PREFIX + address;
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::create(AssetsManagerEx* manager,
                                                                   const Callback& callback) {
    auto* listener = new (std::nothrow) EventListenerAssetsManagerEx();
    if (listener != nullptr && listener->init(manager, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerAssetsManagerEx::init(AssetsManagerEx* manager, const Callback& callback) {
    _assetsManagerEx = manager;
    _onAssetsManagerExEvent = callback;
    auto inner = [this](EventCustom* event) {
        // An event of another type sent under this name reaches the callback as a null pointer.
        if (_onAssetsManagerExEvent) _onAssetsManagerExEvent(dynamic_cast<EventAssetsManagerEx*>(event));
    };
    return EventListenerCustom::init(listenerIdFor(manager), inner);
}

// init accepts a null updater or an empty callback; such a listener is turned down here.
bool EventListenerAssetsManagerEx::checkAvailable() {
    return EventListenerCustom::checkAvailable() && _assetsManagerEx != nullptr &&
           static_cast<bool>(_onAssetsManagerExEvent);
}

EventListenerAssetsManagerEx* EventListenerAssetsManagerEx::clone() {
    // The copy has the same updater and therefore the same listener id.
    return create(_assetsManagerEx, _onAssetsManagerExEvent);
}

} // namespace extension
} // namespace tessera
