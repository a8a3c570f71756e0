/*
 * Checks how rich text breaks runs of text and custom nodes into lines and where it places them. A
 * probe subclass opens the widget's protected children, so a test can push elements, call
 * formatText() and then read the laid-out pieces. Two modes are covered: a widget from wrapping()
 * has a fixed size and breaks at its width, while a probe straight from make() takes its size from
 * a single line. In the fixed size, y counts up from the lower edge, so later lines have smaller
 * values.
 */
#include <gtest/gtest.h>

#include <string>

#include "UITestSupport.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/text/TSLabel.h"
#include "tessera/ui/TSRichText.h"

namespace tessera {
namespace {

class RichTextProbe : public ui::RichText {
public:
    static RichTextProbe* make() {
        auto* made = new RichTextProbe();
        made->init();
        // The pool owns the probe from here on; a test must not delete it.
        made->autorelease();
        return made;
    }
    const Vector<Node*>& pieces() const { return _protectedChildren; }
    std::string joinedText() const {
        std::string all;
        for (Node* node : _protectedChildren) {
            // Pieces that are not labels add nothing, so the result is the text alone, joined in
            // child order without any mark where a line was broken.
            if (auto* label = dynamic_cast<Label*>(node)) all += label->getString();
        }
        return all;
    }
};

Node* richTextBlock(float width, float height) {
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    return node;
}

class RichTextTest : public testing::UIScene {
protected:
    static RichTextProbe* wrapping(const Size& size) {
        RichTextProbe* text = RichTextProbe::make();
        // With adaptation off, the size set next is kept and its width becomes the wrapping limit.
        // Left on, the widget would size itself to its content instead.
        text->ignoreContentAdaptWithSize(false);
        text->setContentSize(size);
        return text;
    }
    static ui::RichElementText* run(const std::string& text, float size = 12) {
        return ui::RichElementText::create(0, Color3B::WHITE, 255, text, "Thonburi", size);
    }
};

TEST_F(RichTextTest, ALongRunIsSplitIntoLinesNoWiderThanTheWidget) {
    const std::string text = "The quick brown fox jumps over the lazy dog again";
    RichTextProbe* rich = wrapping(Size(100, 100));
    rich->pushBackElement(run(text));
    rich->setVerticalSpace(2);
    rich->formatText();
    ASSERT_GE(rich->pieces().size(), 2);
    EXPECT_EQ(rich->joinedText(), text) << "every character is kept, in order";
    float y = 100;
    for (Node* piece : rich->pieces()) {
        const Size size = piece->getContentSize();
        EXPECT_LE(size.width, 100.0f);
        y -= size.height + 2;
        EXPECT_FLOAT_EQ(piece->getPositionY(), y) << "vertical space goes above every line, the first too";
        EXPECT_FLOAT_EQ(piece->getPositionX(), 0);
    }
    EXPECT_TRUE(rich->getContentSize().equals(Size(100, 100)));
}

TEST_F(RichTextTest, AGlyphWiderThanTheLineStillTakesALine) {
    // One point is narrower than any of these glyphs, so a layout that waited for a fitting glyph
    // would make no progress. Three glyphs must give three pieces.
    RichTextProbe* rich = wrapping(Size(1, 100));
    rich->pushBackElement(run("WMW", 20));
    rich->formatText();
    ASSERT_EQ(rich->pieces().size(), 3);
    EXPECT_EQ(dynamic_cast<Label*>(rich->pieces().at(1))->getString(), "M");
    EXPECT_GT(rich->pieces().at(0)->getPositionY(), rich->pieces().at(1)->getPositionY());
}

TEST_F(RichTextTest, NodesWrapWhenTheyOverflowAndAWideOneTakesItsOwnLine) {
    RichTextProbe* rich = wrapping(Size(100, 100));
    Node* a = richTextBlock(60, 10);
    Node* b = richTextBlock(60, 20);  // does not fit after a
    Node* c = richTextBlock(150, 5);  // wider than any line
    Node* d = richTextBlock(10, 10);
    for (Node* node : {a, b, c, d}) {
        rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, node));
    }
    rich->formatText();
    // The tops add up from 100: a ends at 90, b at 90 - 20 = 70, c at 70 - 5 = 65, d at 65 - 10 =
    // 55. Node b moves down because 60 + 60 exceeds 100.
    EXPECT_TRUE(a->getPosition().equals(Vec2(0, 90)));
    EXPECT_TRUE(b->getPosition().equals(Vec2(0, 70)));
    EXPECT_TRUE(c->getPosition().equals(Vec2(0, 65)));
    EXPECT_TRUE(d->getPosition().equals(Vec2(0, 55))) << "the overflowing line is full";
}

TEST_F(RichTextTest, SingleLineModeSumsWidthsAndHidesWhatANewLineMovesDown) {
    RichTextProbe* rich = RichTextProbe::make();
    Node* a = richTextBlock(30, 10);
    Node* b = richTextBlock(20, 25);
    Node* hidden = richTextBlock(5, 5);
    a->retain();  // kept past its element's removal below
    rich->pushBackElement(ui::RichElementCustomNode::create(1, Color3B(255, 0, 0), 128, a));
    rich->pushBackElement(ui::RichElementCustomNode::create(2, Color3B::WHITE, 255, b));
    rich->pushBackElement(ui::RichElementNewLine::create(3, Color3B::WHITE, 255));
    rich->pushBackElement(ui::RichElementCustomNode::create(4, Color3B::WHITE, 255, hidden));
    Scene* scene = Scene::create();
    scene->addChild(rich);
    runOneFrame(scene);  // the visit formats
    // Width is the sum 30 + 20 and height is the larger of 10 and 25. The node behind the new line
    // counts for neither and gets no parent.
    EXPECT_TRUE(rich->getContentSize().equals(Size(50, 25)));
    EXPECT_TRUE(b->getPosition().equals(Vec2(30, 0)));
    EXPECT_EQ(a->getOpacity(), 128);
    EXPECT_EQ(a->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(hidden->getParent(), nullptr);

    // The vertical space alone does not lay out again; an element change does.
    rich->setVerticalSpace(7);
    rich->formatText();
    EXPECT_TRUE(b->getPosition().equals(Vec2(30, 0)));
    // Taking out the first element forces a new layout, in which b becomes the first node and
    // moves from x = 30 to 0.
    rich->removeElement(0);
    rich->formatText();
    EXPECT_TRUE(b->getPosition().equals(Vec2(0, 0)));
    EXPECT_EQ(a->getParent(), nullptr);
    a->release();
}

TEST_F(RichTextTest, OutOfRangeIndicesAreIgnored) {
    RichTextProbe* rich = RichTextProbe::make();
    Node* a = richTextBlock(30, 10);
    rich->insertElement(ui::RichElementCustomNode::create(0, Color3B::WHITE, 255, a), 0);
    // The list holds one element, so 5, 3 and -1 all lie outside it. The single piece checked
    // below is a, which shows that the bad calls did not disturb it.
    rich->insertElement(ui::RichElementNewLine::create(0, Color3B::WHITE, 255), 5);
    rich->removeElement(3);
    rich->removeElement(-1);
    rich->formatText();
    EXPECT_EQ(rich->pieces().size(), 1);
    EXPECT_EQ(rich->getDescription(), "RichText");
}

TEST_F(RichTextTest, TwentyThousandCharactersInANarrowLineDoNotExhaustTheStack) {
    RichTextProbe* rich = wrapping(Size(10, 100));
    // At a width of 10 the run breaks into at least 10000 pieces, no more than two glyphs each on
    // average. Layout code that recursed once per line would go that many calls deep.
    const std::string text(20000, 'W');
    // A TrueType run: its glyphs are measured from one atlas, so the many lines stay quick.
    rich->pushBackElement(ui::RichElementText::create(0, Color3B::WHITE, 255, text,
                                                      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12));
    rich->formatText();
    EXPECT_EQ(rich->joinedText(), text);
    EXPECT_GE(rich->pieces().size(), 20000 / 2);
}

} // namespace
} // namespace tessera
