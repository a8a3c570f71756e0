#pragma once
// Device services as static operations: the accelerometer, screen density, keeping
// the screen awake, vibration, and drawing text with the system fonts into an RGBA
// bitmap. Implemented by the platform backend.

#include "tessera/core/TSData.h"

namespace tessera {

struct FontDefinition;

class Device {
public:
    // Alignment code: low four bits horizontal (1 left, 2 right, 3 centre), high four
    // bits vertical (1 top, 2 bottom, 3 centre).
    enum class TextAlign {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Computed once per process.
    static int getDPI();
    // Samples arrive as EventAcceleration through the director's event dispatcher.
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);  // seconds
    // RGBA8, premultiplied, rows top-down; empty on failure (outputs then untouched).
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);
    static void setKeepScreenOn(bool value);
    // The duration is not used: the device plays its one vibration.
    static void vibrate(float duration);

private:
    Device() = delete;
};

} // namespace tessera
