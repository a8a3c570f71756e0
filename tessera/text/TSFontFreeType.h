#pragma once
// TrueType (or any FreeType-readable) fonts: the face loaded from the file's bytes at a
// pixel size, single glyphs rendered for a font atlas, optionally outlined (outline and
// glyph blended into two channels) or turned into 8-bit signed distance fields. File
// bytes are read once per name and shared by every face of that name.

#include <cstdint>
#include <string>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/text/TSFont.h"
#include "tessera/text/TSLabelTypes.h"

struct FT_FaceRec_;
struct FT_StrokerRec_;

namespace tessera {

// A rendered glyph: its texels, their size, where the glyph box lies relative to the pen
// on the baseline (pixels, y down) and the pen advance.
struct GlyphBitmap {
    std::vector<unsigned char> pixels;  // width x height texels of 1 byte, or 2 when outlined
    int width = 0;
    int height = 0;
    Rect rect;
    int xAdvance = 0;
};

class FontFreeType : public Font {
public:
    static constexpr int kDistanceFieldSpread = 3;  // texels on every side

    // Which character map the face uses, and so how text maps to glyph codes.
    enum class Encoding { UNICODE, GB2312, OTHER };

    // Not autoreleased: its creation reference passes to its atlas. Null when the file is
    // missing or unreadable, FreeType cannot open it, it has no usable character map or
    // rejects the size.
    static FontFreeType* create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                const char* customGlyphs, bool distanceFieldEnabled = false, int outline = 0);
    // Ends the shared FreeType library when it was started.
    static void shutdownFreeType();
    // The number of font files whose bytes are held (for tests).
    static size_t getCachedFontDataCount();

    FontAtlas* createFontAtlas() override;
    std::vector<int> getKerningsForText(const std::u16string& text) const override;
    int getMaxHeight() const override { return _lineHeight; }

    int getFontAscender() const;
    int getKerningForPair(char16_t first, char16_t second) const;
    // False (and an empty bitmap) when the glyph cannot be loaded or stroked, or when it would
    // be more than maxSide pixels a side (0: no limit) with its outline.
    bool renderGlyph(uint32_t code, GlyphBitmap* out, int maxSide = 0) const;
    // Writes a rendered glyph into a page of FontAtlas::kPageWidth texels a row at (x, y).
    // A distance field takes (w + 6) x (h + 6) texels.
    void copyGlyphToPage(unsigned char* page, int x, int y, const GlyphBitmap& glyph) const;

    bool isDistanceFieldEnabled() const { return _distanceFieldEnabled; }
    float getOutlineSize() const { return _outlineSize; }
    Encoding getEncoding() const { return _encoding; }
    const std::string& getFontName() const { return _fontName; }
    GlyphCollection getGlyphCollection() const { return _glyphCollection; }
    // The UTF-8 glyph set that a new atlas pre-renders; empty for the dynamic collection.
    std::string getGlyphCollectionText() const;

protected:
    FontFreeType(bool distanceFieldEnabled, int outline);
    ~FontFreeType() override;

private:
    bool createFontObject(const std::string& fontName, float fontSize);
    // The face while the library that made it still runs; null after a FreeType shutdown,
    // which frees every face.
    FT_FaceRec_* liveFace() const;
    bool renderOutline(uint32_t code, std::vector<unsigned char>* bitmap, Rect* box) const;

    FT_FaceRec_* _face;
    FT_StrokerRec_* _stroker;
    Encoding _encoding;
    std::string _fontName;
    bool _distanceFieldEnabled;
    float _outlineSize;  // pixels
    int _lineHeight;     // pixels
    FontAtlas* _fontAtlas;  // not retained: the atlas holds this font
    GlyphCollection _glyphCollection;
    std::string _customGlyphs;
    bool _dataHeld;      // the font data cache counts this face
};

// 8-bit signed distance field of a coverage bitmap: (w + 6) x (h + 6) bytes,
// 128 - 16 x distance in texels, clamped to 0..255.
std::vector<unsigned char> makeDistanceField(const unsigned char* bitmap, int width, int height);

} // namespace tessera
