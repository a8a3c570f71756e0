#pragma once
// The host's system fonts: fontconfig finds a font by family name (metric-compatible
// fonts stand in for the device's names), FreeType lays out and rasterises the text.
// Output is RGBA8 with premultiplied alpha, rows top-down.

#include <cstdint>
#include <string>
#include <vector>

namespace tessera {
namespace host {

// The file of the font whose family matches `family` (case-insensitive, after the
// device-name aliases), or empty when no installed font has that family.
std::string findFontFile(const std::string& family);
// The system font's file (never empty while any font is installed).
std::string systemFontFile();

enum class TextHAlign { LEFT = 1, RIGHT = 2, CENTER = 3 };

struct TextStyle {
    std::string fontFile;  // from findFontFile or systemFontFile
    int fontSize = 12;     // pixels of the em
    TextHAlign align = TextHAlign::LEFT;
    uint8_t fill[4] = {255, 255, 255, 255};  // RGBA, not premultiplied
    bool stroke = false;
    uint8_t strokeColor[4] = {0, 0, 0, 255};
    float strokeSize = 0;  // pixels
};

// Size in pixels (each rounded up) of the text wrapped at word boundaries to
// `maxWidth` pixels (<= 0: unbounded, lines break only at '\n'). False when the font
// cannot be loaded.
bool measureText(const std::string& utf8, const TextStyle& style, int maxWidth, int* width, int* height);

// Draws the text into `rgba` (width x height x 4 bytes, premultiplied, top row first)
// inside the box (x, y, w, h): lines wrapped to w, aligned within w, first line's top
// at y; pixels outside the buffer are clipped. The stroke is drawn first, the fill over
// it. False when the font cannot be loaded.
bool drawText(const std::string& utf8, const TextStyle& style, uint8_t* rgba, int width, int height, int x, int y,
              int w, int h);

} // namespace host
} // namespace tessera
