#include <gtest/gtest.h>

#include <cmath>

#include "support/PixelAssert.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/extension/TSScrollView.h"
#include "tessera/platform/TSDevice.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/scene2d/TSLayer.h"
#include "ui/UITestSupport.h"

namespace tessera {
namespace testing {
namespace {

using extension::ScrollView;
using Code = EventTouch::EventCode;

// The DPI is read once per process, by whichever test first drags a scroll or table view:
// fix it at the device's 326 before any test of this binary, whatever order they run in.
class ScrollViewDpiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        host::deviceSettings().screenScale = 2;
        Device::getDPI();
        host::resetDevice();
    }
};
::testing::Environment* const kScrollViewDpiEnvironment =
    ::testing::AddGlobalTestEnvironment(new ScrollViewDpiEnvironment);

class ScrollViewRecorder : public extension::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ScrollView*) override { log.push_back("scroll"); }
    void scrollViewDidZoom(ScrollView*) override { log.push_back("zoom"); }
    std::vector<std::string> log;
};

// A 40x30 view at the window's origin onto 100x80 of content.
class ScrollViewTest : public UIScene {
protected:
    ScrollView* placeView(Size content = Size(100, 80)) {
        ScrollView* view = ScrollView::create(Size(40, 30));
        view->setContentSize(content);
        view->setDelegate(&_recorder);
        Scene* scene = Scene::create();
        scene->addChild(view);
        runOneFrame(scene);
        return view;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) Director::getInstance()->getScheduler()->update(1.0f / 60);
    }

    ScrollViewRecorder _recorder;
};

TEST_F(ScrollViewTest, OffsetLimitsForLargerAndSmallerContent) {
    ScrollView* view = placeView();
    EXPECT_EQ(view->minContainerOffset(), Vec2(-60, -50));
    EXPECT_EQ(view->maxContainerOffset(), Vec2(0, 0));
    view->setContentOffset(Vec2(-90, 10));  // bounceable: taken as given
    EXPECT_EQ(view->getContentOffset(), Vec2(-90, 10));
    view->setBounceable(false);
    view->setContentOffset(Vec2(-90, 10));
    EXPECT_EQ(view->getContentOffset(), Vec2(-60, 0));

    // Content smaller than the view: the minimum lies above the maximum.
    view->setContentSize(Size(20, 10));
    EXPECT_EQ(view->minContainerOffset(), Vec2(20, 20));
    view->setContentOffset(Vec2(5, 5));
    EXPECT_EQ(view->getContentOffset(), Vec2(20, 20));
}

TEST_F(ScrollViewTest, MoveThresholdIsAFractionOfAnInchAt326Dpi) {
    host::deviceSettings().screenScale = 2;
    const int dpi = Device::getDPI();
    host::resetDevice();
    ASSERT_EQ(dpi, 326) << "the DPI was read before the environment set it";
    ScrollView* view = placeView();
    view->setDirection(ScrollView::Direction::VERTICAL);
    view->setContentOffset(Vec2(0, 10));  // above its maximum
    touch(Code::BEGAN, 20, 20);
    touch(Code::MOVED, 20, 20 - 14);  // about 0.043 in: not yet a drag
    EXPECT_FALSE(view->isTouchMoved());
    touch(Code::MOVED, 20, 20 - 15);  // starts the drag; this event moves nothing
    EXPECT_TRUE(view->isTouchMoved());
    EXPECT_EQ(view->getContentOffset(), Vec2(0, 10));
    touch(Code::MOVED, 20, 20 - 20);
    EXPECT_NEAR(view->getContentOffset().y, 10 - 5 * 0.35f, 0.02);  // outside: rubber band
    view->setContentOffset(Vec2(0, -20));
    touch(Code::MOVED, 20, 20 - 25);
    EXPECT_NEAR(view->getContentOffset().y, -25, 0.05);  // inside: the whole step
    touch(Code::CANCELLED, 20, 0);
    EXPECT_TRUE(view->getClaimedTouches().empty());
}

TEST_F(ScrollViewTest, FlingSlowsDownAndRelocatesInsideTheLimits) {
    ScrollView* view = placeView();
    view->setDirection(ScrollView::Direction::HORIZONTAL);
    view->setContentOffset(Vec2(-30, 0));
    touch(Code::BEGAN, 30, 20);
    touch(Code::MOVED, 10, 20);  // past the threshold
    touch(Code::MOVED, 6, 20);   // a step of 4 points per frame
    EXPECT_NEAR(view->getContentOffset().x, -34, 0.05);
    touch(Code::ENDED, 6, 20);
    EXPECT_FALSE(view->isDragging());
    frames(1);  // a new timer's first tick only starts its clock
    frames(1);
    EXPECT_NEAR(view->getContentOffset().x, -38, 0.1);
    frames(1);
    EXPECT_NEAR(view->getContentOffset().x, -38 - 4 * 0.95f, 0.1);
    frames(60);
    const float stopped = view->getContentOffset().x;
    // 4 × 0.95^n falls to 1 after 28 steps: the total travel is bounded by the series.
    EXPECT_GT(stopped, -34 - 4 / 0.05f);
    frames(10);
    EXPECT_EQ(view->getContentOffset().x, stopped);
    EXPECT_FALSE(_recorder.log.empty());
}

TEST_F(ScrollViewTest, DragPastTheEdgeSpringsBackAndNonBouncingNeverLeaves) {
    for (bool bounceable : {true, false}) {
        SCOPED_TRACE(bounceable);
        ScrollView* view = placeView();
        view->setBounceable(bounceable);
        view->setDirection(ScrollView::Direction::HORIZONTAL);
        touch(Code::BEGAN, 10, 20);
        touch(Code::MOVED, 30, 20);
        touch(Code::MOVED, 38, 20);
        if (bounceable) {
            EXPECT_GT(view->getContentOffset().x, 0);
        } else {
            EXPECT_EQ(view->getContentOffset().x, 0);
        }
        touch(Code::ENDED, 38, 20);
        frames(80);
        Director::getInstance()->getActionManager()->update(0);
        Director::getInstance()->getActionManager()->update(0.2f);
        EXPECT_EQ(view->getContentOffset().x, 0);
    }
}

TEST_F(ScrollViewTest, PinchZoomsAboutTheMidpointWithinTheLimits) {
    ScrollView* view = placeView();
    view->setMaxScale(2);
    Touch second;
    second.setTouchInfo(1, 30, kHeight - 10);
    touch(Code::BEGAN, 10, 10);
    dispatchTouches(dispatcher(), Code::BEGAN, {&second});
    EXPECT_FALSE(view->isDragging());
    // The fingers spread about their midpoint (20, 10).
    _touch.setTouchInfo(0, 0, kHeight - 10);
    dispatchTouches(dispatcher(), Code::MOVED, {&_touch});
    EXPECT_NEAR(view->getZoomScale(), 1.5f, 1e-2);  // (0 .. 30) against (10 .. 30)
    second.setTouchInfo(1, 40, kHeight - 10);
    dispatchTouches(dispatcher(), Code::MOVED, {&second});
    EXPECT_NEAR(view->getZoomScale(), 2.0f, 1e-3);  // clamped to the maximum
    // The midpoint stays where it was on the content.
    Vec2 onContent = view->getContainer()->convertToNodeSpace(Vec2(20, 10));
    EXPECT_NEAR(onContent.x, 20, 0.1);
    EXPECT_NEAR(onContent.y, 10, 0.1);
    EXPECT_EQ(_recorder.log.front(), "zoom");
    dispatchTouches(dispatcher(), Code::ENDED, {&_touch, &second});
    EXPECT_TRUE(view->getClaimedTouches().empty());
}

TEST_F(ScrollViewTest, VisibilityPauseAndHiddenRelease) {
    ScrollView* view = placeView();
    Node* near = Node::create();
    near->setContentSize(Size(5, 5));
    near->setPosition(Vec2(10, 10));
    Node* far = Node::create();
    far->setContentSize(Size(5, 5));
    far->setPosition(Vec2(70, 10));
    view->addChild(near);
    view->addChild(far);
    EXPECT_EQ(near->getParent(), view->getContainer());
    EXPECT_TRUE(view->isNodeVisible(near));
    EXPECT_FALSE(view->isNodeVisible(far));
    view->setContentOffset(Vec2(-50, 0));
    EXPECT_FALSE(view->isNodeVisible(near));
    EXPECT_TRUE(view->isNodeVisible(far));

    Director::getInstance()->getActionManager()->update(0);
    view->pause(nullptr);
    near->runAction(MoveBy::create(1, Vec2(10, 0)));
    Director::getInstance()->getActionManager()->update(0.5f);
    EXPECT_EQ(near->getPosition(), Vec2(10, 10));
    view->resume(nullptr);

    // A touch that ends while the view is hidden still leaves the list.
    touch(Code::BEGAN, 20, 20);
    ASSERT_EQ(view->getClaimedTouches().size(), 1u);
    view->setVisible(false);
    touch(Code::ENDED, 20, 20);
    EXPECT_TRUE(view->getClaimedTouches().empty());
    EXPECT_FALSE(view->isDragging());
}

TEST_F(ScrollViewTest, NestedClipDrawsOnlyInTheIntersectionAndRestoresTheOuter) {
    // Outer view covers x 0..40, y 0..30; the inner one x 20..60, y 10..40, filled red.
    ScrollView* outer = ScrollView::create(Size(40, 30));
    ScrollView* inner = ScrollView::create(Size(40, 30));
    inner->setPosition(Vec2(20, 10));
    inner->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 64, 48));
    outer->addChild(inner);
    // Drawn after the inner view, inside the outer one: green must show where the outer clip holds.
    LayerColor* after = LayerColor::create(Color4B(0, 255, 0, 255), 64, 48);
    after->setPosition(Vec2(0, 0));
    outer->getContainer()->addChild(after, 1);
    Scene* scene = Scene::create();
    scene->addChild(outer);
    runOneFrame(scene);
    // Green covers the outer view; outside it nothing was drawn.
    EXPECT_TRUE(near(pixel(5, 5), kGreen));
    EXPECT_TRUE(near(pixel(50, 5), kBlack));
    EXPECT_TRUE(near(pixel(50, 40), kBlack));

    // Without the green layer: red only where both views overlap (x 20..40, y 10..30).
    after->removeFromParent();
    runOneFrame(scene);
    EXPECT_TRUE(near(pixel(30, 20), kRed));
    EXPECT_TRUE(near(pixel(50, 20), kBlack));
    EXPECT_TRUE(near(pixel(30, 35), kBlack));
    EXPECT_TRUE(near(pixel(10, 20), kBlack));
}

} // namespace
} // namespace testing
} // namespace tessera
