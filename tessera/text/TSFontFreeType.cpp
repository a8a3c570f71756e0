/*
 * Opens scalable fonts through FreeType and renders their glyphs into bitmaps that a font atlas
 * packs into pages. Creation starts the shared library on demand, takes the file bytes from a
 * cache keyed by font name, opens a face on them and fixes its pixel size. Rendering measures a
 * glyph, rasterises it and can merge it with a stroked outline; a separate call writes the result
 * into a page, turning it into a distance field first if asked. The library, the byte cache and
 * the generation table are shared by all fonts without a lock, so calls must not overlap between
 * threads.
 */
#include "tessera/text/TSFontFreeType.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include "tessera/core/TSData.h"
#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/platform/TSFileUtils.h"
#include "tessera/text/TSFontAtlas.h"

namespace tessera {

namespace {

// The shared library. Its generation counts the start-ups, so that faces made before a
// shutdown (which freed them) are never used or freed again.
FT_Library s_fontFreeTypeLibrary = nullptr;
// True only while s_fontFreeTypeLibrary may be used. A failed start leaves it false, so the next
// request tries again.
bool s_fontFreeTypeStarted = false;
unsigned s_fontFreeTypeGeneration = 0;

// Starts the library on first use and again after shutdownFreeType. The result is null when
// FreeType cannot start, so callers have to check it.
FT_Library fontFreeTypeLibrary() {
    if (!s_fontFreeTypeStarted) {
        if (FT_Init_FreeType(&s_fontFreeTypeLibrary) == 0) {
            s_fontFreeTypeStarted = true;
            // A restart is a new generation: faces recorded under an older number stay unusable
            // although a library is running again.
            ++s_fontFreeTypeGeneration;
        } else {
            log("FontFreeType: FreeType cannot start");
            return nullptr;
        }
    }
    return s_fontFreeTypeLibrary;
}

// File bytes by font name, shared by every face of that name.
struct FontFreeTypeData {
    // FreeType does not copy this memory and reads from it as long as a face is open on it, so the
    // bytes have to outlive those faces.
    Data bytes;
    // Font objects holding the entry; the destructor that brings this to zero erases it.
    int references = 0;
};

// A static inside the function is built on first use, whatever the order in which other statics
// are set up. A rehash does not move the elements, so a reference to an entry holds until that
// entry is erased.
std::unordered_map<std::string, FontFreeTypeData>& fontFreeTypeDataCache() {
    static std::unordered_map<std::string, FontFreeTypeData> s_cache;
    return s_cache;
}

// The start-up under which each font object was constructed, keyed by its address. The destructor
// removes the key, as the address may be reused.
std::unordered_map<const FontFreeType*, unsigned>& fontFreeTypeGenerations() {
    static std::unordered_map<const FontFreeType*, unsigned> s_generations;
    return s_generations;
}

// Shifting right by 6 divides by 64 and drops the fraction: 1000 (15.625 pixels) becomes 15.
constexpr long kFontFreeTypePixels = 6;  // 26.6 fixed point to whole pixels

} // namespace

// ---------------------------------------------------------------- life cycle

FontFreeType* FontFreeType::create(const std::string& fontName, float fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    auto* font = new (std::nothrow) FontFreeType(distanceFieldEnabled, outline);
    if (font == nullptr) return nullptr;
    font->_glyphCollection = glyphs;
    if (glyphs == GlyphCollection::CUSTOM && customGlyphs != nullptr) font->_customGlyphs = customGlyphs;
    // A failure can come after the bytes or the face were taken. Releasing the creation reference
    // runs the destructor, which gives back whatever was acquired.
    if (!font->createFontObject(fontName, fontSize)) {
        font->release();
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _face(nullptr), _stroker(nullptr), _encoding(Encoding::UNICODE), _distanceFieldEnabled(distanceFieldEnabled),
      _outlineSize(0), _lineHeight(0), _fontAtlas(nullptr), _glyphCollection(GlyphCollection::LATIN),
      _dataHeld(false) {
    // Must come before the generation is recorded below, because this call may raise it.
    FT_Library library = fontFreeTypeLibrary();
    if (outline > 0) {
        _outlineSize = outline * EngineServices::getInstance()->getContentScaleFactor();
        FT_Stroker stroker = nullptr;
        if (library != nullptr && FT_Stroker_New(library, &stroker) == 0) {
            // The radius is in 1/64 pixel: an outline of 2 at a content scale of 2 is 4 pixels and
            // is passed as 256.
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            _stroker = stroker;
        }
    }
    fontFreeTypeGenerations()[this] = s_fontFreeTypeGeneration;
}

FontFreeType::~FontFreeType() {
    auto& generations = fontFreeTypeGenerations();
    // A face may be closed only by the library run that opened it. After a shutdown, or a shutdown
    // and restart, it has been freed already and must be left alone.
    const bool live = s_fontFreeTypeStarted && generations[this] == s_fontFreeTypeGeneration;
    generations.erase(this);
    if (live) {
        if (_stroker != nullptr) FT_Stroker_Done(_stroker);
        if (_face != nullptr) FT_Done_Face(_face);
    }
    // The bytes go after the face that reads them. With two fonts on one file, the first
    // destructor leaves a count of 1 and the second erases the entry.
    if (_dataHeld) {
        auto& cache = fontFreeTypeDataCache();
        auto it = cache.find(_fontName);
        if (it != cache.end() && --it->second.references <= 0) cache.erase(it);
    }
}

// FT_Done_FreeType also frees the faces of the library. Font objects may outlive this call:
// liveFace then gives them null, even if the library is started again later.
void FontFreeType::shutdownFreeType() {
    if (!s_fontFreeTypeStarted) return;
    FT_Done_FreeType(s_fontFreeTypeLibrary);
    s_fontFreeTypeLibrary = nullptr;
    s_fontFreeTypeStarted = false;
}

size_t FontFreeType::getCachedFontDataCount() { return fontFreeTypeDataCache().size(); }

bool FontFreeType::createFontObject(const std::string& fontName, float fontSize) {
    // Set before anything can fail, because the destructor finds the cache entry by this name.
    _fontName = fontName;
    FT_Library library = fontFreeTypeLibrary();
    if (library == nullptr) return false;

    auto& cache = fontFreeTypeDataCache();
    auto it = cache.find(fontName);
    if (it == cache.end()) {
        it = cache.emplace(fontName, FontFreeTypeData()).first;
        it->second.bytes = FileUtils::getInstance()->loadFileData(fontName);
    }
    // Counted before the bytes are checked, so that after a failed read the destructor erases the
    // empty entry and a later attempt reads the file again.
    ++it->second.references;
    _dataHeld = true;
    const Data& bytes = it->second.bytes;
    if (bytes.isNull()) {
        log("FontFreeType: cannot read the font %s", fontName.c_str());
        return false;
    }

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, bytes.getBytes(), static_cast<FT_Long>(bytes.getSize()), 0, &face) != 0) {
        log("FontFreeType: FreeType cannot open the font %s", fontName.c_str());
        return false;
    }
    _face = face;  // freed by the destructor from here on

    // Unicode is preferred. Otherwise the first map with a known encoding is taken, and _encoding
    // records that character codes are looked up in another map.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_CharMap usable = nullptr;
        for (int i = 0; i < face->num_charmaps; ++i) {
            if (face->charmaps[i]->encoding != FT_ENCODING_NONE) {
                usable = face->charmaps[i];
                break;
            }
        }
        if (usable == nullptr || FT_Set_Charmap(face, usable) != 0) {
            log("FontFreeType: the font %s has no usable character map", fontName.c_str());
            return false;
        }
        _encoding = usable->encoding == FT_ENCODING_PRC ? Encoding::GB2312 : Encoding::OTHER;
    }

    const float scale = EngineServices::getInstance()->getContentScaleFactor();
    // At 72 dpi a point is a pixel, so this is the pixel size times 64: 12 at a content scale of 2
    // gives 1536, or 24 pixels. A size that truncates to 0 is refused below.
    const FT_F26Dot6 size = static_cast<FT_F26Dot6>(fontSize * 64 * scale);
    if (size <= 0 || FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        log("FontFreeType: the font %s cannot take the size %g", fontName.c_str(), fontSize);
        return false;
    }
    // Scaled metrics are valid only once the size has been set, so this comes last.
    _lineHeight = static_cast<int>(face->size->metrics.height >> kFontFreeTypePixels);
    return true;
}

// ---------------------------------------------------------------- atlas

std::string FontFreeType::getGlyphCollectionText() const {
    std::string text;
    switch (_glyphCollection) {
    case GlyphCollection::DYNAMIC: break;
    case GlyphCollection::BASIC:
        for (char c = '!'; c <= '~'; ++c) text += c;
        text += ' ';
        break;
    case GlyphCollection::LATIN: {
        std::u16string units = u"\"!";
        for (char16_t c = '#'; c <= '~'; ++c) units += c;
        for (char16_t c = 0xA1; c <= 0xFE; ++c) units += c;
        units += u' ';
        for (char16_t c : units) {
            if (c < 0x80) {
                text += static_cast<char>(c);
            } else {
                // Two UTF-8 bytes cover every code from 0x80 to 0x7FF: U+00E9 becomes 0xC3 0xA9.
                text += static_cast<char>(0xC0 | (c >> 6));
                text += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        break;
    }
    case GlyphCollection::CUSTOM: text = _customGlyphs; break;
    }
    return text;
}

FontAtlas* FontFreeType::createFontAtlas() {
    if (_fontAtlas != nullptr) return _fontAtlas;
    _fontAtlas = new (std::nothrow) FontAtlas(this);
    if (_fontAtlas == nullptr) return nullptr;
    std::u16string glyphs;
    // A dynamic collection, or text that does not convert, gives an atlas with no glyphs prepared
    // in advance.
    if (_glyphCollection != GlyphCollection::DYNAMIC && StringUtils::UTF8ToUTF16(getGlyphCollectionText(), glyphs)) {
        _fontAtlas->prepareGlyphs(glyphs);
    }
    // Kept in a local so that no member is read after the release below.
    FontAtlas* atlas = _fontAtlas;
    release();  // the atlas holds the font now
    return atlas;
}

// ---------------------------------------------------------------- metrics

FT_FaceRec_* FontFreeType::liveFace() const {
    // Both tests are needed: the flag catches a library that is down, the generation one that came
    // back. A face of generation 1 stays dead once a restart has made the counter 2.
    if (_face == nullptr || !s_fontFreeTypeStarted) return nullptr;
    auto generation = fontFreeTypeGenerations().find(this);
    if (generation == fontFreeTypeGenerations().end() || generation->second != s_fontFreeTypeGeneration) return nullptr;
    return _face;
}

int FontFreeType::getFontAscender() const {
    FT_Face face = liveFace();
    if (face == nullptr) return 0;
    return static_cast<int>(face->size->metrics.ascender >> kFontFreeTypePixels);
}

std::vector<int> FontFreeType::getKerningsForText(const std::u16string& text) const {
    std::vector<int> kernings;
    FT_Face face = liveFace();
    if (face == nullptr || text.empty()) return kernings;
    // Entry i is the shift between characters i - 1 and i, so the first is 0: a pair kerned by -2
    // gives {0, -2}. A face without kerning gives zeros, while a dead face or an empty text gives
    // an empty vector.
    kernings.assign(text.size(), 0);
    if (FT_HAS_KERNING(face) && text.size() > 1) {
        for (size_t i = 0; i + 1 < text.size(); ++i) kernings[i + 1] = getKerningForPair(text[i], text[i + 1]);
    }
    return kernings;
}

int FontFreeType::getKerningForPair(char16_t first, char16_t second) const {
    FT_Face face = liveFace();
    if (face == nullptr) return 0;
    const FT_UInt a = FT_Get_Char_Index(face, first);
    const FT_UInt b = FT_Get_Char_Index(face, second);
    // Index 0 is the missing glyph, which has no meaningful kerning.
    if (a == 0 || b == 0) return 0;
    FT_Vector delta;
    if (FT_Get_Kerning(face, a, b, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    return static_cast<int>(delta.x >> kFontFreeTypePixels);
}

// ---------------------------------------------------------------- glyphs

bool FontFreeType::renderGlyph(uint32_t code, GlyphBitmap* out, int maxSide) const {
    *out = GlyphBitmap();
    if (liveFace() == nullptr) return false;

    FT_Int32 flags = FT_LOAD_NO_AUTOHINT;
    // Hinting fits a shape to the pixel grid of one size, while a distance field is meant to be
    // drawn at others.
    if (_distanceFieldEnabled) flags |= FT_LOAD_NO_HINTING;
    if (maxSide > 0) {
        // Font sizes come from layout files: a glyph no page could hold is refused from its
        // metrics, before the rasteriser spends seconds on hundreds of megapixels.
        if (FT_Load_Char(_face, code, flags) != 0) return false;
        const FT_Glyph_Metrics& metrics = _face->glyph->metrics;
        // The outline grows the glyph on both sides: 1920/64 = 30 pixels with an outline of 4
        // counts as 38.
        const double margin = 2.0 * std::max(0.0f, _outlineSize);
        const double w = static_cast<double>(metrics.width) / 64.0 + margin;
        const double h = static_cast<double>(metrics.height) / 64.0 + margin;
        if (w > maxSide || h > maxSide) {
            log("FontFreeType: the glyph of U+%04X (%.0f x %.0f pixels) is larger than %d a side", code, w, h,
                maxSide);
            return false;
        }
    }
    // A glyph measured above is already loaded: only its rendering is left.
    const FT_Error loaded = maxSide > 0 ? FT_Render_Glyph(_face->glyph, FT_RENDER_MODE_NORMAL)
                                        : FT_Load_Char(_face, code, flags | FT_LOAD_RENDER);
    if (loaded != 0) return false;

    const FT_GlyphSlot slot = _face->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    // The bearing is measured upwards and the rectangle downwards, hence the sign: a glyph whose
    // top is 20 pixels above the baseline gets y = -20.
    Rect rect(static_cast<float>(metrics.horiBearingX >> kFontFreeTypePixels),
              static_cast<float>(-(metrics.horiBearingY >> kFontFreeTypePixels)),
              static_cast<float>(metrics.width >> kFontFreeTypePixels),
              static_cast<float>(metrics.height >> kFontFreeTypePixels));
    const int advance = static_cast<int>(metrics.horiAdvance >> kFontFreeTypePixels);
    const int width = static_cast<int>(slot->bitmap.width);
    const int height = static_cast<int>(slot->bitmap.rows);
    // The texels are copied because renderOutline loads the glyph again and overwrites the slot.
    // Going row by row drops padding, as the pitch may differ from the width.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row) {
        const unsigned char* src = slot->bitmap.buffer + static_cast<ptrdiff_t>(row) * slot->bitmap.pitch;
        std::memcpy(pixels.data() + static_cast<size_t>(row) * width, src, static_cast<size_t>(width));
    }

    if (_outlineSize > 0 && width > 0 && height > 0) {
        std::vector<unsigned char> outline;
        Rect box;  // pixels, y up: origin is the minimum corner
        if (!renderOutline(code, &outline, &box)) return false;
        // Both boxes are brought to y up before their union is taken. For a 10 x 12 glyph at x = 1
        // standing on the baseline, the glyph spans x 1..11 and y 0..12; a 2 pixel outline spans
        // -1..13 and -2..14.
        const int glyphMinX = static_cast<int>(rect.origin.x);
        const int glyphMaxX = glyphMinX + width;
        const int glyphMinY = -height - static_cast<int>(rect.origin.y);
        const int glyphMaxY = -static_cast<int>(rect.origin.y);
        const int outlineMinX = static_cast<int>(box.origin.x);
        const int outlineMaxX = outlineMinX + static_cast<int>(box.size.width);
        const int outlineMinY = static_cast<int>(box.origin.y);
        const int outlineMaxY = outlineMinY + static_cast<int>(box.size.height);

        // The union of the example is 14 x 16 with left = -1 and top = 14, so the glyph starts at
        // column 1 - (-1) = 2 and row 14 - 12 = 2.
        const int left = std::min(glyphMinX, outlineMinX);
        const int top = std::max(glyphMaxY, outlineMaxY);
        const int blendWidth = std::max(glyphMaxX, outlineMaxX) - left;
        const int blendHeight = top - std::min(glyphMinY, outlineMinY);
        std::vector<unsigned char> blended(static_cast<size_t>(blendWidth) * blendHeight * 2, 0);
        const int outlineWidth = static_cast<int>(box.size.width);
        for (int y = 0; y < static_cast<int>(box.size.height); ++y) {
            const int row = top - outlineMaxY + y;
            for (int x = 0; x < outlineWidth; ++x) {
                // Outline coverage goes into the first byte of a texel and glyph coverage into the
                // second. Texels that neither bitmap covers stay 0.
                blended[(static_cast<size_t>(row) * blendWidth + (outlineMinX - left + x)) * 2] =
                    outline[static_cast<size_t>(y) * outlineWidth + x];
            }
        }
        for (int y = 0; y < height; ++y) {
            const int row = top - glyphMaxY + y;
            for (int x = 0; x < width; ++x) {
                blended[(static_cast<size_t>(row) * blendWidth + (glyphMinX - left + x)) * 2 + 1] =
                    pixels[static_cast<size_t>(y) * width + x];
            }
        }
        rect.origin.x = static_cast<float>(left);
        rect.origin.y = static_cast<float>(-top) + _outlineSize;
        rect.size = Size(static_cast<float>(blendWidth), static_cast<float>(blendHeight));
        out->pixels = std::move(blended);
        out->width = blendWidth;
        out->height = blendHeight;
    } else {
        out->pixels = std::move(pixels);
        out->width = width;
        out->height = height;
    }
    out->rect = rect;
    out->xAdvance = advance;
    return true;
}

// The stroked outline of a glyph rendered into a grey bitmap of its grid-fitted box.
bool FontFreeType::renderOutline(uint32_t code, std::vector<unsigned char>* bitmap, Rect* box) const {
    // Without a stroker an outlined glyph fails as a whole; it is not drawn plain.
    if (_stroker == nullptr) return false;
    if (FT_Load_Char(_face, code, FT_LOAD_NO_BITMAP) != 0) return false;
    if (_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_face->glyph, &glyph) != 0) return false;
    bool ok = false;
    // Only the outer border is wanted (0), and the source glyph is destroyed on success (1). The
    // variable therefore names exactly one glyph either way, and the single FT_Done_Glyph below
    // suffices.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        FT_BBox bbox;
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &bbox);
        const long width = (bbox.xMax - bbox.xMin) >> kFontFreeTypePixels;
        const long height = (bbox.yMax - bbox.yMin) >> kFontFreeTypePixels;
        if (width > 0 && height > 0) {
            bitmap->assign(static_cast<size_t>(width * height), 0);
            FT_Bitmap target;
            std::memset(&target, 0, sizeof(target));
            target.buffer = bitmap->data();
            target.width = static_cast<unsigned int>(width);
            target.rows = static_cast<unsigned int>(height);
            target.pitch = static_cast<int>(width);
            target.pixel_mode = FT_PIXEL_MODE_GRAY;
            target.num_grays = 256;
            FT_Raster_Params params;
            std::memset(&params, 0, sizeof(params));
            params.source = outline;
            params.target = &target;
            params.flags = FT_RASTER_FLAG_AA;
            // Moves the box to the origin, since the target bitmap begins at (0, 0). The box
            // returned keeps the place relative to the pen.
            FT_Outline_Translate(outline, -bbox.xMin, -bbox.yMin);
            ok = FT_Outline_Render(s_fontFreeTypeLibrary, outline, &params) == 0;
            *box = Rect(static_cast<float>(bbox.xMin >> kFontFreeTypePixels),
                        static_cast<float>(bbox.yMin >> kFontFreeTypePixels), static_cast<float>(width),
                        static_cast<float>(height));
        }
    }
    FT_Done_Glyph(glyph);
    return ok;
}

void FontFreeType::copyGlyphToPage(unsigned char* page, int x, int y, const GlyphBitmap& glyph) const {
    constexpr int kPageWidth = FontAtlas::kPageWidth;
    constexpr int kPageHeight = FontAtlas::kPageHeight;
    auto copyRows = [&](const unsigned char* src, int w, int h, int bytesPerTexel) {
        // Columns beyond the right edge are cut off and rows outside the page skipped. A negative
        // x copies nothing.
        const int columns = std::min(w, kPageWidth - x);
        for (int row = 0; row < h && y + row < kPageHeight; ++row) {
            if (columns <= 0 || x < 0 || y + row < 0) continue;
            std::memcpy(page + (static_cast<size_t>(y + row) * kPageWidth + x) * bytesPerTexel,
                        src + static_cast<size_t>(row) * w * bytesPerTexel,
                        static_cast<size_t>(columns) * bytesPerTexel);
        }
    };
    if (_distanceFieldEnabled) {
        // The field is larger than the glyph by the spread on each side: 20 x 30 texels become 26
        // x 36, and the caller has to reserve that much.
        const std::vector<unsigned char> field = makeDistanceField(glyph.pixels.data(), glyph.width, glyph.height);
        copyRows(field.data(), glyph.width + 2 * kDistanceFieldSpread, glyph.height + 2 * kDistanceFieldSpread, 1);
    } else if (_outlineSize > 0) {
        // Outlined glyphs have two bytes a texel, so the page must be laid out with two bytes as
        // well.
        copyRows(glyph.pixels.data(), glyph.width, glyph.height, 2);
    } else {
        copyRows(glyph.pixels.data(), glyph.width, glyph.height, 1);
    }
}

} // namespace tessera
