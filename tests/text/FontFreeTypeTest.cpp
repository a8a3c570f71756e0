// TrueType fonts: faces from shared file bytes, metrics, character maps, outlines and
// distance fields.

#include <gtest/gtest.h>

#include <algorithm>

#include "text/TextTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSStringUtils.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontFreeType.h"

namespace tessera {
namespace testing {
namespace {

using FontFreeTypeTest = TextFrame;

// Releases a font made by FontFreeType::create that no atlas took.
struct FontFreeTypeHolder {
    // Set to null by a test that releases the font early or hands it to an atlas, so that the
    // destructor does not release it a second time.
    FontFreeType* font;
    ~FontFreeTypeHolder() {
        if (font != nullptr) font->release();
    }
};

// Opens one file at two sizes and counts the cached files. The bytes are held once for both faces
// and must stay until the last is gone, since FreeType reads from a memory face for as long as it
// is open.
TEST_F(FontFreeTypeTest, FacesOfOneFileShareItsBytes) {
    const size_t before = FontFreeType::getCachedFontDataCount();
    FontFreeTypeHolder small{FontFreeType::create(kDejaVuSans, 12, GlyphCollection::DYNAMIC, nullptr)};
    FontFreeTypeHolder big{FontFreeType::create(kDejaVuSans, 40, GlyphCollection::DYNAMIC, nullptr)};
    ASSERT_NE(small.font, nullptr);
    ASSERT_NE(big.font, nullptr);
    // Two faces, but one more file in the cache.
    EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before + 1);
    EXPECT_GT(big.font->getMaxHeight(), small.font->getMaxHeight());
    EXPECT_GT(big.font->getFontAscender(), 0);
    // The smaller font goes first while the bigger still needs the bytes. Clearing the pointer
    // keeps the holder from releasing it again.
    small.font->release();
    small.font = nullptr;
    EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before + 1);
    big.font->release();
    big.font = nullptr;
    EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before) << "the bytes go with the last face";
}

// Three failures at different stages: no file, a file that is no font, and a proper font asked for
// at size 0. In the last two there are bytes to read, and these must be given back when the face
// fails.
TEST_F(FontFreeTypeTest, UnusableFontsGiveNoFont) {
    const size_t before = FontFreeType::getCachedFontDataCount();
    EXPECT_EQ(FontFreeType::create("/no/such/font.ttf", 12, GlyphCollection::DYNAMIC, nullptr), nullptr);
    EXPECT_EQ(FontFreeType::create(textFixture("blocks.fnt"), 12, GlyphCollection::DYNAMIC, nullptr), nullptr)
        << "not a font";
    EXPECT_EQ(FontFreeType::create(kDejaVuSans, 0, GlyphCollection::DYNAMIC, nullptr), nullptr) << "size 0";
    EXPECT_EQ(FontFreeType::getCachedFontDataCount(), before) << "failed loads keep no bytes";
}

TEST_F(FontFreeTypeTest, CharacterMaps) {
    FontFreeTypeHolder unicode{FontFreeType::create(kDejaVuSans, 12, GlyphCollection::DYNAMIC, nullptr)};
    FontFreeTypeHolder gb{FontFreeType::create(textFixture("hei-gb2312.ttf"), 12, GlyphCollection::DYNAMIC, nullptr)};
    ASSERT_NE(gb.font, nullptr);
    // The encoding tells whether a UTF-16 unit can be looked up as it is or has to be mapped to
    // GB2312 first.
    EXPECT_EQ(unicode.font->getEncoding(), FontFreeType::Encoding::UNICODE);
    EXPECT_EQ(gb.font->getEncoding(), FontFreeType::Encoding::GB2312);
}

TEST_F(FontFreeTypeTest, GlyphsSpacesAndKerning) {
    FontFreeTypeHolder font{FontFreeType::create(kDejaVuSans, 24, GlyphCollection::DYNAMIC, nullptr)};
    GlyphBitmap glyph;
    ASSERT_TRUE(font.font->renderGlyph('H', &glyph));
    EXPECT_GT(glyph.width, 5);
    EXPECT_GT(glyph.height, 10);
    // One byte of coverage for each pixel. The outlined form in the next test has two.
    EXPECT_EQ(glyph.pixels.size(), static_cast<size_t>(glyph.width * glyph.height));
    // y grows downwards from the baseline, so the top of a letter standing on it is negative.
    EXPECT_LT(glyph.rect.origin.y, 0) << "the glyph box starts above the baseline";
    // H has some room on both sides, so the pen moves further than the bitmap is wide.
    EXPECT_GT(glyph.xAdvance, glyph.width);

    // Rendered into the same struct on purpose of the check below: a bitmap left over from H would
    // make the size differ from 0.
    ASSERT_TRUE(font.font->renderGlyph(' ', &glyph));
    EXPECT_EQ(glyph.width * glyph.height, 0) << "a space has no bitmap";
    EXPECT_GT(glyph.xAdvance, 0) << "but an advance";

    const std::vector<int> kernings = font.font->getKerningsForText(u"AVA");
    ASSERT_EQ(kernings.size(), 3u);
    EXPECT_EQ(kernings[0], 0);
    // Compared with the pair lookup and not with a number, because the amount depends on the font
    // file. Entry i holds the kerning between units i - 1 and i.
    EXPECT_EQ(kernings[1], font.font->getKerningForPair(u'A', u'V'));
    EXPECT_TRUE(font.font->getKerningsForText(u"").empty());
}

TEST_F(FontFreeTypeTest, OutlineBlendsTwoChannelsAndScalesWithTheContentScale) {
    FontFreeTypeHolder plain{FontFreeType::create(kDejaVuSans, 24, GlyphCollection::DYNAMIC, nullptr)};
    FontFreeTypeHolder outlined{FontFreeType::create(kDejaVuSans, 24, GlyphCollection::DYNAMIC, nullptr, false, 2)};
    EXPECT_FLOAT_EQ(outlined.font->getOutlineSize(), 2);
    GlyphBitmap a;
    GlyphBitmap b;
    ASSERT_TRUE(plain.font->renderGlyph('l', &a));
    ASSERT_TRUE(outlined.font->renderGlyph('l', &b));
    // Two bytes for each pixel: the outline's coverage first, the glyph's second.
    EXPECT_EQ(b.pixels.size(), static_cast<size_t>(b.width * b.height * 2));
    // The outline adds 2 on the left and 2 on the right. The tolerance of 1 covers edges that
    // round to another pixel.
    EXPECT_NEAR(b.width, a.width + 4, 1) << "two pixels of outline on each side";
    // Outline coverage in the first byte reaches where the glyph's does not.
    int outlineOnly = 0;
    // Steps over whole pixels, two bytes at a time, and counts those the outline covers fully
    // while the glyph does not touch them: the ring around the letter.
    for (size_t i = 0; i < b.pixels.size(); i += 2) outlineOnly += (b.pixels[i] > 200 && b.pixels[i + 1] == 0) ? 1 : 0;
    EXPECT_GT(outlineOnly, 10);

    // The factor is read when the font is created, so it is set just for that call. It goes back
    // to 1 before anything is checked, and the font keeps its 4 = 2 * 2.
    Director::getInstance()->setContentScaleFactor(2);
    FontFreeTypeHolder doubled{FontFreeType::create(kDejaVuSans, 24, GlyphCollection::DYNAMIC, nullptr, false, 2)};
    Director::getInstance()->setContentScaleFactor(1);
    EXPECT_FLOAT_EQ(doubled.font->getOutlineSize(), 4) << "radius 4 pixels at content scale 2";
}

TEST_F(FontFreeTypeTest, DistanceFieldOfA10By12GlyphIs16By18) {
    // A glyph of 10 by 12 texels with a solid block in columns 2 to 7 and rows 2 to 9, leaving an
    // empty rim of two texels.
    std::vector<unsigned char> glyph(10 * 12, 0);
    for (int y = 2; y < 10; ++y) {
        for (int x = 2; x < 8; ++x) glyph[y * 10 + x] = 255;
    }
    const std::vector<unsigned char> field = makeDistanceField(glyph.data(), 10, 12);
    // The field adds three texels on each side: 10 + 6 = 16 and 12 + 6 = 18.
    ASSERT_EQ(field.size(), 16u * 18u);
    // 128 marks the outline, so the border has to stay below it all round. Otherwise the shape
    // would be cut off at the edge of its cell. Row 17 is the last of 18.
    for (int x = 0; x < 16; ++x) {
        EXPECT_LT(field[x], 128) << "top border " << x;
        EXPECT_LT(field[17 * 16 + x], 128) << "bottom border " << x;
    }
    for (int y = 0; y < 18; ++y) {
        EXPECT_LT(field[y * 16], 128);
        EXPECT_LT(field[y * 16 + 15], 128);
    }
    // Inside the block (glyph texel (4, 5) sits at field (7, 8)), more inside is higher.
    EXPECT_GT(field[8 * 16 + 7], 128);
    // Field column 5 is glyph column 2, the left edge of the block, and column 7 lies two texels
    // deeper.
    EXPECT_GT(field[8 * 16 + 7], field[8 * 16 + 5]);
    // One texel outside the edge is 16 steps below the edge's 128, give or take the
    // sub-texel estimate.
    const int edge = field[8 * 16 + 5];          // glyph column 2: the first covered one
    const int outside = field[8 * 16 + 4];       // glyph column 1
    EXPECT_NEAR(edge - outside, 16, 3);
}

// Checks the text each collection asks the atlas to prepare. BASIC, LATIN and CUSTOM have a set,
// while DYNAMIC starts empty and renders glyphs when a text needs them.
TEST_F(FontFreeTypeTest, GlyphSetsOfThePrerenderingCollections) {
    FontFreeTypeHolder basic{FontFreeType::create(kDejaVuSans, 12, GlyphCollection::BASIC, nullptr)};
    FontFreeTypeHolder latin{FontFreeType::create(kDejaVuSans, 12, GlyphCollection::LATIN, nullptr)};
    FontFreeTypeHolder custom{FontFreeType::create(kDejaVuSans, 12, GlyphCollection::CUSTOM, "xyz")};
    FontFreeTypeHolder dynamic{FontFreeType::create(kDejaVuSans, 12, GlyphCollection::DYNAMIC, "xyz")};
    const std::string basicSet = basic.font->getGlyphCollectionText();
    // The 94 printable ASCII characters from '!' to '~' and the space, which comes last.
    EXPECT_EQ(basicSet.size(), 95u);
    EXPECT_EQ(basicSet.front(), '!');
    EXPECT_EQ(basicSet.back(), ' ');
    std::u16string latinSet;
    ASSERT_TRUE(StringUtils::UTF8ToUTF16(latin.font->getGlyphCollectionText(), latinSet));
    // Counted in UTF-16 units after decoding, because characters beyond ASCII take more than one
    // byte in UTF-8. The sum is 189.
    EXPECT_EQ(latinSet.size(), 2u + 92u + 94u + 1u);
    EXPECT_EQ(latinSet.substr(0, 3), u"\"!#");
    EXPECT_EQ(custom.font->getGlyphCollectionText(), "xyz");
    // The custom string is ignored unless the collection is CUSTOM.
    EXPECT_EQ(dynamic.font->getGlyphCollectionText(), "");

    // The atlas renders the set at once.
    FontAtlas* atlas = latin.font->createFontAtlas();
    latin.font = nullptr;  // the atlas holds the font now
    LetterDefinition def;
    // Nothing called prepareGlyphs, so the letter can only come from creating the atlas.
    EXPECT_TRUE(atlas->getLetterDefinition(u'\u00E9', def));
    EXPECT_FALSE(atlas->prepareGlyphs(u"abc")) << "nothing left to render";
    // Gives back the atlas and with it the font, which is why the holder's pointer was cleared
    // above.
    atlas->release();
}

} // namespace
} // namespace testing
} // namespace tessera
