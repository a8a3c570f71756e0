#pragma once
// Value types of labels and their fonts.

#include <cstdint>
#include <string>

namespace tessera {

// Glyph sets a TrueType atlas renders when it is made; DYNAMIC renders on demand only.
enum class GlyphCollection : int32_t {
    DYNAMIC = 0,
    BASIC = 1,   // "!" to "~", then a space
    LATIN = 2,   // printable ASCII and U+00A1 to U+00FE
    CUSTOM = 3,  // the configuration's own text
};

// A TrueType label's font. The field names are the keys of its script table.
struct TTFConfig {
    std::string fontFilePath;
    float fontSize;  // points
    GlyphCollection glyphs;
    const char* customGlyphs;  // UTF-8, not owned; read only for CUSTOM
    bool distanceFieldEnabled;
    int outlineSize;  // pixels

    TTFConfig(const std::string& filePath = "", float size = 12, GlyphCollection glyphCollection =
                  GlyphCollection::DYNAMIC, const char* customGlyphCollection = nullptr,
              bool useDistanceField = false, int outline = 0)
        : fontFilePath(filePath), fontSize(size), glyphs(glyphCollection), customGlyphs(customGlyphCollection),
          distanceFieldEnabled(useDistanceField), outlineSize(outline) {}
};

} // namespace tessera
