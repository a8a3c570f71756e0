#pragma once
// Bitmap fonts: a ".fnt" file (text or binary form) describing glyphs in one page image.
// Parsed configurations are cached by the file name as passed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tessera/core/TSGeometry.h"
#include "tessera/core/TSRef.h"
#include "tessera/core/math/TSVec2.h"
#include "tessera/text/TSFont.h"

namespace tessera {

// One glyph of a ".fnt" file, in pixels of its page image.
struct BMFontDef {
    uint32_t charID = 0;
    Rect rect;
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    int16_t xAdvance = 0;
};

struct BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class BMFontConfiguration : public Ref {
public:
    // Parses the file; null (with a log line) when it cannot be read or parsed. Autoreleased.
    static BMFontConfiguration* create(const std::string& fntFile);

    // Parses the bytes of a ".fnt" file whose full path is `fntFile` (page names are
    // resolved beside it). False for an empty file, a text file starting with NUL or a
    // binary file with a malformed block.
    bool initWithBytes(const unsigned char* bytes, size_t size, const std::string& fntFile);

    const std::unordered_map<uint32_t, BMFontDef>& getFontDefDictionary() const { return _fontDefDictionary; }
    // Ids in the order of their first definition.
    const std::vector<uint32_t>& getCharacterSet() const { return _characterSet; }
    // Key: first × 65536 + (second mod 65536).
    const std::unordered_map<uint32_t, int>& getKerningDictionary() const { return _kerningDictionary; }
    int getCommonHeight() const { return _commonHeight; }
    const BMFontPadding& getPadding() const { return _padding; }
    const std::string& getAtlasName() const { return _atlasName; }
    int getFontSize() const { return _fontSize; }
    std::string getDescription() const;

private:
    bool parseTextFile(const std::string& text, const std::string& fntFile);
    bool parseBinaryFile(const unsigned char* bytes, size_t size, const std::string& fntFile);
    void addDefinition(const BMFontDef& def);
    void setAtlasFromPageName(const std::string& name, const std::string& fntFile);

    std::unordered_map<uint32_t, BMFontDef> _fontDefDictionary;
    std::unordered_map<uint32_t, int> _kerningDictionary;
    std::vector<uint32_t> _characterSet;
    int _commonHeight = 0;  // pixels
    BMFontPadding _padding;
    std::string _atlasName;  // full path of the page image; empty when refused or absent
    int _fontSize = 0;
};

class FontFNT : public Font {
public:
    // Autoreleased; null when the configuration or its page image cannot be loaded.
    static FontFNT* create(const std::string& fntFilePath, const Vec2& imageOffset = Vec2::ZERO);
    // Drops every cached configuration (the director's cache purge and reset).
    static void purgeCachedData();
    // The cached configuration of that name, or a new one parsed and cached; null on failure.
    static BMFontConfiguration* loadConfiguration(const std::string& fntFile);
    static size_t getCachedConfigurationCount();

    FontAtlas* createFontAtlas() override;
    std::vector<int> getKerningsForText(const std::u16string& text) const override;
    int getKerningForPair(char16_t first, char16_t second) const;

    void setFontSize(float size) { _fontSize = size; }
    int getConfiguredFontSize() const { return _configuration->getFontSize(); }
    BMFontConfiguration* getConfiguration() const { return _configuration; }

protected:
    FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset);
    ~FontFNT() override;

private:
    BMFontConfiguration* _configuration;  // retained
    Vec2 _imageOffset;                    // points
    float _fontSize;
};

} // namespace tessera
