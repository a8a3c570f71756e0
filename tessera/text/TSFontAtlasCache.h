#pragma once
// The process-wide registry that lets every label of one font, size and effect share one
// FontAtlas. It holds no reference of its own: an atlas's reference count is the number
// of holders that got it here, and its entry goes with the last release. Main thread only.

#include <string>

#include "tessera/core/math/TSVec2.h"
#include "tessera/text/TSLabelTypes.h"

namespace tessera {

class FontAtlas;
class Texture2D;

class FontAtlasCache {
public:
    // Each getter returns the cached atlas with one more reference, or makes the font and
    // its atlas; null when either fails.
    static FontAtlas* getFontAtlasTTF(const TTFConfig* config);
    // The image offset is not part of the key: the first one wins.
    static FontAtlas* getFontAtlasFNT(const std::string& fontFileName, const Vec2& imageOffset = Vec2::ZERO);
    static FontAtlas* getFontAtlasCharMap(const std::string& plistFile);
    static FontAtlas* getFontAtlasCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static FontAtlas* getFontAtlasCharMap(const std::string& charMapFile, int itemWidth, int itemHeight,
                                          int startCharMap);

    // Gives back one reference; the entry is erased with the last one. False for null or
    // an atlas this cache does not hold.
    static bool releaseFontAtlas(FontAtlas* atlas);
    // Asks every atlas to purge its pages (multi-page TrueType atlases are dropped by
    // their labels and rebuilt on demand).
    static void purgeCachedData();

    // The key of a font: name, "df" when distance fields are used, size with two decimals.
    static std::string generateFontName(const std::string& fontFileName, float size, bool useDistanceField);
    static size_t getCachedAtlasCount();

private:
    friend class FontAtlas;
    // A dying atlas leaves the cache, however its last reference went (a plain release, an
    // autorelease pool): the cache never hands out a deleted atlas. For ~FontAtlas alone: on
    // a live atlas, its holders could no longer give it back through the cache.
    static void forgetFontAtlas(FontAtlas* atlas);
};

} // namespace tessera
