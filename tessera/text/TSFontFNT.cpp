/*
 * Reads bitmap-font descriptions, in text or binary form, and builds atlases from them. A
 * BMFontConfiguration holds the parsed glyphs, kerning pairs and page image path; configurations
 * are cached by name and shared between fonts. FontFNT retains one, answers kerning queries from
 * it and converts its glyphs to atlas definitions. Both parsers fill the same dictionaries through
 * the same helpers, so later steps do not depend on the file's format.
 */
#include "tessera/text/TSFontFNT.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSMap.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSTextFileNames.h"

namespace tessera {

namespace {

// Configurations by the ".fnt" name exactly as passed; each retained.
Map<std::string, BMFontConfiguration*>*& fontFNTConfigurations() {
    // Null before the first load and after a purge. The function returns a reference to the
    // pointer itself so that callers can replace it.
    static Map<std::string, BMFontConfiguration*>* s_configurations = nullptr;
    return s_configurations;
}

// The text after `key`, searched from `from`; null when the key is absent.
const char* fontFNTAfter(const char* from, const char* key) {
    // Takes the first match, even in the middle of a longer word, so the place where a search
    // starts matters.
    const char* at = std::strstr(from, key);
    return at != nullptr ? at + std::strlen(key) : nullptr;
}

bool fontFNTStartsWith(const std::string& line, const char* prefix) {
    // A line shorter than the prefix simply compares unequal.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// Assembles little-endian values byte by byte, which works for any alignment and host byte order:
// 0x2C 0x01 is 300.
uint16_t fontFNTRead16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t fontFNTRead32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Storing and looking up must both use this packing. The pair 'A' (65), 'V' (86) becomes 65 *
// 65536 + 86 = 4259926; only the low 16 bits of either code survive.
uint32_t fontFNTKerningKey(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xFFFF); }

constexpr size_t kFontFNTLineBytes = 511;  // a longer line is cut
constexpr size_t kFontFNTPageNameBytes = 254;
// Record sizes are the stride through a block. Of the 20 bytes of a character the parser reads the
// first 18; a kerning pair uses all 10.
constexpr size_t kFontFNTCharRecord = 20;
constexpr size_t kFontFNTKerningRecord = 10;

} // namespace

// ---------------------------------------------------------------- configuration

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(fntFile);
    const Data data = FileUtils::getInstance()->loadFileData(fullPath);
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    if (configuration == nullptr) return nullptr;
    if (data.isNull() || !configuration->initWithBytes(data.getBytes(), static_cast<size_t>(data.getSize()),
                                                       fullPath)) {
        log("BMFontConfiguration: cannot read the bitmap font %s", fntFile.c_str());
        // Not yet autoreleased at this point, so the creation reference has to be given up by
        // hand.
        configuration->release();
        return nullptr;
    }
    return autoreleased(configuration);
}

bool BMFontConfiguration::initWithBytes(const unsigned char* bytes, size_t size, const std::string& fntFile) {
    if (bytes == nullptr || size == 0) return false;
    // Files starting with "BMF" are binary and anything else is taken as text, unless its first
    // byte is NUL. The size test comes first so that memcmp stays inside a very short file.
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0) return parseBinaryFile(bytes, size, fntFile);
    if (bytes[0] == 0) return false;
    return parseTextFile(std::string(reinterpret_cast<const char*>(bytes), size), fntFile);
}

void BMFontConfiguration::addDefinition(const BMFontDef& def) {
    // Keeps the character set free of duplicates and in order of first appearance, while a
    // repeated ID overwrites the earlier definition.
    if (_fontDefDictionary.count(def.charID) == 0) _characterSet.push_back(def.charID);
    _fontDefDictionary[def.charID] = def;
}

void BMFontConfiguration::setAtlasFromPageName(const std::string& name, const std::string& fntFile) {
    // Cleared first, so a refused name leaves no path from an earlier page behind.
    _atlasName.clear();
    if (!isSafeDataFileName(name, "BMFontConfiguration")) return;
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
}

// Recognises each line by its opening words and skips those it does not know. A missing key or an
// unreadable number leaves the field as it was, so this parser does not fail.
bool BMFontConfiguration::parseTextFile(const std::string& text, const std::string& fntFile) {
    size_t position = 0;
    while (true) {
        const size_t newline = text.find('\n', position);
        if (newline == std::string::npos) break;  // a last line without "\n" is not read
        // Cut at the line's length limit and at any NUL, as a C line buffer would be.
        std::string line = text.substr(position, std::min(newline - position, kFontFNTLineBytes));
        line = line.c_str();
        // Advanced before the line is examined, because the `continue` statements below would
        // otherwise read the same line forever.
        position = newline + 1;
        const char* s = line.c_str();

        if (fontFNTStartsWith(line, "info face")) {
            if (const char* at = fontFNTAfter(s, "size=")) std::sscanf(at, "%d", &_fontSize);
            if (const char* at = fontFNTAfter(s, "padding=")) {
                std::sscanf(at, "%d,%d,%d,%d", &_padding.top, &_padding.right, &_padding.bottom, &_padding.left);
            }
        } else if (fontFNTStartsWith(line, "common lineHeight")) {
            if (const char* at = fontFNTAfter(s, "lineHeight=")) std::sscanf(at, "%d", &_commonHeight);
        } else if (fontFNTStartsWith(line, "page id")) {
            const size_t open = line.find('"');
            if (open == std::string::npos) continue;
            size_t close = line.find('"', open + 1);
            // Without a closing quote the name runs to the end of the line.
            if (close == std::string::npos) close = line.size();
            const std::string name = line.substr(open + 1, std::min(close - open - 1, kFontFNTPageNameBytes));
            setAtlasFromPageName(name, fntFile);
        } else if (fontFNTStartsWith(line, "chars c")) {
            // Has to be caught before the next branch: "chars count=95" also begins with "char"
            // and would add a glyph that the file does not contain.
            continue;
        } else if (fontFNTStartsWith(line, "char")) {
            BMFontDef def;
            // The cursor moves past each key it finds, so keys must appear in the order of the two
            // tables below; an absent key leaves it in place. "char id=65 x=10 y=4 width=20
            // height=28 xoffset=1 yoffset=3 xadvance=22" gives the rectangle (10, 4, 20, 28),
            // offsets 1 and 3, and advance 22.
            const char* cursor = s;
            if (const char* at = fontFNTAfter(cursor, "id=")) {
                std::sscanf(at, "%u", &def.charID);
                cursor = at;
            }
            float* floats[] = {&def.rect.origin.x, &def.rect.origin.y, &def.rect.size.width, &def.rect.size.height};
            const char* floatKeys[] = {"x=", "y=", "width=", "height="};
            for (int i = 0; i < 4; ++i) {
                if (const char* at = fontFNTAfter(cursor, floatKeys[i])) {
                    std::sscanf(at, "%f", floats[i]);
                    cursor = at;
                }
            }
            int16_t* shorts[] = {&def.xOffset, &def.yOffset, &def.xAdvance};
            const char* shortKeys[] = {"xoffset=", "yoffset=", "xadvance="};
            for (int i = 0; i < 3; ++i) {
                if (const char* at = fontFNTAfter(cursor, shortKeys[i])) {
                    std::sscanf(at, "%hd", shorts[i]);
                    cursor = at;
                }
            }
            addDefinition(def);
        } else if (fontFNTStartsWith(line, "kerning first")) {
            int first = 0;
            int second = 0;
            int amount = 0;
            // These searches all start from the beginning of the line, so the order of the three
            // keys is free here. A repeated pair keeps the last amount.
            if (const char* at = fontFNTAfter(s, "first=")) std::sscanf(at, "%d", &first);
            if (const char* at = fontFNTAfter(s, "second=")) std::sscanf(at, "%d", &second);
            if (const char* at = fontFNTAfter(s, "amount=")) std::sscanf(at, "%d", &amount);
            _kerningDictionary[fontFNTKerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second))] =
                amount;
        }
    }
    return true;
}

// Blocks of (type, size, data) after the 4-byte header. Every read stays inside its block:
// a block running past the end ends the parse; a block too short for its fields, or a
// page name without its NUL, fails the file.
bool BMFontConfiguration::parseBinaryFile(const unsigned char* bytes, size_t size, const std::string& fntFile) {
    size_t position = 4;
    while (position < size) {
        // Fewer than 5 bytes cannot hold a type and a size. What was read so far is kept and the
        // parse counts as successful.
        if (size - position < 5) break;
        const unsigned char type = bytes[position];
        const uint32_t blockSize = fontFNTRead32(bytes + position + 1);
        position += 5;
        // Compared with the bytes remaining, not as position + blockSize, so that a huge size
        // cannot overflow the sum.
        if (blockSize > size - position) {
            log("BMFontConfiguration: block %u of %s runs past the end of the file", type, fntFile.c_str());
            break;
        }
        const unsigned char* block = bytes + position;
        switch (type) {
        case 1:  // info
            // The last byte read below is at index 10, hence at least 11.
            if (blockSize < 11) {
                log("BMFontConfiguration: short info block in %s", fntFile.c_str());
                return false;
            }
            // Font size is a signed 16-bit field; negative means "match the cell height".
            _fontSize = std::abs(static_cast<int16_t>(fontFNTRead16(block)));
            _padding.top = block[7];
            _padding.right = block[8];
            _padding.bottom = block[9];
            _padding.left = block[10];
            break;
        case 2:  // common
            if (blockSize < 2) {
                log("BMFontConfiguration: short common block in %s", fntFile.c_str());
                return false;
            }
            _commonHeight = fontFNTRead16(block);
            break;
        case 3: {  // pages: the first name only
            // Looks for the NUL within the block only, which guarantees that the string built
            // below ends inside it. An empty block has none and fails.
            const void* end = std::memchr(block, 0, blockSize);
            if (end == nullptr) {
                log("BMFontConfiguration: page name without its end in %s", fntFile.c_str());
                return false;
            }
            setAtlasFromPageName(std::string(reinterpret_cast<const char*>(block)), fntFile);
            break;
        }
        case 4:  // chars
            // Counts whole records only: a 50-byte block yields 2 glyphs, and its last 10 bytes
            // are passed over.
            for (size_t i = 0; i < blockSize / kFontFNTCharRecord; ++i) {
                const unsigned char* record = block + i * kFontFNTCharRecord;
                BMFontDef def;
                def.charID = fontFNTRead32(record);
                def.rect = Rect(fontFNTRead16(record + 4), fontFNTRead16(record + 6), fontFNTRead16(record + 8),
                                fontFNTRead16(record + 10));
                // The cast restores the sign of values read as unsigned: 0xFFFE becomes -2.
                def.xOffset = static_cast<int16_t>(fontFNTRead16(record + 12));
                def.yOffset = static_cast<int16_t>(fontFNTRead16(record + 14));
                def.xAdvance = static_cast<int16_t>(fontFNTRead16(record + 16));
                addDefinition(def);
            }
            break;
        case 5:  // kerning pairs
            for (size_t i = 0; i < blockSize / kFontFNTKerningRecord; ++i) {
                const unsigned char* record = block + i * kFontFNTKerningRecord;
                const uint32_t first = fontFNTRead32(record);
                const uint32_t second = fontFNTRead32(record + 4);
                _kerningDictionary[fontFNTKerningKey(first, second)] = static_cast<int16_t>(fontFNTRead16(record + 8));
            }
            break;
        default: break;
        }
        // Moves by the declared size, however much of the block was used, which also skips unknown
        // block types.
        position += blockSize;
    }
    return true;
}

std::string BMFontConfiguration::getDescription() const {
    char text[256];
    std::snprintf(text, sizeof(text), "<BMFontConfiguration | Glyphs:%zu Kernings:%zu | Image = %s>",
                  _fontDefDictionary.size(), _kerningDictionary.size(), _atlasName.c_str());
    return text;
}

// ---------------------------------------------------------------- font

BMFontConfiguration* FontFNT::loadConfiguration(const std::string& fntFile) {
    auto*& configurations = fontFNTConfigurations();
    if (configurations == nullptr) configurations = new Map<std::string, BMFontConfiguration*>();
    // The result is not retained for the caller. The key is the name as given, so two spellings of
    // one path are parsed and stored separately.
    if (BMFontConfiguration* cached = configurations->at(fntFile)) return cached;
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    // Create returns an autoreleased object, and the map's own reference keeps it beyond the pool.
    // Failures are not stored, so a later call tries again.
    if (configuration != nullptr) configurations->insert(fntFile, configuration);
    return configuration;
}

void FontFNT::purgeCachedData() {
    auto*& configurations = fontFNTConfigurations();
    // Fonts in use are unaffected, since each retained its configuration in its constructor; the
    // next load starts a new map.
    delete configurations;
    configurations = nullptr;
}

size_t FontFNT::getCachedConfigurationCount() {
    return fontFNTConfigurations() != nullptr ? static_cast<size_t>(fontFNTConfigurations()->size()) : 0;
}

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = loadConfiguration(fntFilePath);
    if (configuration == nullptr) return nullptr;
    // Loaded here to make a missing page image fail before a font exists. The pointer is not kept:
    // createFontAtlas asks the texture cache for it again.
    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(configuration->getAtlasName());
    if (texture == nullptr) {
        log("FontFNT: cannot load the page image of %s", fntFilePath.c_str());
        return nullptr;
    }
    auto* font = new (std::nothrow) FontFNT(configuration, imageOffset);
    if (font == nullptr) return nullptr;
    font->setFontSize(static_cast<float>(configuration->getFontSize()));
    return autoreleased(font);
}

FontFNT::FontFNT(BMFontConfiguration* configuration, const Vec2& imageOffset)
    : _configuration(configuration), _fontSize(0) {
    // Balanced by the release in the destructor; it keeps the configuration alive after
    // FontFNT::purgeCachedData.
    TS_SAFE_RETAIN(_configuration);
    // Converted once from pixels by the content scale, so createFontAtlas can add it to
    // coordinates that are already scaled.
    _imageOffset = imageOffset / EngineServices::getInstance()->getContentScaleFactor();
}

FontFNT::~FontFNT() { TS_SAFE_RELEASE(_configuration); }

// A pair missing from the file has no kerning and gives 0.
int FontFNT::getKerningForPair(char16_t first, char16_t second) const {
    const auto& kernings = _configuration->getKerningDictionary();
    auto it = kernings.find(fontFNTKerningKey(first, second));
    return it != kernings.end() ? it->second : 0;
}

std::vector<int> FontFNT::getKerningsForText(const std::u16string& text) const {
    std::vector<int> kernings;
    if (text.empty()) return kernings;
    kernings.assign(text.size(), 0);
    // Each entry is the adjustment before that character, so the first stays 0. For "AVA" with AV
    // = -3 and VA = -2 the result is 0, -3, -2.
    for (size_t i = 0; i + 1 < text.size(); ++i) kernings[i + 1] = getKerningForPair(text[i], text[i + 1]);
    return kernings;
}

FontAtlas* FontFNT::createFontAtlas() {
    const auto& definitions = _configuration->getFontDefDictionary();
    // Without glyphs or a line height there is nothing to lay out. The caller gets null and must
    // be ready for it.
    if (definitions.empty() || _configuration->getCharacterSet().empty() || _configuration->getCommonHeight() == 0) {
        return nullptr;
    }
    auto* atlas = new (std::nothrow) FontAtlas(this);
    if (atlas == nullptr) return nullptr;

    const float configured = static_cast<float>(_configuration->getFontSize());
    // Equal sizes take the factor 1 directly, which also avoids 0 / 0 when both are zero. A font
    // set to 48 over a file size of 32 gets 1.5, so a common height of 40 becomes a line height of
    // 60.
    const float factor = std::fabs(_fontSize - configured) < 1.1920929e-7f ? 1.0f : _fontSize / configured;
    atlas->setLineHeight(_configuration->getCommonHeight() * factor);

    const float scale = EngineServices::getInstance()->getContentScaleFactor();
    for (uint32_t id : _configuration->getCharacterSet()) {
        // The lookup cannot miss, because addDefinition enters each ID in both containers.
        const BMFontDef& fontDef = definitions.at(id);
        const Rect rect(fontDef.rect.origin.x / scale, fontDef.rect.origin.y / scale, fontDef.rect.size.width / scale,
                        fontDef.rect.size.height / scale);
        LetterDefinition def;
        def.offsetX = fontDef.xOffset;
        def.offsetY = fontDef.yOffset;
        // With a content scale of 2, a glyph at x = 64 and an image offset of 10 pixels give 32 +
        // 5 = 37. Offsets and advance are passed on as the file has them.
        def.U = rect.origin.x + _imageOffset.x;
        def.V = rect.origin.y + _imageOffset.y;
        def.width = rect.size.width;
        def.height = rect.size.height;
        def.textureID = 0;
        def.validDefinition = true;
        def.xAdvance = fontDef.xAdvance;
        atlas->addLetterDefinition(static_cast<char16_t>(id & 0xFFFF), def);
    }

    Texture2D* texture = EngineServices::getInstance()->getTextureCache()->addImage(_configuration->getAtlasName());
    if (texture == nullptr) {
        // Drops the creation reference. The atlas has not been stored in the cache yet, so no
        // entry is left behind.
        atlas->release();
        return nullptr;
    }
    // The page goes in slot 0, the textureID set in the definitions above. The caller receives the
    // atlas with its creation reference.
    atlas->addTexture(texture, 0);
    return atlas;
}

} // namespace tessera
