// Bitmap fonts: the ".fnt" text and binary forms, the configuration cache, page images
// beside their file, and files that must fail cleanly.

#include <gtest/gtest.h>

#include <cstring>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "text/TextTestSupport.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontFNT.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace testing {
namespace {

// Follows a bitmap font from its bytes to a laid out label. Format tests hand bytes to parse(),
// which runs the real parser on them and names a fixture path so that page names have a folder to
// resolve against. The broken variants are patched or cut from the intact file that binary()
// returns. Tests that need a page image write both files into a TempDir and go through
// FontFNT::create or Label::createWithBMFont. Configurations are cached statically, and the cache
// test needs that cache to be empty when it starts.
class FontFNTTest : public TextFrame {
protected:
    // Parses bytes as if they were the file `name` in the fixtures folder.
    bool parse(BMFontConfiguration* configuration, const std::string& bytes, const std::string& name = "x.fnt") {
        // The length is passed along because binary forms contain NUL bytes, which would end a C
        // string early.
        return configuration->initWithBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                            textFixture(name));
    }
    std::string binary() { return readAll(textFixture("blocks-binary.fnt")); }
};

TEST_F(FontFNTTest, TextAndBinaryFormsGiveTheSameFont) {
    BMFontConfiguration* text = BMFontConfiguration::create("blocks.fnt");
    BMFontConfiguration* bin = BMFontConfiguration::create("blocks-binary.fnt");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(bin, nullptr);
    for (BMFontConfiguration* c : {text, bin}) {
        EXPECT_EQ(c->getCommonHeight(), 20);
        EXPECT_EQ(c->getFontSize(), 16) << "the binary form's size comes from its info block";
        EXPECT_EQ(c->getPadding().top, 1);
        EXPECT_EQ(c->getPadding().right, 2);
        EXPECT_EQ(c->getPadding().bottom, 3);
        EXPECT_EQ(c->getPadding().left, 4);
        // The file names only the image. The configuration holds the full path, built from the
        // folder of the .fnt file.
        EXPECT_EQ(c->getAtlasName(), textFixture("blocks.png"));
        // The set keeps the order of the file: A, V, B, C, space. It is not sorted.
        EXPECT_EQ(c->getCharacterSet(), (std::vector<uint32_t>{65, 86, 66, 67, 32}));
        // Kerning keys hold the first character in the upper 16 bits and the second in the lower.
        // For A and V that is 65 * 65536 + 86 = 4259926.
        EXPECT_EQ(c->getKerningDictionary().at((65u << 16) | 86u), -2);
    }
    // Walks the ids of the text form and looks each up in both dictionaries. at() throws if the
    // binary form lacks one.
    for (uint32_t id : text->getCharacterSet()) {
        const BMFontDef& a = text->getFontDefDictionary().at(id);
        const BMFontDef& b = bin->getFontDefDictionary().at(id);
        EXPECT_TRUE(a.rect.equals(b.rect)) << id;
        EXPECT_EQ(a.xOffset, b.xOffset);
        EXPECT_EQ(a.yOffset, b.yOffset);
        EXPECT_EQ(a.xAdvance, b.xAdvance);
    }

    // And the same layout.
    Label* fromText = Label::createWithBMFont("blocks.fnt", "AV B");
    Label* fromBinary = Label::createWithBMFont("blocks-binary.fnt", "AV B");
    EXPECT_TRUE(fromText->getContentSize().equals(fromBinary->getContentSize()));
    // The terms are the advance of A, the kerning of A and V, then the advances of V, space and B:
    // 38 in all. The height is the common line height of 20.
    EXPECT_TRUE(fromText->getContentSize().equals(Size(12 - 2 + 12 + 6 + 10, 20)));
}

TEST_F(FontFNTTest, TextFormLineRules) {
    const std::string head = "common lineHeight=10 base=8 scaleW=64 scaleH=32 pages=1\n"
                             "chars count=2\n";
    // Made with new, so the test holds the one reference and has to release it after the last
    // check.
    auto* c = new BMFontConfiguration();
    ASSERT_TRUE(parse(c, head + "char id=49 x=1 y=2 width=3 height=4 xoffset=-1 yoffset=5 xadvance=6\n"
                                "charX id=50 x=0 y=0 width=1 height=1\n"
                                "char id=51 x=9 y=9 width=9 height=9"));  // no trailing newline: lost
    EXPECT_EQ(c->getCommonHeight(), 10);
    // Id 50 stands on a "charX" line and is read, because only the start of the word is compared.
    // Id 51 ends the file without a newline and is dropped.
    EXPECT_EQ(c->getCharacterSet(), (std::vector<uint32_t>{49, 50})) << "\"chars c\" is skipped, \"char\"* read";
    const BMFontDef& def = c->getFontDefDictionary().at(49);
    EXPECT_TRUE(def.rect.equals(Rect(1, 2, 3, 4)));
    EXPECT_EQ(def.xOffset, -1);
    EXPECT_EQ(def.yOffset, 5);
    EXPECT_EQ(def.xAdvance, 6);
    c->release();

    auto* empty = new BMFontConfiguration();
    // The length of 11 is given because the string would otherwise be built up to the first NUL
    // and be empty. It counts the NUL, the nine characters and the newline.
    EXPECT_FALSE(parse(empty, std::string("\0char id=1\n", 11))) << "a text file starting with NUL";
    empty->release();
}

TEST_F(FontFNTTest, KerningMovesVCloserToA) {
    FontFNT* font = FontFNT::create("blocks.fnt");
    ASSERT_NE(font, nullptr);
    const std::vector<int> kernings = font->getKerningsForText(u"AV");
    // One entry for each unit, holding the kerning against the unit before it. The first unit has
    // none before it, so it gets 0.
    ASSERT_EQ(kernings.size(), 2u);
    EXPECT_EQ(kernings[0], 0);
    EXPECT_EQ(kernings[1], -2);
    EXPECT_TRUE(font->getKerningsForText(u"").empty());
    // The order of a pair matters: A before V is -2, V before A has no entry and gives 0.
    EXPECT_EQ(font->getKerningForPair(u'V', u'A'), 0);
}

// A pair takes 10 bytes in the file: two ids of 4 and an amount of 2. A C++ struct of these fields
// is usually padded to 12, and 40 / 12 would find only three pairs.
TEST_F(FontFNTTest, BinaryKerningBlockOf40BytesHoldsFourPairs) {
    std::string pairs;
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t first = 65 + i;
        const uint32_t second = 66 + i;
        const int16_t amount = static_cast<int16_t>(-1 - static_cast<int>(i));
        // Appended field by field so that no padding gets in. The bytes go out in the machine's
        // own order, so the test relies on that being the order of the format.
        pairs.append(reinterpret_cast<const char*>(&first), 4);
        pairs.append(reinterpret_cast<const char*>(&second), 4);
        pairs.append(reinterpret_cast<const char*>(&amount), 2);
    }
    const uint32_t size = static_cast<uint32_t>(pairs.size());
    // The four header bytes, then one block: its type 5, its size in four bytes and the pairs.
    std::string file = "BMF\x03";
    file += '\x05';
    file.append(reinterpret_cast<const char*>(&size), 4);
    auto* c = new BMFontConfiguration();
    ASSERT_TRUE(parse(c, file + pairs));
    EXPECT_EQ(c->getKerningDictionary().size(), 4u);
    // The last pair, i = 3: first 68, second 69, amount -1 - 3 = -4. A reader that stops one pair
    // early would miss it.
    EXPECT_EQ(c->getKerningDictionary().at((68u << 16) | 69u), -4);
    c->release();
}

// A broken binary file fails, or stops, without reading past a block or the file.
TEST_F(FontFNTTest, BrokenBinaryFilesFailCleanly) {
    const std::string good = binary();
    ASSERT_GT(good.size(), 40u);
    // Walks the file as a parser would: four header bytes, then blocks of a type byte, a four byte
    // size and that many bytes of content. The next block therefore starts 5 + size further on.
    auto block = [&](int type) {  // offset of the block's type byte
        size_t p = 4;
        while (p + 5 <= good.size()) {
            uint32_t size = 0;
            // Copied with memcpy because the size follows a single type byte and may lie at an
            // address not aligned for a uint32_t.
            std::memcpy(&size, good.data() + p + 1, 4);
            if (good[p] == type) return p;
            p += 5 + size;
        }
        return std::string::npos;
    };
    // Changes only the size a block claims and leaves its content as it was, so size and content
    // disagree. The type must be present in the intact file.
    auto withSize = [&](int type, uint32_t size) {
        std::string bytes = good;
        std::memcpy(&bytes[block(type) + 1], &size, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        bool parses;
    };
    const size_t pages = block(3);
    // Keeps everything up to and including the type and size bytes of the pages block, then adds
    // the ten letters of the name without a terminator. The size is set to 10 to match, so only
    // the missing NUL is wrong.
    std::string noNul = good.substr(0, pages + 5) + "blocks.png";  // page name ends with the file
    uint32_t pageSize = 10;
    std::memcpy(&noNul[pages + 1], &pageSize, 4);
    // "parses" tells two outcomes apart. Where a block needed for the font is malformed the parser
    // reports failure. Where the data merely ends too soon it stops and still returns true,
    // leaving the configuration without what was not read.
    const Case cases[] = {
        {"a short info block", withSize(1, 6), false},
        {"a common block of one byte", withSize(2, 1), false},
        {"a page name without its NUL", noNul, false},
        {"chars running past the end", withSize(4, 4000), true},
        {"the last block cut short by the end of the file", good.substr(0, good.size() - 3), true},
        {"only the header", "BMF\x03", true},
    };
    for (const Case& c : cases) {
        // A new configuration for each case, so nothing read from one file can carry over to the
        // next.
        auto* configuration = new BMFontConfiguration();
        EXPECT_EQ(parse(configuration, c.bytes), c.parses) << c.what;
        configuration->release();
    }

    // Stopped early, the font has no glyphs and no label takes it.
    TempDir dir("fnt");
    writeAll(dir.path() + "/cut.fnt", withSize(4, 4000));
    // With the image in place, the null label can only come from the font without glyphs and not
    // from a missing page.
    writeAll(dir.path() + "/blocks.png", readAll(textFixture("blocks.png")));
    EXPECT_EQ(Label::createWithBMFont(dir.path() + "/cut.fnt", "A"), nullptr);
}

TEST_F(FontFNTTest, BinarySizeZeroDrawsUnscaled) {
    std::string bytes = binary();
    // The content of the first block starts at offset 9, after four header bytes and five of type
    // and size. The font size is its first field and takes two bytes, 9 and 10.
    bytes[4 + 5] = 0;  // info block: size 0
    bytes[4 + 6] = 0;
    TempDir dir("fnt");
    writeAll(dir.path() + "/zero.fnt", bytes);
    writeAll(dir.path() + "/blocks.png", readAll(textFixture("blocks.png")));
    Label* label = Label::createWithBMFont(dir.path() + "/zero.fnt", "AB");
    ASSERT_NE(label, nullptr);
    // The advances 12 and 10 unchanged. With a font size of 0 there is nothing to scale against,
    // so the label must fall back to a factor of 1.
    EXPECT_TRUE(label->getContentSize().equals(Size(22, 20)));
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    EXPECT_FLOAT_EQ(letter->getScaleX(), 1.0f);
}

TEST_F(FontFNTTest, PageNamesStayBesideTheirFile) {
    TempDir dir("fnt");
    // The font files go into a subfolder, which leaves a place above them, still inside the
    // temporary folder, for the image they must not reach.
    writeAll(dir.path() + "/fonts/blocks.png", readAll(textFixture("blocks.png")));
    // A real, loadable image: the labels below have to fail because the name is refused and not
    // because the file is missing.
    writeAll(dir.path() + "/outside.png", readAll(textFixture("blocks.png")));
    const std::string text = readAll(textFixture("blocks.fnt"));
    // Works on a copy, so each variant starts from the intact text and differs from it only in the
    // page name.
    auto withPage = [&](const std::string& page) {
        std::string t = text;
        const size_t at = t.find("blocks.png");
        return t.replace(at, std::strlen("blocks.png"), page);
    };
    writeAll(dir.path() + "/fonts/good.fnt", text);
    writeAll(dir.path() + "/fonts/climbs.fnt", withPage("../outside.png"));
    writeAll(dir.path() + "/fonts/absolute.fnt", withPage(dir.path() + "/outside.png"));

    // The unchanged file must load from this folder, or the two failures below would show nothing.
    EXPECT_NE(Label::createWithBMFont(dir.path() + "/fonts/good.fnt", "A"), nullptr);
    LogCapture log;
    EXPECT_EQ(Label::createWithBMFont(dir.path() + "/fonts/climbs.fnt", "A"), nullptr);
    // An absolute path is refused as well, even though it names an existing image.
    EXPECT_EQ(Label::createWithBMFont(dir.path() + "/fonts/absolute.fnt", "A"), nullptr);
    EXPECT_TRUE(log.contains("refusing the file name \"../outside.png\""));
}

TEST_F(FontFNTTest, ConfigurationsAreCachedByTheNameAsPassed) {
    BMFontConfiguration* first = FontFNT::loadConfiguration("blocks.fnt");
    EXPECT_EQ(FontFNT::loadConfiguration("blocks.fnt"), first);
    // The second load returned the same object and added no entry.
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 1u);
    // The key is the string as passed and not the resolved path, so one file can have two entries.
    // It is compared while first is still cached: the purge below drops the cache's hold on it.
    EXPECT_NE(FontFNT::loadConfiguration(textFixture("blocks.fnt")), first) << "another spelling parses again";
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 2u);
    FontFNT::purgeCachedData();
    EXPECT_EQ(FontFNT::getCachedConfigurationCount(), 0u);
    EXPECT_EQ(FontFNT::loadConfiguration("no-such.fnt"), nullptr);
}

TEST_F(FontFNTTest, MissingImageOrFileGivesNoFont) {
    TempDir dir("fnt");
    // The font file is intact but has no blocks.png beside it, so it parses and then fails at its
    // image. The second name fails before that, at the file itself.
    writeAll(dir.path() + "/lonely.fnt", readAll(textFixture("blocks.fnt")));
    EXPECT_EQ(FontFNT::create(dir.path() + "/lonely.fnt"), nullptr);
    EXPECT_EQ(FontFNT::create("no-such.fnt"), nullptr);
}

} // namespace
} // namespace testing
} // namespace tessera
