/*
 * Checks the text widgets, namely system-font text, digit atlas and bitmap font, together with the
 * box layouts. A text widget holds a string and a size of its own and passes them to an inner
 * label, reached through getVirtualRenderer(). Tests that compare the label's scale or position
 * with the widget's size run a frame first, while string and font queries are answered at once.
 */
#include <gtest/gtest.h>

#include <string>

#include "UITestSupport.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSBoxes.h"
#include "tessera/ui/TSText.h"

namespace tessera {
namespace {

// The labels' own fixtures: a 160x32 digit map of 16x32 cells and the "Blocks" bitmap font.
std::string textTestFixture(const std::string& name) {
    // The fixture root belongs to the UI tests, so the path climbs two levels and comes down into
    // the text tests' folder.
    return std::string(TESSERA_TEST_FIXTURES) + "/../../text/fixtures/" + name;
}

class TextTest : public testing::UIScene {};

TEST_F(TextTest, TextStartsWithTheSystemFontAndIgnoresARepeatedString) {
    ui::Text* text = ui::Text::create();
    EXPECT_EQ(text->getDescription(), "Label");
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_FLOAT_EQ(text->getFontSize(), 10);
    EXPECT_EQ(text->getType(), ui::Text::Type::SYSTEM);
    text->setString("Hello");
    const Size size = text->getContentSize();
    EXPECT_GT(size.width, 0);
    // Setting the same string again must leave the measured size as it was.
    text->setString("Hello");
    EXPECT_TRUE(text->getContentSize().equals(size));
    text->enableGlow(Color4B::RED);
    EXPECT_NE(text->getLabelEffectType(), LabelEffect::GLOW) << "no glow with the system font";
}

TEST_F(TextTest, TextFitsItsLabelToTheWidgetSize) {
    Scene* scene = Scene::create();
    ui::Text* text = ui::Text::create("Hi", "Thonburi", 20);
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(40, 30));
    scene->addChild(text);
    runOneFrame(scene);
    Node* label = text->getVirtualRenderer();
    // Half of 40x30 is (20, 15), so the label is centred in the widget, and its own width times
    // its scale has to come to 40.
    EXPECT_TRUE(label->getPosition().equals(Vec2(20, 15)));
    EXPECT_FLOAT_EQ(label->getContentSize().width * label->getScaleX(), 40);
}

TEST_F(TextTest, TextAtlasMeasuresItsCellsAndScalesToItsSize) {
    Scene* scene = Scene::create();
    ui::TextAtlas* atlas = ui::TextAtlas::create("01", textTestFixture("digits.png"), 16, 32, "0");
    ASSERT_NE(atlas, nullptr);
    // Two digits of 16x32 side by side measure 32x32. The size of 64x16 set below then needs a
    // scale of 64/32 = 2 across and 16/32 = 0.5 down.
    EXPECT_TRUE(atlas->getContentSize().equals(Size(32, 32)));
    atlas->ignoreContentAdaptWithSize(false);
    atlas->setContentSize(Size(64, 16));
    scene->addChild(atlas);
    runOneFrame(scene);
    EXPECT_FLOAT_EQ(atlas->getVirtualRenderer()->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(atlas->getVirtualRenderer()->getScaleY(), 0.5f);
    EXPECT_EQ(atlas->getRenderFile().file, textTestFixture("digits.png"));
}

TEST_F(TextTest, TextBMFontKeepsItsFontOnAnEmptyNameAndResetsToAnEmptyLabel) {
    ui::TextBMFont* font = ui::TextBMFont::create("AB", textTestFixture("blocks.fnt"));
    ASSERT_NE(font, nullptr);
    const Size size = font->getContentSize();
    EXPECT_GT(size.width, 0);
    // An empty name is ignored, so the font file loaded at creation stays in use.
    font->setFntFile("");
    EXPECT_EQ(font->getRenderFile().file, textTestFixture("blocks.fnt"));
    // The reset replaces what the label displays but not the widget's string, so the two differ
    // afterwards: "AB" in the widget, nothing in the label.
    font->resetRender();
    EXPECT_EQ(font->getString(), "AB");
    EXPECT_EQ(static_cast<Label*>(font->getVirtualRenderer())->getString(), "");
}

TEST_F(TextTest, BoxesAreLayoutsOfTheirKind) {
    ui::HBox* box = ui::HBox::create(Size(30, 20));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getLayoutType(), ui::Layout::Type::HORIZONTAL);
    EXPECT_TRUE(box->getContentSize().equals(Size(30, 20)));
    EXPECT_TRUE(box->getAnchorPoint().equals(Vec2::ZERO));
    EXPECT_EQ(ui::VBox::create()->getLayoutType(), ui::Layout::Type::VERTICAL);
    EXPECT_EQ(ui::RelativeBox::create()->getLayoutType(), ui::Layout::Type::RELATIVE);
    // Creating by name works only for classes registered with the factory, which is what this loop
    // checks.
    for (const char* name : {"Text", "TextAtlas", "TextBMFont"}) {
        EXPECT_NE(dynamic_cast<ui::Widget*>(ObjectFactory::getInstance()->createObject(name)), nullptr) << name;
    }
}

} // namespace
} // namespace tessera
