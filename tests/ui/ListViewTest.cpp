/*
 * Exercises the list view end to end: layout and margins, item edits, selection, magnetic
 * snapping, jumps and throws, and object lifetimes. Tests build a list on a running scene through
 * one fixture helper, drive it with synthetic touches or direct calls, and then read back
 * boundaries, the container position and the recorded item events. Geometry is in points with y
 * growing upwards, so a list scrolled to its top has a negative container y. Time in the drag
 * tests comes from a counter advanced by hand, and animations move on by calling update directly,
 * which keeps drag speeds and end positions repeatable.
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
#include "tessera/scene2d/TSSprite.h"
#include "tessera/ui/TSListView.h"

namespace tessera {
namespace {

using Code = EventTouch::EventCode;
using LVEvent = ui::ListView::EventType;
using LVMagnetic = ui::ListView::MagneticType;

// Milliseconds shown to the director as wall time. Tests add to it between touch steps to set a
// drag's speed; it is never set back, so time does not run backwards from one test to the next.
long long g_listViewTestNowMs = 5000000;
// Splits the counter into whole seconds and the rest in microseconds: 5000016 ms gives 5000 s and
// 16000 us.
bool listViewTestClock(long* seconds, long* microseconds) {
    *seconds = static_cast<long>(g_listViewTestNowMs / 1000);
    *microseconds = static_cast<long>(g_listViewTestNowMs % 1000) * 1000;
    return true;
}

class ListViewTest : public testing::UIScene {
protected:
    // A 40 x 100 vertical list at the origin with `count` touchable 40 x 40 items, 10 apart.
    ui::ListView* makeList(int count, float margin = 10) {
        Scene* scene = Scene::create();
        auto* list = ui::ListView::create();
        list->setContentSize(Size(40, 100));
        list->setItemsMargin(margin);
        for (int i = 0; i < count; ++i) list->pushBackCustomItem(makeItem());
        // Added after the items, so the log holds what the test itself causes. The listener
        // captures the fixture, which therefore has to outlive the list's last event.
        list->addEventListener([this](Ref*, LVEvent e) { _events.push_back(e); });
        scene->addChild(list);
        // The first frame puts the scene on screen and lays it out before the hand-driven clock
        // takes over on the next line.
        runOneFrame(scene);
        Director::setWallClock(&listViewTestClock);
        return list;
    }
    static ui::Widget* makeItem() {
        auto* item = ui::Widget::create();
        item->setContentSize(Size(40, 40));
        item->setTouchEnabled(true);
        return item;
    }
    // The item's centre in the view's space.
    static float centreInView(ui::ListView* list, ssize_t index) {
        // The 20 is half of an item's 40 points, so this holds for items from makeItem alone. With
        // three items, item 1 has its bottom at 50 and the container is at -40: 50 + 20 - 40 = 30.
        ui::Widget* item = list->getItem(index);
        return item->getBottomBoundary() + 20 + list->getInnerContainerPosition().y;
    }
    // Drags then start on the list itself, which moves the content from the first step.
    static void untouchable(ui::ListView* list) {
        for (ui::Widget* item : list->getItems()) item->setTouchEnabled(false);
    }
    // Runs the scroll in steps of 0.02 s, at most 500 of them (10 s), so a scroll that never ends
    // fails the checks that follow instead of hanging the run.
    static void settle(ui::ListView* list) {
        for (int i = 0; i < 500 && list->isAutoScrolling(); ++i) list->update(0.02f);
    }

    // Item events in the order they came, over the whole test; nothing clears them.
    std::vector<LVEvent> _events;
};

TEST_F(ListViewTest, NewListDefaults) {
    ui::ListView* list = makeList(0);
    EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getLayoutType(), ui::Layout::Type::VERTICAL);
    EXPECT_EQ(list->getMagneticType(), LVMagnetic::NONE);
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    EXPECT_EQ(list->getDescription(), "ListView");
    // Created by its registered name, as a loader would do it, and cast to prove the type. Its
    // margin is 0, unlike the 10 that makeList sets.
    auto* made = dynamic_cast<ui::ListView*>(ObjectFactory::getInstance()->createObject("ListView"));
    ASSERT_NE(made, nullptr);
    EXPECT_FLOAT_EQ(made->getItemsMargin(), 0);
    // An empty list with a margin: no gaps, the container is the view's size.
    list->doLayout();
    EXPECT_TRUE(list->getInnerContainerSize().equals(Size(40, 100)));
    EXPECT_EQ(list->getLeftmostItemInCurrentView(), nullptr);
}

TEST_F(ListViewTest, ItemsAreStackedFromTheTopWithMarginsBetween) {
    ui::ListView* list = makeList(3);
    list->doLayout();
    // Three items and two gaps: 3 * 40 + 2 * 10 = 140.
    EXPECT_TRUE(list->getInnerContainerSize().equals(Size(40, 140)));
    // Top of item 0 at the container's top, then 10 points between neighbours.
    EXPECT_FLOAT_EQ(list->getItem(0)->getTopBoundary(), 140);
    EXPECT_FLOAT_EQ(list->getItem(1)->getTopBoundary(), 90);
    EXPECT_FLOAT_EQ(list->getItem(2)->getTopBoundary(), 40);

    // The first item never keeps a margin, whatever it was given before.
    ui::Widget* first = makeItem();
    list->insertCustomItem(first, 0);
    list->doLayout();
    EXPECT_FLOAT_EQ(first->getTopBoundary(), list->getInnerContainerSize().height);
    // Four items and three gaps: 160 + 30. The old first item now has a neighbour above it and so
    // gains a margin.
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 190);
}

TEST_F(ListViewTest, InsertOutsideTheListIsIgnoredWithALogLine) {
    ui::ListView* list = makeList(2);
    testing::LogCapture log;
    // With two items the valid insert positions are 0 to 2, where 2 appends; -1 and 3 are the
    // nearest values outside on either side.
    for (ssize_t index : {ssize_t(-1), ssize_t(3)}) {
        list->insertCustomItem(makeItem(), index);
        EXPECT_EQ(list->getItems().size(), 2) << index;
    }
    EXPECT_TRUE(log.contains("ListView: insert at 3 ignored"));
    // The default insert makes its item from this model, so the model has to be set first. Index 5
    // is then refused for its range alone, and 2, equal to the size, appends.
    list->setItemModel(makeItem());
    list->insertDefaultItem(5);
    EXPECT_EQ(list->getItems().size(), 2);
    list->insertDefaultItem(2);
    EXPECT_EQ(list->getItems().size(), 3);
    // Lookups outside the list answer null; with three items, 3 is the first index past the end.
    EXPECT_EQ(list->getItem(3), nullptr);
    EXPECT_EQ(list->getItem(-1), nullptr);
}

TEST_F(ListViewTest, TapSelectsAnItemAndSelectionFollowsEdits) {
    ui::ListView* list = makeList(3);
    list->doLayout();
    // Item 1 shows at y 10..50 of the view (container at 100 - 140 = -40).
    tap(20, 30);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    EXPECT_EQ(_events, (std::vector<LVEvent>{LVEvent::ITEM_TOUCH_BEGAN, LVEvent::ITEM_TOUCH_ENDED}));

    list->insertCustomItem(makeItem(), 1);  // at the selection: it moves down
    EXPECT_EQ(list->getCurSelectedIndex(), 2);
    list->insertCustomItem(makeItem(), 3);  // after it: unchanged
    EXPECT_EQ(list->getCurSelectedIndex(), 2);
    auto* sprite = Sprite::create();
    list->addChild(sprite);  // no widget, no item
    EXPECT_EQ(list->getItems().size(), 5);
    // Removing a child that is no item must leave both the item list and the selection alone.
    list->removeChild(sprite);
    EXPECT_EQ(list->getCurSelectedIndex(), 2);
    // An item before the selection goes, so the index drops from 2 to 1 while the same item stays
    // selected. Removing index 1 then takes out the selected item itself, and the selection
    // becomes -1.
    list->removeItem(0);
    EXPECT_EQ(list->getCurSelectedIndex(), 1);
    list->removeItem(1);
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
}

TEST_F(ListViewTest, ADragThatScrollsGivesOnlyTheStart) {
    ui::ListView* list = makeList(3);
    list->doLayout();
    // A tenth of an inch in pixels, divided by the view's scale to give points, so the drag covers
    // the same physical distance on any screen density.
    const float far = 0.1f * static_cast<float>(Device::getDPI()) / _view->getScaleY();
    touch(Code::BEGAN, 20, 30);
    touch(Code::MOVED, 20, 30 - far);
    touch(Code::ENDED, 20, 30 - far);
    // No ITEM_TOUCH_ENDED follows: once the list has taken the touch over for scrolling, its
    // release does not count as a tap on the item.
    EXPECT_EQ(_events, (std::vector<LVEvent>{LVEvent::ITEM_TOUCH_BEGAN}));
}

TEST_F(ListViewTest, ClosestItemMatchesALinearScanAndTiesGoLow) {
    ui::ListView* list = makeList(7);
    list->doLayout();
    // Item centres in the container: 320, 270, ..., 20.
    const float targets[] = {-50, 0, 20, 44, 45, 46, 170, 195, 300, 321, 400};
    // The targets include points beyond both ends (-50 and 400), exact centres (20 and 170) and
    // ties. At 45, items 5 (centre 70) and 6 (centre 20) are both 25 away; 44 and 46 fall to
    // either side of that tie.
    for (float y : targets) {
        ui::Widget* best = nullptr;
        float bestDistance = 1e9f;
        for (ui::Widget* item : list->getItems()) {
            const float d = std::fabs(item->getBottomBoundary() + 20 - y);
            // The strict comparison keeps the first item found at a given distance, which makes
            // the scan prefer the lower index on a tie, as the list must.
            if (d < bestDistance) {
                bestDistance = d;
                best = item;
            }
        }
        EXPECT_EQ(list->getClosestItemToPosition(Vec2(20, y), Vec2(0.5f, 0.5f)), best) << y;
    }
    // Half way between items 4 (centre 120) and 5 (centre 70): the lower index.
    EXPECT_EQ(list->getClosestItemToPosition(Vec2(20, 95), Vec2(0.5f, 0.5f)), list->getItem(4));
}

TEST_F(ListViewTest, CenterSnapAfterASlowReleaseAndAtOnceWhenSet) {
    ui::ListView* list = makeList(5);
    list->doLayout();
    // Container 240 high at y -140; the view's centre is over container y 190: item 1 (170).
    list->setMagneticType(LVMagnetic::CENTER);
    // Setting the type starts the snap by itself, without a touch. Item 1 is 20 from the centre
    // and item 0 is 30, so the container goes from -140 to 50 - 170 = -120.
    ASSERT_TRUE(list->isAutoScrolling());
    // One long step carries the animation past its end, so the position read next is the final
    // one.
    list->update(1.0f);
    EXPECT_FLOAT_EQ(centreInView(list, 1), 50);

    // Drag 30 points up slowly: item 2 is then nearest the centre.
    untouchable(list);
    touch(Code::BEGAN, 20, 10);
    // Five moves of 6 points, 200 ms apart, are 30 points per second. The container goes from -120
    // to -90, which puts the view's centre over 140: item 2 (120) is 20 away and item 1 (170) is
    // 30.
    for (int y = 16; y <= 40; y += 6) {
        g_listViewTestNowMs += 200;
        touch(Code::MOVED, 20, static_cast<float>(y));
    }
    // The finger also rests before it lifts, so the release adds no speed and the list snaps from
    // where it was left.
    g_listViewTestNowMs += 200;
    touch(Code::ENDED, 20, 40);
    ASSERT_TRUE(list->isAutoScrolling());
    list->update(1.0f);
    EXPECT_FLOAT_EQ(centreInView(list, 2), 50);
}

TEST_F(ListViewTest, MagneticBoundsLetTheEndsReachTheMagneticPosition) {
    ui::ListView* list = makeList(5);
    list->doLayout();
    list->setMagneticType(LVMagnetic::CENTER);
    // Centring item 0 (centre 220) needs the container at 50 - 220 = -170, which is 30 points
    // below its normal top position of -140.
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    // Empty space shows above item 0, and that is not out of bounds.
    EXPECT_FLOAT_EQ(centreInView(list, 0), 50);
    // With bounce on, a container out of bounds would be scrolled back. No auto scroll after the
    // jump shows that the widened bounds are the ones in use.
    list->setBounceEnabled(true);
    list->jumpToTop();
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(list->isAutoScrolling());

    list->setMagneticAllowedOutOfBoundary(false);
    list->setMagneticType(LVMagnetic::CENTER);  // recomputes the bounds
    // Bounce is off again so that the jump is held to the bounds: the container stops at -140 and
    // item 0's top sits at 240 - 140 = 100, the view's top edge.
    list->setBounceEnabled(false);
    list->jumpToItem(0, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(list->getItem(0)->getTopBoundary() + list->getInnerContainerPosition().y, 100);
}

TEST_F(ListViewTest, JumpToTheLastItemStopsAtTheEndWithoutBounce) {
    ui::ListView* list = makeList(5);
    // Both ratios name the top edge: the item's top is asked to meet the view's top. Item 4's top
    // is at 40, which would need the container at 60, so the bounds hold it at 0.
    list->jumpToItem(4, Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f));
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 0);
    list->jumpToItem(9, Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f));  // no such item
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 0);
    // Item 1 can be centred within the bounds, at container y 50 - 170 = -120. The single update
    // is as long as the scroll, so it lands on the target.
    list->scrollToItem(1, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f), 0.5f);
    list->update(0.5f);
    EXPECT_FLOAT_EQ(centreInView(list, 1), 50);
}

TEST_F(ListViewTest, AFlickEndsWithAnItemCentred) {
    ui::ListView* list = makeList(20);
    list->doLayout();
    list->setMagneticType(LVMagnetic::CENTER);
    // The snap started by setting the type has to finish first, so that the drag begins from a
    // list at rest with item 1 centred.
    settle(list);
    untouchable(list);
    touch(Code::BEGAN, 20, 10);
    // 5 points every 16 ms is about 312 points per second, and the release comes at the time of
    // the last move, so the speed is still there when the finger lifts.
    for (int y = 15; y <= 35; y += 5) {
        g_listViewTestNowMs += 16;
        touch(Code::MOVED, 20, static_cast<float>(y));
    }
    touch(Code::ENDED, 20, 35);
    ASSERT_TRUE(list->isAutoScrolling());
    settle(list);
    ui::Widget* centre = list->getCenterItemInCurrentView();
    ASSERT_NE(centre, nullptr);
    EXPECT_NEAR(centreInView(list, list->getIndex(centre)), 50, 0.01f);
    // The drag's own 25 points would leave the view's centre half way between items 1 and 2; a
    // higher index can be reached only by the throw.
    EXPECT_GT(list->getIndex(centre), 2);  // the throw travelled
}

TEST_F(ListViewTest, HorizontalListLaysOutLeftToRightAndCloneCopiesItems) {
    ui::ListView* list = makeList(0);
    list->setDirection(ui::ScrollView::Direction::HORIZONTAL);
    list->setGravity(ui::ListView::Gravity::BOTTOM);
    for (int i = 0; i < 3; ++i) list->pushBackCustomItem(makeItem());
    list->doLayout();
    // Width is now the stacked side: 3 * 40 + 2 * 10 = 140, while the height stays the view's 100.
    EXPECT_TRUE(list->getInnerContainerSize().equals(Size(140, 100)));
    EXPECT_FLOAT_EQ(list->getItem(1)->getLeftBoundary(), 50);
    EXPECT_FLOAT_EQ(list->getItem(1)->getBottomBoundary(), 0);
    // Topmost and bottommost have a meaning for vertical lists, leftmost and rightmost for
    // horizontal ones; a query across the direction answers null.
    EXPECT_EQ(list->getTopmostItemInCurrentView(), nullptr);
    EXPECT_EQ(list->getLeftmostItemInCurrentView(), list->getItem(0));

    auto* copy = dynamic_cast<ui::ListView*>(list->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getItems().size(), 3);
    EXPECT_FLOAT_EQ(copy->getItemsMargin(), 10);
    EXPECT_EQ(copy->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
}

// What a script's `new` makes: the constructor, without init.
class BareListView : public ui::ListView {
public:
    static BareListView* make() {
        // Skipping init is the point here: the list has to work on what its constructor set up.
        // Nothing else retains the object, so it belongs to the autorelease pool.
        auto* list = new BareListView();
        list->autorelease();
        return list;
    }
};

TEST_F(ListViewTest, ListWithoutInitTakesItemsAndLaysThemOut) {
    BareListView* list = BareListView::make();
    ui::Widget* first = makeItem();
    list->pushBackCustomItem(first);
    // Inserting in front moves the first item to index 1, and the child added by name goes to the
    // end as an ordinary item.
    list->insertCustomItem(makeItem(), 0);
    list->addChild(makeItem(), 0, "third");
    EXPECT_EQ(list->getItems().size(), 3);
    EXPECT_EQ(list->getIndex(first), 1);
    list->doLayout();
    // No margin was set on this list, so the three items touch: 3 * 40 = 120.
    EXPECT_FLOAT_EQ(list->getInnerContainerSize().height, 120);
    list->jumpToBottom();
    list->jumpToPercentBothDirection(Vec2(50, 50));
    EXPECT_NE(list->getCenterItemInCurrentView(), nullptr);
    EXPECT_NE(list->getBottommostItemInCurrentView(), nullptr);
    list->removeChild(first);
    EXPECT_EQ(list->getItems().size(), 2);
    list->removeAllItems();
    EXPECT_TRUE(list->getItems().empty());
    EXPECT_EQ(list->getChildrenCount(), 0);
}

TEST_F(ListViewTest, NullItemIsRefusedAndACallWithoutATouchSelectsNothing) {
    ui::ListView* list = makeList(2);
    testing::LogCapture log;
    list->pushBackCustomItem(nullptr);
    list->addChild(nullptr);
    list->addChild(nullptr, 1);
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getChildrenCount(), 2);
    // One line for each of the three calls, whichever entry point received the null.
    EXPECT_EQ(log.count("the child is null"), 3);

    Touch touch;
    touch.setTouchInfo(0, 20, 20);
    // The first call lacks a touch and the second lacks a sender. Neither may select an item or
    // send an event.
    list->interceptTouchEvent(ui::Widget::TouchEventType::BEGAN, list->getItem(0), nullptr);
    list->interceptTouchEvent(ui::Widget::TouchEventType::ENDED, nullptr, &touch);
    EXPECT_EQ(list->getCurSelectedIndex(), -1);
    EXPECT_TRUE(_events.empty());
}

// A child the container refuses (the list itself, an item of another list) is no item: the
// list neither lists nor keeps it.
TEST_F(ListViewTest, ARefusedChildIsNoItem) {
    auto* list = ui::ListView::create();
    list->pushBackCustomItem(makeItem());
    list->pushBackCustomItem(makeItem());
    auto* other = ui::ListView::create();
    other->pushBackCustomItem(makeItem());
    ui::Widget* theirs = other->getItem(0);
    // Taken before the refused calls and compared after them. A reference left behind by a refused
    // add would make the list hold itself and never be freed.
    const unsigned held = list->getReferenceCount();
    testing::LogCapture log;
    list->pushBackCustomItem(list);
    list->addChild(list, 0, "self");
    list->insertCustomItem(list, 1);
    list->insertCustomItem(theirs, 0);
    list->addChild(theirs);
    EXPECT_EQ(list->getItems().size(), 2);
    EXPECT_EQ(list->getChildrenCount(), 2);
    EXPECT_EQ(other->getItems().size(), 1);
    EXPECT_EQ(list->getReferenceCount(), held);
    EXPECT_EQ(log.count("the child is this node or one of its ancestors"), 3);
    EXPECT_EQ(log.count("the item already has a parent"), 1);
}

// A list that counts its deaths: freed once, and only when the touch step that removed it
// is over.
class CountedListView : public ui::ListView {
public:
    static CountedListView* make(int* deaths) {
        auto* list = new CountedListView();
        list->init();
        list->autorelease();
        // The destructor writes through this pointer, so it is set before the list is handed out.
        // The counter belongs to the caller and must outlive the list.
        list->_deaths = deaths;
        return list;
    }
    ~CountedListView() override { ++*_deaths; }

private:
    int* _deaths = nullptr;
};

TEST_F(ListViewTest, AListItsItemHandlerRemovesIsFreedOnceAfterTheRowsTouchStep) {
    struct Case {
        const char* name;
        LVEvent removeOn;
        std::vector<LVEvent> events;
        std::vector<std::string> row;  // what the touched row heard
        Code removedAt;                // the step after which the list is gone
    };
    // Taken out before its own began, the row hears nothing; during its end, a cancel closes
    // the touch it began, and it clicks nothing.
    const Case cases[] = {
        {"item touch began", LVEvent::ITEM_TOUCH_BEGAN, {LVEvent::ITEM_TOUCH_BEGAN}, {}, Code::BEGAN},
        {"item touch ended", LVEvent::ITEM_TOUCH_ENDED, {LVEvent::ITEM_TOUCH_BEGAN, LVEvent::ITEM_TOUCH_ENDED},
         {"began", "cancelled"}, Code::ENDED},
    };
    for (const Case& c : cases) {
        int deaths = 0;
        Scene* scene = Scene::create();
        CountedListView* list = CountedListView::make(&deaths);
        list->setContentSize(Size(40, 40));
        std::vector<std::string> rowEvents;
        for (int i = 0; i < 3; ++i) {
            ui::Widget* row = makeItem();
            row->addTouchEventListener([&rowEvents](Ref*, ui::Widget::TouchEventType type) {
                // Indexed by the event's value, so the names have to stay in the order of the
                // enum.
                static const char* const kNames[] = {"began", "moved", "ended", "cancelled"};
                rowEvents.push_back(kNames[static_cast<int>(type)]);
            });
            row->addClickEventListener([&rowEvents](Ref*) { rowEvents.push_back("click"); });
            list->pushBackCustomItem(row);
        }
        std::vector<LVEvent> events;
        // Captures the loop's locals by reference, which works because the list is gone before the
        // iteration ends.
        list->addEventListener([&](Ref* sender, LVEvent e) {
            events.push_back(e);
            // Checked as each event arrives: the list must still be alive while it is calling its
            // handler.
            EXPECT_EQ(deaths, 0) << c.name;
            if (e == c.removeOn) static_cast<Node*>(sender)->removeFromParent();
        });
        const ssize_t alone = scene->getChildrenCount();  // the scene's own camera
        scene->addChild(list);
        runOneFrame(scene);

        // The top row fills the view.
        touch(Code::BEGAN, 20, 20);
        EXPECT_EQ(deaths, c.removedAt == Code::BEGAN ? 1 : 0) << c.name;
        // When the list went at the start, this release finds no list and must not free it a
        // second time. In the other case it is the step that triggers the removal.
        touch(Code::ENDED, 20, 20);
        // One more frame passes before the final counts, so they are taken once the touch step is
        // well over.
        Director::getInstance()->mainLoop();
        EXPECT_EQ(scene->getChildrenCount(), alone) << c.name;
        EXPECT_EQ(deaths, 1) << c.name;
        EXPECT_EQ(events, c.events) << c.name;
        EXPECT_EQ(rowEvents, c.row) << c.name;
    }
}

TEST_F(ListViewTest, ItemsAndSelectionFollowRemovalsMadePastTheList) {
    struct Case {
        const char* name;
        // Each removal goes round the list's own remove calls, through the row or the inner
        // container, and the list still has to drop the item and correct its selection.
        int removeRow;  // the row that takes itself out, or -1 for the container emptied
        size_t items;
        ssize_t selected;  // after a tap on row 1, then the removal
    };
    const Case cases[] = {
        {"the selected row removes itself", 1, 3, -1},
        {"a row before it removes itself", 0, 3, 0},
        {"a row after it removes itself", 3, 3, 1},
        {"the container emptied", -1, 0, -1},
    };
    for (const Case& c : cases) {
        ui::ListView* list = makeList(4);
        ui::Widget* selected = list->getItem(1);
        list->doLayout();
        // Row 1 shows at y 10..50 of the view (container at 100 - 190 = -90).
        tap(20, 30);
        ASSERT_EQ(list->getCurSelectedIndex(), 1) << c.name;
        ui::Widget* removed = c.removeRow >= 0 ? list->getItem(c.removeRow) : nullptr;
        if (removed != nullptr) {
            // Leaving the parent may drop the last reference, and the row is still passed to
            // getIndex afterwards.
            removed->retain();
            removed->removeFromParent();
            EXPECT_EQ(list->getIndex(removed), -1) << c.name;
            removed->release();
        } else {
            list->getInnerContainer()->removeAllChildren();
        }
        EXPECT_EQ(list->getItems().size(), static_cast<ssize_t>(c.items)) << c.name;
        EXPECT_EQ(list->getCurSelectedIndex(), c.selected) << c.name;
        // The index may change, but it must still name the row that was tapped: after row 0 goes,
        // that row is found at 0.
        if (c.selected >= 0) EXPECT_EQ(list->getItem(c.selected), selected) << c.name;
        // Three rows left give 3 * 40 + 2 * 10 = 140. An emptied list falls back to the view's
        // 100, and the check on items keeps the unsigned count from wrapping below zero.
        list->forceDoLayout();
        // The rest close up: the content is as tall as what is left.
        EXPECT_FLOAT_EQ(list->getInnerContainerSize().height,
                        std::max(100.0f, 40.0f * c.items + 10.0f * (c.items > 0 ? c.items - 1 : 0)))
            << c.name;
    }
}

} // namespace
} // namespace tessera
