#pragma once
// What the device's fonts render a text with: alignment, size, colours, shadow and stroke.

#include <cstdint>
#include <string>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSTypes.h"

namespace tessera {

enum class TextHAlignment : int32_t {
    LEFT = 0,
    CENTER = 1,
    RIGHT = 2,
};

enum class TextVAlignment : int32_t {
    TOP = 0,
    CENTER = 1,
    BOTTOM = 2,
};

struct FontShadow {
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

struct FontStroke {
    bool _strokeEnabled = false;
    Color3B _strokeColor = Color3B::BLACK;
    uint8_t _strokeAlpha = 255;
    float _strokeSize = 0.0f;
};

// A text to be rendered by the device's fonts into one texture.
struct FontDefinition {
    std::string _fontName;
    int _fontSize = 0;  // points
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    Size _dimensions;  // points; 0 means unbounded
    Color3B _fontFillColor = Color3B::WHITE;
    uint8_t _fontAlpha = 255;
    FontShadow _shadow;
    FontStroke _stroke;
};

} // namespace tessera
