// Label layout with the "blocks" bitmap font (glyphs 10 x 16, advance 12, space 6, line
// 20, A-V kerning -2) and a CJK font: wrapping, placeholders, alignment, clamping.

#include <gtest/gtest.h>

#include "text/TextTestSupport.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace testing {
namespace {

// Checks where the layout puts letters by reading label sizes, line counts and letter positions,
// and renders only where clamping has to be seen. Tests build a label from the fixture font,
// change one or two layout settings and compare the result with positions worked out from the
// font's metrics. Coordinates have their origin at the bottom left of the label, so the first line
// has the largest y. Reading the content size brings a pending layout up to date, and a sprite
// pointer fetched earlier shows its new position only after that.
class LabelLayoutTest : public TextFrame {
protected:
    // Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a
    // value. A failed creation is reported here, but the null still goes back to the caller.
    Label* blocks(const std::string& text) {
        Label* label = Label::createWithBMFont("blocks.fnt", text);
        EXPECT_NE(label, nullptr);
        return label;
    }
    // The centre of a letter's glyph in label coordinates.
    Vec2 letterAt(Label* label, int index) {
        // A missing letter is reported with its index and gives (-1, -1), a position that none of
        // the tests expect, so the comparison in the caller fails too instead of dereferencing
        // null.
        Sprite* letter = label->getLetter(index);
        EXPECT_NE(letter, nullptr) << index;
        return letter != nullptr ? letter->getPosition() : Vec2(-1, -1);
    }
};

TEST_F(LabelLayoutTest, AnEmptyTextHasNoSize) {
    Label* label = blocks("");
    EXPECT_TRUE(label->getContentSize().equals(Size::ZERO));
    EXPECT_EQ(label->getLetter(0), nullptr);
}

TEST_F(LabelLayoutTest, WordWrapMovesWholeWordsAndLeavesSpacesOnTheirLine) {
    Label* label = blocks("AAAA BBBB CCCC");
    label->setMaxLineWidth(100);
    // AAAA and the space take 4 * 12 + 6 = 54, so the last B starts at 54 + 36 = 90 and its glyph
    // ends at 100, exactly the limit. CCCC no longer fits.
    EXPECT_EQ(label->getStringNumLines(), 2);
    // "AAAA BBBB" ends at 100; the space after it hangs past the width on line one.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 102);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 40);
    EXPECT_TRUE(letterAt(label, 10).equals(Vec2(5, 10))) << "CCCC starts line two";
    // Indices count the spaces: A is 0 to 3, B is 5 to 8 and C starts at 10. The last B spans 90
    // to 100, which puts its centre at 95.
    EXPECT_TRUE(letterAt(label, 8).equals(Vec2(95, 30))) << "BBBB ends line one";
}

TEST_F(LabelLayoutTest, AWordWiderThanTheLineIsNotBroken) {
    Label* label = blocks("AAAAAAAAAA");
    label->setMaxLineWidth(50);
    EXPECT_EQ(label->getStringNumLines(), 1);
    label->setLineBreakWithoutSpace(true);
    // The fourth letter ends at 36 + 10 = 46 and a fifth would end at 58, past 50. Ten letters
    // therefore split into 4, 4 and 2.
    EXPECT_EQ(label->getStringNumLines(), 3) << "by character: four letters a line";
    // Three lines are 60 high, so their centres lie at 50, 30 and 10, and the fifth letter opens
    // the middle one.
    EXPECT_TRUE(letterAt(label, 4).equals(Vec2(5, 30)));
}

TEST_F(LabelLayoutTest, IdeographsBreakOneByOne) {
    Label* cjk = Label::createWithTTF("中文字体", kMicroHei, 20);
    // At size 20 an ideograph is about 20 wide, so two fit into 50 and a third does not.
    cjk->setMaxLineWidth(50);
    EXPECT_EQ(cjk->getStringNumLines(), 2);
    Label* latin = Label::createWithTTF("abcdefghij", kMicroHei, 20);
    latin->setMaxLineWidth(50);
    // The same font and width, but ten Latin letters without a space are one word and stay
    // together.
    EXPECT_EQ(latin->getStringNumLines(), 1);
}

TEST_F(LabelLayoutTest, NewlinesBreakAndCarriageReturnsDoNot) {
    Label* label = blocks("A\nB");
    EXPECT_EQ(label->getStringNumLines(), 2);
    EXPECT_EQ(label->getLetter(1), nullptr) << "a newline is an invisible placeholder";
    // The newline keeps its index, so B is letter 2. It starts the second line at x 5.
    EXPECT_TRUE(letterAt(label, 2).equals(Vec2(5, 10)));

    Label* cr = blocks("A\rB");
    EXPECT_EQ(cr->getStringNumLines(), 1);
    EXPECT_EQ(cr->getLetter(1), nullptr);
    // The carriage return also keeps its index, but B follows A directly at 12 + 5 = 17.
    EXPECT_TRUE(letterAt(cr, 2).equals(Vec2(17, 10))) << "no advance for the carriage return";
}

TEST_F(LabelLayoutTest, ACharacterMissingFromTheFontIsSkipped) {
    Label* label = blocks("AZB");
    EXPECT_EQ(label->getLetter(1), nullptr);
    // Z holds index 1 without taking any room, so B sits where it would in "AB" and the width is
    // 12 + 10 = 22.
    EXPECT_TRUE(letterAt(label, 2).equals(Vec2(17, 10)));
    EXPECT_FLOAT_EQ(label->getContentSize().width, 22);
}

TEST_F(LabelLayoutTest, KerningSpacingAndExtraKerning) {
    Label* label = blocks("AV");
    // V starts at 12 - 2 = 10 and is 10 wide, which gives 20. The extra kerning below counts once,
    // between the two letters, and gives 23.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 20) << "V two pixels closer";
    label->setAdditionalKerning(3);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 23);
    Label* lines = blocks("A\nA");
    lines->setLineSpacing(5);
    // Spacing goes between lines only: 20 + 5 + 20 = 45. With a line height of 30 it becomes 30 +
    // 5 + 30 = 65, so the spacing survives the change.
    EXPECT_FLOAT_EQ(lines->getContentSize().height, 45);
    lines->setLineHeight(30);
    EXPECT_FLOAT_EQ(lines->getContentSize().height, 65);
}

TEST_F(LabelLayoutTest, AlignmentOffsets) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        Vec2 first;  // centre of A in a 100 x 60 box, text "AB" (22 x 20)
    };
    // The free width is 100 - 22 = 78: none of it goes left of A for LEFT, half (39) for CENTER
    // and all of it for RIGHT. The line is 20 high, so its centre is 10 from the top edge, at
    // mid-height, or 10 from the bottom edge.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, Vec2(5, 50)},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, Vec2(39 + 5, 30)},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, Vec2(78 + 5, 10)},
    };
    for (const Case& c : cases) {
        Label* label = blocks("AB");
        label->setDimensions(100, 60);
        label->setAlignment(c.h, c.v);
        EXPECT_TRUE(label->getContentSize().equals(Size(100, 60)));
        EXPECT_TRUE(letterAt(label, 0).equals(c.first))
            << static_cast<int>(c.h) << " " << letterAt(label, 0).x << ", " << letterAt(label, 0).y;
    }
}

TEST_F(LabelLayoutTest, ClampHidesLettersOutsideTheBox) {
    auto isWhite = [](const Px& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };
    auto isRed = [](const Px& p) { return p[0] > 200 && p[1] < 50; };
    Label* label = blocks("AVBC");  // C, the white block, is centred at 39
    // A covers 0 to 10, V 10 to 20, B 22 to 32 and C 34 to 44. In a box 30 wide, A is whole (10 x
    // 16 = 160 pixels) and C is fully outside.
    label->setDimensions(30, 20);
    label->setOverflow(Label::Overflow::CLAMP);
    label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    drawFrame(label);
    EXPECT_EQ(countPixels(isWhite), 0);
    EXPECT_EQ(countPixels(isRed), 160);

    // A box 10 high cuts the 16-row glyphs at its bottom: 8 rows stay.
    Label* low = blocks("A");
    low->setDimensions(30, 10);
    low->setOverflow(Label::Overflow::CLAMP);
    low->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    drawFrame(low);
    // The 16-row glyph sits in the middle of a 20-high line, so it starts 2 below the top of the
    // box. Of the 10 rows in the box, 8 show the glyph, 80 pixels in all.
    EXPECT_EQ(countPixels(isRed), 80);
}

TEST_F(LabelLayoutTest, ResizeHeightFollowsTheText) {
    Label* label = blocks("AAAA AAAA");
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    label->setDimensions(50, 5);
    // The height of 5 is dropped because the overflow mode was set first. Four letters end at 46,
    // so the second word wraps and two lines of 20 give the content height of 40.
    EXPECT_FLOAT_EQ(label->getHeight(), 0);
    EXPECT_TRUE(label->getContentSize().equals(Size(50, 40)));
}

TEST_F(LabelLayoutTest, LettersFollowANewLayout) {
    Label* label = blocks("AB");
    // This pointer is held across the changes below to show that the label keeps the sprite and
    // moves it rather than making a new one.
    Sprite* b = label->getLetter(1);
    label->setString("BB");
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    label->setDimensions(50, 0);
    // Runs the pending layout. The last check reads the sprite directly, so without this call it
    // could see the old position.
    label->getContentSize();
    EXPECT_EQ(label->getLetter(1), b);
    // The last B ends at the right edge of the 50-wide box, so its centre is 45. A height of 0
    // leaves the box as high as its single line.
    EXPECT_TRUE(b->getPosition().equals(Vec2(50 - 5, 10)));
}

} // namespace
} // namespace testing
} // namespace tessera
