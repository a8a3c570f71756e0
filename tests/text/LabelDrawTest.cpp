// Labels on pixels: every font kind, the effects, letters and the draw paths.

#include <gtest/gtest.h>

#include "text/TextTestSupport.h"
#include "tessera/text/TSLabel.h"

namespace tessera {
namespace testing {
namespace {

// Renders single labels into a small frame and checks the pixels that come out. Most tests build a
// label, centre it, call drawFrame and then either count the pixels that pass a colour predicate
// or take the bounding box of those pixels. The boxes are compared with each other or with the
// glyph sizes of the fixture font, so the checks do not depend on where the label lands in the
// frame. Each drawFrame replaces the picture the pixel helpers read, so a box needed from an
// earlier frame has to be saved before the next draw.
bool labelDrawIsWhite(const Px& p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; }
// Green and blue must stay below 90 here while white needs them above 200, so no pixel can count
// as both red and white.
bool labelDrawIsRed(const Px& p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
bool labelDrawIsBlue(const Px& p) { return p[2] > 150 && p[0] < 90 && p[1] < 90; }

class LabelDrawTest : public TextFrame {
protected:
    // The bounding box of the pixels passing a test: x0, y0, x1, y1 (y up); x0 > x1 when
    // there are none.
    std::array<int, 4> box(const std::function<bool(const Px&)>& test) {
        // Starts inverted, so the first matching pixel sets all four edges. With no match the box
        // stays inverted, and a test that goes on to compare edges should first check that the low
        // edge does not exceed the high one.
        std::array<int, 4> found{kWidth, kHeight, -1, -1};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (!test(pixelAt(x, y))) continue;
                found = {std::min(found[0], x), std::min(found[1], y), std::max(found[2], x), std::max(found[3], y)};
            }
        }
        return found;
    }
    Label* centred(Label* label) {
        // Puts the label's position at the middle of the frame and hands the same label back, so
        // creation can be wrapped in one expression. The label is used without a null check.
        label->setPosition(kWidth / 2.0f, kHeight / 2.0f);
        return label;
    }
};

TEST_F(LabelDrawTest, TrueTypeOutlineIsARingInItsColourAroundWhiteStems) {
    Label* label = centred(Label::createWithTTF("l", kDejaVuSans, 32));
    ASSERT_NE(label, nullptr);
    label->enableOutline(Color4B::RED, 2);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    drawFrame(label);
    EXPECT_EQ(drawCalls(), 2) << "the pages are drawn twice: outline with text, then the text alone";

    // Across the stem at mid-height: black, red, white, red, black.
    const int y = kHeight / 2;
    // Finds the leftmost and rightmost white columns of row y. Both stay at -1 if the row has no
    // white pixel, which the assertion after the loop also catches.
    int firstWhite = -1;
    int lastWhite = -1;
    for (int x = 0; x < kWidth; ++x) {
        if (!labelDrawIsWhite(pixelAt(x, y))) continue;
        if (firstWhite < 0) firstWhite = x;
        lastWhite = x;
    }
    ASSERT_GE(firstWhite, 2) << "a white stem";
    // The outline is 2 wide, so two columns out from the stem is still the ring, while six columns
    // out is well past it and must be background.
    EXPECT_TRUE(labelDrawIsRed(pixelAt(firstWhite - 2, y)));
    EXPECT_TRUE(labelDrawIsRed(pixelAt(lastWhite + 2, y)));
    EXPECT_TRUE(near(pixelAt(firstWhite - 6, y), kBlack));
    EXPECT_TRUE(near(pixelAt(lastWhite + 6, y), kBlack));
}

TEST_F(LabelDrawTest, ShadowIsTheGlyphAgainAtItsOffset) {
    Label* label = centred(Label::createWithBMFont("blocks.fnt", "A"));
    ASSERT_NE(label, nullptr);
    label->enableShadow(Color4B::BLACK, Size(2, -2));
    // The grey background is needed to see a black shadow. On 128 grey the shadow falls below 40
    // and everything else that is not the glyph stays above it.
    drawFrame(label, Color4B(128, 128, 128, 255));

    const auto red = box(labelDrawIsRed);
    // Edges are inclusive, hence the + 1. These are assertions because the offsets below are
    // counted from this box and mean nothing if it is not the whole 10 x 16 glyph.
    ASSERT_EQ(red[2] - red[0] + 1, 10) << "the red block of A";
    ASSERT_EQ(red[3] - red[1] + 1, 16);
    auto dark = [](const Px& p) { return p[0] < 40 && p[1] < 40 && p[2] < 40; };
    // Two columns right of the glyph and two rows below it, shifted by the offset.
    EXPECT_TRUE(dark(pixelAt(red[2] + 1, red[1] + 4)));
    EXPECT_TRUE(dark(pixelAt(red[2] + 2, red[1] + 4)));
    // The offset of 2 darkens columns red[2] + 1 and red[2] + 2 only, so the third column is
    // background again.
    EXPECT_FALSE(dark(pixelAt(red[2] + 3, red[1] + 4)));
    EXPECT_TRUE(dark(pixelAt(red[0] + 4, red[1] - 1)));
    EXPECT_TRUE(dark(pixelAt(red[0] + 4, red[1] - 2)));
    // With y up, an offset of -2 puts the shadow in rows red[1] - 1 and red[1] - 2, and the third
    // row down is grey.
    EXPECT_FALSE(dark(pixelAt(red[0] + 4, red[1] - 3)));
    EXPECT_FALSE(dark(pixelAt(red[0] + 1, red[1] - 1))) << "the shadow starts two columns in";
    EXPECT_FALSE(dark(pixelAt(red[2] + 1, red[3]))) << "and two rows down";
}

TEST_F(LabelDrawTest, ABitmapLabelWithoutItsShadowDrawsWhereItDidBefore) {
    Label* plain = centred(Label::createWithBMFont("blocks.fnt", "A"));
    drawFrame(plain);
    const auto before = box(labelDrawIsRed);
    Label* label = centred(Label::createWithBMFont("blocks.fnt", "A"));
    // The effect is switched on and off before the first draw, so anything it left behind in the
    // label would show as a moved or missing red block.
    label->enableShadow();
    label->disableEffect(LabelEffect::SHADOW);
    drawFrame(label);
    EXPECT_EQ(box(labelDrawIsRed), before);
}

TEST_F(LabelDrawTest, GlowSurroundsTheTextWithAHaloOfItsColour) {
    // Blue has to be more than 30 below green, which grey edge pixels of white text never meet
    // because their channels are equal. The plain label's count of 0 confirms that before the glow
    // is measured.
    auto yellowish = [](const Px& p) { return p[0] > 40 && p[1] > 40 && p[2] + 30 < p[1] && !labelDrawIsWhite(p); };
    Label* plain = centred(Label::createWithTTF("O", kDejaVuSans, 30));
    drawFrame(plain);
    EXPECT_EQ(countPixels(yellowish), 0);

    Label* glowing = centred(Label::createWithTTF("O", kDejaVuSans, 30));
    glowing->enableGlow(Color4B(255, 255, 0, 255));
    EXPECT_TRUE(glowing->getTTFConfig().distanceFieldEnabled) << "glow switches to a distance-field atlas";
    // Glow and outline are separate font settings, so a glowing label's atlas must not carry an
    // outline.
    EXPECT_EQ(glowing->getTTFConfig().outlineSize, 0);
    drawFrame(glowing);
    EXPECT_GT(countPixels(yellowish), 20) << "a yellow halo";
    EXPECT_GT(countPixels(labelDrawIsWhite), 10) << "white text inside it";
}

TEST_F(LabelDrawTest, DistanceFieldTextDrawsItsGlyphs) {
    // Asks for the distance field directly through the config, where the glow test gets it as a
    // side effect of enableGlow.
    TTFConfig config(kDejaVuSans, 30, GlyphCollection::DYNAMIC, nullptr, true);
    Label* label = centred(Label::createWithTTF(config, "H"));
    ASSERT_NE(label, nullptr);
    drawFrame(label);
    EXPECT_GT(countPixels(labelDrawIsWhite), 40);
}

TEST_F(LabelDrawTest, BitmapFontWithoutShadowIsOneQuadCommand) {
    Label* label = centred(Label::createWithBMFont("blocks.fnt", "AVBC"));
    drawFrame(label);
    EXPECT_EQ(drawCalls(), 1);
    const auto red = box(labelDrawIsRed);
    const auto blue = box(labelDrawIsBlue);
    // A starts at 0, V at 12 - 2 = 10 and B at 10 + 12 = 22, so the gap between the left edges of
    // A and B shows that the kerning was applied once.
    EXPECT_EQ(blue[0] - red[0], 22) << "A, V two pixels closer by kerning, then B";
}

TEST_F(LabelDrawTest, AMovedLetterMovesItsGlyph) {
    Label* label = centred(Label::createWithBMFont("blocks.fnt", "AB"));
    drawFrame(label);
    const auto before = box(labelDrawIsBlue);
    // Guards against the inverted box that means no blue pixel was found. Without it the later
    // offsets could be compared with meaningless edges.
    ASSERT_LE(before[0], before[2]);

    Sprite* letter = label->getLetter(1);
    ASSERT_NE(letter, nullptr);
    // The sprite's position is in label coordinates with y up, so this moves B three right and
    // eight down. The label picks the change up at the next draw.
    letter->setPosition(letter->getPosition() + Vec2(3, -8));
    drawFrame(label);
    const auto after = box(labelDrawIsBlue);
    EXPECT_EQ(after[0], before[0] + 3);
    EXPECT_EQ(after[1], before[1] - 8);
    // A and B share a line and a glyph height, so B's old bottom row is also the bottom row of A.
    EXPECT_EQ(box(labelDrawIsRed)[1], before[1]) << "the other letter stays";

    letter->setOpacity(0);
    drawFrame(label);
    EXPECT_EQ(countPixels(labelDrawIsBlue), 0) << "a faded letter fades its glyph";
}

TEST_F(LabelDrawTest, CharacterMapShowsOneCellPerCharacter) {
    Label* label = centred(Label::createWithCharMap("digits.png", 16, 32, '0'));
    ASSERT_NE(label, nullptr);
    // Cells are counted from '0', so '2' shows cell 2 and '1' shows cell 1. Blue therefore comes
    // first and green second.
    label->setString("21");
    drawFrame(label);
    const auto blue = box(labelDrawIsBlue);  // cell 2
    auto green = [](const Px& p) { return p[1] > 200 && p[0] < 60 && p[2] < 60; };
    const auto greenBox = box(green);  // cell 1
    EXPECT_EQ(blue[2] - blue[0] + 1, 16);
    // The green cell begins in the column right after the blue one, so the advance equals the cell
    // width of 16 with no gap.
    EXPECT_EQ(greenBox[0], blue[2] + 1);
}

TEST_F(LabelDrawTest, SystemFontLabelDrawsThroughItsTextSprite) {
    Label* label = centred(Label::create());
    // No font was given, so the name and size checked next are the defaults of a label made with
    // create().
    label->setString("MM");
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 12);
    drawFrame(label);
    EXPECT_GT(countPixels(labelDrawIsWhite), 5);
    EXPECT_EQ(label->getLabelType(), Label::LabelKind::SYSTEM_FONT);
    // System text is drawn as one sprite, so there are no single letters to hand out.
    EXPECT_EQ(label->getLetter(0), nullptr);
}

TEST_F(LabelDrawTest, ALabelOutsideTheScreenAddsNoCommand) {
    Label* label = Label::createWithBMFont("blocks.fnt", "AB");
    // Far enough out that no part of the text reaches the frame. The label must then be skipped
    // before it queues a draw, not merely clipped away.
    label->setPosition(1000, 1000);
    drawFrame(label);
    EXPECT_EQ(drawCalls(), 0);
}

TEST_F(LabelDrawTest, ColourAndOpacityTintTheQuads) {
    Label* label = centred(Label::createWithBMFont("blocks.fnt", "C"));  // a white block
    // Tinting multiplies, so a white block turns pure blue. A red block would go black under the
    // same colour and prove nothing.
    label->setColor(Color3B(0, 0, 255));
    drawFrame(label);
    EXPECT_GT(countPixels(labelDrawIsBlue), 100);
    label->setOpacity(0);
    drawFrame(label);
    // The background is black, so a channel sum above 30 anywhere would mean some part of the
    // label was still drawn.
    EXPECT_EQ(countPixels([](const Px& p) { return p[0] + p[1] + p[2] > 30; }), 0);
}

} // namespace
} // namespace testing
} // namespace tessera
