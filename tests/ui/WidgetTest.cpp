/*
 * Drives widgets with simulated touches and checks the resulting log, then checks size, position,
 * flip and clone rules straight on the objects. The touch tests build a scene, run one frame so
 * that it is laid out and entered, send touches at scene points and compare the whole event log,
 * so order matters as much as content. Listeners append "name:event" strings to the fixture's log,
 * which a test clears when it wants to judge only what follows. The later tests mostly skip the
 * scene and read values back right after setting them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "support/LogCapture.h"
#include "tessera/events/TSEventFocus.h"
#include "tessera/events/TSEventListenerFocus.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSLayout.h"
#include "tessera/ui/TSWidget.h"

namespace tessera {
namespace {

using ui::Widget;
using Log = std::vector<std::string>;
using Code = EventTouch::EventCode;

// The enum value is used directly as an index, so the table must keep the order of TouchEventType:
// 0 began, 1 moved, 2 ended, 3 cancelled. There is no range check, so a new enum value needs an
// entry here first.
const char* widgetTestEventName(Widget::TouchEventType type) {
    static const char* const kNames[] = {"began", "moved", "ended", "cancelled"};
    return kNames[static_cast<int>(type)];
}

// A widget that records what its children hand up to it.
class InterceptLog : public ui::Layout {
public:
    // The layout is autoreleased, so a test must add it to a parent before the pool drains. It
    // only borrows the log, which has to outlive it.
    static InterceptLog* make(Log* log) {
        auto* layout = new InterceptLog();
        layout->init();
        layout->autorelease();
        layout->_log = log;
        return layout;
    }
    // The entry is written before the base class runs, so whatever the base passes further up is
    // logged after it. The base call stays in place so that the normal forwarding still happens.
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override {
        _log->push_back(std::string("parent:") + widgetTestEventName(event));
        ui::Layout::interceptTouchEvent(event, sender, touch);
    }

private:
    Log* _log = nullptr;
};

// The log belongs to the fixture because the listeners capture `this` and can be called at any
// time while the widgets live.
class WidgetTest : public testing::UIScene {
protected:
    // A 20x20 touchable widget with its lower-left corner at (x, y) in `parent`.
    Widget* addWidget(Node* parent, float x, float y, const std::string& name = "w") {
        Widget* widget = Widget::create();
        // A widget that ignores its content size would keep its renderer's size, so this comes
        // before the 20x20 is set. With the zero anchor below, a widget placed at (10, 10) then
        // covers 10..30 on both axes.
        widget->ignoreContentAdaptWithSize(false);
        widget->setContentSize(Size(20, 20));
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setPosition(Vec2(x, y));
        widget->setTouchEnabled(true);
        // `name` is captured by value because the listener outlives this call, while the parameter
        // is only a reference to the caller's string.
        widget->addTouchEventListener([this, name](Ref*, Widget::TouchEventType type) {
            _log.push_back(name + ":" + widgetTestEventName(type));
        });
        widget->addClickEventListener([this, name](Ref*) { _log.push_back(name + ":click"); });
        parent->addChild(widget);
        return widget;
    }

    Log _log;
};

TEST_F(WidgetTest, TapFiresBeganEndedThenClick) {
    Scene* scene = Scene::create();
    Widget* widget = addWidget(scene, 10, 10);
    // Touches are sent after a frame has run, when the scene has been entered and the widget has
    // its place on screen.
    runOneFrame(scene);
    touch(Code::BEGAN, 15, 15);
    EXPECT_TRUE(widget->isHighlighted());
    touch(Code::ENDED, 15, 15);
    EXPECT_EQ(_log, (Log{"w:began", "w:ended", "w:click"}));
    EXPECT_FALSE(widget->isHighlighted());
}

TEST_F(WidgetTest, HandlersGivenNoTouchLogAndFireNothing) {
    Scene* scene = Scene::create();
    Widget* widget = addWidget(scene, 10, 10);
    runOneFrame(scene);
    touch(Code::BEGAN, 15, 15);
    // The real touch has already logged "w:began". Clearing it here means that an empty log later
    // proves the three null calls fired nothing.
    _log.clear();
    testing::LogCapture lines;
    EXPECT_FALSE(widget->onTouchBegan(nullptr, nullptr));
    widget->onTouchMoved(nullptr, nullptr);
    widget->onTouchEnded(nullptr, nullptr);
    EXPECT_TRUE(_log.empty());
    // One line is expected from each of the three handlers, so a handler that returned silently
    // would fail here.
    EXPECT_EQ(lines.count("(null touch) ignored"), 3);
    // The real touch still ends as a tap.
    touch(Code::ENDED, 15, 15);
    EXPECT_EQ(_log, (Log{"w:ended", "w:click"}));
}

// The widget covers 10..30, so (50, 40) is outside and (12, 12) is inside. The highlight follows
// the finger in and out, but each move is reported wherever it lands. Only the place of the lift
// decides between "ended" with a click and "cancelled" without one.
TEST_F(WidgetTest, DragOutClearsHighlightAndLiftingOutsideCancels) {
    Scene* scene = Scene::create();
    Widget* widget = addWidget(scene, 10, 10);
    runOneFrame(scene);
    touch(Code::BEGAN, 15, 15);
    touch(Code::MOVED, 50, 40);
    EXPECT_FALSE(widget->isHighlighted());
    touch(Code::MOVED, 12, 12);
    EXPECT_TRUE(widget->isHighlighted());
    // The finger leaves once more before lifting. Without this move the highlight would be on when
    // the lift comes, and the cancel path would not be the one tested.
    touch(Code::MOVED, 50, 40);
    touch(Code::ENDED, 50, 40);
    EXPECT_EQ(_log, (Log{"w:began", "w:moved", "w:moved", "w:moved", "w:cancelled"}));
}

TEST_F(WidgetTest, HiddenAncestorOrDisabledWidgetAncestorKeepsTheTouch) {
    struct Case {
        const char* what;
        bool hideAncestor;
        bool disableWidgetAncestor;
    };
    for (const Case& c : {Case{"hidden plain ancestor", true, false}, Case{"disabled widget above", false, true}}) {
        // The fixture's log is shared by both cases, so entries left by the first would make the
        // second fail.
        _log.clear();
        Scene* scene = Scene::create();
        ui::Layout* outer = ui::Layout::create();
        outer->setContentSize(Size(64, 48));
        // A plain node sits between the layout and the widget, so the check has to walk up through
        // ancestors that are not widgets. The first case hides this node, and the second disables
        // the layout beyond it.
        Node* plain = Node::create();
        scene->addChild(outer);
        outer->addChild(plain);
        addWidget(plain, 10, 10);
        if (c.hideAncestor) plain->setVisible(false);
        if (c.disableWidgetAncestor) outer->setEnabled(false);
        runOneFrame(scene);
        tap(15, 15);
        EXPECT_TRUE(_log.empty()) << c.what;
    }
}

// Two clipping layouts with a plain node between them test that the search for clipping ancestors
// does not stop at the nearest one or at a node that is not a widget. The outer layout spans x
// 0..40 and the inner one x 20..50.
TEST_F(WidgetTest, ClippingLayoutsAtAnyDepthMustContainThePoint) {
    Scene* scene = Scene::create();
    ui::Layout* outer = ui::Layout::create();
    outer->setContentSize(Size(40, 40));
    outer->setClippingEnabled(true);
    outer->setClippingType(ui::Layout::ClippingType::SCISSOR);
    Node* plain = Node::create();
    ui::Layout* inner = ui::Layout::create();
    inner->setContentSize(Size(30, 30));
    inner->setPosition(Vec2(20, 0));  // reaches x 50, past the outer layout
    inner->setClippingEnabled(true);
    scene->addChild(outer);
    outer->addChild(plain);
    plain->addChild(inner);
    addWidget(inner, 5, 5);  // world x 25..45, y 5..25
    runOneFrame(scene);

    tap(42, 10);  // inside the widget and the inner layout, outside the outer one
    EXPECT_TRUE(_log.empty());
    // x 30 lies in the widget's 25..45, the inner layout's 20..50 and the outer layout's 0..40, so
    // the same widget now answers. This shows that the first tap was refused because of its
    // position.
    tap(30, 10);
    EXPECT_EQ(_log, (Log{"w:began", "w:ended", "w:click"}));
}

TEST_F(WidgetTest, ParentsLearnOfTheTouchWhileTheChildSwallows) {
    Scene* scene = Scene::create();
    InterceptLog* parent = InterceptLog::make(&_log);
    parent->setContentSize(Size(64, 48));
    parent->setTouchEnabled(true);
    // This listener is here to stay silent: the child swallows the touch, so no "parent-listener"
    // entry may appear in the log. The parent hears of the touch only through interceptTouchEvent.
    parent->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
        _log.push_back(std::string("parent-listener:") + widgetTestEventName(type));
    });
    scene->addChild(parent);
    addWidget(parent, 10, 10);
    runOneFrame(scene);
    tap(15, 15);
    // The parent is told of each phase before the child's own listener runs. The click is not
    // passed up, so no parent entry precedes "w:click".
    EXPECT_EQ(_log, (Log{"parent:began", "w:began", "parent:ended", "w:ended", "w:click"}));
}

TEST_F(WidgetTest, NewListenerSwallowsWhateverWasSetBefore) {
    Widget* widget = Widget::create();
    widget->setSwallowTouches(false);
    EXPECT_FALSE(widget->isSwallowTouches());
    // Enabling touch makes a new event listener, and that starts out swallowing, so the earlier
    // false is lost. A caller who wants touches to pass through must call setSwallowTouches(false)
    // after enabling, and again after each switch off and on.
    widget->setTouchEnabled(true);
    EXPECT_TRUE(widget->isSwallowTouches());
    widget->setSwallowTouches(false);
    EXPECT_FALSE(widget->isSwallowTouches());
    widget->setTouchEnabled(false);
    widget->setTouchEnabled(true);
    EXPECT_TRUE(widget->isSwallowTouches());
}

TEST_F(WidgetTest, ClickThatRemovesItsOwnButtonAndParentIsClean) {
    Scene* scene = Scene::create();
    ui::Layout* parent = ui::Layout::create();
    parent->setContentSize(Size(64, 48));
    scene->addChild(parent);
    Widget* widget = addWidget(parent, 10, 10);
    // A widget holds one click listener, so this replaces the one set by addWidget. That is why
    // the expected log has "removed" and no "w:click".
    widget->addClickEventListener([this, parent](Ref* sender) {
        static_cast<Node*>(sender)->removeFromParent();
        parent->removeFromParent();
        _log.push_back("removed");
    });
    runOneFrame(scene);
    // The handler takes the parent out of the scene, which drops the scene's reference. This extra
    // one keeps the parent alive for the getParent check after the tap.
    parent->retain();
    tap(15, 15);
    EXPECT_EQ(_log, (Log{"w:began", "w:ended", "removed"}));
    EXPECT_EQ(parent->getParent(), nullptr);
    parent->release();
}

TEST_F(WidgetTest, TapMovesTheFocusAndDispatchesEventFocus) {
    Scene* scene = Scene::create();
    Widget* a = addWidget(scene, 0, 0, "a");
    Widget* b = addWidget(scene, 30, 0, "b");
    std::vector<std::pair<Widget*, Widget*>> changes;
    auto* listener = EventListenerFocus::create();
    listener->onFocusChanged = [&changes](Widget* lost, Widget* got) { changes.emplace_back(lost, got); };
    // A fixed-priority listener is not tied to a node, so nothing removes it when the scene goes.
    // It holds a reference to the local `changes` and has to be removed by hand.
    dispatcher()->addEventListenerWithFixedPriority(listener, 1);
    runOneFrame(scene);
    tap(5, 5);
    tap(35, 5);
    // Removal comes before the first ASSERT, because a failed ASSERT returns from the test and
    // would leave the listener pointing at a dead vector.
    dispatcher()->removeEventListener(listener);
    // One change per tap: the first tap gives the focus to `a`, the second moves it from `a` to
    // `b`. Only the second pair is checked for both sides.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].first, a);
    EXPECT_EQ(changes[1].second, b);
    EXPECT_FALSE(a->isFocused());
    EXPECT_TRUE(b->isFocused());
}

// ---- Size and position ----

class CountingWidget : public Widget {
public:
    static CountingWidget* make() {
        auto* widget = new CountingWidget();
        widget->init();
        widget->autorelease();
        return widget;
    }
    int sizeChanges = 0;

protected:
    void onSizeChanged() override {
        ++sizeChanges;
        Widget::onSizeChanged();
    }
    // A fixed size unlike the sizes requested in the tests, so a check can tell whether the
    // renderer or the request decided the content size.
    Size getVirtualRendererSize() const override { return Size(7, 9); }
};

TEST_F(WidgetTest, SameContentSizeDoesNotReportAChange) {
    CountingWidget* widget = CountingWidget::make();
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(Size(10, 10));
    // Creation and the first resize may already have raised the counter, so the test compares with
    // this reading and not with a fixed number.
    const int before = widget->sizeChanges;
    widget->setContentSize(Size(10, 10));
    EXPECT_EQ(widget->sizeChanges, before);
}

TEST_F(WidgetTest, IgnoreSizeKeepsTheRendererSizeAndRemembersTheRequest) {
    CountingWidget* widget = CountingWidget::make();
    ASSERT_TRUE(widget->isIgnoreContentAdaptWithSize());
    // While content size is ignored, the request for 30x40 is stored as the custom size and the
    // content stays at the renderer's 7x9. Turning the flag off applies the stored request without
    // a second setContentSize.
    widget->setContentSize(Size(30, 40));
    EXPECT_TRUE(widget->getContentSize().equals(Size(7, 9)));
    EXPECT_TRUE(widget->getCustomSize().equals(Size(30, 40)));
    widget->ignoreContentAdaptWithSize(false);
    EXPECT_TRUE(widget->getContentSize().equals(Size(30, 40)));
}

TEST_F(WidgetTest, PercentSizeAndPositionCascadeDownTheTree) {
    Scene* scene = Scene::create();
    ui::Layout* outer = ui::Layout::create();
    outer->setContentSize(Size(60, 40));
    ui::Layout* middle = ui::Layout::create();
    middle->setSizeType(Widget::SizeType::PERCENT);
    middle->setSizePercent(Vec2(0.5f, 0.5f));
    Widget* leaf = Widget::create();
    leaf->ignoreContentAdaptWithSize(false);
    leaf->setSizeType(Widget::SizeType::PERCENT);
    leaf->setSizePercent(Vec2(0.5f, 1.0f));
    leaf->setPositionType(Widget::PositionType::PERCENT);
    leaf->setPositionPercent(Vec2(1.0f, 0.5f));
    scene->addChild(outer);
    outer->addChild(middle);
    middle->addChild(leaf);
    runOneFrame(scene);
    // Half of 60x40 is 30x20 for the middle layout. The leaf takes 0.5 of that width and all of
    // its height, which gives 15x20.
    EXPECT_TRUE(middle->getContentSize().equals(Size(30, 20)));
    EXPECT_TRUE(leaf->getContentSize().equals(Size(15, 20)));

    // No frame runs before the next checks, so the resize has to reach both levels inside this
    // call. The middle becomes 20x40 and the leaf 10x40, and the leaf's position is 1.0 x 20 and
    // 0.5 x 40, so both coordinates are 20.
    outer->setContentSize(Size(40, 80));
    EXPECT_TRUE(middle->getContentSize().equals(Size(20, 40)));
    EXPECT_TRUE(leaf->getContentSize().equals(Size(10, 40)));
    EXPECT_FLOAT_EQ(leaf->getPosition().x, 20);
    EXPECT_FLOAT_EQ(leaf->getPosition().y, 20);
}

TEST_F(WidgetTest, ZeroSizedParentGivesZeroPercentNeverNaN) {
    Scene* scene = Scene::create();
    ui::Layout* parent = ui::Layout::create();
    Widget* child = Widget::create();
    child->ignoreContentAdaptWithSize(false);
    child->setContentSize(Size(10, 10));
    child->setPosition(Vec2(5, 5));
    scene->addChild(parent);
    parent->addChild(child);
    runOneFrame(scene);
    // Size and position are set again now that the child has a parent of size zero, since a
    // percentage worked out here would divide by zero. 12 / 0 is infinity and not NaN, which the
    // comparison with 0 catches.
    child->setContentSize(Size(12, 12));
    child->setPosition(Vec2(6, 6));
    for (float v : {child->getSizePercent().x, child->getSizePercent().y, child->getPositionPercent().x,
                    child->getPositionPercent().y}) {
        EXPECT_FALSE(std::isnan(v));
        EXPECT_EQ(v, 0.0f);
    }
}

TEST_F(WidgetTest, FlipKeepsTheLogicalScale) {
    Widget* widget = Widget::create();
    widget->setScaleX(2);
    widget->setFlippedX(true);
    EXPECT_FLOAT_EQ(widget->getScaleX(), 2);
    // The qualified call skips the widget's override and reads the scale used for drawing.
    // Flipping is stored as a negative node scale, while the widget keeps reporting the 2 that was
    // set.
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), -2);
    widget->setFlippedX(false);
    EXPECT_FLOAT_EQ(widget->Node::getScaleX(), 2);
}

TEST_F(WidgetTest, CloneCopiesCallbacksAndChildWidgetsButNotPlainChildren) {
    ui::Layout* model = ui::Layout::create();
    model->setContentSize(Size(30, 20));
    model->setName("model");
    int clicks = 0;
    model->addClickEventListener([&clicks](Ref*) { ++clicks; });
    Widget* child = Widget::create();
    child->setName("child");
    model->addChild(child);
    model->addChild(Node::create());
    auto* parameter = ui::LinearLayoutParameter::create();
    parameter->setGravity(ui::LinearLayoutParameter::RIGHT);
    model->setLayoutParameter(parameter);

    Widget* copy = model->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDescription(), "Layout");
    EXPECT_EQ(copy->getName(), "model");
    EXPECT_TRUE(copy->getContentSize().equals(Size(30, 20)));
    // The model has two children, but the plain node is left out of the copy, so one remains.
    ASSERT_EQ(copy->getChildrenCount(), 1);
    EXPECT_EQ(copy->getChildren().at(0)->getName(), "child");
    auto* copied = dynamic_cast<ui::LinearLayoutParameter*>(copy->getLayoutParameter());
    ASSERT_NE(copied, nullptr);
    // The copy needs a parameter object of its own. With a shared one, changing the gravity of
    // either widget would change both.
    EXPECT_NE(copied, parameter);
    EXPECT_EQ(copied->getGravity(), ui::LinearLayoutParameter::RIGHT);
}

TEST_F(WidgetTest, AHandlerThatSetsAnotherInItsPlaceFinishesOnItsOwnCaptures) {
    Scene* scene = Scene::create();
    Widget* widget = addWidget(scene, 10, 10);
    // A capture too large to sit inside the callback object: a freed handler would read freed
    // memory.
    const std::string first(64, 'f');
    widget->addTouchEventListener([this, widget, first](Ref*, Widget::TouchEventType type) {
        widget->addTouchEventListener(
            [this](Ref*, Widget::TouchEventType next) { _log.push_back(std::string("second:") + widgetTestEventName(next)); });
        // `first` is read after the handler has been replaced, which is the point of the test: the
        // running callback must be kept alive until it returns.
        _log.push_back(first.substr(0, 5) + ":" + widgetTestEventName(type));
    });
    widget->addClickEventListener([this, widget, first](Ref*) {
        widget->addClickEventListener([this](Ref*) { _log.push_back("second:click"); });
        _log.push_back(first.substr(0, 5) + ":click");
    });
    runOneFrame(scene);
    tap(15, 15);
    tap(15, 15);
    // The first tap begins in the old touch handler, which installs the second, so its "ended"
    // already comes from the new one. The click handler is swapped during its own call, so the old
    // one still logs that click. The second tap sees only the new handlers.
    EXPECT_EQ(_log, (Log{"fffff:began", "second:ended", "fffff:click", "second:began", "second:ended", "second:click"}));
}

} // namespace
} // namespace tessera
