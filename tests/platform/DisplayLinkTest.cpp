/*
 * Steps a simulated display refresh and checks everything driven by it: links on the main run
 * loop, the director caller that owns one such link, and the director and view that a tick makes
 * draw and present. The fixture switches the shared loop to a deterministic clock, so run(n)
 * delivers a known number of refreshes and the tests can compare exact fire, link and frame
 * counts. Loop, caller and director are shared by the whole process, so links and callers must be
 * taken down before the next test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/host/TSHostDisplayLink.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"
#include "tessera/platform/ios/TSEAGLView-ios.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"

namespace tessera {
namespace {

using host::HostDisplayLink;
using host::HostRunLoop;

class DisplayLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        _loop = HostRunLoop::getMain();
        _loop->reset();
        _loop->setDeterministic(true);
    }
    // The caller goes first because destroying it takes its link off the loop; the loop is then
    // reset with no caller still attached.
    void TearDown() override {
        TSDirectorCaller::destroy();
        _loop->reset();
        _loop->setDeterministic(false);
    }
    HostRunLoop* _loop = nullptr;
};

struct IntervalCase {
    int interval;
    int refreshes;
    // For intervals of 1 and up this is refreshes / interval rounded down: 60 / 15 gives 4, and 14
    // / 15 gives 0 because the first fire comes at the end of an interval.
    uint64_t fires;
};

class DisplayLinkIntervalTest : public DisplayLinkTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(DisplayLinkIntervalTest, FiresOnceEveryIntervalRefreshes) {
    const IntervalCase& c = GetParam();
    int calls = 0;
    HostDisplayLink* link = HostDisplayLink::create([&calls] { ++calls; });
    link->setFrameInterval(c.interval);
    link->addToRunLoop();
    _loop->run(uint64_t(c.refreshes));
    EXPECT_EQ(uint64_t(calls), c.fires);
    EXPECT_EQ(link->getFireCount(), c.fires);
    // Takes the link off the shared loop, so the callback cannot run once the local counter it
    // captures is gone.
    link->invalidate();
}

INSTANTIATE_TEST_SUITE_P(Intervals, DisplayLinkIntervalTest,
                         ::testing::Values(IntervalCase{1, 60, 60}, IntervalCase{2, 60, 30},
                                           IntervalCase{15, 60, 4}, IntervalCase{15, 14, 0},
                                           // Below 1 the link fires on every refresh.
                                           IntervalCase{0, 10, 10}));

TEST_F(DisplayLinkTest, DeterministicClockStepsOneSixtiethPerRefresh) {
    EXPECT_DOUBLE_EQ(_loop->now(), 0.0);
    _loop->run(90);
    EXPECT_DOUBLE_EQ(_loop->now(), 1.5);
    EXPECT_EQ(_loop->getRefreshCount(), 90u);
}

TEST_F(DisplayLinkTest, InvalidatedLinkNeverFiresAgainEvenFromItsOwnCallback) {
    int calls = 0;
    HostDisplayLink* link = nullptr;
    link = HostDisplayLink::create([&] {
        ++calls;
        link->invalidate();
    });
    // The callback invalidates the link, and the test still reads it afterwards, so it holds its
    // own reference.
    link->retain();
    link->addToRunLoop();
    _loop->run(5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(link->isValid());
    EXPECT_EQ(_loop->getDisplayLinkCount(), 0u);
    link->release();
}

TEST_F(DisplayLinkTest, StopEndsRunFromACallback) {
    int calls = 0;
    HostDisplayLink* link = HostDisplayLink::create([&] {
        // run() without a count goes on until stopped, so this call is what lets the test end.
        if (++calls == 3) _loop->stop();
    });
    link->addToRunLoop();
    _loop->run();
    EXPECT_EQ(calls, 3);
    link->invalidate();
}

TEST_F(DisplayLinkTest, AnimationIntervalMapsToRefreshesPerFrame) {
    struct {
        // The float 1/60 is not exactly 1/60 once widened to double, yet it must still map to 1;
        // 0.25 s * 60 refreshes a second gives 15.
        float seconds;
        int interval;
    } cases[] = {{1.0f / 60, 1}, {0.25f, 15}, {1.0f / 30, 2}};
    TSDirectorCaller* caller = TSDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller->getInterval(), 1);
    for (const auto& c : cases) {
        caller->setAnimationInterval(double(c.seconds));
        EXPECT_EQ(caller->getInterval(), c.interval) << c.seconds;
        // Setting the interval is enough to create a link; startMainLoop is not called here.
        ASSERT_NE(caller->getDisplayLink(), nullptr);
        EXPECT_EQ(caller->getDisplayLink()->getFrameInterval(), c.interval);
    }
}

TEST_F(DisplayLinkTest, EachIntervalChangeReplacesTheLinkSoOnlyOneTicks) {
    TSDirectorCaller* caller = TSDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(1.0 / 60);
    HostDisplayLink* first = caller->getDisplayLink();
    // Keeps the replaced link alive so that its state can be read below.
    first->retain();
    caller->setAnimationInterval(0.25);
    caller->startMainLoop();
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(_loop->getDisplayLinkCount(), 1u);
    _loop->run(60);
    // Left on the loop, the first link would have fired 60 times at interval 1.
    EXPECT_EQ(first->getFireCount(), 0u);
    EXPECT_EQ(caller->getDisplayLink()->getFireCount(), 4u) << "0.25 s per frame is 4 frames a second";
    first->release();

    caller->stopMainLoop();
    EXPECT_EQ(caller->getDisplayLink(), nullptr);
    EXPECT_EQ(_loop->getDisplayLinkCount(), 0u);
}

TEST_F(DisplayLinkTest, DestroyStopsTheClock) {
    TSDirectorCaller::sharedDirectorCaller()->startMainLoop();
    EXPECT_EQ(_loop->getDisplayLinkCount(), 1u);
    TSDirectorCaller::destroy();
    EXPECT_EQ(_loop->getDisplayLinkCount(), 0u);
    // A new shared caller starts over at interval 1.
    EXPECT_EQ(TSDirectorCaller::sharedDirectorCaller()->getInterval(), 1);
}

// The clock keeps ticking while the director's animation is stopped (the app in the
// background): ticks then draw and present nothing, and frames resume on restart.
TEST_F(DisplayLinkTest, StoppedAnimationDrawsNothingUntilRestarted) {
    std::unique_ptr<AutoreleasePool> pool(new AutoreleasePool("display link test"));
    GLViewImpl* view = GLViewImpl::createWithRect("t", Rect(0, 0, 32, 32));
    ASSERT_NE(view, nullptr);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    director->startAnimation();
    TSDirectorCaller* caller = TSDirectorCaller::sharedDirectorCaller();
    caller->startMainLoop();

    // The director may have drawn frames in earlier tests, so counts are compared with a starting
    // value.
    const unsigned int frames0 = director->getTotalFrames();
    const uint64_t presents0 = view->getTSEAGLView()->getPresentCount();
    _loop->run(3);
    EXPECT_EQ(director->getTotalFrames(), frames0 + 3);
    EXPECT_EQ(view->getTSEAGLView()->getPresentCount(), presents0 + 3);

    director->stopAnimation();
    _loop->run(4);
    // The link fires for all 3 + 4 refreshes, while the frame count stays at 3.
    EXPECT_EQ(caller->getDisplayLink()->getFireCount(), 7u);
    EXPECT_EQ(director->getTotalFrames(), frames0 + 3);
    EXPECT_EQ(view->getTSEAGLView()->getPresentCount(), presents0 + 3);

    director->startAnimation();
    _loop->run(2);
    // 3 + 2 frames: the four ticks that passed while stopped are not made up.
    EXPECT_EQ(director->getTotalFrames(), frames0 + 5);

    // Stops the ticks first, then clears the director's and the platform's view pointers, so
    // neither refers to the view when the pool drains.
    caller->stopMainLoop();
    director->setOpenGLView(nullptr);
    setPlatformFallbackView(nullptr);
    pool.reset();
}

} // namespace
} // namespace tessera
