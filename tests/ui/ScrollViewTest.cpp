/*
 * Drives a scroll view with made-up touches and a clock that moves by hand, then checks where its
 * content stands and which events it sends. makeView() puts a small view over larger content and
 * records events in the fixture; drag() and release() advance the clock before each touch, since
 * speed is worked out from the time between steps. Throws, springs and animated scrolls run only
 * as far as a test calls update(). Content positions are negative: y is -160 with the top of the
 * usual content shown and 0 at its bottom. Later tests cover the bars, views built without init,
 * calls lacking a touch, and a view removed by its own handler.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "UITestSupport.h"
#include "support/LogCapture.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/ui/TSButton.h"
#include "tessera/ui/TSScrollView.h"
#include "tessera/ui/TSScrollViewBar.h"

namespace tessera {
namespace {

using Code = EventTouch::EventCode;
using SVEvent = ui::ScrollView::EventType;
using testing::uiFixture;
// Touch points reach the view through the camera's unprojection, a few hundredths off.
constexpr float kScrollViewTestTouchSlack = 0.1f;

// The wall clock the scroll view reads for its step times, moved only by the test.
long long g_scrollViewTestNowMs = 1000000;
// Splits the milliseconds into whole seconds and the rest: 1000020 becomes 1000 s and 20000
// microseconds. The counter is not reset between tests, so time runs on from one to the next and
// does not jump back.
bool scrollViewTestClock(long* seconds, long* microseconds) {
    *seconds = static_cast<long>(g_scrollViewTestNowMs / 1000);
    *microseconds = static_cast<long>(g_scrollViewTestNowMs % 1000) * 1000;
    return true;
}

class ScrollViewTest : public testing::UIScene {
protected:
    // A 40 x 40 vertical view at the origin over 40 x 200 of content, top shown.
    ui::ScrollView* makeView(ui::ScrollView::Direction direction = ui::ScrollView::Direction::VERTICAL) {
        Scene* scene = Scene::create();
        auto* view = ui::ScrollView::create();
        view->setContentSize(Size(40, 40));
        view->setDirection(direction);
        view->setInnerContainerSize(direction == ui::ScrollView::Direction::VERTICAL ? Size(40, 200) : Size(200, 200));
        // The listener keeps a pointer to the fixture and appends to its list, in the order in
        // which the view reports.
        view->addEventListener([this](Ref*, SVEvent e) { _events.push_back(e); });
        scene->addChild(view);
        runOneFrame(scene);
        Director::setWallClock(&scrollViewTestClock);
        // Setting up the view may already have reported moves. Dropping them lets a test compare
        // the whole list with what its own touches caused.
        _events.clear();
        return view;
    }

    // Finger down at (20, y0), then `steps` moves of `dy` each, `ms` apart.
    void drag(float y0, float dy, int steps, int ms) {
        // The clock stands still for the first touch and moves before each later one, so a step of
        // `dy` points takes exactly `ms`. With dy = 2 and ms = 20 the finger runs at 100 points
        // per second.
        touch(Code::BEGAN, 20, y0);
        float y = y0;
        for (int i = 0; i < steps; ++i) {
            g_scrollViewTestNowMs += ms;
            y += dy;
            touch(Code::MOVED, 20, y);
        }
        // Remembered so that release() lifts the finger where it last was, adding time but no
        // distance. A test that sends its own moves in between has to update it.
        _lastY = y;
    }
    // `ms` is how long the finger rests before it lifts: 0 keeps the speed of the drag, while a
    // long rest lets the throw die.
    void release(int ms) {
        g_scrollViewTestNowMs += ms;
        touch(Code::ENDED, 20, _lastY);
    }
    // Finds the event anywhere in the list, for tests where neither order nor number matters; the
    // others compare the list itself.
    bool saw(SVEvent e) const {
        for (SVEvent x : _events) {
            if (x == e) return true;
        }
        return false;
    }

    std::vector<SVEvent> _events;
    float _lastY = 0;
};

TEST_F(ScrollViewTest, NewViewDefaultsAndContentNeverSmallerThanTheView) {
    ui::ScrollView* view = makeView();
    EXPECT_EQ(view->getDirection(), ui::ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(view->isInertiaScrollEnabled());
    EXPECT_FALSE(view->isBounceEnabled());
    EXPECT_TRUE(view->isScrollBarEnabled());
    EXPECT_NE(view->getVerticalScrollBar(), nullptr);
    EXPECT_EQ(view->getHorizontalScrollBar(), nullptr);
    EXPECT_EQ(view->getDescription(), "ScrollView");
    // The top of the content shows.
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -160);
    // A width of 10 is raised to the view's 40. The taller content keeps its top in sight, so y
    // becomes 40 - 300 = -260.
    view->setInnerContainerSize(Size(10, 300));
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().width, 40);
    EXPECT_FLOAT_EQ(view->getInnerContainerSize().height, 300);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -260);

    // Children go to the inner container, bars and container stay protected.
    auto* child = ui::Widget::create();
    view->addChild(child, 0, 7);
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildByTag(7), child);
    // The count covers the content alone. The bar is not part of it, and so it also survives
    // removeAllChildren().
    EXPECT_EQ(view->getChildrenCount(), 1);
    view->removeAllChildren();
    EXPECT_EQ(view->getChildrenCount(), 0);
    EXPECT_NE(view->getVerticalScrollBar()->getParent(), nullptr);

    // The factory finds the class by its name, which works only while ScrollView is registered
    // there under this string.
    auto* made = dynamic_cast<ui::ScrollView*>(ObjectFactory::getInstance()->createObject("ScrollView"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "ScrollView");
}

TEST_F(ScrollViewTest, DragWithoutBounceStopsAtTheEdgeAndReportsIt) {
    ui::ScrollView* view = makeView();
    // Finger up 10 points a step: the content follows.
    drag(4, 10, 3, 16);
    // Three steps of 10 points from -160 give -130. Each step reports the move first and the drag
    // after it.
    EXPECT_NEAR(view->getInnerContainerPosition().y, -130, kScrollViewTestTouchSlack);
    EXPECT_EQ(_events, (std::vector<SVEvent>{SVEvent::CONTENT_MOVED, SVEvent::DRAGGED, SVEvent::CONTENT_MOVED,
                                             SVEvent::DRAGGED, SVEvent::CONTENT_MOVED, SVEvent::DRAGGED}));
    release(600);  // a resting finger throws nothing
    EXPECT_FALSE(view->isAutoScrolling());

    view->jumpToPercentVertical(95);  // 8 points above the bottom
    _events.clear();
    // From -8 a step of 30 would end at 22, so the content is held at 0. Reaching the edge adds
    // one event at the end of the step.
    drag(4, 30, 1, 16);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0);
    EXPECT_EQ(_events, (std::vector<SVEvent>{SVEvent::CONTENT_MOVED, SVEvent::DRAGGED, SVEvent::SCROLLED_TO_BOTTOM}));
    _events.clear();
    g_scrollViewTestNowMs += 16;
    // The finger goes 4 points further with the content already at its edge. Nothing moves, so
    // nothing is reported, not even a drag.
    touch(Code::MOVED, 20, 38);
    EXPECT_TRUE(_events.empty());
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0);
    release(600);
}

TEST_F(ScrollViewTest, BounceFollowsAtHalfSpeedPastTheEdgeAndSpringsBack) {
    ui::ScrollView* view = makeView();
    // Without this the content would stop at -160, as in the test above.
    view->setBounceEnabled(true);
    // Content at the top: pulling it down (finger down) goes past the top edge.
    drag(30, -4, 1, 16);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -164, kScrollViewTestTouchSlack);
    EXPECT_TRUE(saw(SVEvent::OVERSCROLLED_TOP));
    EXPECT_TRUE(saw(SVEvent::SCROLLED_TO_TOP));
    g_scrollViewTestNowMs += 16;
    touch(Code::MOVED, 20, 22);  // 4 more points, half of them followed
    // The step before began inside the bounds and was followed in full, 4 points to -164. This one
    // begins outside and counts half: 2 points, to -166.
    EXPECT_NEAR(view->getInnerContainerPosition().y, -166, kScrollViewTestTouchSlack);
    // These moves bypassed drag(), so the last position is set by hand; otherwise release() would
    // lift the finger at 26 and add a move.
    _lastY = 22;
    release(600);
    // The finger rested for 600 ms, so this is no throw but the spring bringing the content back
    // to its edge.
    ASSERT_TRUE(view->isAutoScrolling());
    view->update(0.5f);
    // The start is -166 give or take the touch slack of 0.1, so anything above -165.9 proves that
    // the content has moved. After the second half second it must stand exactly on the edge.
    EXPECT_GT(view->getInnerContainerPosition().y, -165.9f);
    EXPECT_LT(view->getInnerContainerPosition().y, -160);
    view->update(0.5f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -160);
}

TEST_F(ScrollViewTest, OverscrollEventsOnEachSide) {
    ui::ScrollView* view = makeView(ui::ScrollView::Direction::BOTH);
    view->setBounceEnabled(true);
    struct Case {
        Vec2 position;
        SVEvent event;
    };
    // Content 200 x 200 in a 40 x 40 view: x in [-160, 0] and y in [-160, 0] stay inside.
    const Case cases[] = {
        {Vec2(-10, -170), SVEvent::OVERSCROLLED_TOP},
        {Vec2(-10, 5), SVEvent::OVERSCROLLED_BOTTOM},
        {Vec2(5, -10), SVEvent::OVERSCROLLED_LEFT},
        {Vec2(-170, -10), SVEvent::OVERSCROLLED_RIGHT},
    };
    for (const Case& c : cases) {
        // Back inside on both axes first, so that each case leaves the bounds on one side alone
        // and the event cannot stem from the case before it. The list is cleared afterwards
        // because this move reports too.
        view->setInnerContainerPosition(Vec2(-10, -10));
        _events.clear();
        view->setInnerContainerPosition(c.position);
        // When the position is set directly, the overscroll event comes before the move itself.
        EXPECT_EQ(_events, (std::vector<SVEvent>{c.event, SVEvent::CONTENT_MOVED})) << static_cast<int>(c.event);
    }
}

TEST_F(ScrollViewTest, FlickStartsInertiaFromTheLastFiveStepsAndPausedReleaseNone) {
    ui::ScrollView* view = makeView();
    // Seven steps of 2 points, 20 ms apart, then the release step (no move, 0 ms): the last
    // five give 8 points in 0.08 s, 100 points per second.
    drag(2, 2, 7, 20);
    // Fourteen points of drag leave the content at -146. The throw adds 100 x 0.7 = 70 and ends
    // near -76, well inside the bounds, so no edge cuts it short.
    const float before = view->getInnerContainerPosition().y;
    release(0);
    ASSERT_TRUE(view->isAutoScrolling());
    // The throw is 0.7 of the speed, over (100 / 5)^(1/4) seconds.
    const float duration = std::pow(100.0f / 5.0f, 0.25f);
    view->update(duration / 2);
    EXPECT_GT(view->getInnerContainerPosition().y, before);
    EXPECT_TRUE(view->isAutoScrolling());
    // The extra millisecond carries the total past the duration, so rounding in the two halves
    // cannot leave the scroll running.
    view->update(duration / 2 + 0.001f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_NEAR(view->getInnerContainerPosition().y, before + 70.0f, 0.7f);

    // The same flick after a rest of half a second throws nothing.
    view->jumpToTop();
    // Repeats the drag from the same start, so the only difference from the first flick is the
    // rest before the release.
    drag(2, 2, 7, 20);
    release(500);
    EXPECT_FALSE(view->isAutoScrolling());
}

TEST_F(ScrollViewTest, InertiaStopsAtTheEdgeWithoutBounceAndBrakesWithIt) {
    ui::ScrollView* view = makeView();
    // 500 points per second from the middle: a throw of 350 points, far past the bottom.
    view->jumpToPercentVertical(50);
    // Starts at -80 and drags 25 points to -55. Four of the moves and the release make up the last
    // five steps: 20 points in 0.04 s, or 500 points per second.
    drag(2, 5, 5, 10);
    release(0);
    ASSERT_TRUE(view->isAutoScrolling());
    int steps = 0;
    // The limit of 100 steps keeps a scroll that does not end from hanging the test. Twenty steps
    // would be one second.
    for (; steps < 100 && view->isAutoScrolling(); ++steps) view->update(0.05f);
    EXPECT_LT(steps, 20);  // ended at the edge, long before its 3.2 s
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0);

    view->setBounceEnabled(true);
    // Repeats the same throw with bounce on. From -55 it aims at -55 + 350 = 295, and the part
    // beyond the edge is braked.
    view->jumpToPercentVertical(50);
    drag(2, 5, 5, 10);
    release(0);
    ASSERT_TRUE(view->isAutoScrolling());
    float furthest = -1000;
    // Steps of 0.01 s keep the one that crosses the edge short, since it is not yet braked. The
    // cap of 400 steps allows 4 s for the throw and the way back.
    for (steps = 0; steps < 400 && view->isAutoScrolling(); ++steps) {
        view->update(0.01f);
        furthest = std::max(furthest, view->getInnerContainerPosition().y);
    }
    // Past the edge the throw moves a twentieth of its way (about 295 / 20
    // after the step that crossed it), then springs back.
    EXPECT_GT(furthest, 0);
    // 295 / 20 is 14.75; the remainder up to 16.5 is room for the step that crossed the edge at
    // full speed.
    EXPECT_LT(furthest, 16.5f);
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0);
}

TEST_F(ScrollViewTest, JumpsAndAnimatedScrollsReachTheirEnds) {
    ui::ScrollView* view = makeView();
    view->jumpToTopLeft();  // vertical view: corners do nothing
    EXPECT_TRUE(_events.empty());
    view->scrollToBottom(1.0f, true);
    view->update(0.1f);
    ASSERT_TRUE(view->isAutoScrolling());
    _events.clear();
    // A jump ends the running scroll and sets the content at once. Without that, the next update
    // would pull it back towards the bottom.
    view->jumpToTop();
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -160);
    EXPECT_TRUE(saw(SVEvent::CONTENT_MOVED));

    view->scrollToPercentVertical(100, 1.0f, false);
    // Linear scrolling from -160 to 0 covers half the distance in half the time.
    view->update(0.5f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -80);  // linear: half way
    view->update(0.5f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, 0);
    view->scrollToPercentVertical(0, 1.0f, true);
    view->update(0.5f);
    // Eased: (0.5 - 1)^5 + 1 of the way after half the time.
    EXPECT_NEAR(view->getInnerContainerPosition().y, -160 * (1 - std::pow(0.5f, 5)), 0.01f);
    view->update(0.5f);
    // The eased scroll had covered 1 - 1/32 of the way at half time, which is -155; the second
    // half is left for the last 5 points.
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -160);
}

TEST_F(ScrollViewTest, ChildTouchIsTakenOverOnlyPastTheCancelDistance) {
    ui::ScrollView* view = makeView();
    // The button lies in the inner container, which starts at -160, so y = 168 appears at 168 -
    // 160 = 8 on the screen.
    auto* button = ui::Button::create(uiFixture("button.png"));
    button->setPosition(Vec2(20, 168));  // shows at (20, 8)
    int clicks = 0;
    button->addClickEventListener([&clicks](Ref*) { ++clicks; });
    view->addChild(button);
    // 0.04375 inch in points on this screen.
    const float threshold = 0.04375f * static_cast<float>(Device::getDPI()) / _view->getScaleY();

    touch(Code::BEGAN, 20, 8);
    // At 80 percent of the distance the touch still belongs to the button: the content stays and
    // lifting the finger counts as a click.
    touch(Code::MOVED, 20, 8 + threshold * 0.8f);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -160);
    touch(Code::ENDED, 20, 8 + threshold * 0.8f);
    EXPECT_EQ(clicks, 1);

    touch(Code::BEGAN, 20, 8);
    // At one and a half times the distance the view takes the touch over. The button loses its
    // highlight and gets no second click, and the content follows the whole way, including the
    // part before the limit.
    touch(Code::MOVED, 20, 8 + threshold * 1.5f);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_NEAR(view->getInnerContainerPosition().y, -160 + threshold * 1.5f, kScrollViewTestTouchSlack);
    touch(Code::ENDED, 20, 8 + threshold * 1.5f);
    EXPECT_EQ(clicks, 1);
}

// A step counts only when both its previous and its current point lie inside the view. The first
// two moves each have one point outside, and their 10 points of height are not made up later; the
// third goes from 30 to 35 inside and moves the content by 5.
TEST_F(ScrollViewTest, StepsOutsideTheViewAreIgnored) {
    ui::ScrollView* view = makeView();
    touch(Code::BEGAN, 20, 20);
    touch(Code::MOVED, 50, 30);  // outside the 40 x 40 view
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -160);
    touch(Code::MOVED, 20, 30);  // previous point outside: still no pair
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().y, -160);
    touch(Code::MOVED, 20, 35);
    EXPECT_NEAR(view->getInnerContainerPosition().y, -155, kScrollViewTestTouchSlack);
    touch(Code::ENDED, 20, 35);
}

TEST_F(ScrollViewTest, BarCornerOperationsWithoutTheirBarLogAndAnswerZero) {
    ui::ScrollView* view = makeView();
    testing::LogCapture log;
    // A vertical view has no horizontal bar, so the setter has nothing to act on. It logs that and
    // leaves the view usable.
    view->setScrollBarPositionFromCornerForHorizontal(Vec2(5, 5));
    EXPECT_TRUE(log.contains("no horizontal scroll bar"));
    EXPECT_TRUE(view->getScrollBarPositionFromCornerForHorizontal().equals(Vec2::ZERO));
    // Switching the bars off removes them, so a pointer to a bar taken earlier must not be used
    // after this. The getters then answer with fixed values: white, 255, width 0, no auto-hide.
    view->setScrollBarEnabled(false);
    EXPECT_EQ(view->getVerticalScrollBar(), nullptr);
    EXPECT_TRUE(view->getScrollBarPositionFromCornerForVertical().equals(Vec2::ZERO));
    EXPECT_EQ(view->getScrollBarColor(), Color3B::WHITE);
    EXPECT_EQ(view->getScrollBarOpacity(), 255);
    EXPECT_FLOAT_EQ(view->getScrollBarWidth(), 0);
    EXPECT_FALSE(view->isScrollBarAutoHideEnabled());
    // Switching them on again creates a bar that takes a new corner position as usual.
    view->setScrollBarEnabled(true);
    view->setScrollBarPositionFromCorner(Vec2(7, 9));
    EXPECT_TRUE(view->getScrollBarPositionFromCornerForVertical().equals(Vec2(7, 9)));
}

// ---- Scroll bar ----

TEST_F(ScrollViewTest, BarShowsOnScrollThenFadesButNotWhileTouched) {
    // A bar starts out hidden. The opacity that is set and the opacity that is displayed are
    // separate values: 102 is stored, yet nothing shows until the content moves.
    EXPECT_EQ(ui::ScrollView::create()->getVerticalScrollBar()->getDisplayedOpacity(), 0);
    ui::ScrollView* view = makeView();
    ui::ScrollViewBar* bar = view->getVerticalScrollBar();
    EXPECT_EQ(bar->getOpacity(), 102);
    EXPECT_EQ(bar->getColor(), Color3B(52, 65, 87));
    view->jumpToPercentVertical(50);
    EXPECT_EQ(bar->getDisplayedOpacity(), 102);
    bar->update(0.1f);
    // The fade takes 0.2 s, so after half of it 102 has dropped to about 51. The tolerance of 1
    // covers rounding to whole opacity steps.
    EXPECT_NEAR(bar->getDisplayedOpacity(), 51, 1);
    bar->update(0.1f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);

    bar->setOpacity(255);  // stored only
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);

    drag(4, 5, 1, 16);
    // The move shows the bar again, now at the opacity stored above. While the finger is down,
    // even 0.5 s, more than the whole fade, does not dim it.
    EXPECT_EQ(bar->getDisplayedOpacity(), 255);
    bar->update(0.5f);  // finger still down
    EXPECT_EQ(bar->getDisplayedOpacity(), 255);
    release(600);
    // The long rest before the release prevented a throw, so no further move renews the bar and
    // one fade length hides it.
    bar->update(0.2f);
    EXPECT_EQ(bar->getDisplayedOpacity(), 0);
}

TEST_F(ScrollViewTest, BarLengthAndPlacementFollowTheContent) {
    ui::ScrollView* view = makeView();
    view->setContentSize(Size(40, 100));
    view->setInnerContainerSize(Size(40, 100));
    ui::ScrollViewBar* bar = view->getVerticalScrollBar();
    // Content as large as the view: the bar spans the view minus two 20-point margins.
    auto barLength = [bar]() {
        // The body's texture is one pixel high, so its y scale is the length.
        return bar->getProtectedChildByTag(ui::ScrollViewBar::kBodyTag)->getScaleY();
    };
    // Margins of 20 at both ends leave 100 - 40 = 60. The bar starts at the lower margin, y = 20,
    // and stands at x = 40 - 20 = 20.
    EXPECT_FLOAT_EQ(barLength(), 60);
    EXPECT_FLOAT_EQ(bar->getPositionY(), 20);
    EXPECT_FLOAT_EQ(bar->getPositionX(), 20);  // 20 from the right edge

    view->setInnerContainerSize(Size(40, 200));
    view->setBounceEnabled(true);
    view->setInnerContainerPosition(Vec2(0, -100));
    view->jumpToTop();
    const float full = barLength();
    // Twice as much content as view halves the bar to 30 points.
    EXPECT_FLOAT_EQ(full, 100.0f / 200.0f * 60.0f);
    // Past the edge the bar shrinks further, by an amount that grows with the distance: each point
    // out adds 20 to the content length it is computed from.
    view->setInnerContainerPosition(Vec2(0, 10));  // 10 past the bottom
    view->scrollToTop(1.0f, true);
    // A step of zero time brings the bar up to date while the content is still 10 points out,
    // before the scroll has changed that distance.
    view->update(0.0f);
    // Out by 10: the denominator grows by 200.
    EXPECT_FLOAT_EQ(barLength(), 100.0f / 400.0f * 60.0f);

    ui::ScrollView* both = makeView(ui::ScrollView::Direction::BOTH);
    ASSERT_NE(both->getHorizontalScrollBar(), nullptr);
    // The horizontal bar is the upright one turned by a quarter, so its length still runs along
    // its own y axis. Its distance from the lower edge is the same 20 points.
    EXPECT_FLOAT_EQ(both->getHorizontalScrollBar()->getRotation(), 90);
    both->jumpToLeft();
    EXPECT_FLOAT_EQ(both->getHorizontalScrollBar()->getPositionY(), 20);
}

TEST_F(ScrollViewTest, CloneCopiesDirectionPositionAndBars) {
    ui::ScrollView* view = makeView(ui::ScrollView::Direction::BOTH);
    view->setBounceEnabled(true);
    // Bounce and the bar's corner position are moved off their defaults, so a copy that had merely
    // been created anew would fail the checks below.
    view->setScrollBarPositionFromCornerForHorizontal(Vec2(3, 4));
    view->setInnerContainerPosition(Vec2(-30, -40));
    auto* copy = dynamic_cast<ui::ScrollView*>(view->clone());
    // The clone comes back as a more general type. The cast also proves that the copy is a scroll
    // view and not a plain widget.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), ui::ScrollView::Direction::BOTH);
    EXPECT_TRUE(copy->isBounceEnabled());
    EXPECT_TRUE(copy->getScrollBarPositionFromCornerForHorizontal().equals(Vec2(3, 4)));
    EXPECT_TRUE(copy->getInnerContainerSize().equals(Size(200, 200)));
}

// ---- Views made by the constructor alone (a script's `new`) and calls without a touch ----

// What a script's `new` makes: the constructor, without init.
class BareScrollView : public ui::ScrollView {
public:
    // Leaves out init() on purpose, unlike CountedScrollView::make() below. The inner container
    // must therefore exist as soon as the constructor is done.
    static BareScrollView* make() {
        auto* view = new BareScrollView();
        view->autorelease();
        return view;
    }
};

TEST_F(ScrollViewTest, ViewWithoutInitHoldsItsContentAndInitKeepsIt) {
    BareScrollView* view = BareScrollView::make();
    Node* child = Node::create();
    child->setTag(7);
    child->setName("seven");
    view->addChild(child);
    // Adding, counting and the three ways of finding a child reach the inner container even though
    // it is not yet attached to the view.
    EXPECT_EQ(view->getChildrenCount(), 1);
    EXPECT_EQ(view->getChildByTag(7), child);
    EXPECT_EQ(view->getChildByName("seven"), child);
    EXPECT_EQ(view->getChildren().size(), 1);
    EXPECT_TRUE(view->getInnerContainerSize().equals(Size::ZERO));
    view->setLayoutType(ui::Layout::Type::VERTICAL);
    EXPECT_EQ(view->getLayoutType(), ui::Layout::Type::VERTICAL);
    view->setInnerContainerSize(Size(10, 30));
    // Neither jumps nor scrolls may fail on a view whose own size was never set; the content
    // simply rests at the origin.
    view->jumpToBottom();
    EXPECT_TRUE(view->getInnerContainerPosition().equals(Vec2::ZERO));
    view->scrollToTop(1.0f, true);

    // A script's later init attaches the same container: the content stays.
    ASSERT_TRUE(view->init());
    // Init must not replace the container: the child, its tag and the 10 x 30 size set earlier are
    // all found again afterwards.
    EXPECT_EQ(view->getInnerContainer()->getParent(), view);
    EXPECT_EQ(child->getParent(), view->getInnerContainer());
    EXPECT_EQ(view->getChildByTag(7), child);
    EXPECT_TRUE(view->getInnerContainerSize().equals(Size(10, 30)));
    view->removeAllChildren();
    EXPECT_EQ(view->getChildrenCount(), 0);

    // And it runs in a scene as one from create() does.
    Scene* scene = Scene::create();
    scene->addChild(view);
    runOneFrame(scene);
}

TEST_F(ScrollViewTest, NullChildIsRefusedWithALogLine) {
    ui::ScrollView* view = makeView();
    testing::LogCapture log;
    view->addChild(nullptr);
    view->addChild(nullptr, 3);
    EXPECT_EQ(view->getChildrenCount(), 0);
    // Both forms of addChild are called, and each logs its own refusal.
    EXPECT_EQ(log.count("the child is null"), 2);
}

TEST_F(ScrollViewTest, TouchCallsWithoutATouchOrSenderMoveNothing) {
    ui::ScrollView* view = makeView();
    auto* child = ui::Widget::create();
    view->addChild(child);
    // This local hides the fixture's touch() for the rest of the test, which calls the view's
    // handlers directly instead.
    Touch touch;
    touch.setTouchInfo(0, 20, 20);
    testing::LogCapture log;
    EXPECT_FALSE(view->onTouchBegan(nullptr, nullptr));
    view->onTouchMoved(nullptr, nullptr);
    view->onTouchEnded(nullptr, nullptr);
    view->onTouchCancelled(nullptr, nullptr);
    for (auto type : {ui::Widget::TouchEventType::BEGAN, ui::Widget::TouchEventType::MOVED,
                      ui::Widget::TouchEventType::ENDED}) {
        // Each of the three types is sent once without a touch and once without a sender, which
        // makes the six log lines counted below. The handler must check both before it uses
        // either.
        view->interceptTouchEvent(type, child, nullptr);
        view->interceptTouchEvent(type, nullptr, &touch);
    }
    EXPECT_TRUE(view->getInnerContainerPosition().equals(Vec2(0, 40 - 200)));
    EXPECT_FALSE(view->isAutoScrolling());
    EXPECT_FALSE(saw(SVEvent::DRAGGED));
    EXPECT_EQ(log.count("interceptTouchEvent without a"), 6);
}

// A view that counts its deaths: freed once, and only when the step that removed it is over.
class CountedScrollView : public ui::ScrollView {
public:
    static CountedScrollView* make(int* deaths) {
        auto* view = new CountedScrollView();
        view->init();
        view->autorelease();
        // Set after init(), so the counter is known only for views made here. The destructor
        // writes through this pointer: the int has to outlive the view.
        view->_deaths = deaths;
        return view;
    }
    ~CountedScrollView() override { ++*_deaths; }

private:
    int* _deaths = nullptr;
};

TEST_F(ScrollViewTest, AViewItsScrollHandlerRemovesMidDragIsFreedOnceAfterTheStep) {
    struct Case {
        const char* name;
        bool onChild;      // the finger drags a touchable child, else the view itself
        SVEvent removeOn;  // the event whose handler removes the view
        std::vector<SVEvent> events;
        std::vector<std::string> child;
    };
    const Case cases[] = {
        {"child, content moved", true, SVEvent::CONTENT_MOVED, {SVEvent::CONTENT_MOVED}, {"began", "cancelled"}},
        {"child, dragged", true, SVEvent::DRAGGED, {SVEvent::CONTENT_MOVED, SVEvent::DRAGGED}, {"began", "cancelled"}},
        {"view, content moved", false, SVEvent::CONTENT_MOVED, {SVEvent::CONTENT_MOVED}, {}},
        {"view, dragged", false, SVEvent::DRAGGED, {SVEvent::CONTENT_MOVED, SVEvent::DRAGGED}, {}},
    };
    // The same take-over distance as in the button test. A single step of twice this length is
    // enough for the view to take the touch from its child.
    const float threshold = 0.04375f * static_cast<float>(Device::getDPI()) / _view->getScaleY();
    ASSERT_LT(5 + threshold * 3, 40) << "the steps stay inside the view";
    for (const Case& c : cases) {
        int deaths = 0;
        Scene* scene = Scene::create();
        CountedScrollView* view = CountedScrollView::make(&deaths);
        view->setContentSize(Size(40, 40));
        view->setInnerContainerSize(Size(40, 200));
        std::vector<SVEvent> events;
        // Captures locals of this loop round by reference. That holds because the view is gone
        // before the round ends.
        view->addEventListener([&](Ref* sender, SVEvent e) {
            events.push_back(e);
            EXPECT_EQ(deaths, 0) << c.name;
            // Removes the view from inside its own event. The death count, checked at zero just
            // before, shows that it is still alive whenever its handler is entered.
            if (e == c.removeOn) static_cast<Node*>(sender)->removeFromParent();
        });
        auto* child = ui::Widget::create();
        // The child keeps a fixed size and covers the whole content, so the finger at (20, 5)
        // lands on it. Whether it or the view gets the touch depends on the touch flag alone.
        child->ignoreContentAdaptWithSize(false);
        child->setContentSize(Size(40, 200));
        child->setAnchorPoint(Vec2::ZERO);
        child->setTouchEnabled(c.onChild);
        std::vector<std::string> childEvents;
        child->addTouchEventListener([&childEvents](Ref*, ui::Widget::TouchEventType type) {
            // Indexed by the enum's value, so the names must stand in the order of TouchEventType.
            static const char* const kNames[] = {"began", "moved", "ended", "cancelled"};
            childEvents.push_back(kNames[static_cast<int>(type)]);
        });
        view->addChild(child);
        const ssize_t alone = scene->getChildrenCount();  // the scene's own camera
        scene->addChild(view);
        // After this frame the scene has to hold the last reference to the view; otherwise the
        // removal in the handler would not free it within the step.
        runOneFrame(scene);
        Director::setWallClock(&scrollViewTestClock);

        touch(Code::BEGAN, 20, 5);
        g_scrollViewTestNowMs += 20;
        touch(Code::MOVED, 20, 5 + threshold * 2);
        EXPECT_EQ(scene->getChildrenCount(), alone) << c.name;
        // Freed exactly once, and already by the time the touch call returns: the view stays alive
        // through its own step and no longer.
        EXPECT_EQ(deaths, 1) << c.name;
        // When the view is removed on the first event, the drag event that would follow is not
        // sent. The child, whose touch was taken over, hears a cancel and no end.
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_EQ(childEvents, c.child) << c.name;
        // The rest of the touch finds nothing of the view.
        touch(Code::MOVED, 20, 5 + threshold * 3);
        touch(Code::ENDED, 20, 5 + threshold * 3);
        // One more pass of the main loop gives a late event or a second release the chance to show
        // in the counts below.
        Director::getInstance()->mainLoop();
        EXPECT_EQ(events.size(), c.events.size()) << c.name;
        EXPECT_EQ(childEvents.size(), c.child.size()) << c.name;
        EXPECT_EQ(deaths, 1) << c.name;
    }
}

} // namespace
} // namespace tessera
