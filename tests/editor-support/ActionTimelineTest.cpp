/*
 * Builds timelines in code, drives them by calling step directly and checks the frames reached,
 * the callbacks run and the nodes moved. A test binds an action with startWithTarget, which
 * matches each timeline's action tag with the tag in a node's ComExtensionData component, then
 * sets a range with gotoFrameAndPlay or play. Each step adds time at 60 frames per second, and the
 * current frame is that time cut to a whole number. No scheduler is involved, so a test controls
 * exactly how much time passes.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSObjectFactory.h"
#include "tessera/editor-support/studio/TSComExtensionData.h"
#include "tessera/editor-support/studio/timeline/TSActionTimeline.h"
#include "tessera/scene2d/TSNode.h"

namespace {

namespace tl = studio::timeline;

// The helpers agree on tag 1: action() animates whatever node taggedNode(1) made, once
// startWithTarget has joined the two.
class ActionTimelineTest : public ::testing::Test {
protected:
    tessera::AutoreleasePool _pool{"action timeline"};

    // The tag goes into the extension component and not into Node::setTag, which has no part in
    // binding timelines.
    static tessera::Node* taggedNode(int actionTag)
    {
        auto* node = tessera::Node::create();
        auto* extension = studio::ComExtensionData::create();
        extension->setActionTag(actionTag);
        node->addComponent(extension);
        return node;
    }

    // A position timeline for `tag`: x goes 0 -> 100 over frames 0 -> 10.
    static tl::Timeline* positionTimeline(int tag)
    {
        auto* timeline = tl::Timeline::create();
        timeline->setActionTag(tag);
        // Keeps its created values, frame 0 and x 0. With the last key at frame 10 and x 100, each
        // frame is worth 10: frame 5 gives 50, and frames after 10 stay at 100.
        auto* first = tl::PositionFrame::create();
        auto* last = tl::PositionFrame::create();
        last->setFrameIndex(10);
        last->setX(100);
        timeline->addFrame(first);
        timeline->addFrame(last);
        return timeline;
    }

    // The duration is independent of the keys, which end at frame 10. A duration of 60 leaves 50
    // frames in which the node holds still.
    tl::ActionTimeline* action(int duration)
    {
        auto* result = tl::ActionTimeline::create();
        result->setDuration(duration);
        result->addTimeline(positionTimeline(1));
        return result;
    }
};

TEST_F(ActionTimelineTest, TheFrameIsTheTruncatedTimeAndSkippedFramesGetNoCallback)
{
    auto* node = taggedNode(1);
    auto* timeline = action(60);
    timeline->startWithTarget(node);
    std::vector<int> landed;
    // The key "k" is reused on every frame without clashing, as callbacks are kept per frame. The
    // loop variable is captured by value so that each callback records its own frame.
    for (int frame = 0; frame <= 12; ++frame) {
        timeline->addFrameEndCallFunc(frame, "k", [&landed, frame] { landed.push_back(frame); });
    }
    // Jumping to frame 0 runs no callback for it, which is why 0 is missing from the landed
    // frames.
    timeline->gotoFrameAndPlay(0, 60, false);
    std::vector<int> frames;
    for (int i = 0; i < 4; ++i) {
        // 0.05 s is three frames on paper, but the float sums fall slightly short of 3, 6, 9 and
        // 12, so truncation gives 2, 5, 8 and 11. The frames in between are passed without their
        // callbacks.
        timeline->step(0.05f);
        frames.push_back(timeline->getCurrentFrame());
    }
    EXPECT_EQ(frames, (std::vector<int>{2, 5, 8, 11}));
    EXPECT_EQ(landed, (std::vector<int>{2, 5, 8, 11}));
    EXPECT_FLOAT_EQ(node->getPosition().x, 100); // past the last key frame
}

TEST_F(ActionTimelineTest, StartBindsTimelinesThroughTheComponentTag)
{
    auto* root = taggedNode(5);
    auto* child = taggedNode(1);
    auto* other = tessera::Node::create();
    root->addChild(child);
    root->addChild(other);
    // A component of another class under the same name binds nothing.
    auto* impostor = tessera::Component::create();
    impostor->setName("ComExtensionData");
    other->addComponent(impostor);

    auto* timeline = action(10);
    // Several timelines may share one tag and then all drive the same node. A tag that no node
    // carries, such as 9, leaves its timeline with a null node and is no error.
    auto* twin = positionTimeline(1);
    auto* orphan = positionTimeline(9);
    timeline->addTimeline(twin);
    timeline->addTimeline(orphan);
    // The node's own tag is copied to the action at start; it must be set before then and is
    // unrelated to action tags.
    root->setTag(77);
    timeline->startWithTarget(root);
    EXPECT_EQ(timeline->getTag(), 77);
    EXPECT_EQ(timeline->getTimelines().at(0)->getNode(), child);
    EXPECT_EQ(twin->getNode(), child);
    EXPECT_EQ(orphan->getNode(), nullptr);

    // Pausing on a frame still applies its pose: halfway from 0 to 100 is 50.
    timeline->gotoFrameAndPause(5);
    EXPECT_FLOAT_EQ(child->getPosition().x, 50);
    EXPECT_FALSE(timeline->isPlaying());
}

TEST_F(ActionTimelineTest, WithoutLoopTheEndRunsItsCallbacksOnceAndStays)
{
    auto* node = taggedNode(1);
    auto* timeline = action(10);
    timeline->startWithTarget(node);
    int lastFrame = 0;
    int endCalls = 0;
    timeline->setLastFrameCallFunc([&lastFrame] { ++lastFrame; });
    timeline->addFrameEndCallFunc(10, "end", [&endCalls] { ++endCalls; });
    timeline->gotoFrameAndPlay(0, 10, false);
    // Thirty steps cover three times the ten-frame range, so a callback repeated after the end
    // would show in the counts.
    for (int i = 0; i < 30; ++i) timeline->step(1.f / 60);
    EXPECT_EQ(lastFrame, 1);
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(timeline->getCurrentFrame(), 10);
    EXPECT_FALSE(timeline->isPlaying());
    // Reaching the end stops playback but does not finish the action: isPlaying and isDone are
    // separate states.
    EXPECT_FALSE(timeline->isDone());
}

TEST_F(ActionTimelineTest, TheEndIsReachedWhateverTheRoundingOfSummedFrameTimes)
{
    // From frame 2, six steps of 1/60 s sum to a hair less than frame 6's time.
    auto* timeline = action(20);
    timeline->startWithTarget(taggedNode(1));
    int lastFrame = 0;
    timeline->setLastFrameCallFunc([&lastFrame] { ++lastFrame; });
    timeline->gotoFrameAndPlay(2, 6, false);
    // Only four frames lie between 2 and 6. The surplus steps must neither move past frame 6 nor
    // report the end again.
    for (int i = 0; i < 20; ++i) timeline->step(1.f / 60);
    EXPECT_EQ(timeline->getCurrentFrame(), 6);
    EXPECT_EQ(lastFrame, 1);
}

TEST_F(ActionTimelineTest, ALoopRestartsWithoutCallbacks)
{
    auto* node = taggedNode(1);
    auto* timeline = action(10);
    timeline->startWithTarget(node);
    int endCalls = 0;
    timeline->addFrameEndCallFunc(10, "end", [&endCalls] { ++endCalls; });
    timeline->gotoFrameAndPlay(0, 10, true);
    // Accepted because 8 lies inside the range set just before; a frame outside it would be
    // ignored.
    timeline->setCurrentFrame(8);
    timeline->step(4.f / 60); // from frame 8 past frame 11: restarts at 0
    // The overshoot is thrown away and not carried into the next round, so the frame is exactly 0.
    EXPECT_EQ(timeline->getCurrentFrame(), 0);
    // Frame 10 was jumped over, and the restart does not make up for its callback.
    EXPECT_EQ(endCalls, 0);
    EXPECT_TRUE(timeline->isPlaying());
    EXPECT_FLOAT_EQ(node->getPosition().x, 0);
}

// Two separate conditions: the first action has a duration but no timelines, the second a timeline
// but duration 0. In both, a step worth about six frames leaves the frame at 0.
TEST_F(ActionTimelineTest, NothingAdvancesWithoutDurationOrTimelines)
{
    auto* empty = tl::ActionTimeline::create();
    empty->setDuration(10);
    empty->gotoFrameAndPlay(0, 10, true);
    empty->step(0.1f);
    EXPECT_EQ(empty->getCurrentFrame(), 0);

    auto* zero = action(0);
    zero->startWithTarget(taggedNode(1));
    zero->gotoFrameAndPlay(0, 10, true);
    zero->step(0.1f);
    EXPECT_EQ(zero->getCurrentFrame(), 0);
}

TEST_F(ActionTimelineTest, EventFramesPassedFireBeforeTheLandedFramesCallbacks)
{
    auto* node = taggedNode(1);
    auto* timeline = action(20);
    auto* events = tl::Timeline::create();
    events->setActionTag(1);
    // Gives the track a key at frame 0, so the events at 3 and 15 are entered by passing them and
    // not by starting on them.
    auto* first = tl::EventFrame::create();
    auto* hit = tl::EventFrame::create();
    hit->setFrameIndex(3);
    hit->setEvent("hit");
    auto* late = tl::EventFrame::create();
    late->setFrameIndex(15); // past the end of the range played: never raised
    late->setEvent("late");
    events->addFrame(first);
    events->addFrame(hit);
    events->addFrame(late);
    timeline->addTimeline(events);
    timeline->startWithTarget(node);

    std::vector<std::string> log;
    // The callback receives the base type. The cast holds because the event track contains nothing
    // but EventFrame objects.
    timeline->setFrameEventCallFunc([&log](tl::Frame* frame) {
        log.push_back("event " + static_cast<tl::EventFrame*>(frame)->getEvent());
    });
    // Registered as "b" then "a" but run as "a" then "b": callbacks on one frame go in the order
    // of their keys.
    timeline->addFrameEndCallFunc(5, "b", [&log] { log.push_back("end b"); });
    timeline->addFrameEndCallFunc(5, "a", [&log] { log.push_back("end a"); });
    timeline->gotoFrameAndPlay(0, 10, false);
    // The jump to frame 0 may already have reported that key, so the log is emptied to leave what
    // the step causes.
    log.clear();
    // Five and a half frames truncate to 5, and the spare half keeps rounding away from the
    // boundary.
    timeline->step(5.5f / 60); // jumps over frame 3 onto frame 5
    EXPECT_EQ(log, (std::vector<std::string>{"event hit", "end a", "end b"}));
    // Runs well past the end at 10. The log must stay at three entries: frame 5 is not landed on
    // twice and frame 15 is out of range.
    for (int i = 0; i < 20; ++i) timeline->step(1.f / 60);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(ActionTimelineTest, AnimationInfosKeepTheFirstAndMissingOnesAreEmpty)
{
    auto* timeline = action(60);
    int first = 0;
    int second = 0;
    tl::AnimationInfo walk("walk", 5, 20);
    walk.endCallback = [&first] { ++first; };
    timeline->addAnimationInfo(walk);
    // The name is taken, so this whole entry is discarded, including its range and its callback.
    tl::AnimationInfo again("walk", 0, 3);
    again.endCallback = [&second] { ++second; };
    timeline->addAnimationInfo(again);
    EXPECT_EQ(timeline->getAnimationInfo("walk").startIndex, 5);
    // Asking for a missing name returns an empty record and does not fail, so this call is the way
    // to tell the two apart.
    EXPECT_FALSE(timeline->IsAnimationInfoExists("run"));
    EXPECT_EQ(timeline->getAnimationInfo("run").name, "");
    EXPECT_EQ(timeline->getAnimationInfo("run").endIndex, 0);

    timeline->startWithTarget(taggedNode(1));
    timeline->play("walk", false);
    EXPECT_EQ(timeline->getStartFrame(), 5);
    EXPECT_EQ(timeline->getEndFrame(), 20);
    timeline->setCurrentFrame(30); // outside the range: ignored
    EXPECT_EQ(timeline->getCurrentFrame(), 5);
    // The range 5 to 20 needs 15 frames; 40 steps finish it with room to spare, and the end
    // callback still runs once.
    for (int i = 0; i < 40; ++i) timeline->step(1.f / 60);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);

    // Removing the info takes its end callback away too: playing the same range by frame numbers
    // reaches frame 20 without calling it.
    timeline->removeAnimationInfo("walk");
    timeline->gotoFrameAndPlay(5, 20, false);
    for (int i = 0; i < 40; ++i) timeline->step(1.f / 60);
    EXPECT_EQ(first, 1);
}

TEST_F(ActionTimelineTest, CloneGroupsTimelinesByTagAndKeepsInfos)
{
    auto* timeline = tl::ActionTimeline::create();
    timeline->setDuration(30);
    timeline->setTimeSpeed(2);
    // Added as 3 then 1, while the clone lists 1 then 3. Position 0 in the clone therefore
    // corresponds to position 1 in the original, which the frame comparison below relies on.
    timeline->addTimeline(positionTimeline(3));
    timeline->addTimeline(positionTimeline(1));
    timeline->addAnimationInfo(tl::AnimationInfo("idle", 0, 4));
    // Gives the original a playing state, so that the last two checks can show that playback and
    // its range are not cloned.
    timeline->gotoFrameAndPlay(2, 9, true);
    auto* clone = timeline->clone();
    ASSERT_EQ(clone->getTimelines().size(), 2);
    EXPECT_EQ(clone->getTimelines().at(0)->getActionTag(), 1);
    EXPECT_EQ(clone->getTimelines().at(1)->getActionTag(), 3);
    EXPECT_EQ(clone->getTimelines().at(0)->getFrames().size(), 2);
    EXPECT_NE(clone->getTimelines().at(0)->getFrames().at(1), timeline->getTimelines().at(1)->getFrames().at(1));
    // A cloned timeline must point back to the clone; a pointer to the original would tie it to
    // the wrong action.
    EXPECT_EQ(clone->getTimelines().at(0)->getActionTimeline(), clone);
    EXPECT_EQ(clone->getDuration(), 30);
    EXPECT_EQ(clone->getTimeSpeed(), 2.f);
    EXPECT_TRUE(clone->IsAnimationInfoExists("idle"));
    EXPECT_FALSE(clone->isPlaying());
    EXPECT_EQ(clone->getEndFrame(), 0);
}

TEST_F(ActionTimelineTest, RemovingATimelineKeepsItsEmptyEntry)
{
    auto* timeline = action(10);
    tl::Timeline* track = timeline->getTimelines().at(0);
    // Removal drops the action's reference, so the track is held here to be examined afterwards
    // and released at the end.
    track->retain();
    timeline->removeTimeline(track);
    EXPECT_EQ(track->getActionTimeline(), nullptr);
    EXPECT_TRUE(timeline->getTimelines().empty());
    timeline->startWithTarget(taggedNode(1));
    timeline->gotoFrameAndPlay(0, 10, true);
    timeline->step(0.1f); // an empty entry still counts as timelines present
    EXPECT_EQ(timeline->getCurrentFrame(), 5); // 0.1 s is just short of 6 frames of 1/60 s
    track->release();
}

TEST_F(ActionTimelineTest, ANestedActionPlaysItsRangeClippedToTheOuterTimeline)
{
    auto* inner = taggedNode(2);
    // Set before the nested action runs, because an action takes over its target's tag when it
    // starts.
    inner->setTag(42);
    auto* nested = tl::ActionTimeline::create();
    nested->setDuration(30);
    nested->addTimeline(positionTimeline(2));
    nested->addAnimationInfo(tl::AnimationInfo("swing", 4, 8));
    inner->runAction(nested);

    auto* outer = tl::ActionTimeline::create();
    outer->setDuration(60);
    auto* track = tl::Timeline::create();
    track->setActionTag(2);
    auto* frame = tl::InnerActionFrame::create();
    // From frame 50 the outer action has 10 of its 60 frames left, so the requested range 0 to 30
    // is cut to 0 to 10.
    frame->setFrameIndex(50);
    frame->setInnerActionType(tl::InnerActionFrame::NoLoopAction);
    frame->setStartFrameIndex(0);
    frame->setEndFrameIndex(30);
    track->addFrame(frame);
    outer->addTimeline(track);
    // Started directly and not through runAction, so the outer action moves when this test tells
    // it to.
    outer->startWithTarget(inner);
    outer->gotoFrameAndPlay(50, 60, false);
    EXPECT_TRUE(nested->isPlaying());
    EXPECT_EQ(nested->getStartFrame(), 0);
    EXPECT_EQ(nested->getEndFrame(), 10);

    struct Named {
        const char* name;
        int start, end;
    };
    // "-- ALL --" asks for the whole nested action and an unknown name falls back to it, so both
    // are cut to end at 10. "swing" lasts 4 frames, fits into the 10 left and keeps its own end.
    const Named names[] = {{"-- ALL --", 0, 10}, {"swing", 4, 8}, {"absent", 0, 30}};
    for (const auto& n : names) {
        // The name is set while the flag is on and the indexes while it is off. The last switch
        // back on makes the name decide, although a range of 0 to 30 is also stored.
        frame->setEnterWithName(true);
        frame->setAnimationName(n.name);
        frame->setEnterWithName(false);
        frame->setStartFrameIndex(0);
        frame->setEndFrameIndex(30);
        frame->setEnterWithName(true);
        // Called directly to enter the frame again without moving the outer action.
        frame->onEnterFrame(frame, 50);
        EXPECT_EQ(nested->getStartFrame(), n.start) << n.name;
        // Rows that start at 0 are expected to end at 10 whatever their own end says, because of
        // the cut.
        EXPECT_EQ(nested->getEndFrame(), n.start == 0 ? 10 : n.end) << n.name;
    }
    // Ends the nested action that runAction started, before the pool and the node go away.
    inner->stopAllActions();
}

TEST_F(ActionTimelineTest, ComExtensionDataDefaultsAndFactory)
{
    auto* component = studio::ComExtensionData::create();
    EXPECT_EQ(component->getName(), "ComExtensionData");
    EXPECT_EQ(component->getCustomProperty(), "");
    EXPECT_EQ(component->getActionTag(), 0);
    component->setActionTag(12);
    EXPECT_EQ(component->getActionTag(), 12);
    // Creates the object from its class name alone, so it works only if the class is registered
    // with the factory.
    tessera::Ref* made = tessera::ObjectFactory::getInstance()->createObject("ComExtensionData");
    EXPECT_NE(dynamic_cast<studio::ComExtensionData*>(made), nullptr);
}

TEST_F(ActionTimelineTest, ActionTimelineNodeAdoptsItsRoot)
{
    auto* parent = tessera::Node::create();
    auto* root = tessera::Node::create();
    parent->addChild(root);
    auto* timeline = action(10);
    // The root already has a parent here. Creating the node moves it over, and since a node has
    // one parent, the old one must end up without children.
    auto* node = tl::ActionTimelineNode::create(root, timeline);
    EXPECT_EQ(root->getParent(), node);
    EXPECT_EQ(node->getRoot(), root);
    EXPECT_EQ(node->getActionTimeline(), timeline);
    EXPECT_TRUE(parent->getChildren().empty());
}

} // namespace
