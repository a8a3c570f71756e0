#pragma once
// Hears the events of one manifest-driven updater: it registers under the updater's own
// event name, so two updaters never cross.

#include <functional>
#include <string>

#include "tessera/events/TSEventListenerCustom.h"
#include "tessera/updater/TSEventAssetsManagerEx.h"

namespace tessera {
namespace extension {

class EventListenerAssetsManagerEx : public EventListenerCustom {
public:
    using Callback = std::function<void(EventAssetsManagerEx*)>;
    static const std::string ID_PREFIX;

    // Null when init fails.
    static EventListenerAssetsManagerEx* create(AssetsManagerEx* manager, const Callback& callback);

    bool checkAvailable() override;
    EventListenerAssetsManagerEx* clone() override;

    // The listener id (and event name) of an updater.
    static std::string listenerIdFor(const AssetsManagerEx* manager);

protected:
    EventListenerAssetsManagerEx() = default;
    bool init(AssetsManagerEx* manager, const Callback& callback);

private:
    Callback _onAssetsManagerExEvent;
    AssetsManagerEx* _assetsManagerEx = nullptr;  // not retained: only its address is used
};

} // namespace extension
} // namespace tessera
