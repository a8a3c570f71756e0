/*
 * Maps a text key to a shared font atlas. Each getter builds a key from what distinguishes the
 * font, then goes through one lookup that either retains the stored atlas or runs a factory and
 * stores its result. The map holds bare pointers, so an entry must disappear before its atlas
 * does: releaseFontAtlas erases it ahead of the final release, and forgetFontAtlas covers atlases
 * that die in another way.
 */
#include "tessera/text/TSFontAtlasCache.h"

#include <cstdio>
#include <functional>
#include <unordered_map>
#include <vector>

#include "tessera/renderer/TSTexture2D.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontCharMap.h"
#include "tessera/text/TSFontFNT.h"
#include "tessera/text/TSFontFreeType.h"

namespace tessera {

namespace {

// Key to atlas; no reference of its own.
std::unordered_map<std::string, FontAtlas*>& fontAtlasCacheMap() {
    // Built on the first call, so use from another file's static initialiser does not depend on
    // initialisation order.
    static std::unordered_map<std::string, FontAtlas*> s_atlases;
    return s_atlases;
}

// The cached atlas retained once more, or a new one from `make` stored under the key.
FontAtlas* fontAtlasCacheLookup(const std::string& key, const std::function<FontAtlas*()>& make) {
    auto& atlases = fontAtlasCacheMap();
    auto it = atlases.find(key);
    if (it != atlases.end()) {
        it->second->retain();
        return it->second;
    }
    FontAtlas* atlas = make();
    // The new atlas keeps its creation reference for the caller; the map adds none. A failed make
    // leaves no entry, so the next request for the key tries again.
    if (atlas != nullptr) atlases[key] = atlas;
    return atlas;
}

// A font's atlas with the creation reference the caller keeps. Bitmap-font and
// character-map fonts are autoreleased and held by their atlas.
FontAtlas* fontAtlasCacheFromFont(Font* font) {
    if (font == nullptr) return nullptr;
    return font->createFontAtlas();
}

} // namespace

// Sizes that round to the same two decimals share a key: "a.ttf" at 24 and at 24.004 both give
// "a.ttf24.00", and with distance fields "a.ttfdf24.00".
std::string FontAtlasCache::generateFontName(const std::string& fontFileName, float size, bool useDistanceField) {
    std::string name = fontFileName;
    if (useDistanceField) name += "df";
    char digits[64];
    std::snprintf(digits, sizeof(digits), "%.2f", size);
    return name + digits;
}

FontAtlas* FontAtlasCache::getFontAtlasTTF(const TTFConfig* config) {
    if (config == nullptr) return nullptr;
    // An outline switches distance fields off. The key and the font must use this same flag, or an
    // atlas would be stored under a key that describes another kind.
    const bool useDistanceField = config->distanceFieldEnabled && config->outlineSize <= 0;
    const std::string key = generateFontName(config->fontFilePath, config->fontSize, useDistanceField) +
                            "_outline_" + std::to_string(config->outlineSize);
    return fontAtlasCacheLookup(key, [config, useDistanceField]() -> FontAtlas* {
        FontFreeType* font = FontFreeType::create(config->fontFilePath, config->fontSize, config->glyphs,
                                                  config->customGlyphs, useDistanceField, config->outlineSize);
        if (font == nullptr) return nullptr;
        FontAtlas* atlas = font->createFontAtlas();
        // This font is not autoreleased like the other kinds, so its reference has to be dropped
        // here when no atlas came of it.
        if (atlas == nullptr) font->release();
        return atlas;
    });
}

FontAtlas* FontAtlasCache::getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset) {
    // Size 0 is a fixed filler, giving keys such as "title.fnt0.00". Capturing by reference is
    // fine because the lookup runs the factory before it returns.
    return fontAtlasCacheLookup(generateFontName(fontFileName, 0, false), [&]() {
        return fontAtlasCacheFromFont(FontFNT::create(fontFileName, imageOffset));
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& plistFile) {
    return fontAtlasCacheLookup(generateFontName(plistFile, 0, false),
                                [&]() { return fontAtlasCacheFromFont(FontCharMap::create(plistFile)); });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    if (texture == nullptr) return nullptr;
    char name[256];
    // Texture name 7 with 16 x 16 cells from code 32 gives "name:7_16_16_32", to which
    // generateFontName adds "0.00".
    std::snprintf(name, sizeof(name), "name:%u_%d_%d_%d", texture->getName(), itemWidth, itemHeight, startCharMap);
    return fontAtlasCacheLookup(generateFontName(name, 0, false), [&]() {
        return fontAtlasCacheFromFont(FontCharMap::create(texture, itemWidth, itemHeight, startCharMap));
    });
}

FontAtlas* FontAtlasCache::getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                               int startCharMap) {
    char name[320];
    // The path is limited to 249 bytes so that the numbers are not cut off: 5 + 249 + three times
    // an underscore and up to 11 characters is 290, which fits in 320 with the NUL.
    std::snprintf(name, sizeof(name), "name:%.249s_%d_%d_%d", charMapFile.c_str(), itemWidth, itemHeight,
                  startCharMap);
    return fontAtlasCacheLookup(generateFontName(name, 0, false), [&]() {
        return fontAtlasCacheFromFont(FontCharMap::create(charMapFile, itemWidth, itemHeight, startCharMap));
    });
}

bool FontAtlasCache::releaseFontAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) return false;
    auto& atlases = fontAtlasCacheMap();
    for (auto it = atlases.begin(); it != atlases.end(); ++it) {
        if (it->second != atlas) continue;
        // A count of 1 means the release below destroys the atlas. Erasing first keeps the
        // iterator valid, and the dying atlas's own forgetFontAtlas then finds nothing to do.
        if (atlas->getReferenceCount() == 1) atlases.erase(it);
        atlas->release();
        return true;
    }
    return false;
}

// Searches by pointer and leaves the reference count alone. Finding no entry is normal, for
// instance after releaseFontAtlas has already erased it.
void FontAtlasCache::forgetFontAtlas(FontAtlas* atlas) {
    auto& atlases = fontAtlasCacheMap();
    for (auto it = atlases.begin(); it != atlases.end(); ++it) {
        if (it->second != atlas) continue;
        atlases.erase(it);
        return;
    }
}

void FontAtlasCache::purgeCachedData() {
    // A purge may erase entries (and free atlases) through the labels' listeners; each
    // atlas is asked only while it is still cached.
    std::vector<FontAtlas*> atlases;
    // Works from a copy, because erasing entries during a purge would invalidate an iterator over
    // the map itself.
    for (auto& entry : fontAtlasCacheMap()) atlases.push_back(entry.second);
    for (FontAtlas* atlas : atlases) {
        bool cached = false;
        // Compares pointer values only, so an atlas freed earlier in this loop is not
        // dereferenced.
        for (auto& entry : fontAtlasCacheMap()) cached = cached || entry.second == atlas;
        if (cached) atlas->purgeTextures();
    }
}

size_t FontAtlasCache::getCachedAtlasCount() { return fontAtlasCacheMap().size(); }

} // namespace tessera
