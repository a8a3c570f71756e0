#include <gtest/gtest.h>

#include <vector>

#include "UITestSupport.h"
#include "support/PixelAssert.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/scene2d/TSScene.h"
#include "tessera/scene2d/TSSprite.h"
#include "tessera/ui/TSLayoutComponent.h"
#include "tessera/ui/TSPageView.h"

namespace tessera {
namespace {

using Code = EventTouch::EventCode;

long long g_pageViewTestNowMs = 9000000;
bool pageViewTestClock(long* seconds, long* microseconds) {
    *seconds = static_cast<long>(g_pageViewTestNowMs / 1000);
    *microseconds = static_cast<long>(g_pageViewTestNowMs % 1000) * 1000;
    return true;
}

class PageViewTest : public testing::UIScene {
protected:
    // A 40 x 40 page view at the origin with `count` pages.
    ui::PageView* makePages(int count, bool indicator = false) {
        _scene = Scene::create();
        auto* pages = ui::PageView::create();
        pages->setContentSize(Size(40, 40));
        if (indicator) pages->setIndicatorEnabled(true);
        for (int i = 0; i < count; ++i) {
            auto* page = ui::Layout::create();
            page->setContentSize(Size(10, 10));  // pages take the view's size at layout
            pages->addPage(page);
        }
        _scene->addChild(pages);
        runOneFrame(_scene);
        Director::setWallClock(&pageViewTestClock);
        return pages;
    }
    // A horizontal swipe of `dx` per step, `ms` apart, then a release `releaseMs` later.
    void swipe(float x0, float dx, int steps, int ms, int releaseMs) {
        touch(Code::BEGAN, x0, 20);
        float x = x0;
        for (int i = 0; i < steps; ++i) {
            g_pageViewTestNowMs += ms;
            x += dx;
            touch(Code::MOVED, x, 20);
        }
        g_pageViewTestNowMs += releaseMs;
        touch(Code::ENDED, x, 20);
    }
    static void settle(ui::PageView* pages) {
        for (int i = 0; i < 500 && pages->isAutoScrolling(); ++i) pages->update(0.02f);
    }
    // Where page `index`'s centre shows, in the view's x.
    static float centreX(ui::PageView* pages, ssize_t index) {
        return pages->getItem(index)->getLeftBoundary() + 20 + pages->getInnerContainerPosition().x;
    }

    Scene* _scene = nullptr;
};

TEST_F(PageViewTest, NewPageViewDefaultsAndPagesTakeTheViewSize) {
    ui::PageView* pages = makePages(3);
    EXPECT_EQ(pages->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(pages->getMagneticType(), ui::ListView::MagneticType::CENTER);
    EXPECT_FALSE(pages->isScrollBarEnabled());
    EXPECT_FALSE(pages->getIndicatorEnabled());
    EXPECT_EQ(pages->getDescription(), "PageView");
    for (ui::Widget* page : pages->getItems()) EXPECT_TRUE(page->getContentSize().equals(Size(40, 40)));
    EXPECT_TRUE(pages->getInnerContainerSize().equals(Size(120, 40)));
    auto* made = dynamic_cast<ui::PageView*>(ObjectFactory::getInstance()->createObject("PageView"));
    ASSERT_NE(made, nullptr);
}

TEST_F(PageViewTest, SlowReleaseSnapsAndAFlickTurnsExactlyOnePage) {
    struct Case {
        const char* name;
        float offset;  // container x moved by hand before the swipe, from the start page
        float dx;      // per step, 4 steps
        int ms;        // between steps
        int releaseMs;
        ssize_t startPage;
        ssize_t expectedPage;
    };
    // 500 points per second is the flick speed; the release counts as a fifth step.
    const Case cases[] = {
        {"slow drag left snaps back", 0, -3, 20, 0, 1, 1},           // 150 points/s
        {"slow drag far left snaps to the nearest", 0, -6, 20, 400, 0, 1},
        {"flick left turns to the next", 0, -4, 5, 0, 1, 2},         // 800 points/s
        {"flick right turns to the previous", 0, 4, 5, 0, 1, 0},
        {"flick back towards the current page keeps it", -20, 3, 5, 0, 1, 1},
        {"flick past the last keeps it", 0, -4, 5, 0, 2, 2},
        {"flick before the first keeps it", 0, 4, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ui::PageView* pages = makePages(3);
        pages->setCurrentPageIndex(c.startPage);
        ASSERT_EQ(pages->getCurrentPageIndex(), c.startPage) << c.name;
        if (c.offset != 0) pages->setInnerContainerPosition(pages->getInnerContainerPosition() + Vec2(c.offset, 0));
        swipe(c.dx < 0 ? 36 : 4, c.dx, 4, c.ms, c.releaseMs);
        settle(pages);
        EXPECT_EQ(pages->getCurrentPageIndex(), c.expectedPage) << c.name;
        EXPECT_NEAR(centreX(pages, c.expectedPage), 20, 0.01f) << c.name;
    }
}

TEST_F(PageViewTest, AFastReleaseBeforeAnyMoveSnapsAsASlowOneDoes) {
    ui::PageView* pages = makePages(3);
    // No move since the pages were laid out: the current page is still unknown.
    pages->setInnerContainerPosition(Vec2(-50, 0));
    ASSERT_EQ(pages->getCurrentPageIndex(), -1);
    // A quick swipe whose only step is the release: 8 points in 10 ms.
    touch(Code::BEGAN, 30, 20);
    g_pageViewTestNowMs += 10;
    touch(Code::ENDED, 22, 20);
    settle(pages);
    EXPECT_EQ(pages->getCurrentPageIndex(), 1);
    EXPECT_NEAR(centreX(pages, 1), 20, 0.01f);
}

TEST_F(PageViewTest, IndicatorDotsFollowThePagesAndMarkTheCurrentOne) {
    ui::PageView* pages = makePages(3, true);
    ui::PageViewIndicator* indicator = pages->getIndicator();
    ASSERT_NE(indicator, nullptr);
    ASSERT_EQ(indicator->getDotCount(), 3);
    EXPECT_TRUE(pages->getIndicatorPosition().equals(Vec2(20, 4)));
    // Dots 32 wide, 23 apart between edges: centres 55 apart around the indicator's origin.
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(0)->getPositionX(), -55);
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(1)->getPositionX(), 0);
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(2)->getPositionX(), 55);
    pages->setCurrentPageIndex(2);
    EXPECT_TRUE(indicator->getCurrentIndexNode()->isVisible());
    EXPECT_FLOAT_EQ(indicator->getCurrentIndexNode()->getPositionX(), 55);
    EXPECT_EQ(pages->getIndicatorSelectedIndexColor(), Color3B(100, 100, 255));

    pages->setDirection(ui::ScrollView::Direction::VERTICAL);
    EXPECT_TRUE(pages->getIndicatorPosition().equals(Vec2(4, 20)));
    // Stacked top to bottom.
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(0)->getPositionY(), 55);
    EXPECT_FLOAT_EQ(indicator->getIndexNodes().at(2)->getPositionY(), -55);
}

TEST_F(PageViewTest, CurrentDotIsDrawnInTheSelectedColour) {
    ui::PageView* pages = makePages(1, true);
    pages->setIndicatorSpaceBetweenIndexNodes(4);
    pages->setIndicatorPositionAsAnchorPoint(Vec2(0.5f, 0.5f));
    pages->setCurrentPageIndex(0);
    runOneFrame(_scene);
    // One dot, centred on the indicator's x, its bottom on the indicator's y (20): the
    // current dot covers it in (100, 100, 255).
    EXPECT_TRUE(testing::near(pixel(20, 30), testing::Px{100, 100, 255, 255}, 8));
    EXPECT_TRUE(testing::near(pixel(60, 45), testing::Px{0, 0, 0, 255}));
}

TEST_F(PageViewTest, IndicatorGettersWithoutAnIndicatorAnswerWhatANewOneWould) {
    ui::PageView* pages = makePages(2);
    EXPECT_TRUE(pages->getIndicatorPosition().equals(Vec2(20, 4)));
    EXPECT_FLOAT_EQ(pages->getIndicatorSpaceBetweenIndexNodes(), 23);
    EXPECT_EQ(pages->getIndicatorSelectedIndexColor(), Color3B(100, 100, 255));
    pages->setIndicatorEnabled(true);
    EXPECT_TRUE(pages->getIndicatorPosition().equals(Vec2(20, 4)));
    // Enabled after the pages: no dots until the page list next changes.
    EXPECT_EQ(pages->getIndicator()->getDotCount(), 0);
    pages->removePageAtIndex(1);
    EXPECT_EQ(pages->getIndicator()->getDotCount(), 1);
    pages->setIndicatorEnabled(false);
    EXPECT_EQ(pages->getIndicator(), nullptr);
}

TEST_F(PageViewTest, LayoutRefreshResizesThePagesAtOnce) {
    ui::PageView* pages = makePages(2);
    auto* parent = ui::Layout::create();
    parent->setContentSize(Size(60, 30));
    _scene->addChild(parent);
    pages->retain();
    pages->removeFromParent();
    parent->addChild(pages);
    pages->release();
    ui::LayoutComponent* component = ui::LayoutComponent::bindLayoutComponent(pages);
    component->setPercentWidthEnabled(true);
    component->setPercentWidth(0.5f);
    component->refreshLayout();
    // The view is 30 wide now, and so is every page, without waiting for a frame.
    EXPECT_FLOAT_EQ(pages->getContentSize().width, 30);
    for (ui::Widget* page : pages->getItems()) EXPECT_FLOAT_EQ(page->getContentSize().width, 30);
}

} // namespace
} // namespace tessera
