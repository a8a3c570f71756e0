#pragma once
// The glyph store that labels of one font, size and effect share: where each UTF-16
// unit's glyph lies in which page texture. TrueType atlases render glyphs on demand into
// 512 x 512 pages packed in rows; bitmap-font and character-map atlases are filled at
// once by their font. Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSRef.h"

namespace tessera {

class Font;
class FontFreeType;
class Texture2D;

// Where a glyph lies and how it advances. Points, except the advance (pixels).
struct LetterDefinition {
    float U = 0;        // top-left of the glyph in its page
    float V = 0;
    float width = 0;    // cell size
    float height = 0;
    float offsetX = 0;  // cell's top-left from the pen position, y down from the line top
    float offsetY = 0;
    int textureID = 0;  // page index
    bool validDefinition = false;
    int xAdvance = 0;
};

class FontAtlas : public Ref {
public:
    static constexpr int kPageWidth = 512;   // texels
    static constexpr int kPageHeight = 512;  // texels
    // Custom events of a purge, each with the atlas as user data.
    static const char* const CMD_PURGE_FONTATLAS;  // "__ts_PURGE_FONTATLAS"
    static const char* const CMD_RESET_FONTATLAS;  // "__ts_RESET_FONTATLAS"

    // Retains the font; a TrueType font gets its first, empty page at once.
    explicit FontAtlas(Font* font);
    ~FontAtlas() override;

    void addLetterDefinition(char16_t unit, const LetterDefinition& definition);
    // False when the unit has none; otherwise copies it out and returns its valid flag.
    bool getLetterDefinition(char16_t unit, LetterDefinition& out) const;
    const std::unordered_map<char16_t, LetterDefinition>& getLetterDefinitions() const { return _letterDefinitions; }
    void setLetterDefinitions(const std::unordered_map<char16_t, LetterDefinition>& definitions) {
        _letterDefinitions = definitions;
    }
    // Multiplies sizes and offsets by factor, advances too (truncated).
    void scaleLetterDefinitions(float factor);

    // Renders the glyphs of the text that the atlas lacks. False for fonts that are not
    // TrueType or when nothing was missing.
    bool prepareGlyphs(const std::u16string& utf16Text);

    // Retains the texture as page `slot`.
    void addTexture(Texture2D* texture, int slot);
    Texture2D* getTexture(int slot) const;
    const std::unordered_map<int, Texture2D*>& getTextures() const { return _pageTextures; }
    int getPageCount() const { return static_cast<int>(_pageTextures.size()); }

    float getLineHeight() const { return _lineHeight; }
    void setLineHeight(float height) { _lineHeight = height; }
    Font* getFont() const { return _font; }

    // A TrueType atlas of more than one page asks its labels to drop it and fetch a
    // fresh one, which fills again on demand.
    void purgeTextures();

    void setAliasTexParameters();
    void setAntiAliasTexParameters();

private:
    // The glyph codes of the units: themselves for a Unicode face, GB2312 codes for a
    // GB2312 face, none otherwise.
    std::vector<std::pair<char16_t, uint32_t>> glyphCodes(const std::vector<char16_t>& units);
    void conversionGB2312(const std::vector<char16_t>& units, std::vector<uint32_t>* codes);
    void newPage();
    void uploadRows(int fromRow, int toRow);
    bool placeGlyph(int cellWidth, int cellHeight, int* startRow);

    std::unordered_map<char16_t, LetterDefinition> _letterDefinitions;
    std::unordered_map<int, Texture2D*> _pageTextures;  // each retained
    Font* _font;                    // retained
    FontFreeType* _fontFreeType;    // the font when it is TrueType, else null
    void* _iconv;                   // GB2312 converter, opened on first use
    std::vector<unsigned char> _pageData;  // the current page's texels; TrueType only
    int _currentPage;
    float _currentPageOrigX;        // texels
    float _currentPageOrigY;
    int _currentRowHeight;          // texels, one spare texel included
    int _letterPadding;             // distance-field margin
    int _letterEdgeExtend;
    int _bytesPerTexel;             // 1 (A8) or 2 (AI88, outlined)
    float _lineHeight;              // points
    int _fontAscender;              // pixels
    bool _antialiasEnabled;
};

} // namespace tessera
