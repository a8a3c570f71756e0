/*
 * Finds font files through fontconfig and turns UTF-8 text into wrapped, aligned pixels with
 * FreeType. Measuring and drawing both build a short-lived Layout, decode the text and break it
 * with the same cached advances, so a box measured at some width wraps the same way when drawn at
 * that width. The fontconfig setup and the FreeType library are shared by all calls and made on
 * first use.
 */
#include "tessera/platform/host/TSHostFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "tessera/core/TSLog.h"

namespace tessera {
namespace host {

namespace {

// The device's font names that have metric-compatible stand-ins here.
const std::map<std::string, std::string>& aliases() {
    // Keys must be lower case, because findFontFile lowers the family before looking it up.
    static const std::map<std::string, std::string> s_aliases = {
        {"helvetica", "Liberation Sans"},      {"helvetica neue", "Liberation Sans"},
        {"arial", "Liberation Sans"},          {"times new roman", "Liberation Serif"},
        {"times", "Liberation Serif"},         {"courier", "Liberation Mono"},
        {"courier new", "Liberation Mono"},    {"system", "DejaVu Sans"},
        {"couriernewpsmt", "Liberation Mono"},
    };
    return s_aliases;
}

std::string lower(std::string s) {
    // The cast matters: tolower is undefined for the negative values a plain char can hold in
    // non-ASCII bytes.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool fontconfigReady() {
    // The initialiser runs once, so a failed FcInit is remembered and every later match comes back
    // empty.
    static const bool s_ready = [] {
        if (FcInit() != FcTrue) return false;
        // fontconfig keeps its configuration for the process; hand it back at exit.
        std::atexit([] { FcFini(); });
        return true;
    }();
    return s_ready;
}

// The file of the best match for `family`; when `exact`, only a font of that family.
std::string matchFont(const std::string& family, bool exact) {
    if (!fontconfigReady() || family.empty()) return std::string();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Both substitutions must come before FcFontMatch, which expects a pattern already completed
    // by the configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    if (match != nullptr) {
        FcChar8* matchedFamily = nullptr;
        FcChar8* matchedFile = nullptr;
        const bool familyOk = FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch;
        const bool fileOk = FcPatternGetString(match, FC_FILE, 0, &matchedFile) == FcResultMatch;
        // FcFontMatch offers its nearest font even when the family is not installed, so an exact
        // request has to compare the family it got.
        if (fileOk && (!exact || (familyOk && lower(reinterpret_cast<const char*>(matchedFamily)) == lower(family)))) {
            // The string belongs to the match pattern, so it is copied before the pattern is
            // destroyed.
            file = reinterpret_cast<const char*>(matchedFile);
        }
        FcPatternDestroy(match);
    }
    return file;
}

FT_Library library() {
    static FT_Library s_library = nullptr;
    // Set on the first attempt whatever its outcome, so a failed init is logged once and not
    // retried.
    static bool s_tried = false;
    if (!s_tried) {
        s_tried = true;
        if (FT_Init_FreeType(&s_library) != 0) {
            log("HostFonts: FreeType init failed");
            s_library = nullptr;
        }
    }
    return s_library;
}

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte such as 0x80 matches no case and gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + size_t(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask drops the length bits of the lead byte. For C3 A9, 0xC3 & 0x1F is 3, and (3 <<
        // 6) | 0x29 gives U+00E9.
        char32_t cp = len == 1 ? c : (c & (0xFF >> (len + 1)));
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + size_t(k)]);
            if ((cc >> 6) != 2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a bad sequence only the lead byte is skipped, so the next byte gets its own
        // chance: C3 41 decodes to U+FFFD followed by 'A'.
        i += ok ? size_t(len) : 1;
    }
    return out;
}

// One face at one pixel size, with the text broken into lines.
class Layout {
public:
    ~Layout() {
        if (_face) FT_Done_Face(_face);
    }

    bool load(const TextStyle& style) {
        if (library() == nullptr || style.fontFile.empty()) return false;
        if (FT_New_Face(library(), style.fontFile.c_str(), 0, &_face) != 0) {
            log("HostFonts: cannot load font %s", style.fontFile.c_str());
            _face = nullptr;
            return false;
        }
        FT_Set_Pixel_Sizes(_face, 0, FT_UInt(std::max(style.fontSize, 1)));
        // FreeType's scaled metrics are in 1/64 pixel. Rounding up keeps lines from overlapping: a
        // height of 900 is 14.06 pixels and becomes 15.
        _ascender = int(std::ceil(_face->size->metrics.ascender / 64.0));
        _lineHeight = int(std::ceil(_face->size->metrics.height / 64.0));
        return true;
    }

    // Needs a successful load(). Advances are cached per code point, and a character that fails to
    // load counts as zero wide.
    double advance(char32_t cp) {
        auto it = _advances.find(cp);
        if (it != _advances.end()) return it->second;
        double a = 0;
        if (FT_Load_Char(_face, cp, FT_LOAD_DEFAULT) == 0) a = _face->glyph->advance.x / 64.0;
        _advances[cp] = a;
        return a;
    }

    double widthOf(const std::u32string& line) {
        double w = 0;
        for (char32_t cp : line) w += advance(cp);
        return w;
    }

    // Lines broken at '\n' and, when maxWidth > 0, at word boundaries (a word wider
    // than the line is broken between characters).
    std::vector<std::u32string> breakLines(const std::u32string& text, int maxWidth) {
        std::vector<std::u32string> lines;
        std::u32string paragraph;
        // Fills lines greedily, word by word. If every character is 1 wide and maxWidth is 5, "ab
        // cd efghijk" gives "ab cd", then "efghi", then "jk": the long word does not fit, so the
        // current line is pushed and the word is split by character.
        auto flushParagraph = [&]() {
            if (maxWidth <= 0) {
                lines.push_back(paragraph);
                return;
            }
            std::u32string line;
            size_t i = 0;
            while (i < paragraph.size()) {
                size_t j = i;
                while (j < paragraph.size() && paragraph[j] != U' ') ++j;
                std::u32string word = paragraph.substr(i, j - i);
                // A run of spaces yields empty words, which add a space to a line already begun
                // but nothing at its start.
                std::u32string candidate = line.empty() ? word : line + U" " + word;
                if (widthOf(candidate) <= maxWidth) {
                    line = candidate;
                } else {
                    if (!line.empty()) lines.push_back(line);
                    line.clear();
                    for (char32_t cp : word) {
                        // The empty-line test lets a single character wider than maxWidth take a
                        // line of its own instead of pushing empty lines.
                        if (!line.empty() && widthOf(line + cp) > maxWidth) {
                            lines.push_back(line);
                            line.clear();
                        }
                        line.push_back(cp);
                    }
                }
                i = j + 1;
            }
            // An empty paragraph still adds one empty line, so "a\n\nb" is three lines high.
            lines.push_back(line);
        };
        for (char32_t cp : text) {
            if (cp == U'\n') {
                flushParagraph();
                paragraph.clear();
            } else {
                paragraph.push_back(cp);
            }
        }
        // The last paragraph has no '\n' to end it; this also makes empty text one line.
        flushParagraph();
        return lines;
    }

    FT_Face face() const { return _face; }
    int ascender() const { return _ascender; }
    int lineHeight() const { return _lineHeight; }

private:
    FT_Face _face = nullptr;
    int _ascender = 0;
    int _lineHeight = 0;
    std::map<char32_t, double> _advances;
};

// Source-over of a coverage bitmap in one colour onto premultiplied RGBA.
void blendBitmap(const FT_Bitmap& bitmap, int left, int top, const uint8_t color[4], uint8_t* rgba, int width,
                 int height) {
    for (unsigned int row = 0; row < bitmap.rows; ++row) {
        const int y = top + int(row);
        // Clipping is per pixel, so glyphs may hang over any edge of the buffer.
        if (y < 0 || y >= height) continue;
        for (unsigned int col = 0; col < bitmap.width; ++col) {
            const int x = left + int(col);
            if (x < 0 || x >= width) continue;
            const int coverage = bitmap.buffer[row * unsigned(bitmap.pitch) + col];
            if (coverage == 0) continue;
            // The text colour is not premultiplied, so it is scaled by this alpha below while the
            // destination is only scaled by what remains. White at coverage 128 over opaque black
            // gives alpha 128, colour 128 and a final alpha of 255.
            const int alpha = coverage * color[3] / 255;
            uint8_t* px = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
            const int keep = 255 - alpha;
            for (int c = 0; c < 3; ++c) px[c] = uint8_t(color[c] * alpha / 255 + px[c] * keep / 255);
            px[3] = uint8_t(alpha + px[3] * keep / 255);
        }
    }
}

} // namespace

std::string findFontFile(const std::string& family) {
    auto it = aliases().find(lower(family));
    const std::string name = it != aliases().end() ? it->second : family;
    // The match is exact, so a missing family gives an empty result and the caller can choose its
    // own fallback.
    return matchFont(name, true);
}

std::string systemFontFile() {
    std::string file = matchFont("DejaVu Sans", true);
    // The inexact match accepts whatever fontconfig thinks nearest.
    if (file.empty()) file = matchFont("sans-serif", false);
    return file;
}

bool measureText(const std::string& utf8, const TextStyle& style, int maxWidth, int* width, int* height) {
    Layout layout;
    if (!layout.load(style)) return false;
    const auto lines = layout.breakLines(decodeUtf8(utf8), maxWidth);
    double w = 0;
    for (const auto& line : lines) w = std::max(w, layout.widthOf(line));
    *width = int(std::ceil(w));
    *height = int(lines.size()) * layout.lineHeight();
    return true;
}

bool drawText(const std::string& utf8, const TextStyle& style, uint8_t* rgba, int width, int height, int x, int y,
              int w, int h) {
    (void)h;  // lines below the box are still clipped by the buffer
    Layout layout;
    if (!layout.load(style)) return false;
    const auto lines = layout.breakLines(decodeUtf8(utf8), w);

    FT_Stroker stroker = nullptr;
    if (style.stroke && style.strokeSize > 0) {
        // The radius passed to the stroker is in 1/64 pixel and is half the stroke size, hence the
        // factor 32: a strokeSize of 2 gives 64, one pixel on either side of the outline.
        FT_Stroker_New(library(), &stroker);
        // The stroke straddles the outline: half of it lies outside.
        FT_Stroker_Set(stroker, FT_Fixed(style.strokeSize * 32.0f), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    // Two passes, stroke under fill.
    for (int pass = stroker ? 0 : 1; pass < 2; ++pass) {
        // Each pass covers all the lines, so no glyph's stroke can land on a neighbour's fill.
        for (size_t li = 0; li < lines.size(); ++li) {
            const double lineWidth = layout.widthOf(lines[li]);
            double penX = x;
            if (style.align == TextHAlign::RIGHT) penX = x + (w - lineWidth);
            if (style.align == TextHAlign::CENTER) penX = x + (w - lineWidth) / 2;
            const int baseline = y + int(li) * layout.lineHeight() + layout.ascender();
            for (char32_t cp : lines[li]) {
                // Skipping the pen step here agrees with advance(), which counts such a character
                // as zero wide.
                if (FT_Load_Char(layout.face(), cp, FT_LOAD_DEFAULT) != 0) continue;
                FT_Glyph glyph = nullptr;
                if (FT_Get_Glyph(layout.face()->glyph, &glyph) == 0) {
                    // The final 1 frees the original outline once the stroked one replaces it in
                    // glyph.
                    if (pass == 0) FT_Glyph_Stroke(&glyph, stroker, 1);
                    // The pen's fraction goes to the rasteriser and its whole part to the blend. A
                    // pen at 10.25 renders with an origin of 16/64 and is placed from column 10,
                    // which keeps spacing even at small sizes.
                    FT_Vector origin = {FT_Pos(std::lround((penX - std::floor(penX)) * 64)), 0};
                    // On success glyph is replaced by its bitmap form, which makes the cast below
                    // valid; FT_Done_Glyph then frees whichever form is left.
                    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, &origin, 1) == 0) {
                        auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
                        // The bitmap's top counts upwards from the baseline while rows count
                        // downwards, so it is subtracted.
                        blendBitmap(bitmapGlyph->bitmap, int(std::floor(penX)) + bitmapGlyph->left,
                                    baseline - bitmapGlyph->top, pass == 0 ? style.strokeColor : style.fill, rgba,
                                    width, height);
                    }
                    FT_Done_Glyph(glyph);
                }
                penX += layout.advance(cp);
            }
        }
    }
    if (stroker) FT_Stroker_Done(stroker);
    return true;
}

} // namespace host
} // namespace tessera
