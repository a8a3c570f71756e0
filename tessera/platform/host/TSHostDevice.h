#pragma once
// The host's stand-in for what the device itself reports and records: screen scale and
// bounds, interface idiom and orientation, system version, preferred languages, the
// bundle's version, and the requests the engine makes of the system (open a URL,
// vibrate, keep the screen awake), which are recorded rather than performed.
// Every value is a host setting with a default. Main thread only.

#include <string>
#include <vector>

namespace tessera {
namespace host {

enum class InterfaceIdiom { UNSPECIFIED = -1, PHONE = 0, PAD = 1, OTHER = 2 };

// Values of the platform's interface-orientation enumeration.
enum InterfaceOrientation {
    ORIENTATION_PORTRAIT = 1,
    ORIENTATION_PORTRAIT_UPSIDE_DOWN = 2,
    ORIENTATION_LANDSCAPE_RIGHT = 3,
    ORIENTATION_LANDSCAPE_LEFT = 4,
};

struct DeviceSettings {
    float screenScale = 1.0f;        // pixels per point
    float screenWidth = 480.0f;      // main screen bounds, points
    float screenHeight = 320.0f;
    InterfaceIdiom idiom = InterfaceIdiom::PHONE;
    int statusBarOrientation = ORIENTATION_PORTRAIT;
    std::string systemVersion = "12.0";
    std::vector<std::string> preferredLanguages = {"en"};  // locale identifiers, first preferred
    std::string bundleShortVersion;  // empty: the bundle has no version
    bool openURLAnswer = true;       // what the system answers to openURL
};

DeviceSettings& deviceSettings();
// Back to the defaults, clearing the records.
void resetDevice();

// Records kept of the requests.
struct DeviceRecords {
    std::vector<std::string> openedURLs;
    int vibrations = 0;
    bool idleTimerDisabled = false;
};
DeviceRecords& deviceRecords();

// Numeric comparison of dotted versions ("10.0" > "9.3"): <0, 0, >0.
int compareVersions(const std::string& a, const std::string& b);

} // namespace host
} // namespace tessera
