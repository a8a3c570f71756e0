/*
 * Packs rendered glyphs into 512 x 512 texture pages and records where each UTF-16 unit's glyph
 * lies. prepareGlyphs drives the work: it drops known units, maps the rest to glyph codes, has the
 * font render each one, gets a place from placeGlyph, copies the texels into _pageData and stores
 * a LetterDefinition. _pageData mirrors the current page alone, so its new rows must be uploaded
 * before newPage clears it. Pen position, row height and page index persist between calls, so a
 * later text continues on the row where the last one ended.
 */
#include "tessera/text/TSFontAtlas.h"

#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_set>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSUtils.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/text/TSFontFreeType.h"

namespace tessera {

const char* const FontAtlas::CMD_PURGE_FONTATLAS = "__ts_PURGE_FONTATLAS";
const char* const FontAtlas::CMD_RESET_FONTATLAS = "__ts_RESET_FONTATLAS";

namespace {
float fontAtlasScaleFactor() { return EngineServices::getInstance()->getContentScaleFactor(); }
} // namespace

FontAtlas::FontAtlas(Font* font)
    : _font(font), _fontFreeType(dynamic_cast<FontFreeType*>(font)), _iconv(nullptr), _currentPage(0),
      _currentPageOrigX(0), _currentPageOrigY(0), _currentRowHeight(0), _letterPadding(0), _letterEdgeExtend(0),
      _bytesPerTexel(1), _lineHeight(0), _fontAscender(0), _antialiasEnabled(true) {
    TS_SAFE_RETAIN(_font);
    // Other fonts stop here with no page and an empty _pageData; their textures, definitions and
    // line height come in through the public setters.
    if (_fontFreeType == nullptr) return;

    _lineHeight = static_cast<float>(_font->getMaxHeight());
    _fontAscender = _fontFreeType->getFontAscender();
    _letterEdgeExtend = 2;
    if (_fontFreeType->isDistanceFieldEnabled()) _letterPadding = 2 * FontFreeType::kDistanceFieldSpread;
    if (_fontFreeType->getOutlineSize() > 0) {
        _lineHeight += 2 * _fontFreeType->getOutlineSize();
        _bytesPerTexel = 2;
    }
    // The buffer needs the final _bytesPerTexel, and newPage uploads from it, so this order
    // matters. An outlined font takes 512 * 512 * 2 = 524288 bytes.
    _pageData.assign(static_cast<size_t>(kPageWidth) * kPageHeight * _bytesPerTexel, 0);
    // newPage increments the index first, so starting at -1 makes the first page 0.
    _currentPage = -1;
    newPage();
}

FontAtlas::~FontAtlas() {
    FontAtlasCache::forgetFontAtlas(this);
    TS_SAFE_RELEASE(_font);
    for (auto& page : _pageTextures) page.second->release();
    if (_iconv != nullptr) iconv_close(static_cast<iconv_t>(_iconv));
}

// ---------------------------------------------------------------- definitions

void FontAtlas::addLetterDefinition(char16_t unit, const LetterDefinition& definition) {
    // Replaces an earlier entry. Invalid definitions are stored too, which marks the unit as
    // already tried.
    _letterDefinitions[unit] = definition;
}

bool FontAtlas::getLetterDefinition(char16_t unit, LetterDefinition& out) const {
    auto it = _letterDefinitions.find(unit);
    if (it == _letterDefinitions.end()) return false;
    // The copy happens even when the entry is invalid, so a false result does not mean that out is
    // untouched.
    out = it->second;
    return out.validDefinition;
}

// U and V keep their values, since the glyphs do not move in their pages. Repeated calls multiply
// up: 2 and then 3 gives sizes 6 times as large.
void FontAtlas::scaleLetterDefinitions(float factor) {
    for (auto& entry : _letterDefinitions) {
        LetterDefinition& d = entry.second;
        d.width *= factor;
        d.height *= factor;
        d.offsetX *= factor;
        d.offsetY *= factor;
        // A factor of NaN or one that overflows an int gives 0 or the int's bound, not an undefined cast.
        d.xAdvance = utils::clampToInt(d.xAdvance * factor);
    }
}

// ---------------------------------------------------------------- pages

void FontAtlas::addTexture(Texture2D* texture, int slot) {
    if (texture == nullptr) return;
    // Retained before the old page is released, so putting the same texture into its own slot
    // again cannot free it.
    texture->retain();
    auto it = _pageTextures.find(slot);
    if (it != _pageTextures.end()) {
        it->second->release();
        it->second = texture;
    } else {
        _pageTextures[slot] = texture;
    }
}

Texture2D* FontAtlas::getTexture(int slot) const {
    auto it = _pageTextures.find(slot);
    return it != _pageTextures.end() ? it->second : nullptr;
}

void FontAtlas::setAliasTexParameters() {
    // The flag is kept as well as applied, so that pages created later by newPage get the same
    // filtering.
    _antialiasEnabled = false;
    for (auto& page : _pageTextures) page.second->setAliasTexParameters();
}

void FontAtlas::setAntiAliasTexParameters() {
    _antialiasEnabled = true;
    for (auto& page : _pageTextures) page.second->setAntiAliasTexParameters();
}

// Clears the shared buffer and moves to the next page index. Rows of the old page that are not
// uploaded by then are lost.
void FontAtlas::newPage() {
    std::fill(_pageData.begin(), _pageData.end(), 0);
    ++_currentPage;
    _currentPageOrigX = 0;
    _currentPageOrigY = 0;
    _currentRowHeight = 0;
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) return;
    const PixelFormat format = _bytesPerTexel == 2 ? PixelFormat::AI88 : PixelFormat::A8;
    texture->initWithData(_pageData.data(), static_cast<ssize_t>(_pageData.size()), format, kPageWidth,
                          kPageHeight, Size(kPageWidth, kPageHeight));
    if (_antialiasEnabled) {
        texture->setAntiAliasTexParameters();
    } else {
        texture->setAliasTexParameters();
    }
    addTexture(texture, _currentPage);
    // The map now holds its own reference; this drops the one from creation, leaving the atlas's
    // map as the owner.
    texture->release();
}

void FontAtlas::uploadRows(int fromRow, int toRow) {
    // Callers may pass an end row past the page, as prepareGlyphs does near the bottom, so the
    // range is clamped before it is used as a buffer offset.
    fromRow = std::max(fromRow, 0);
    toRow = std::min(toRow, kPageHeight);
    Texture2D* texture = getTexture(_currentPage);
    if (texture == nullptr || toRow <= fromRow) return;
    const size_t rowBytes = static_cast<size_t>(kPageWidth) * _bytesPerTexel;
    // Whole rows are sent, so the source offset is a plain multiple: with 2 bytes per texel a row
    // is 1024 bytes and row 10 starts at byte 10240.
    texture->updateWithData(_pageData.data() + rowBytes * fromRow, 0, fromRow, kPageWidth, toRow - fromRow);
}

// Finds the place of a cell of the given texel size: on the current row, on a new row, or
// on a new page when the page has no room left. The row height keeps one spare texel.
bool FontAtlas::placeGlyph(int cellWidth, int cellHeight, int* startRow) {
    const float lineHeightTexels = _lineHeight * fontAtlasScaleFactor();
    // Tested before any state changes, so a refused cell leaves the pen and the page as they were.
    if (cellWidth > kPageWidth || cellHeight > kPageHeight) return false;
    bool full = false;
    // For example, a cell 30 wide at x 490 would end at 520, past 512, so it starts a new row
    // below the tallest cell of this one.
    if (_currentPageOrigX + cellWidth > kPageWidth) {
        _currentPageOrigY += _currentRowHeight;
        _currentRowHeight = 0;
        _currentPageOrigX = 0;
        // A new row needs room for a full line, not just this cell: at y 480 with 40 line texels,
        // 520 >= 512 turns the page even for a cell 20 high.
        full = _currentPageOrigY + lineHeightTexels >= kPageHeight;
    }
    // A cell must end inside the page, whatever the line height says.
    if (full || _currentPageOrigY + cellHeight > kPageHeight) {
        // The finished page gets its pending rows now, while _currentPage and _pageData still
        // refer to it. On the new page nothing is uploaded yet, so the caller's start row goes
        // back to 0.
        uploadRows(*startRow, kPageHeight);
        *startRow = 0;
        newPage();
    }
    _currentRowHeight = std::max(_currentRowHeight, cellHeight + 1);
    return true;
}

// ---------------------------------------------------------------- glyphs

std::vector<std::pair<char16_t, uint32_t>> FontAtlas::glyphCodes(const std::vector<char16_t>& units) {
    std::vector<std::pair<char16_t, uint32_t>> pairs;
    switch (_fontFreeType->getEncoding()) {
    case FontFreeType::Encoding::UNICODE:
        for (char16_t unit : units) pairs.emplace_back(unit, unit);
        break;
    case FontFreeType::Encoding::GB2312: {
        std::vector<uint32_t> codes;
        conversionGB2312(units, &codes);
        // conversionGB2312 appends exactly one code per unit, which keeps the two lists in step.
        for (size_t i = 0; i < units.size(); ++i) pairs.emplace_back(units[i], codes[i]);
        break;
    }
    // No pairs for other encodings, which makes prepareGlyphs return false.
    case FontFreeType::Encoding::OTHER: break;
    }
    return pairs;
}

// The units as GB2312 codes: one byte for units below 256, two bytes (high first) for the
// rest. Units the converter cannot map, or all of them without a converter, get 0.
void FontAtlas::conversionGB2312(const std::vector<char16_t>& units, std::vector<uint32_t>* codes) {
    // Zero-filled, so bytes the converter never writes read back as code 0. Two bytes per unit is
    // the most GB2312 needs.
    std::vector<char> gb(units.size() * 2, 0);
    if (_iconv == nullptr) {
        iconv_t cd = iconv_open("GB2312", "UTF-16LE");
        // iconv_open reports failure as -1, stored here as null; the destructor then has nothing
        // to close and the next call tries again.
        _iconv = cd == reinterpret_cast<iconv_t>(-1) ? nullptr : static_cast<void*>(cd);
        if (_iconv == nullptr) log("FontAtlas: no UTF-16LE to GB2312 converter");
    }
    if (_iconv != nullptr) {
        std::vector<char> utf16(units.size() * 2);
        for (size_t i = 0; i < units.size(); ++i) {
            // The bytes are laid out low first by hand to match "UTF-16LE" on a host of either
            // byte order.
            utf16[2 * i] = static_cast<char>(units[i] & 0xFF);
            utf16[2 * i + 1] = static_cast<char>(units[i] >> 8);
        }
        char* in = utf16.data();
        size_t inLeft = utf16.size();
        char* out = gb.data();
        size_t outLeft = gb.size();
        // A call with null buffers returns the converter to its initial state, since it is reused
        // across texts.
        iconv(static_cast<iconv_t>(_iconv), nullptr, nullptr, nullptr, nullptr);
        iconv(static_cast<iconv_t>(_iconv), &in, &inLeft, &out, &outLeft);
    }
    // Walks the output in step with the units. U+0041 and U+4E2D convert to 41 D6 D0: the first
    // takes one byte and gives 0x41, the second takes two and gives 0xD6 * 256 + 0xD0 = 0xD6D0.
    size_t cursor = 0;
    for (char16_t unit : units) {
        if (unit < 256) {
            codes->push_back(unit);
            cursor += 1;
        } else if (cursor + 1 < gb.size()) {
            codes->push_back(static_cast<uint8_t>(gb[cursor]) * 256u + static_cast<uint8_t>(gb[cursor + 1]));
            cursor += 2;
        } else {
            codes->push_back(0);
        }
    }
}

bool FontAtlas::prepareGlyphs(const std::u16string& utf16Text) {
    if (_fontFreeType == nullptr) return false;
    std::vector<char16_t> units;
    std::unordered_set<char16_t> seen;
    for (char16_t unit : utf16Text) {
        // Skips units that have any definition, valid or not, and repeats within this text, so
        // each glyph takes at most one cell.
        if (_letterDefinitions.count(unit) != 0 || !seen.insert(unit).second) continue;
        units.push_back(unit);
    }
    const auto codes = glyphCodes(units);
    if (codes.empty()) return false;

    const int halfPadding = _letterPadding / 2;
    const int halfEdge = _letterEdgeExtend / 2;
    const float scale = fontAtlasScaleFactor();
    // Rows above the current one were uploaded by earlier calls. The current row may already hold
    // glyphs and is sent again whole from _pageData.
    int startRow = static_cast<int>(_currentPageOrigY);
    GlyphBitmap glyph;
    for (const auto& unitCode : codes) {
        LetterDefinition def;
        const bool rendered = _fontFreeType->renderGlyph(unitCode.second, &glyph, std::max(kPageWidth, kPageHeight));
        if (rendered && glyph.width > 0 && glyph.height > 0) {
            // Without distance-field padding, a 20 x 24 glyph gets a 22 x 26 cell: one edge texel
            // on each side.
            const int cellWidth = static_cast<int>(glyph.rect.size.width) + _letterPadding + _letterEdgeExtend;
            const int cellHeight = static_cast<int>(glyph.rect.size.height) + _letterPadding + _letterEdgeExtend;
            // The texels the copy writes, which may pass the metrics' box by a rounding texel.
            const int usedWidth = std::max(cellWidth, glyph.width + _letterPadding + _letterEdgeExtend);
            const int usedHeight = std::max(cellHeight, glyph.height + _letterPadding + _letterEdgeExtend);
            if (!placeGlyph(usedWidth, usedHeight, &startRow)) {
                log("FontAtlas: the glyph of U+%04X (%d x %d texels) does not fit a page", unitCode.first,
                    usedWidth, usedHeight);
                // Storing the invalid definition keeps later texts from rendering and logging this
                // glyph again.
                addLetterDefinition(unitCode.first, def);
                continue;
            }
            def.validDefinition = true;
            def.width = static_cast<float>(cellWidth);
            def.height = static_cast<float>(cellHeight);
            def.offsetX = glyph.rect.origin.x + halfPadding + halfEdge;
            // With ascender 30, origin y -24 and no padding, this gives 30 - 24 - 0 - 1 = 5, so
            // the cell's top lies 5 below the line top.
            def.offsetY = _fontAscender + glyph.rect.origin.y - halfPadding - halfEdge;
            _fontFreeType->copyGlyphToPage(_pageData.data(), static_cast<int>(_currentPageOrigX) + halfEdge,
                                           static_cast<int>(_currentPageOrigY) + halfEdge, glyph);
            def.U = _currentPageOrigX;
            def.V = _currentPageOrigY;
            def.textureID = _currentPage;
            // Advances by the texels really written plus one spare column, so neighbouring glyphs
            // do not touch.
            _currentPageOrigX += usedWidth + 1;
            // Size and position were computed in texels; dividing by the content scale gives
            // points, so 22 texels at scale 2 become 11.
            def.width /= scale;
            def.height /= scale;
            def.U /= scale;
            def.V /= scale;
        } else {
            // A glyph without texels, such as a space, still counts as valid if it moves the pen.
            def.validDefinition = glyph.xAdvance != 0;
            _currentPageOrigX += 1;
        }
        def.xAdvance = glyph.xAdvance;
        addLetterDefinition(unitCode.first, def);
    }
    const int lineRows = static_cast<int>(_lineHeight * scale);
    // One upload covers all rows touched since startRow on the current page; earlier pages were
    // sent by placeGlyph.
    uploadRows(startRow, static_cast<int>(_currentPageOrigY) + std::max(lineRows, _currentRowHeight));
    return true;
}

// ---------------------------------------------------------------- purge

void FontAtlas::purgeTextures() {
    if (_fontFreeType == nullptr || _pageTextures.size() <= 1) return;
    EventDispatcher* dispatcher = EngineServices::getInstance()->getEventDispatcher();
    if (dispatcher == nullptr) return;
    // The first event's handlers may free this atlas: only its address is used after it.
    void* identity = this;
    // Holds the dispatcher through both events, even if a handler drops other references to it.
    dispatcher->retain();
    dispatcher->dispatchCustomEvent(CMD_PURGE_FONTATLAS, identity);
    // The address may be dead by now, so handlers of this event can compare it but must not read
    // through it.
    dispatcher->dispatchCustomEvent(CMD_RESET_FONTATLAS, identity);
    dispatcher->release();
}

} // namespace tessera
