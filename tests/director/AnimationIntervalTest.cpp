// The frame interval a game asks for: one the frame clock cannot wait out (not a number,
// not positive, or past a day) would stop the frames for good. The director and the
// application refuse it with a log line and keep the interval they had.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "DirectorTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/platform/TSApplication.h"
#include "tessera/platform/host/TSHostDevice.h"
#include "tessera/platform/host/TSHostDisplayLink.h"
#include "tessera/platform/ios/TSDirectorCaller-ios.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

struct IntervalCase {
    const char* name;
    float seconds;
    bool usable;
};

const float kDay = 86400.0f;
const IntervalCase kIntervals[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN(), false},
    {"infinity", std::numeric_limits<float>::infinity(), false},
    {"minus infinity", -std::numeric_limits<float>::infinity(), false},
    {"zero", 0.0f, false},
    {"minus zero", -0.0f, false},
    {"negative", -1.0f / 60, false},
    {"the smallest positive", std::numeric_limits<float>::denorm_min(), true},
    {"a thirtieth", 1.0f / 30, true},
    {"a day", kDay, true},
    {"just past a day", std::nextafter(kDay, std::numeric_limits<float>::infinity()), false},
    {"the largest float", std::numeric_limits<float>::max(), false},
};

class AnimationIntervalTest : public DirectorFixture {};

TEST_F(AnimationIntervalTest, TheDirectorRefusesIntervalsItCannotWaitOut) {
    for (const IntervalCase& c : kIntervals) {
        SCOPED_TRACE(c.name);
        _director->setAnimationInterval(1.0f / 60);
        LogCapture log;
        _director->setAnimationInterval(c.seconds);
        if (c.usable) {
            EXPECT_EQ(_director->getAnimationInterval(), double(c.seconds));
            EXPECT_EQ(log.count("Director: refusing an animation interval"), 0);
        } else {
            EXPECT_EQ(_director->getAnimationInterval(), double(1.0f / 60));
            EXPECT_EQ(log.count("Director: refusing an animation interval"), 1);
        }
    }
}

class TestApp : public Application {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override {}
    void willEnterForeground() override {}
};

class ApplicationIntervalTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetDevice();
        host::HostRunLoop::getMain()->reset();
    }
    void TearDown() override {
        TSDirectorCaller::destroy();
        host::HostRunLoop::getMain()->reset();
        host::resetDevice();
    }
};

// The frame clock counts display refreshes per frame (trunc(seconds x 60)); a refused
// interval leaves it counting as before, and the clock keeps ticking.
TEST_F(ApplicationIntervalTest, TheApplicationRefusesIntervalsItCannotWaitOut) {
    TestApp app;
    for (const IntervalCase& c : kIntervals) {
        SCOPED_TRACE(c.name);
        app.setAnimationInterval(2.0f / 60);
        ASSERT_EQ(TSDirectorCaller::sharedDirectorCaller()->getInterval(), 2);
        LogCapture log;
        app.setAnimationInterval(c.seconds);
        const int interval = TSDirectorCaller::sharedDirectorCaller()->getInterval();
        if (c.usable) {
            EXPECT_EQ(log.count("Application: refusing an animation interval"), 0);
            EXPECT_EQ(interval, int(double(c.seconds) * 60.0));
        } else {
            EXPECT_EQ(log.count("Application: refusing an animation interval"), 1);
            EXPECT_EQ(interval, 2);
        }
        EXPECT_EQ(host::HostRunLoop::getMain()->getDisplayLinkCount(), 1u) << "one clock runs";
    }
}

} // namespace
