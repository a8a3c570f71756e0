// Character maps: FontCharMap atlases from an image, a texture or a property list, and
// LabelAtlas with one quad per byte.

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "text/TextTestSupport.h"
#include "tessera/director/TSDirector.h"
#include "tessera/renderer/TSTextureAtlas.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/text/TSFontAtlas.h"
#include "tessera/text/TSFontCharMap.h"
#include "tessera/text/TSLabelAtlas.h"

namespace tessera {
namespace testing {
namespace {

using LabelAtlasTest = TextFrame;

// Builds an atlas from a list of ten cells, each 16 by 32 pixels and starting at '0', then tries
// the forms that take a texture or an image name.
TEST_F(LabelAtlasTest, ACharacterMapOfTenCellsMapsTheDigits) {
    FontCharMap* font = FontCharMap::create("digits.plist");
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_FLOAT_EQ(atlas->getLineHeight(), 32);
    for (char16_t digit = u'0'; digit <= u'9'; ++digit) {
        LetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinition(digit, def));
        // Cells follow each other by character code: '7' is seven cells on, at U = 112. V stays 0
        // since the image has one row.
        EXPECT_FLOAT_EQ(def.U, 16.0f * (digit - u'0'));
        EXPECT_FLOAT_EQ(def.V, 0);
        EXPECT_FLOAT_EQ(def.width, 16);
        EXPECT_EQ(def.xAdvance, 16);
    }
    LetterDefinition none;
    // ':' is the code right after '9', the first one past the ten cells.
    EXPECT_FALSE(atlas->getLetterDefinition(u':', none));
    // Empty, not a list of zeros as kerned fonts give: a caller must check the size before it
    // reads an entry.
    EXPECT_TRUE(font->getKerningsForText(u"12").empty());
    atlas->release();

    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("digits.png");
    EXPECT_NE(FontCharMap::create(texture, 16, 32, '0'), nullptr);
    // A width of 0 is accepted by create and caught when the atlas is made, so callers have to
    // check the result of both steps.
    EXPECT_EQ(FontCharMap::create(texture, 0, 32, '0')->createFontAtlas(), nullptr) << "cells without width";
    EXPECT_EQ(FontCharMap::create("no-such.png", 16, 32, '0'), nullptr);
}

TEST_F(LabelAtlasTest, ImageNamesOfListsStayBesideTheList) {
    LogCapture log;
    // The name is refused for its form: climbing out with ".." is not allowed, wherever the path
    // would end.
    EXPECT_EQ(FontCharMap::create("digits-escape.plist"), nullptr);
    EXPECT_TRUE(log.contains("refusing the file name \"../fixtures/digits.png\""));
}

// Follows one label through longer, shorter and out of range texts. The quad array only has to be
// large enough, and the number drawn comes from the text.
TEST_F(LabelAtlasTest, OneQuadPerByteAndACapacityThatGrows) {
    LabelAtlas* label = LabelAtlas::create("01", "digits.png", 16, 32, '0');
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->getContentSize().equals(Size(32, 32)));
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    label->setString("98765");
    // The label was created for two characters, so five need a larger quad array.
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 5);
    EXPECT_EQ(label->getQuadsToDraw(), 5);
    // Fetched after setString, because growing the array may move the quads and leave an earlier
    // reference dangling.
    const V3F_C4B_T2F_Quad& nine = label->getTextureAtlas()->getQuads()[0];
    // '9' is cell 9 of 10, so its texture coordinates run from 0.9 to 1.0.
    EXPECT_FLOAT_EQ(nine.tl.texCoords.u, 0.9f);
    EXPECT_FLOAT_EQ(nine.br.texCoords.u, 1.0f);
    // The fifth quad starts after four cells of 16.
    EXPECT_FLOAT_EQ(label->getTextureAtlas()->getQuads()[4].bl.vertices.x, 64);
    label->setString("1");
    EXPECT_EQ(label->getQuadsToDraw(), 1) << "a shorter text draws only its own quads";
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '1'>");

    // A byte below the first character wraps around modulo 256.
    label->setString("/");
    const V3F_C4B_T2F_Quad& wrapped = label->getTextureAtlas()->getQuads()[0];
    // '/' is one code below '0'. As a byte the difference of -1 becomes 255, which is column 5 of
    // row 25: u is 0.5 and v is 25, far outside the one row of the image.
    EXPECT_FLOAT_EQ(wrapped.tl.texCoords.u, (255 % 10) / 10.0f);
    EXPECT_FLOAT_EQ(wrapped.tl.texCoords.v, 1.0f * (255 / 10)) << "a cell below the image";
}

TEST_F(LabelAtlasTest, DrawsTheCellsOfItsText) {
    LabelAtlas* label = LabelAtlas::create("20", "digits.png", 16, 32, '0');
    // From x = 8 the first cell covers 8 to 24 and the second 24 to 40. The samples at 16 and 32
    // hit their middles, and 44 lies past the text.
    label->setPosition(8, 8);
    drawFrame(label);
    EXPECT_TRUE(near(pixelAt(16, 20), Px{0, 0, 255, 255})) << "cell 2";
    EXPECT_TRUE(near(pixelAt(32, 20), Px{255, 0, 0, 255})) << "cell 0";
    EXPECT_TRUE(near(pixelAt(44, 20), kBlack));
}

// Lists that cannot make a label: no label, and one line naming the list and why.
TEST_F(LabelAtlasTest, ListsThatCannotMakeALabelGiveNoneAndSayWhy) {
    struct Case {
        const char* list;
        const char* reason;
    };
    const Case cases[] = {
        {"no-such.plist", "no such file"},
        {"digits.png", "not a property list"},
        {"digits-truncated.plist", "not a property list"},
        {"digits-version2.plist", "version 2, where 1 is read"},
        {"digits-unnamed.plist", "no \"textureFilename\""},
        {"digits-escape.plist", "its image name is refused"},
        {"digits-negative.plist", "cells of -6 x 32 pixels"},
        {"digits-missing.plist", "cannot load its image"},
        {"digits-not-an-image.plist", "cannot load its image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // A new capture for each list, so the counts below start at zero.
        LogCapture log;
        EXPECT_EQ(LabelAtlas::create("12", c.list), nullptr);
        EXPECT_EQ(log.count(std::string("LabelAtlas: the character map ") + c.list + ": " + c.reason), 1);
        // The first count wants the full line with its reason, this one wants no other line from
        // LabelAtlas. Together they allow exactly one message for a failure.
        EXPECT_EQ(log.count("LabelAtlas:"), 1);
        // The same list through the two-step form, where the caller already has the object and
        // learns of the failure from the return value. It runs after the counts so that its own
        // log lines do not disturb them.
        LabelAtlas* label = LabelAtlas::create();
        EXPECT_FALSE(label->initWithString("12", c.list));
    }
    // Shows that the loop failed because of the lists and not because the list form fails in
    // general.
    EXPECT_NE(LabelAtlas::create("12", "digits.plist"), nullptr) << "an intact list beside them";
}

TEST_F(LabelAtlasTest, AMissingImageGivesNoLabelAndALabelLeftEmptyShowsNothing) {
    LogCapture log;
    EXPECT_EQ(LabelAtlas::create("12", "no-such.png", 16, 32, '0'), nullptr);
    EXPECT_EQ(log.count("LabelAtlas: cannot load the character map no-such.png"), 1);

    // What a menu item keeps when its character map fails: an empty label.
    LabelAtlas* label = LabelAtlas::create();
    // Initialising fails but leaves an object that callers may keep using, so the setters below
    // have to work without a texture.
    EXPECT_FALSE(label->initWithString("12", "no-such.png", 16, 32, '0'));
    label->setString("345");
    // The text is stored even though there is nothing to draw it with.
    EXPECT_EQ(label->getString(), "345");
    label->setColor(Color3B::RED);
    label->setOpacity(100);
    label->setPosition(8, 8);
    drawFrame(label);
    // Not merely black pixels: an empty label must not issue a draw at all.
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(LabelAtlasTest, ContentScaleDividesOnlyTheListFormOfLabelAtlas) {
    // Both objects are built while the factor is 2, and it is set back before the checks so that a
    // failure cannot leave it changed for later tests.
    Director::getInstance()->setContentScaleFactor(2);
    LabelAtlas* label = LabelAtlas::create("1", "digits.plist");
    FontCharMap* font = FontCharMap::create("digits.plist");
    FontAtlas* atlas = font->createFontAtlas();
    Director::getInstance()->setContentScaleFactor(1);
    // The list's 16 pixels divided by the factor 2. The character map atlas made from the same
    // list keeps 16, so the two are not interchangeable at other scales.
    EXPECT_EQ(label->getItemWidth(), 8);
    LetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinition(u'1', def));
    EXPECT_EQ(def.xAdvance, 16) << "the Label character map keeps the list's pixels";
    atlas->release();
}

} // namespace
} // namespace testing
} // namespace tessera
