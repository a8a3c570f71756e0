// Font atlases: page formats, row packing, new pages, guards at the page's edges and the
// GB2312 mapping.

#include <gtest/gtest.h>

#include <limits>

#include "support/LogCapture.h"
#include "text/TextTestSupport.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontAtlasCache.h"
#include "tessera/text/TSFontFreeType.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace testing {
namespace {

// A cached TrueType atlas, given back when the test ends.
struct FontAtlasHeld {
    // Null when the font could not be loaded, so a test that might meet this asserts on it before
    // use.
    FontAtlas* atlas;
    explicit FontAtlasHeld(const TTFConfig& config) : atlas(FontAtlasCache::getFontAtlasTTF(&config)) {}
    // Runs also when a failed ASSERT leaves the test early. Without it the static cache would keep
    // the atlas, with its rendered or scaled glyphs, for later tests.
    ~FontAtlasHeld() { FontAtlasCache::releaseFontAtlas(atlas); }
};

// `count` consecutive CJK ideographs from U+4E00.
std::u16string fontAtlasIdeographs(int count) {
    std::u16string text;
    // These code points lie below U+10000, so each is one UTF-16 unit and the length of the text
    // equals count.
    for (int i = 0; i < count; ++i) text += static_cast<char16_t>(0x4E00 + i);
    return text;
}

using FontAtlasTest = TextFrame;

// An outline needs a second channel beside the glyph's coverage, which is what turns the page from
// A8 into AI88.
TEST_F(FontAtlasTest, PagesAreA8OrAI88WhenOutlined) {
    FontAtlasHeld plain(TTFConfig(kDejaVuSans, 20));
    FontAtlasHeld outlined(TTFConfig(kDejaVuSans, 20, GlyphCollection::DYNAMIC, nullptr, false, 2));
    ASSERT_NE(plain.atlas, nullptr);
    ASSERT_NE(outlined.atlas, nullptr);
    Texture2D* page = plain.atlas->getTexture(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getPixelFormat(), PixelFormat::A8);
    EXPECT_EQ(page->getPixelsWide(), 512);
    EXPECT_EQ(page->getPixelsHigh(), 512);
    EXPECT_EQ(outlined.atlas->getTexture(0)->getPixelFormat(), PixelFormat::AI88);
    // An outline of 2 adds two pixels above and two below the line, hence 4.
    EXPECT_FLOAT_EQ(outlined.atlas->getLineHeight(), plain.atlas->getLineHeight() + 4);
}

TEST_F(FontAtlasTest, GlyphsArePackedInRowsOneTexelApart) {
    FontAtlasHeld held(TTFConfig(kDejaVuSansMono, 20));
    // Four units but three different glyphs: H is rendered once, then the space, then I, in the
    // order of the text.
    ASSERT_TRUE(held.atlas->prepareGlyphs(u"HH I"));
    LetterDefinition h;
    LetterDefinition space;
    LetterDefinition i;
    ASSERT_TRUE(held.atlas->getLetterDefinition(u'H', h));
    ASSERT_TRUE(held.atlas->getLetterDefinition(u' ', space)) << "a space is valid by its advance";
    ASSERT_TRUE(held.atlas->getLetterDefinition(u'I', i));
    EXPECT_EQ(space.width, 0);
    EXPECT_GT(space.xAdvance, 0);
    EXPECT_FLOAT_EQ(h.U, 0);
    EXPECT_FLOAT_EQ(i.U, h.width + 1 + 1) << "one texel after H, one more for the space";
    EXPECT_FLOAT_EQ(i.V, h.V);
    // The return value says whether something new was rendered. The same glyphs in another order
    // give false.
    EXPECT_FALSE(held.atlas->prepareGlyphs(u"IH H")) << "nothing new to render";
}

TEST_F(FontAtlasTest, DistanceFieldCellsAreEightTexelsLargerThanTheGlyph) {
    FontAtlasHeld held(TTFConfig(kDejaVuSans, 24, GlyphCollection::DYNAMIC, nullptr, true));
    // The atlas hands out its font through the base type, and renderGlyph and the distance field
    // flag are reached through FontFreeType.
    auto* font = dynamic_cast<FontFreeType*>(held.atlas->getFont());
    ASSERT_NE(font, nullptr);
    // An outline would switch the field off. Without this check a font that dropped it would fail
    // below on sizes alone, which says less.
    ASSERT_TRUE(font->isDistanceFieldEnabled());
    held.atlas->prepareGlyphs(u"H");
    LetterDefinition def;
    ASSERT_TRUE(held.atlas->getLetterDefinition(u'H', def));
    GlyphBitmap glyph;
    // Renders the glyph again outside the atlas to get its plain box, the measure for the enlarged
    // cell.
    ASSERT_TRUE(font->renderGlyph('H', &glyph));
    EXPECT_FLOAT_EQ(def.width, glyph.rect.size.width + 8);
    EXPECT_FLOAT_EQ(def.height, glyph.rect.size.height + 8);
}

// Fills several pages and then checks three things: cells stay inside 512 by 512, cells on one
// page do not overlap, and a label draws once for each page.
TEST_F(FontAtlasTest, ManyIdeographsSpillOntoFurtherPages) {
    FontAtlasHeld held(TTFConfig(kMicroHei, 64));
    ASSERT_NE(held.atlas, nullptr);
    const std::u16string text = fontAtlasIdeographs(300);
    ASSERT_TRUE(held.atlas->prepareGlyphs(text));
    const int pages = held.atlas->getPageCount();
    // About 64 glyphs fit a page at this size, and 300 / 64 is 4.7. The bound is loose because the
    // exact number depends on the glyph boxes.
    EXPECT_GE(pages, 4);
    LetterDefinition last;
    ASSERT_TRUE(held.atlas->getLetterDefinition(text.back(), last));
    // Pages are numbered from 0 and filled in order, so the last glyph of the text lies on the
    // page with the highest number.
    EXPECT_EQ(last.textureID, pages - 1);
    std::vector<LetterDefinition> defs;
    for (char16_t unit : text) {
        LetterDefinition def;
        ASSERT_TRUE(held.atlas->getLetterDefinition(unit, def));
        EXPECT_LE(def.V + def.height, 512) << "every cell inside its page";
        EXPECT_LE(def.U + def.width, 512);
        defs.push_back(def);
    }
    // No two cells of a page overlap, also where a row starts with its tallest glyph.
    int overlaps = 0;
    // Compares each pair once, 300 * 299 / 2 = 44850 of them. The hits are summed and checked
    // once, so a packing error gives one failure and not thousands.
    for (size_t i = 0; i < defs.size(); ++i) {
        for (size_t j = i + 1; j < defs.size(); ++j) {
            const LetterDefinition& a = defs[i];
            const LetterDefinition& b = defs[j];
            // The strict comparisons let cells touch: one with U 0 and width 10 does not overlap
            // one at U 10, since 10 < 10 is false. Cells on different pages never count.
            overlaps += a.textureID == b.textureID && a.U < b.U + b.width && b.U < a.U + a.width &&
                        a.V < b.V + b.height && b.V < a.V + a.height;
        }
    }
    EXPECT_EQ(overlaps, 0);

    // A label of that text holds one batch node per page: one draw call each.
    Label* label = Label::createWithTTF(utf8Of(text), kMicroHei, 64);
    label->setAnchorPoint(Vec2(0, 1));
    label->setPosition(0, kHeight);
    drawFrame(label);
    // The page count was taken before the label existed, so this also needs the label to find its
    // glyphs rendered already and to add no page.
    EXPECT_EQ(drawCalls(), pages);
}

TEST_F(FontAtlasTest, HugeGlyphsStayInsideTheirPage) {
    // At 600 pixels the line is taller than a page: every row starts a new page, and a
    // glyph taller than a page is left out with a log line, known from its metrics before
    // it is rasterised.
    LogCapture log;
    FontAtlasHeld held(TTFConfig(kDejaVuSans, 600));
    // The test rests on a line that is taller than a page. A smaller face would fit two rows'
    // worth of space differently and prove nothing.
    ASSERT_GT(held.atlas->getLineHeight(), 512);
    // True although the bar is left out, because H and M were rendered: one glyph that does not
    // fit must not stop the others.
    EXPECT_TRUE(held.atlas->prepareGlyphs(u"HM|"));
    LetterDefinition h;
    LetterDefinition m;
    LetterDefinition bar;
    ASSERT_TRUE(held.atlas->getLetterDefinition(u'H', h));
    ASSERT_TRUE(held.atlas->getLetterDefinition(u'M', m));
    EXPECT_EQ(m.textureID, h.textureID + 1) << "the second row goes to a new page";
    // A glyph that was left out has no valid definition, so layout code sees it as missing and
    // does not draw from a wrong place.
    EXPECT_FALSE(held.atlas->getLetterDefinition(u'|', bar));
    EXPECT_TRUE(log.contains("is larger than 512 a side"));

    Label* label = Label::createWithTTF("HM|", kDejaVuSans, 600);
    // A label holding the missing glyph is still created and laid out with the other two.
    EXPECT_GT(label->getContentSize().width, 0);
}

TEST_F(FontAtlasTest, AGB2312FaceDrawsTheSameGlyphsAsItsUnicodeTwin) {
    // Returns the whole frame, so the two faces are compared by what they draw and not by their
    // metrics. The check inside is an EXPECT, since an ASSERT cannot be used in a function that
    // returns a value.
    auto frameOf = [this](const std::string& font) {
        Label* label = Label::createWithTTF("中文", font, 20);
        EXPECT_NE(label, nullptr);
        label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        drawFrame(label);
        std::vector<Px> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) pixels.push_back(pixelAt(x, y));
        }
        return pixels;
    };
    const auto unicode = frameOf(textFixture("hei-unicode.ttf"));
    const auto gb2312 = frameOf(textFixture("hei-gb2312.ttf"));
    int lit = 0;
    // Counts pixels whose first channel is more than half lit. Two empty frames would also be
    // equal, so the comparison below means something only if the twin drew.
    for (const Px& p : unicode) lit += p[0] > 128 ? 1 : 0;
    EXPECT_GT(lit, 30) << "the twin draws the two ideographs";
    EXPECT_EQ(unicode, gb2312);
}

TEST_F(FontAtlasTest, ScalingDefinitionsTruncatesAdvances) {
    FontAtlasHeld held(TTFConfig(kDejaVuSans, 20));
    held.atlas->prepareGlyphs(u"W");
    LetterDefinition before;
    held.atlas->getLetterDefinition(u'W', before);
    // Works on the definitions already in the atlas, so W has to be prepared first.
    held.atlas->scaleLetterDefinitions(0.5f);
    LetterDefinition after;
    held.atlas->getLetterDefinition(u'W', after);
    EXPECT_FLOAT_EQ(after.width, before.width / 2);
    EXPECT_FLOAT_EQ(after.offsetY, before.offsetY / 2);
    // The advance is an int and loses its fraction: an advance of 19 would give 9.5 and be stored
    // as 9. Width and offset are floats and halve exactly.
    EXPECT_EQ(after.xAdvance, static_cast<int>(before.xAdvance * 0.5f));
    EXPECT_FLOAT_EQ(after.U, before.U) << "where the glyph lies does not change";
}

// A factor past what an int advance can hold clamps to the int's bound; NaN gives 0.
TEST_F(FontAtlasTest, ScalingByAnOutOfRangeFactorClampsTheAdvance) {
    // 1e30 is finite but far beyond the largest int, so it must clamp as infinity does. Converting
    // such a float to int without a check is undefined in C++.
    const struct {
        float factor;
        int advance;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), std::numeric_limits<int>::max()},
                 {-std::numeric_limits<float>::infinity(), std::numeric_limits<int>::min()},
                 {1e30f, std::numeric_limits<int>::max()}};
    for (const auto& c : cases) {
        // The holder lives for one pass, so each factor meets unscaled definitions. On a shared
        // atlas the NaN case would leave an advance of 0, and 0 times infinity is NaN again,
        // giving 0 where the maximum is expected.
        FontAtlasHeld held(TTFConfig(kDejaVuSans, 20));
        held.atlas->prepareGlyphs(u"W");
        held.atlas->scaleLetterDefinitions(c.factor);
        LetterDefinition after;
        held.atlas->getLetterDefinition(u'W', after);
        EXPECT_EQ(after.xAdvance, c.advance) << "factor " << c.factor;
    }
}

} // namespace
} // namespace testing
} // namespace tessera
