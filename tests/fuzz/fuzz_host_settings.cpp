// libFuzzer target: arbitrary bytes as the host settings ("host.json"), then every device
// answer the shell reads from them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tessera/platform/host/TSHostShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessera::host;
    resetShellHost();
    if (!loadShellHostSettingsFromText(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    uint32_t flags = 0;
    int raw = 0;
    std::string address;
    int code = 0;
    device::setBatteryMonitoringEnabled(true);
    device::batteryLevel();
    device::reachabilityFlags(&flags);
    device::currentRadioAccessTechnology();
    device::statusBarSignalStrengthRaw(&raw);
    for (const auto& group : shellHostSettings().netProtectionGroups) {
        netprotection::nextAddress(group.first, &address, &code);
        netprotection::nextAddress(group.first, &address, &code);
    }
    resetShellHost();
    return 0;
}
