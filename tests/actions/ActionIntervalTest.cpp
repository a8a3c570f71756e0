/*
 * Checks how an interval action turns frame times into progress from 0 to 1, and when it counts as
 * done. A probe is started on the fixture's node and stepped by hand, without a manager, and its
 * last progress is read back. The first step after a start counts no time, so the frame counts
 * here are one higher than duration times frame rate.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <vector>

#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"

#include "actions/ActionProbe.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

class ActionIntervalTest : public ::testing::Test {
protected:
    void SetUp() override { node = Node::create(); }
    void TearDown() override { pool.clear(); }

    AutoreleasePool pool;
    Node* node = nullptr;
    CallLog log;
};

TEST_F(ActionIntervalTest, ProgressPerFrame) {
    struct Case {
        const char* name;
        float duration;
        std::vector<float> frames;    // frame times handed to step
        // Read with the index of frames, so both lists need the same length. With duration 1,
        // frames 0.75, 0.25 and 0.5 give 0, 0.25 and 0.75.
        std::vector<float> progress;  // the update after each step
        bool doneAtEnd;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"zero duration", 0, {0.5f, 1.0f / 60}, {0, 1}, true},
        {"first frame dropped", 1, {0.75f, 0.25f, 0.5f}, {0, 0.25f, 0.75f}, false},
        {"overshoot clamps", 1, {0, 0.6f, 0.6f}, {0, 0.6f, 1}, true},
        {"negative frame", 1, {0, -0.5f}, {0, 0}, false},
        {"not a number", 1, {0, nan}, {0, 1}, false},
        {"negative duration", -1, {0, 0.1f}, {0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* action = ProbeInterval::create(c.duration, &log, "m");
        action->startWithTarget(node);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            action->step(c.frames[i]);
            // NaN equals nothing in this comparison, so the NaN row passes only if the action
            // turns that frame into a real progress of 1.
            EXPECT_FLOAT_EQ(action->lastT, c.progress[i]) << "frame " << i;
        }
        EXPECT_EQ(action->isDone(), c.doneAtEnd);
    }
}

TEST_F(ActionIntervalTest, ZeroDurationIsStoredAsTheSmallestStep) {
    auto* delay = DelayTime::create(0);
    EXPECT_EQ(delay->getDuration(), FLT_EPSILON);
    EXPECT_EQ(DelayTime::create(-2)->getDuration(), -2);
    delay->startWithTarget(node);
    delay->step(1.0f / 60);
    // Even a duration of FLT_EPSILON outlasts the first step, which counts no time; the second
    // adds 1/60 s, far more than is needed.
    EXPECT_FALSE(delay->isDone());
    delay->step(1.0f / 60);
    EXPECT_TRUE(delay->isDone());
}

TEST_F(ActionIntervalTest, OneSecondAtSixtyFramesASecond) {
    auto* action = ProbeInterval::create(1, &log, "m");
    action->startWithTarget(node);
    int frames = 0;
    // The cap of 100 ends the loop if the action never finishes. Frame 31 is the uncounted first
    // one plus 30/60 s, hence progress 0.5.
    while (!action->isDone() && frames < 100) {
        action->step(1.0f / 60);
        ++frames;
        if (frames == 31) {
            EXPECT_NEAR(action->lastT, 0.5f, 1e-5f);
        }
    }
    EXPECT_GE(frames, 61);
    EXPECT_LE(frames, 62);  // the float sum of 1/60 may fall just short at 61
    EXPECT_FLOAT_EQ(action->lastT, 1);
}

TEST_F(ActionIntervalTest, StartingAgainResetsTheClock) {
    auto* action = ProbeInterval::create(1, &log, "m");
    action->startWithTarget(node);
    runFrames(action, 3, 0.4f);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0.8f);
    action->startWithTarget(node);
    EXPECT_FLOAT_EQ(action->getElapsed(), 0);
    action->step(0.4f);
    EXPECT_FLOAT_EQ(action->lastT, 0);  // a first tick again
    action->setAmplitudeRate(5);
    EXPECT_FLOAT_EQ(action->getAmplitudeRate(), 0);
}

TEST_F(ActionIntervalTest, DelayTimeCloneAndReverseKeepTheDuration) {
    auto* delay = DelayTime::create(1.5f);
    EXPECT_FLOAT_EQ(delay->clone()->getDuration(), 1.5f);
    EXPECT_FLOAT_EQ(delay->reverse()->getDuration(), 1.5f);
    auto* extra = ExtraAction::create();
    // Exactly 0, unlike a DelayTime created with 0, which stores FLT_EPSILON.
    EXPECT_EQ(extra->getDuration(), 0);
    EXPECT_TRUE(extra->isDone());
    EXPECT_NE(extra->clone(), nullptr);
    EXPECT_NE(extra->reverse(), nullptr);
}

}  // namespace
