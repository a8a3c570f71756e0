/*
 * Tests the skeleton animation node: the poses it reaches, the order in which its listeners run
 * and the lifetime of listeners tied to one entry. Tests step the node by hand with chosen times,
 * and one lets whole frames run and reads the pixels. The fixture turns listener calls into lines
 * of text in a shared list, so a test compares the complete sequence, and clears the list when it
 * wants just what follows.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SkeletonTestSupport.h"
#include "support/LogCapture.h"
#include "tessera/editor-support/spine/TSSkeletonAnimation.h"
#include "tessera/editor-support/spine/runtime/TSSkeletal.h"

namespace {

using skeleton_test::atlas;
using skeleton_test::fixture;
namespace sk = tessera::skeletal;

// Exposes the per-entry listener set that nothing else in the engine installs.
class SkeletonAnimationProbe : public spine::SkeletonAnimation {
public:
    static SkeletonAnimationProbe* create() {
        auto* node = new SkeletonAnimationProbe();
        // After a failed init the node is not yet in an autorelease pool, so it is deleted
        // directly here.
        if (!node->initWithFile(fixture("twopages.json"), atlas(), 1)) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }
    using spine::SkeletonAnimation::trackEntryListeners;
};

// Starts from a fresh node whose listeners are already recording, so the start of the first
// animation is in the list too.
class SkeletonAnimationTest : public skeleton_test::SkeletonFrame {
protected:
    void SetUp() override {
        SkeletonFrame::SetUp();
        _node = spine::SkeletonAnimation::createWithFile(fixture("twopages.json"), atlas());
        ASSERT_NE(_node, nullptr);
        record(_node);
    }

    // Every listener call as a line: "start 0", "complete 0 2", "event 0 hit 7 2.5 boom".
    void record(spine::SkeletonAnimation* node) {
        // The listeners hold a pointer to the fixture and write to its list, so they must not be
        // called once the fixture is gone.
        node->setStartListener([this](int track) { add("start", track); });
        node->setEndListener([this](int track) { add("end", track); });
        node->setCompleteListener([this](int track, int loops) { add("complete", track, std::to_string(loops)); });
        node->setEventListener([this](int track, const sk::Event* e) {
            char values[64];
            // The event is turned into text at once and its pointer is not kept. The format drops
            // trailing zeros, so 2.5 prints as "2.5", and text beyond the buffer is cut off.
            std::snprintf(values, sizeof values, "%d %g %s", e->intValue, double(e->floatValue), e->stringValue.c_str());
            add("event", track, std::string(e->data->name.c_str()) + " " + values);
        });
    }
    void add(const char* kind, int track, const std::string& more = "") {
        std::string line = std::string(kind) + " " + std::to_string(track);
        if (!more.empty()) line += " " + more;
        // The animation on the track when the listener runs.
        const sk::TrackEntry* entry = sk::getCurrentTrackEntry(_node->getState(), track);
        // Without a current entry the line has no suffix, as in "end 0" after a track was cleared.
        if (entry != nullptr) line += " @" + std::string(entry->animation->name.c_str());
        _calls.push_back(line);
    }

    float armRotation() const { return _node->getSkeleton()->bones[1]->rotation; }

    spine::SkeletonAnimation* _node = nullptr;
    std::vector<std::string> _calls;
};

using SkeletonCalls = std::vector<std::string>;

TEST_F(SkeletonAnimationTest, UpdatePosesTheSkeletonAndItsWorldTransforms) {
    ASSERT_NE(_node->setAnimation(0, "wave", false), nullptr);
    _node->update(0.5f);
    // The arm turns evenly from 0 to 90 degrees in one second, so half a second gives 45. Other
    // tests rely on the same rate.
    EXPECT_NEAR(armRotation(), 45, 1e-3);
    const sk::Bone* arm = _node->getSkeleton()->bones[1];
    // The first column of the world matrix holds the cosine and sine of the arm's angle, here a
    // quarter of pi.
    EXPECT_NEAR(arm->m00, std::cos(3.14159265f / 4), 1e-5);
    EXPECT_NEAR(arm->m10, std::sin(3.14159265f / 4), 1e-5);
    EXPECT_NEAR(_node->getSkeleton()->time, 0.5f, 1e-6);
    // Past its end a non-looping entry holds its last pose.
    _node->update(2);
    EXPECT_NEAR(armRotation(), 90, 1e-3);
}

TEST_F(SkeletonAnimationTest, TimeScaleAppliesToClockAndState) {
    _node->setTimeScale(2);
    _node->setAnimation(0, "wave", false);
    // A step of 1/60 s at twice the speed is 1/30 s, and at 90 degrees a second that is 3 degrees.
    _node->update(1.0f / 60);
    EXPECT_NEAR(sk::getCurrentTrackEntry(_node->getState(), 0)->time, 1.0f / 30, 1e-6);
    EXPECT_NEAR(_node->getSkeleton()->time, 1.0f / 30, 1e-6);
    EXPECT_NEAR(armRotation(), 3, 1e-3);
}

TEST_F(SkeletonAnimationTest, LoopingEntryReportsEveryPassEventsFirstThenCompletions) {
    _node->setAnimation(0, "wave", true);
    // In 2.6 s the loop of one second passes its hit three times and its end twice. One update
    // reports them all, events before completions.
    _node->update(2.6f);
    EXPECT_EQ(_calls, (SkeletonCalls{"start 0 @wave", "event 0 hit 7 2.5 boom @wave", "event 0 hit 7 2.5 boom @wave",
                                     "event 0 hit 7 2.5 boom @wave", "complete 0 1 @wave", "complete 0 2 @wave"}));
    _calls.clear();
    // This reaches 3.1 s, which ends the third pass but comes before the hit of the fourth.
    _node->update(0.5f);
    EXPECT_EQ(_calls, (SkeletonCalls{"complete 0 3 @wave"}));
}

TEST_F(SkeletonAnimationTest, NonLoopingEntryCompletesOnceAndKeyedDefaultsApply) {
    _node->setAnimation(0, "hold", false);
    _node->update(0.2f);
    _node->update(0.1f);
    // Far beyond the end of the animation, yet neither the event nor the completion is reported a
    // second time.
    _node->update(5);
    EXPECT_EQ(_calls, (SkeletonCalls{"start 0 @hold", "event 0 hit 1 2.5 default @hold", "complete 0 1 @hold"}));
}

TEST_F(SkeletonAnimationTest, SettingEndsTheOldEntryAndTheNewOneIsCurrentAtItsStart) {
    _node->setAnimation(0, "wave", true);
    _node->setAnimation(0, "back", false);
    // The end of "wave" is reported when "back" is already current, so an end listener that looks
    // at the track sees the new entry.
    EXPECT_EQ(_calls, (SkeletonCalls{"start 0 @wave", "end 0 @back", "start 0 @back"}));
    _calls.clear();
    _node->clearTrack(0);
    EXPECT_EQ(_calls, (SkeletonCalls{"end 0"}));
    EXPECT_EQ(sk::getCurrentTrackEntry(_node->getState(), 0), nullptr);
    // A track that was never used gives null, just like one that has been cleared.
    EXPECT_EQ(sk::getCurrentTrackEntry(_node->getState(), 7), nullptr);
}

TEST_F(SkeletonAnimationTest, QueuedEntriesStartAfterTheirDelay) {
    _node->setAnimation(0, "wave", false);
    ASSERT_NE(_node->addAnimation(0, "back", false), nullptr);      // when wave's pass ends (1 s)
    ASSERT_NE(_node->addAnimation(0, "hold", false, 0.2f), nullptr);  // 0.2 s after back started
    // Still short of the end at 1 s. The next step reaches 1.1 s, so "back" has then run for 0.1
    // s, and 0.15 s more takes it past the 0.2 s after which "hold" starts.
    _node->update(0.9f);
    EXPECT_EQ(sk::getCurrentTrackEntry(_node->getState(), 0)->animation->name, "wave");
    _node->update(0.2f);
    EXPECT_EQ(sk::getCurrentTrackEntry(_node->getState(), 0)->animation->name, "back");
    _node->update(0.15f);
    EXPECT_EQ(sk::getCurrentTrackEntry(_node->getState(), 0)->animation->name, "hold");
    // Listeners run once the update is done: wave's completion already sees back current.
    EXPECT_EQ(_calls, (SkeletonCalls{"start 0 @wave", "event 0 hit 7 2.5 boom @wave", "complete 0 1 @back",
                                     "end 0 @back", "start 0 @back", "end 0 @hold", "start 0 @hold"}));
}

TEST_F(SkeletonAnimationTest, MixBlendsLinearlyFromTheOldPose) {
    _node->setMix("wave", "back", 0.5f);
    _node->setMix("wave", "nope", 0.5f);  // ignored
    _node->setAnimation(0, "wave", false);
    _node->update(0.5f);
    _node->setAnimation(0, "back", false);
    // The old entry keeps moving during the mix, from 0.5 s to 0.75 s. Half of the 0.5 s mix has
    // passed, so the arm stands at 67.5 plus half of 22.5, which is 78.75 degrees.
    _node->update(0.25f);
    // wave at 0.75 s is 67.5 degrees, back is 90: halfway through the mix.
    EXPECT_NEAR(armRotation(), 67.5f + (90 - 67.5f) * 0.5f, 1e-3);
    // The mix is over after 0.75 s, and "back" alone sets the pose.
    _node->update(0.5f);
    EXPECT_NEAR(armRotation(), 90, 1e-3);
}

TEST_F(SkeletonAnimationTest, UnknownAnimationLogsAndKeepsTheTrack) {
    _node->setAnimation(0, "wave", true);
    tessera::testing::LogCapture log;
    EXPECT_EQ(_node->setAnimation(0, "nope", true), nullptr);
    EXPECT_EQ(_node->addAnimation(0, "nope", true, 1), nullptr);
    EXPECT_TRUE(log.contains("Spine: Animation not found: nope"));
    EXPECT_EQ(sk::getCurrentTrackEntry(_node->getState(), 0)->animation->name, "wave");
    // No end is reported for "wave", so the name is looked up before the track is touched.
    EXPECT_EQ(_calls, (SkeletonCalls{"start 0 @wave"}));
}

TEST_F(SkeletonAnimationTest, ClearTracksEndsEveryTrack) {
    _node->setAnimation(0, "wave", true);
    // Track 1 is left unused on purpose: clearing has to step over the gap without reporting an
    // end for it.
    _node->setAnimation(2, "hold", true);
    _calls.clear();
    _node->clearTracks();
    EXPECT_EQ(_calls, (SkeletonCalls{"end 0", "end 2"}));
    EXPECT_EQ(sk::getCurrentTrackEntry(_node->getState(), 2), nullptr);
}

TEST_F(SkeletonAnimationTest, RunningNodeAnimatesOnItsOwnAndDrawsTheNewPose) {
    _node->setAnimation(0, "wave", false);
    // From here nothing calls update by hand; the node has to advance through the frames of the
    // scene it was put in.
    drawAlone(_node);
    // Frames of 1/60 s: sixty more frames bring the arm to 90 degrees, the hand above it.
    for (int i = 0; i < 61; ++i) runOneFrame(static_cast<tessera::Scene*>(_node->getParent()));
    EXPECT_NEAR(armRotation(), 90, 1e-3);
    EXPECT_TRUE(tessera::testing::near(at(32, 32), tessera::testing::Px{255, 255, 0, 255}));
    EXPECT_TRUE(tessera::testing::near(at(40, 24), tessera::testing::kBlack));
}

TEST_F(SkeletonAnimationTest, EntryListenersRunAndAreFreedWithTheirEntry) {
    // Switched on after SetUp has made its own node, so the blocks counted are those of the probe.
    sk::setRuntimeBlockCounting(true);
    {
        SkeletonAnimationProbe* probe = SkeletonAnimationProbe::create();
        ASSERT_NE(probe, nullptr);
        // Keeps the probe alive apart from the pool's reference, so the test decides when it may
        // go.
        probe->retain();
        std::vector<int> completions;
        sk::TrackEntry* entry = probe->setAnimation(0, "hold", false);
        spine::TrackEntryListeners* own = probe->trackEntryListeners(entry);
        ASSERT_NE(own, nullptr);
        own->completeListener = [&completions](int, int loops) { completions.push_back(loops); };
        probe->update(1);
        EXPECT_EQ(completions, (std::vector<int>{1}));
        probe->setAnimation(0, "wave", true);  // frees the old entry and its set
        // Asking for the set creates one for the new entry. It stays empty of listeners and must
        // still be freed with the entry.
        probe->trackEntryListeners(sk::getCurrentTrackEntry(probe->getState(), 0));
        probe->release();  // the state frees the current entry and its set
        tessera::AutoreleasePool* pool = tessera::PoolManager::getInstance()->getCurrentPool();
        // The release above gave up the test's reference; the pool holds the last one, and
        // clearing it destroys the node before the blocks are counted.
        pool->clear();
    }
    EXPECT_EQ(sk::runtimeLiveBlocks(), 0);
    sk::setRuntimeBlockCounting(false);
}

} // namespace
