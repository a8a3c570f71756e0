// The older label nodes: forwarding to their inner label and refitting their size.

#include <gtest/gtest.h>

#include "text/TextTestSupport.h"
#include "tessera/text/TSLabelBMFont.h"
#include "tessera/text/TSLabelTTF.h"

namespace tessera {
namespace testing {
namespace {

using LabelTTFBMFontTest = TextFrame;

// Follows one node through text, width, colour and font changes, each building on the state before
// it. The node answers for its inner label's size and letters but keeps some values of its own,
// and the checks look at both sides to tell them apart.
TEST_F(LabelTTFBMFontTest, BitmapFontNodeForwardsAndRefits) {
    EXPECT_EQ(LabelBMFont::create("A", "no-such.fnt"), nullptr);
    LabelBMFont* node = LabelBMFont::create("AB", "blocks.fnt");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getContentSize().equals(Size(22, 20)));
    EXPECT_EQ(node->getFntFile(), "blocks.fnt");
    node->setString("AV B");
    // A at 0, V at 10, the space at 22 and B at 28, which ends at 38.
    EXPECT_TRUE(node->getContentSize().equals(Size(38, 20)));
    node->setWidth(20);
    // "AV" is exactly 20 wide and still fits, so only B moves to a second line.
    EXPECT_FLOAT_EQ(node->getContentSize().height, 40) << "B wraps";
    node->setTag(3);
    EXPECT_EQ(node->getDescription(), "<LabelBMFont | Tag = 3, Label = 'AV B'>");
    EXPECT_EQ(node->getLetter(0), node->getInnerLabel()->getLetter(0));

    node->setColor(Color3B::RED);
    EXPECT_EQ(node->getColor(), Color3B::WHITE) << "the node's own colour stays";
    EXPECT_EQ(node->getInnerLabel()->getColor(), Color3B::RED);

    // Changes the font behind the node's back. The node still remembers "blocks.fnt", so setting
    // that name again is taken as no change and the inner label keeps the other file.
    node->getInnerLabel()->setBMFontFilePath("blocks-binary.fnt");
    node->setFntFile("blocks.fnt");
    EXPECT_EQ(node->getInnerLabel()->getBMFontFilePath(), "blocks-binary.fnt") << "the same name does nothing";
}

TEST_F(LabelTTFBMFontTest, SystemFontNodeRefitsAfterItsVisitOrWhenAsked) {
    LabelTTF* node = LabelTTF::create("Hi", "Sans", 20);
    // Copied by value, since the node's own size changes once the text is replaced.
    const Size first = node->getContentSize();
    EXPECT_GT(first.width, 0);
    node->setString("Hi there");
    // No frame has been drawn since setString, so asking for the size is enough to refit the node.
    EXPECT_GT(node->getContentSize().width, first.width);
    EXPECT_EQ(node->getFontName(), "Sans");
    EXPECT_FLOAT_EQ(node->getFontSize(), 20);

    node->setFlippedX(true);
    // The mirror is a negative scale on the inner label, while the node's own scale stays at 1 and
    // is not disturbed for its users.
    EXPECT_FLOAT_EQ(node->getInnerLabel()->getScaleX(), -1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1);

    node->enableStroke(Color3B::RED, 2);
    EXPECT_EQ(node->getInnerLabel()->getLabelEffectType(), LabelEffect::OUTLINE);
    // Only a stroke is active here, yet turning the shadow off removes it as well. A caller who
    // wants to keep the stroke has to enable it again afterwards.
    node->disableShadow();
    EXPECT_EQ(node->getInnerLabel()->getLabelEffectType(), LabelEffect::NORMAL) << "every effect goes";

    node->enableShadow(Size(2, -2), 0.5f, 1);
    EXPECT_TRUE(node->getInnerLabel()->isShadowEnabled());
    // The opacity passes through a byte: 0.5 * 255 = 127.5 is cut to 127, so the reported alpha is
    // about 0.498 rather than 0.5.
    EXPECT_NEAR(node->getInnerLabel()->getShadowColor().a, 127 / 255.0f, 1e-6);

    const FontDefinition& definition = node->getTextDefinition();
    EXPECT_EQ(definition._fontName, "Sans");
    EXPECT_EQ(definition._fontSize, 20);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check
    // and the description may go on after it.
    EXPECT_EQ(node->getDescription().rfind("<LabelTTF | FontName = Sans, FontSize = 20.000000, Label = 'Hi there'>",
                                           0),
              0u);

    node->setFlippedX(false);
    node->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    // The node is drawn with the shadow still on and the mirror undone, so the red channel above
    // 200 comes from the text itself.
    drawFrame(node);
    EXPECT_GT(countPixels([](const Px& p) { return p[0] > 200; }), 5);
}

TEST_F(LabelTTFBMFontTest, FontDefinitionsCarryTheEffects) {
    // Fills in a fill colour, a stroke and a shadow before the node exists, to show that creation
    // hands all of them on to the inner label with no further setter calls.
    FontDefinition definition;
    definition._fontName = "Sans";
    definition._fontSize = 18;
    definition._fontFillColor = Color3B(10, 20, 30);
    definition._stroke._strokeEnabled = true;
    definition._stroke._strokeSize = 2;
    definition._stroke._strokeColor = Color3B::RED;
    definition._shadow._shadowEnabled = true;
    definition._shadow._shadowOpacity = 1;
    definition._shadow._shadowOffset = Size(1, -1);
    LabelTTF* node = LabelTTF::createWithFontDefinition("x", definition);
    Label* label = node->getInnerLabel();
    // The fill is given as three channels, and the label reports it with full alpha.
    EXPECT_EQ(label->getTextColor(), Color4B(10, 20, 30, 255));
    // The effect type names the stroke only. The shadow is tracked apart from it, which is why
    // both can be on at once.
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_FLOAT_EQ(label->getOutlineSize(), 2);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 18);
}

} // namespace
} // namespace testing
} // namespace tessera
