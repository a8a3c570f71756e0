#pragma once
// The glyph source behind a font atlas: a TrueType face, a bitmap font or a character map.

#include <string>
#include <vector>

#include "tessera/core/TSRef.h"

namespace tessera {

class FontAtlas;

class Font : public Ref {
public:
    // Builds the atlas of this font; null when the font cannot give one.
    virtual FontAtlas* createFontAtlas() = 0;
    // One entry per UTF-16 unit: element i + 1 is the extra advance (pixels) between
    // units i and i + 1, element 0 is 0. Empty when the font has no kerning.
    virtual std::vector<int> getKerningsForText(const std::u16string& text) const = 0;
    // Line height in pixels; 0 for fonts whose atlas sets its own.
    virtual int getMaxHeight() const { return 0; }
};

} // namespace tessera
