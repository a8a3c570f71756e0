/*
 * Checks how a layout component bound to a node turns edges, margins, stretching and fractions of
 * the parent into the node's size and position. The fixture builds a 200x100 parent with a 20x10
 * child anchored at its centre. Tests set rules through the component, refresh where needed, and
 * read the result back from the child. The subtree helper also obeys a global switch that must be
 * on again before the next test.
 */
#include <gtest/gtest.h>

#include "tessera/scene2d/TSNode.h"
#include "tessera/ui/TSLayoutComponent.h"
#include "tessera/ui/TSUIHelper.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace {

using ui::LayoutComponent;

class LayoutComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        _parent = Node::create();
        // This retain keeps the whole tree alive until TearDown; the child and its component hang
        // from the parent and take no reference here.
        _parent->retain();
        _parent->setContentSize(Size(200, 100));
        _owner = Node::create();
        _owner->setContentSize(Size(20, 10));
        _owner->setAnchorPoint(Vec2(0.5f, 0.5f));
        _parent->addChild(_owner);
        _component = LayoutComponent::bindLayoutComponent(_owner);
    }
    void TearDown() override {
        // One test turns the switch off; restoring it here works even if that test stops early.
        ui::Helper::changeLayoutSystemActiveState(true);
        _parent->release();
    }
    Node* _parent = nullptr;
    Node* _owner = nullptr;
    LayoutComponent* _component = nullptr;
};

TEST_F(LayoutComponentTest, BindingReturnsTheOneComponentByItsName) {
    ASSERT_NE(_component, nullptr);
    EXPECT_EQ(_component->getName(), "__ui_layout");
    // A second bind must find the component already on the node, or settings would be split
    // between two.
    EXPECT_EQ(LayoutComponent::bindLayoutComponent(_owner), _component);
    EXPECT_EQ(_owner->getComponent("__ui_layout"), _component);
}

// Position percent and a horizontal edge switch each other off, and so do stretch and percent
// size, so the last setter called wins.
TEST_F(LayoutComponentTest, SettersExcludeEachOther) {
    _component->setHorizontalEdge(LayoutComponent::LEFT);
    _component->setPositionPercentXEnabled(true);
    EXPECT_EQ(_component->getHorizontalEdge(), LayoutComponent::H_NONE);
    _component->setHorizontalEdge(LayoutComponent::RIGHT);
    EXPECT_FALSE(_component->isPositionPercentXEnabled());

    _component->setStretchWidthEnabled(true);
    _component->setPercentWidthEnabled(true);
    EXPECT_FALSE(_component->isStretchWidthEnabled());
    _component->setStretchHeightEnabled(false);
    _component->setPercentHeightEnabled(true);
    _component->setStretchHeightEnabled(true);
    EXPECT_FALSE(_component->isPercentHeightEnabled());
    _component->setUsingPercentContentSize(true);
    EXPECT_TRUE(_component->getUsingPercentContentSize());
}

TEST_F(LayoutComponentTest, RefreshPlacesEveryEdge) {
    // Edges are raw codes: 0 none, 1 left or bottom, 2 right or top, 3 centre.
    struct Case {
        const char* what;
        int hEdge;
        int vEdge;
        bool stretch;
        bool percentSize;
        bool percentOnly;
        Size size;
        Vec2 position;
    };
    // Parent 200x100, owner 20x10 anchored at its centre, margins left 5, right 15,
    // bottom 3, top 7, percent size 0.25 x 0.5, position percent 0.4 x 0.6.
    const Case cases[] = {
        {"left, bottom", 1, 1, false, false, false, Size(20, 10), Vec2(15, 8)},
        {"right, top", 2, 2, false, false, false, Size(20, 10), Vec2(175, 88)},
        {"left with percent size", 1, 1, false, true, false, Size(50, 50), Vec2(30, 28)},
        {"centre, no stretch", 3, 3, false, false, false, Size(20, 10), Vec2(80, 60)},
        {"centre stretched", 3, 3, true, false, false, Size(180, 90), Vec2(95, 48)},
        {"none with percents", 0, 0, false, true, false, Size(50, 50), Vec2(80, 60)},
        {"percent only ignores edges", 1, 2, false, true, true, Size(20, 10), Vec2(1, 2)},
        {"percent only, edge none", 0, 0, true, false, true, Size(20, 10), Vec2(1, 2)},
    };
    // Right and top give 200 - 15 - 10 = 175 and 100 - 7 - 5 = 88. Stretching gives 200 - 5 - 15 =
    // 180 wide, centred at 5 + 90 = 95. A quarter of the parent is 50 wide, so its left-aligned
    // centre is at 5 + 25 = 30. The percent-only rows keep the size and position set just before
    // the refresh.
    for (const Case& c : cases) {
        _owner->setContentSize(Size(20, 10));
        _owner->setPosition(Vec2(1, 2));
        LayoutComponent* k = _component;
        k->setHorizontalEdge(c.hEdge);
        k->setVerticalEdge(c.vEdge);
        k->setLeftMargin(5);
        k->setRightMargin(15);
        k->setBottomMargin(3);
        k->setTopMargin(7);
        k->setStretchWidthEnabled(c.stretch);
        k->setStretchHeightEnabled(c.stretch);
        k->setPercentWidthEnabled(c.percentSize);
        k->setPercentHeightEnabled(c.percentSize);
        k->setPercentOnlyEnabled(c.percentOnly);
        // Store the fractions without moving anything: percent setters act only when enabled.
        k->setPositionPercentXEnabled(false);
        k->setPositionPercentYEnabled(false);
        k->setHorizontalEdge(c.hEdge);
        k->setVerticalEdge(c.vEdge);
        k->setPercentContentSize(Vec2(0.25f, 0.5f));
        _owner->setContentSize(Size(20, 10));
        _owner->setPosition(Vec2(1, 2));
        if (c.hEdge == 0 && c.percentSize) {
            k->setPositionPercentXEnabled(true);
            k->setPositionPercentYEnabled(true);
        }
        const bool xCentre = c.hEdge == 3;
        // The fraction is set while the edge is centre, then the row's own edge returns. Centre
        // without stretch uses it: 0.4 * 200 = 80.
        if (!xCentre) k->setHorizontalEdge(3);
        k->setPositionPercentX(0.4f);
        k->setHorizontalEdge(c.hEdge);
        const bool yCentre = c.vEdge == 3;
        if (!yCentre) k->setVerticalEdge(3);
        k->setPositionPercentY(0.6f);
        k->setVerticalEdge(c.vEdge);
        // Choosing an edge switched the position fractions off again, so the row that needs them
        // turns them back on.
        if (c.hEdge == 0 && c.percentSize) {
            k->setPositionPercentXEnabled(true);
            k->setPositionPercentYEnabled(true);
        }
        // The setters above may have changed the geometry and the margins, so both are restored
        // right before the refresh under test.
        _owner->setContentSize(Size(20, 10));
        _owner->setPosition(Vec2(1, 2));
        k->setLeftMargin(5);
        k->setRightMargin(15);
        k->setBottomMargin(3);
        k->setTopMargin(7);
        k->refreshLayout();
        EXPECT_TRUE(_owner->getContentSize().equals(c.size))
            << c.what << ": " << _owner->getContentSize().width << "x" << _owner->getContentSize().height;
        EXPECT_LT(_owner->getPosition().distance(c.position), 1e-3f)
            << c.what << ": " << _owner->getPosition().x << "," << _owner->getPosition().y;
    }
}

// The remaining width is 200 - 150 - 150 = -100, which has to be clamped to 0.
TEST_F(LayoutComponentTest, StretchWithMarginsWiderThanTheParentGivesZeroWidth) {
    _component->setHorizontalEdge(LayoutComponent::H_CENTER);
    _component->setStretchWidthEnabled(true);
    _component->setLeftMargin(150);
    _component->setRightMargin(150);
    _component->refreshLayout();
    EXPECT_EQ(_owner->getContentSize().width, 0);
}

// With its centre at (100, 50) the box spans 90..110 by 45..55. Moving the anchor to the corner
// must change the position, not the box, and the stored values follow: 90 / 200 = 0.45, and a top
// margin of 100 - 45 - 10 = 45.
TEST_F(LayoutComponentTest, AnchorPositionKeepsTheBoxWhereItWas) {
    _component->setPosition(Vec2(100, 50));
    const Rect before = _owner->getBoundingBox();
    _component->setAnchorPosition(Vec2::ZERO);
    EXPECT_TRUE(_owner->getBoundingBox().equals(before));
    EXPECT_TRUE(_owner->getPosition().equals(Vec2(90, 45)));
    EXPECT_FLOAT_EQ(_component->getPositionPercentX(), 0.45f);
    EXPECT_FLOAT_EQ(_component->getLeftMargin(), 90);
    EXPECT_FLOAT_EQ(_component->getTopMargin(), 45);
}

// Dividing by a zero parent size must give a fraction of 0, so the requested width of 30 also ends
// as 0.
TEST_F(LayoutComponentTest, ZeroSizedParentGivesZeroPercentages) {
    _parent->setContentSize(Size::ZERO);
    _component->setPercentWidthEnabled(true);
    _component->setSize(Size(30, 30));
    EXPECT_EQ(_component->getPercentWidth(), 0);
    EXPECT_EQ(_owner->getContentSize().width, 0);
    _component->setPosition(Vec2(4, 4));
    EXPECT_EQ(_component->getPositionPercentX(), 0);
}

TEST_F(LayoutComponentTest, HelperRefreshesTheWholeSubtreeUnlessSwitchedOff) {
    Node* grandchild = Node::create();
    grandchild->setContentSize(Size(4, 4));
    _owner->addChild(grandchild);
    LayoutComponent* inner = LayoutComponent::bindLayoutComponent(grandchild);
    inner->setStretchWidthEnabled(true);
    inner->setHorizontalEdge(LayoutComponent::H_CENTER);
    _component->setPercentWidthEnabled(true);
    _component->setPercentWidth(0.5f);

    ui::Helper::changeLayoutSystemActiveState(false);
    ui::Helper::doLayout(_parent);
    EXPECT_FLOAT_EQ(grandchild->getContentSize().width, 4);
    ui::Helper::changeLayoutSystemActiveState(true);
    // Parents are laid out before children: the owner becomes 0.5 * 200 = 100 wide, and only then
    // can the grandchild stretch to 100.
    ui::Helper::doLayout(_parent);
    EXPECT_FLOAT_EQ(_owner->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(grandchild->getContentSize().width, 100) << "the grandchild stretches over its new parent";
}

TEST_F(LayoutComponentTest, WidgetRoutesPercentsThroughTheComponent) {
    ui::Widget* widget = ui::Widget::create();
    widget->ignoreContentAdaptWithSize(false);
    widget->setLayoutComponentEnabled(true);
    _parent->addChild(widget);
    // The widget is already attached, so the fractions have a parent to refer to: 0.5 * 200 = 100
    // and 0.2 * 100 = 20.
    widget->setSizePercent(Vec2(0.5f, 0.2f));
    EXPECT_TRUE(widget->getContentSize().equals(Size(100, 20)));
    widget->setPositionType(ui::Widget::PositionType::PERCENT);
    widget->setPositionPercent(Vec2(0.25f, 0.5f));
    EXPECT_TRUE(widget->getPosition().equals(Vec2(50, 50)));
    EXPECT_TRUE(widget->getPositionPercent().equals(Vec2(0.25f, 0.5f)));
}

} // namespace
} // namespace tessera
