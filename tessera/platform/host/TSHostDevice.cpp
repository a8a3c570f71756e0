/*
 * Holds device settings and records as shared objects that reset overwrites in place, so
 * references to them stay valid, and compares dotted version strings.
 */
#include "tessera/platform/host/TSHostDevice.h"

#include <cstdlib>

namespace tessera {
namespace host {

DeviceSettings& deviceSettings() {
    static DeviceSettings s_settings;
    return s_settings;
}

DeviceRecords& deviceRecords() {
    static DeviceRecords s_records;
    return s_records;
}

void resetDevice() {
    deviceSettings() = DeviceSettings();
    deviceRecords() = DeviceRecords();
}

// Compares part by part as numbers: "1.10" is above "1.9" because 10 > 9. Missing parts count as
// 0, so "4" equals "4.0".
int compareVersions(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        long x = 0, y = 0;
        while (i < a.size() && a[i] != '.') x = x * 10 + (a[i] >= '0' && a[i] <= '9' ? a[i] - '0' : 0), ++i;
        while (j < b.size() && b[j] != '.') y = y * 10 + (b[j] >= '0' && b[j] <= '9' ? b[j] - '0' : 0), ++j;
        if (x != y) return x < y ? -1 : 1;
        if (i < a.size()) ++i;
        if (j < b.size()) ++j;
    }
    return 0;
}

} // namespace host
} // namespace tessera
