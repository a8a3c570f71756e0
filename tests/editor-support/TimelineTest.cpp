/*
 * Drives timelines through seeks and steps and checks which key frames they enter and what
 * percentage they apply. The seek and step tests fill a timeline with frames that write each call
 * into the fixture's log, move it, then compare the log taken since the last look. The log
 * therefore has to be emptied between moves, or earlier entries would show up in later
 * expectations. The last two tests cover empty or unordered timelines and the ownership of cloned
 * and removed frames.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/editor-support/studio/timeline/TSTimeline.h"

namespace {

namespace tl = studio::timeline;

// Records what the timeline does to it: "enter <index> -> <next index> @<current>", "apply <percent>".
class TimelineRecordingFrame : public tl::Frame {
public:
    TimelineRecordingFrame(std::vector<std::string>* log, unsigned int index, bool enterWhenPassed) : _log(log)
    {
        _frameIndex = index;
        _enterWhenPassed = enterWhenPassed;
    }
    void onEnterFrame(Frame* nextFrame, int currentFrameIndex) override
    {
        _log->push_back("enter " + std::to_string(_frameIndex) + " -> " + std::to_string(nextFrame->getFrameIndex()) +
                        " @" + std::to_string(currentFrameIndex));
    }
    Frame* clone() override { return tessera::autoreleased(new TimelineRecordingFrame(_log, _frameIndex, _enterWhenPassed)); }

protected:
    void applyPercent(float percent) override
    {
        char text[32];
        std::snprintf(text, sizeof(text), "apply %.3f", percent);
        _log->push_back(text);
    }

private:
    // Not owned: it points at the fixture's log, which a clone of the frame shares.
    std::vector<std::string>* _log;
};

class TimelineTest : public ::testing::Test {
protected:
    tessera::AutoreleasePool _pool{"timeline"};
    std::vector<std::string> _log;

    tl::Timeline* timeline(std::initializer_list<unsigned int> indexes, unsigned int passedIndex = ~0u)
    {
        auto* result = tl::Timeline::create();
        for (unsigned int index : indexes) {
            // The default passedIndex matches none of the indexes used here, so without it no
            // frame asks to be entered when passed.
            result->addFrame(tessera::autoreleased(new TimelineRecordingFrame(&_log, index, index == passedIndex)));
        }
        return result;
    }

    std::vector<std::string> take()
    {
        std::vector<std::string> result;
        // Swapping leaves the log empty, so the next expectation sees only new calls.
        result.swap(_log);
        return result;
    }
};

TEST_F(TimelineTest, GotoFrameSeeksTheGoverningKeyFrame)
{
    auto* track = timeline({4, 10, 20});
    track->gotoFrame(2);
    // Before the first key frame that frame is its own successor, and the percentage counts from
    // zero: 2 / 4 = 0.5.
    EXPECT_EQ(take(), (std::vector<std::string>{"enter 4 -> 4 @2", "apply 0.500"}));
    track->gotoFrame(25);
    // Past the last key frame there is no span to measure, so the percentage is 0.
    EXPECT_EQ(take(), (std::vector<std::string>{"enter 20 -> 20 @25", "apply 0.000"}));
    track->gotoFrame(13);
    EXPECT_EQ(take(), (std::vector<std::string>{"enter 10 -> 20 @13", "apply 0.300"}));
    track->gotoFrame(15); // same key frame: applied, not entered again
    EXPECT_EQ(take(), (std::vector<std::string>{"apply 0.500"}));
    track->gotoFrame(5);
    // The span from 4 to 10 gives (5 - 4) / 6 = 0.167.
    EXPECT_EQ(take(), (std::vector<std::string>{"enter 4 -> 10 @5", "apply 0.167"}));
}

TEST_F(TimelineTest, StepToFrameEntersPassedFramesThatAskForIt)
{
    auto* track = timeline({0, 3, 6, 9}, 3);
    track->gotoFrame(0);
    take();
    track->stepToFrame(1); // inside the span: only applied
    EXPECT_EQ(take(), (std::vector<std::string>{"apply 0.333"}));
    track->stepToFrame(7);
    // Frame 3 is passed on the way and is told its own index, while the governing frame 6 is told
    // the target, 7.
    EXPECT_EQ(take(), (std::vector<std::string>{"enter 3 -> 6 @3", "enter 6 -> 9 @7", "apply 0.333"}));
    track->stepToFrame(12);
    // The last key frame is reported at its own index 9, not at the target 12.
    EXPECT_EQ(take(), (std::vector<std::string>{"enter 9 -> 9 @9", "apply 0.000"}));
    // Backwards: the walk wraps through the first frame, entering the passed frame again.
    track->stepToFrame(7);
    EXPECT_EQ(take(), (std::vector<std::string>{"enter 3 -> 6 @3", "enter 6 -> 9 @7", "apply 0.333"}));
}

TEST_F(TimelineTest, ASingleKeyFrameIsEnteredOnceByTheSeek)
{
    auto* track = timeline({0});
    track->gotoFrame(0);
    EXPECT_EQ(take(), (std::vector<std::string>{"enter 0 -> 0 @0", "apply 0.000"}));
    for (int frame = 1; frame < 5; ++frame) track->stepToFrame(frame);
    EXPECT_EQ(take(), (std::vector<std::string>(4, "apply 0.000")));
}

TEST_F(TimelineTest, EmptyAndUnorderedTimelinesDoNothingHarmful)
{
    auto* empty = tl::Timeline::create();
    empty->gotoFrame(3);
    empty->stepToFrame(3);
    auto* unordered = timeline({10, 2, 5});
    unordered->gotoFrame(4);
    unordered->stepToFrame(7);
    unordered->stepToFrame(1);
    SUCCEED();
}

TEST_F(TimelineTest, CloneCopiesTagAndFramesButNotTheNode)
{
    auto* track = timeline({1, 2});
    track->setActionTag(7);
    auto* clone = track->clone();
    EXPECT_EQ(clone->getActionTag(), 7);
    ASSERT_EQ(clone->getFrames().size(), 2);
    EXPECT_EQ(clone->getFrames().at(1)->getTimeline(), clone);
    EXPECT_EQ(clone->getFrames().at(1)->getFrameIndex(), 2u);

    tl::Frame* removed = track->getFrames().at(0);
    // The test holds its own reference, because the frame is still read after the timeline has let
    // go of it.
    removed->retain();
    track->removeFrame(removed);
    EXPECT_EQ(removed->getTimeline(), nullptr);
    EXPECT_EQ(track->getFrames().size(), 1);
    removed->release();
}

} // namespace
