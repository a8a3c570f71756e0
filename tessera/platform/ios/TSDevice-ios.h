#pragma once
// The accelerometer service behind Device: turns motion samples into
// EventAcceleration, adjusted to the interface orientation.

#include <string>

#include "tessera/core/TSData.h"
#include "tessera/events/TSEventAcceleration.h"
#include "tessera/platform/TSDevice.h"

namespace tessera {

class TSAccelerometerDispatcher {
public:
    // Created on first use.
    static TSAccelerometerDispatcher* sharedAccelerometerDispatcher();
    static void destroy();

    void setAccelerometerEnabled(bool isEnabled);
    void setAccelerometerInterval(float interval);  // seconds
    // One motion sample (g, seconds): adjusted and dispatched.
    void accelerometer(double x, double y, double z, double timestamp);

private:
    TSAccelerometerDispatcher();
    Acceleration _acceleration;
};

// Screen density for a screen scale and interface idiom (-1 unspecified, 0 phone, 1 pad, other).
int computeDPI(float scale, int idiom);

// The text-to-bitmap steps of Device::getTextureDataForText with the font description
// already unpacked.
struct DeviceTextDefinition {
    std::string fontName;
    int fontSize = 0;                   // points
    unsigned int width = 0, height = 0; // dimensions; 0 is unbounded
    unsigned char fill[4] = {255, 255, 255, 255};
    bool strokeEnabled = false;
    unsigned char stroke[4] = {0, 0, 0, 255};
    float strokeSize = 0;
};
Data getTextureDataForTextDefinition(const char* text, const DeviceTextDefinition& definition, int align,
                                     int& width, int& height, bool& hasPremultipliedAlpha);

} // namespace tessera
