// Label layout: wrapping by word or character, alignment offsets, the overflow modes and
// the quads of the visible letters.

#include <algorithm>
#include <cmath>

#include "tessera/core/TSEngineServices.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/scene2d/TSSpriteBatchNode.h"
#include "tessera/text/TSFontFNT.h"
#include "tessera/text/TSLabel.h"

namespace tessera {

namespace {
// A font size closer to zero than this counts as zero when letters are scaled and when a bitmap
// font's size is applied.
constexpr float kLabelLayoutEpsilon = 1.1920929e-7f;
constexpr ssize_t kLabelLayoutBatchCapacity = 29;

float labelLayoutScaleFactor() { return EngineServices::getInstance()->getContentScaleFactor(); }
} // namespace

bool Label::letterDefinition(char16_t unit, LetterDefinition* out) const {
    return _fontAtlas != nullptr && _fontAtlas->getLetterDefinition(unit, *out);
}

// The passes depend on each other in this order: glyphs and pages, wrapping, line offsets,
// vertical shrinking, quads, handed-out sprites. The result is false when the horizontal shrink
// applied a smaller font, since that has already rebuilt the text and the rest of this pass would
// work on outdated data.
bool Label::layoutText() {
    if (_fontAtlas == nullptr || _utf16Text.empty()) {
        setContentSize(Size::ZERO);
        return true;
    }
    _fontAtlas->prepareGlyphs(_utf16Text);

    const int pages = _fontAtlas->getPageCount();
    // Starting at the present node count gives a node only to pages that have none yet: with 2
    // nodes and 3 pages, just index 2 is created.
    for (int index = static_cast<int>(_batchNodes.size()); index < pages; ++index) {
        SpriteBatchNode* batchNode =
            SpriteBatchNode::createWithTexture(_fontAtlas->getTexture(index), kLabelLayoutBatchCapacity);
        if (batchNode == nullptr) break;
        _isOpacityModifyRGB = batchNode->getTexture()->hasPremultipliedAlpha();
        _blendFunc = batchNode->getBlendFunc();
        batchNode->setAnchorPoint(Vec2(0, 1));
        batchNode->setPosition(Vec2::ZERO);
        // This reference keeps the node alive for as long as _batchNodes points at it.
        batchNode->retain();
        _batchNodes.push_back(batchNode);
    }
    if (_batchNodes.empty()) return true;
    _reusedLetter->setBatchNode(_batchNodes[0]);

    _lengthOfString = 0;
    _textDesiredHeight = 0;
    // wrapText only appends to the line widths, so they must be emptied before each run or the
    // indices would no longer match the lines.
    _linesWidth.clear();
    wrapText(_maxLineWidth > 0 && !_lineBreakWithoutSpaces);
    computeLineOffsets();

    // Height is settled before any quad is built, because a smaller font changes the line breaks
    // and with them every letter position.
    if (_overflow == Overflow::SHRINK && currentFontSize() > 0 && overflowsVertically()) {
        shrinkToFit(&Label::overflowsVertically);
    }
    if (!buildQuads(false)) {
        if (shrinkToFit(&Label::overflowsHorizontally)) return false;
        // The font is as small as it goes: hide what still does not fit.
        buildQuads(true);
    }
    // The sprites copy the atlas indices that buildQuads has just stored, so this cannot move
    // ahead of it.
    refreshLetterSprites();
    updateColor();
    return true;
}

// Gives the number of text units that must stay on one line. In "ab cd" by word, index 0 gives 2,
// the space gives 1 and "cd" gives 2. A CJK character is a token of its own, so a line may break
// on either side of it. The result is at least 1, which keeps wrapText moving forward.
int Label::tokenLength(int index, int textLength, bool byWord) const {
    if (!byWord) return 1;
    const char16_t first = _utf16Text[index];
    if (StringUtils::isCJKUnicode(first) || StringUtils::isUnicodeSpace(first) || first == u'\n' ||
        index == textLength - 1) {
        return 1;
    }
    int length = 1;
    for (int i = index + 1; i < textLength; ++i) {
        const char16_t unit = _utf16Text[i];
        if (unit == u'\n' || StringUtils::isUnicodeSpace(unit) || StringUtils::isCJKUnicode(unit)) break;
        ++length;
    }
    return length;
}

// The list grows to the highest index used and is not cut back for a shorter text, so readers must
// stop at _lengthOfString. The atlas index stays -1 until buildQuads emits a quad for the letter.
void Label::recordLetterInfo(const Vec2& point, char16_t unit, int letterIndex, int lineIndex) {
    while (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) _lettersInfo.emplace_back();
    LetterInfo& info = _lettersInfo[letterIndex];
    LetterDefinition def;
    info.lineIndex = lineIndex;
    info.utf16Char = unit;
    info.valid = letterDefinition(unit, &def);
    info.positionX = point.x;
    info.positionY = point.y;
    info.atlasIndex = -1;
}

// Newlines, carriage returns and units without a glyph still take an entry, which keeps list index
// and text index equal. Line and position keep their old values; buildQuads and
// overflowsHorizontally skip the entry because it is not valid.
void Label::recordPlaceholderInfo(int letterIndex, char16_t unit) {
    while (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) _lettersInfo.emplace_back();
    LetterInfo& info = _lettersInfo[letterIndex];
    info.utf16Char = unit;
    info.valid = false;
    info.atlasIndex = -1;
}

void Label::updateFontScale() {
    _bmfontScale = 1.0f;
    if (_currentLabelType != LabelKind::BITMAP_FONT || _fontAtlas == nullptr) return;
    auto* font = dynamic_cast<FontFNT*>(_fontAtlas->getFont());
    const int own = font != nullptr ? font->getConfiguredFontSize() : 0;
    // A font that states no size is drawn at its own scale.
    if (own > 0 && _bmFontSize > 0) _bmfontScale = _bmFontSize * labelLayoutScaleFactor() / own;
}

// Places whole tokens from left to right. A token that crosses the limit is dropped and laid out
// again at the start of the next line. The running x and y are kept before the division by the
// content scale factor, the recorded positions after it; y starts at 0 and goes down into negative
// values.
bool Label::wrapText(bool byWord) {
    const int textLength = getStringLength();
    int lineIndex = 0;
    float nextTokenX = 0;
    float nextTokenY = 0;
    float longestLine = 0;
    float letterRight = 0;
    float highestY = 0;
    float lowestY = 0;
    const float csf = labelLayoutScaleFactor();
    const float lineSpacing = _lineSpacing * csf;
    updateFontScale();
    const float scale = _bmfontScale;
    LetterDefinition def;

    for (int index = 0; index < textLength;) {
        char16_t unit = _utf16Text[index];
        if (unit == u'\n') {
            // A newline closes the line even if it is empty, so "a\n" counts as two lines, the
            // second with width 0.
            _linesWidth.push_back(letterRight);
            letterRight = 0;
            ++lineIndex;
            nextTokenX = 0;
            nextTokenY -= _lineHeight * scale + lineSpacing;
            recordPlaceholderInfo(index, unit);
            ++index;
            continue;
        }
        const int length = tokenLength(index, textLength, byWord);
        // The token is measured in copies, so one that turns out not to fit leaves the width and
        // the extremes of the current line untouched.
        float tokenHighestY = highestY;
        float tokenLowestY = lowestY;
        float tokenRight = letterRight;
        float nextLetterX = nextTokenX;
        bool newLine = false;
        for (int k = 0; k < length; ++k) {
            const int letterIndex = index + k;
            unit = _utf16Text[letterIndex];
            if (unit == u'\r' || !letterDefinition(unit, &def)) {
                recordPlaceholderInfo(letterIndex, unit);
                continue;
            }
            const float letterX = (nextLetterX + def.offsetX * scale) / csf;
            // With a limit of 100, a token starting at 80 whose letter reaches 110 moves to the
            // next line. The test on nextTokenX exempts a token at the start of a line: a word
            // wider than the limit then overflows, where it would otherwise be retried forever.
            // Spaces may hang over the edge without causing a break.
            if (_enableWrap && _maxLineWidth > 0 && nextTokenX > 0 && letterX + def.width * scale > _maxLineWidth &&
                !StringUtils::isUnicodeSpace(unit)) {
                _linesWidth.push_back(letterRight);
                letterRight = 0;
                ++lineIndex;
                nextTokenX = 0;
                nextTokenY -= _lineHeight * scale + lineSpacing;
                newLine = true;
                break;
            }
            const Vec2 position(letterX, (nextTokenY - def.offsetY * scale) / csf);
            recordLetterInfo(position, unit, letterIndex, lineIndex);
            // The entry at letterIndex + 1 is the adjustment in front of the next letter. A
            // non-empty _kernings must therefore have an entry for every text unit.
            if (!_kernings.empty() && letterIndex < textLength - 1) nextLetterX += _kernings[letterIndex + 1];
            nextLetterX += def.xAdvance * scale + _additionalKerning;
            tokenRight = position.x + def.width * scale;
            tokenHighestY = std::max(tokenHighestY, position.y);
            tokenLowestY = std::min(tokenLowestY, position.y - def.height * scale);
        }
        if (newLine) continue;  // the same token again, from the start of the new line
        // The token fits, so its end and its extremes now become those of the line.
        nextTokenX = nextLetterX;
        letterRight = tokenRight;
        highestY = std::max(highestY, tokenHighestY);
        lowestY = std::min(lowestY, tokenLowestY);
        longestLine = std::max(longestLine, letterRight);
        index += length;
    }
    // The last line has no break to close it. Adding it here leaves exactly one width per line,
    // which the offsets by line index rely on.
    _linesWidth.push_back(letterRight);

    _numberOfLines = lineIndex + 1;
    // Three lines of height 20 with a spacing of 4 make 68 at scale 1, as spacing counts only
    // between lines. The spacing is used unscaled because the line height has already been divided
    // by the content scale factor.
    _textDesiredHeight = _numberOfLines * _lineHeight * scale / csf;
    if (_numberOfLines > 1) _textDesiredHeight += (_numberOfLines - 1) * _lineSpacing;
    Size contentSize(_labelWidth, _labelHeight);
    // A label dimension of zero or less means that side follows the text; a positive one stays
    // fixed whatever the text needs.
    if (_labelWidth <= 0) contentSize.width = longestLine;
    if (_labelHeight <= 0) contentSize.height = _textDesiredHeight;
    setContentSize(contentSize);

    // These are the limits buildQuads clips against. They widen for glyphs that rise above the
    // first line or hang below the last: with a content height of 50 and a highest point of 3 the
    // top limit is 53, and with a text height of 40 and a lowest point of -44 the bottom limit is
    // -4.
    _tailoredTopY = contentSize.height;
    _tailoredBottomY = 0;
    if (highestY > 0) _tailoredTopY = contentSize.height + highestY;
    if (lowestY < -_textDesiredHeight) _tailoredBottomY = _textDesiredHeight + lowestY;
    return true;
}

// Reads the line widths, line count, text height and content size that wrapText leaves behind, so
// it must follow each wrapText call.
void Label::computeLineOffsets() {
    _linesOffsetX.clear();
    switch (_hAlignment) {
    case TextHAlignment::LEFT: _linesOffsetX.assign(static_cast<size_t>(_numberOfLines), 0.0f); break;
    case TextHAlignment::CENTER:
        // In a box 100 wide a line of 60 starts at 20. A line of 120 starts at -10 and sticks out
        // equally on both sides.
        for (float width : _linesWidth) _linesOffsetX.push_back((_contentSize.width - width) / 2);
        break;
    case TextHAlignment::RIGHT:
        for (float width : _linesWidth) _linesOffsetX.push_back(_contentSize.width - width);
        break;
    }
    // Recorded letter positions hang down from 0, so this offset is where the top of the text
    // lies. For a box of 100 and a text of 40 it is 100, 70 or 40.
    switch (_vAlignment) {
    case TextVAlignment::TOP: _letterOffsetY = _contentSize.height; break;
    case TextVAlignment::CENTER: _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2; break;
    case TextVAlignment::BOTTOM: _letterOffsetY = _textDesiredHeight; break;
    }
}

// The zero test does not look at the label kind: with a _bmFontSize of about 0, letters of the
// other kinds are scaled to nothing as well.
void Label::setLetterScale(Sprite* sprite) const {
    if (_currentLabelType == LabelKind::BITMAP_FONT && _bmFontSize > 0) {
        sprite->setScale(_bmfontScale);
    } else if (std::fabs(_bmFontSize) < kLabelLayoutEpsilon) {
        sprite->setScale(0);
    } else {
        sprite->setScale(1.0f);
    }
}

// Emits one quad per visible letter. In shrink mode a letter outside the box fails the
// pass (the font must shrink) unless `clampOnly`, which hides it as clamping would.
bool Label::buildQuads(bool clampOnly) {
    // An earlier pass may have stopped midway with some quads already in the pages. Clearing them
    // lets the clamping pass follow without doubled letters.
    for (SpriteBatchNode* batchNode : _batchNodes) batchNode->getTextureAtlas()->removeAllQuads();
    LetterDefinition def;
    for (int i = 0; i < _lengthOfString; ++i) {
        LetterInfo& info = _lettersInfo[i];
        if (!info.valid || !letterDefinition(info.utf16Char, &def)) continue;
        // layoutText stops adding nodes when one cannot be created, so a glyph may name a page
        // that has none.
        if (def.textureID < 0 || def.textureID >= static_cast<int>(_batchNodes.size())) continue;
        _reusedRect = Rect(def.U, def.V, def.width, def.height);

        float py = info.positionY + _letterOffsetY;
        if (_labelHeight > 0) {
            if (py > _tailoredTopY) {
                // A letter whose top is at 55 under a limit of 50 loses 5: the texture rectangle
                // starts 5 further down and is 5 shorter, and the letter itself drops by 5, so the
                // visible part does not move.
                const float clipTop = py - _tailoredTopY;
                _reusedRect.origin.y += clipTop;
                _reusedRect.size.height -= clipTop;
                py -= clipTop;
            }
            if (py - def.height * _bmfontScale < _tailoredBottomY) {
                // A letter with its top at 8 and its foot below a limit of 0 keeps a height of 8.
                // One lying wholly below the limit gets height 0 and so no quad.
                _reusedRect.size.height = py < _tailoredBottomY ? 0.0f : py - _tailoredBottomY;
            }
        }

        const float lineX = info.lineIndex < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[info.lineIndex] : 0;
        if (_labelWidth > 0) {
            const float lineWidth = info.lineIndex < static_cast<int>(_linesWidth.size()) ? _linesWidth[info.lineIndex]
                                                                                          : 0;
            // The middle of the letter decides, so one less than half outside is still drawn. In a
            // box of 100, a letter 8 wide at 95 has its middle at 99 and stays, while at 97 its
            // middle is 101 and it is outside.
            const float px = info.positionX + def.width / 2 * _bmfontScale + lineX;
            const bool outside = px > _contentSize.width || px < 0;
            if (outside && (!_enableWrap || lineWidth > _contentSize.width)) {
                if (_overflow == Overflow::CLAMP) {
                    _reusedRect.size.width = 0;
                } else if (_overflow == Overflow::SHRINK) {
                    // A box no wider than the glyph itself does not ask for a smaller font; the
                    // letter is hidden instead.
                    if (!clampOnly && _contentSize.width > def.width) return false;
                    _reusedRect.size.width = 0;
                }
            }
        }

        if (_reusedRect.size.height > 0 && _reusedRect.size.width > 0) {
            _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
            _reusedLetter->setPosition(info.positionX + lineX, py);
            SpriteBatchNode* page = _batchNodes[def.textureID];
            // Quads are appended, so the current count is the new quad's index. One sprite serves
            // all letters, which is why its rectangle, position and scale have to be set before
            // the quad is taken from it.
            const ssize_t index = page->getTextureAtlas()->getTotalQuads();
            info.atlasIndex = static_cast<int>(index);
            setLetterScale(_reusedLetter);
            page->insertQuadFromSprite(_reusedLetter, index);
        }
    }
    return true;
}

bool Label::overflowsVertically() const { return _textDesiredHeight > _contentSize.height; }

// Uses positions without the alignment offset and tests the right edge only. Without a fixed width
// the box grows with the text and nothing can overflow.
bool Label::overflowsHorizontally() const {
    if (_labelWidth <= 0) return false;
    LetterDefinition def;
    for (int i = 0; i < _lengthOfString; ++i) {
        const LetterInfo& info = _lettersInfo[i];
        if (!info.valid || !letterDefinition(info.utf16Char, &def)) continue;
        const float px = info.positionX + def.width / 2 * _bmfontScale;
        const float lineWidth = info.lineIndex < static_cast<int>(_linesWidth.size()) ? _linesWidth[info.lineIndex] : 0;
        if (px > _contentSize.width && (!_enableWrap || lineWidth > _contentSize.width)) return true;
    }
    return false;
}

float Label::currentFontSize() const {
    switch (_currentLabelType) {
    case LabelKind::BITMAP_FONT: return _bmFontSize;
    case LabelKind::TRUE_TYPE: return _fontConfig.fontSize;
    case LabelKind::SYSTEM_FONT: return _systemFontSize;
    // A character map has no font size of its own, so its line height stands in, and applyFontSize
    // leaves it as it is.
    case LabelKind::CHAR_MAP: return getLineHeight();
    }
    return 0;
}

void Label::applyFontSize(float fontSize, bool rebuild) {
    switch (_currentLabelType) {
    case LabelKind::TRUE_TYPE: {
        TTFConfig config = _fontConfig;
        config.fontSize = fontSize;
        applyTTFConfig(config);
        break;
    }
    case LabelKind::BITMAP_FONT:
        // A bitmap font is not set to size zero. With a rebuild asked for it gets 0.1 and is only
        // marked dirty; without one the call changes nothing.
        if (std::fabs(fontSize) < kLabelLayoutEpsilon) {
            if (!rebuild) break;
            fontSize = 0.1f;
            rebuild = false;
        }
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
        _contentDirty = true;
        break;
    case LabelKind::SYSTEM_FONT: setSystemFontSize(fontSize); break;
    case LabelKind::CHAR_MAP: break;
    }
    if (rebuild) updateContent();
}

void Label::restoreRequestedFontSize() { applyFontSize(_originalFontSize, false); }

void Label::restoreShrunkFontSize() {
    // Differences below 1 are left alone: 20 requested and 19.5 in use does not bring the old size
    // back, 19 does.
    if (_originalFontSize - currentFontSize() >= 1) applyFontSize(_originalFontSize);
}

// Lays the text out again at one unit less per step, with the unshrunk glyphs scaled,
// until the test passes; then re-creates the font at that size and rebuilds. Never goes
// below size 1 (a size of 0 would fail the font and lose the text). True when it applied
// a smaller size.
bool Label::shrinkToFit(bool (Label::*test)() const) {
    // If the text first fits three steps below size 20, the trial factor is 17 / 20 = 0.85 and
    // size 17 is applied. False also means that no trial layout replaced the current one: either
    // the test passed at once, or the size was 1 or less and the loop stopped before wrapping.
    const float fontSize = currentFontSize();
    const auto saved = _fontAtlas->getLetterDefinitions();
    const float savedLineHeight = _lineHeight;
    int step = 0;
    bool shrunk = false;
    while ((this->*test)()) {
        ++step;
        shrunk = true;
        const float size = fontSize - step;
        if (size <= 0) break;
        const float factor = size / fontSize;
        // Each trial starts from the saved definitions. Otherwise the factors would multiply, and
        // the second step from size 20 would scale by 0.95 * 0.9 rather than 0.9.
        _fontAtlas->setLetterDefinitions(saved);
        _fontAtlas->scaleLetterDefinitions(factor);
        _lineHeight = savedLineHeight * factor;
        _linesWidth.clear();
        wrapText(_maxLineWidth > 0 && !_lineBreakWithoutSpaces);
        computeLineOffsets();
    }
    _lineHeight = savedLineHeight;
    // The trials altered the atlas in place, so its definitions must be put back before the real
    // font size is applied.
    _fontAtlas->setLetterDefinitions(saved);
    const float size = std::max(fontSize - step, 1.0f);
    if (!shrunk || size >= fontSize) return false;
    applyFontSize(size);
    return true;
}

// Letters handed out by getLetter follow the new layout; those past the text go.
void Label::refreshLetterSprites() {
    LetterDefinition def;
    for (auto it = _letters.begin(); it != _letters.end();) {
        const int index = it->first;
        Sprite* sprite = it->second;
        if (index >= _lengthOfString) {
            // The qualified call goes straight to Node and past an override in Label, and erase
            // supplies the next position, so the loop goes on with a valid iterator.
            Node::removeChild(sprite, true);
            it = _letters.erase(it);
            continue;
        }
        ++it;
        const LetterInfo& info = _lettersInfo[index];
        letterDefinition(info.utf16Char, &def);
        const bool page = def.textureID >= 0 && def.textureID < static_cast<int>(_batchNodes.size());
        const Rect rect(def.U, def.V, def.width, def.height);
        if (page && rect.size.width > 0 && rect.size.height > 0) {
            sprite->setTextureAtlas(_batchNodes[def.textureID]->getTextureAtlas());
            sprite->setTexture(_fontAtlas->getTexture(def.textureID));
            sprite->setTextureRect(rect, false, rect.size);
        } else {
            sprite->setTextureAtlas(nullptr);
        }
        sprite->setAtlasIndex(info.atlasIndex);
        const float lineX = info.lineIndex < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[info.lineIndex] : 0;
        // These sprites are placed by their middle, while recorded positions are the top left
        // corner: a letter 8 wide recorded at 10 is put at 14, plus the line offset.
        sprite->setPosition(info.positionX + rect.size.width / 2 + lineX,
                            info.positionY - rect.size.height / 2 + _letterOffsetY);
        setLetterScale(sprite);
    }
}

} // namespace tessera
