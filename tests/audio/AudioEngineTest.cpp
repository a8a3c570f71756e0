// The audio engine's bookkeeping: limits, profiles, states, finish callbacks, the
// sweep, preload callbacks and the end of an implementation; played for real on the
// wave-writer device, with the sweep and the main-thread queue pumped by hand.

#include <chrono>
#include <memory>
#include <thread>

#include "AudioTestSupport.h"
#include "tessera/audio/ios/TSAudioCache-ios.h"
#include "tessera/audio/ios/TSAudioEngineImpl-ios.h"

namespace tessera {
namespace testing {
namespace {

using experimental::AudioEngine;
using experimental::AudioEngineImpl;
using experimental::AudioProfile;

const std::string kTone = audioFixture("tone440_mono16_44k.wav");
const std::string kShort = audioFixture("tone440_mono16_22k_short.wav");
const std::string kOther = audioFixture("tone1000_stereo16_48k.wav");
// Exists but cannot be decoded: a play of it gets an id, stays in state 0 and is swept once the
// decode has failed.
const std::string kNotSound = audioFixture("notsound.wav");

// Decodes `path` ahead of play and waits for the result.
bool preloadAndWait(const std::string& path) {
    // The result reaches the callback through the main thread's queue, hence the pumping. If the
    // sound is decoded and its callbacks have been delivered, the callback runs inside preload()
    // and the wait ends at once.
    int calls = 0;
    bool result = false;
    AudioEngine::preload(path, [&](bool ok) {
        ++calls;
        result = ok;
    });
    EXPECT_TRUE(pumpUntil([&] { return calls > 0; }, 5.0));
    return result;
}

class AudioEngineTest : public AudioTest {};

TEST_F(AudioEngineTest, MaxInstanceAcceptsOneToTwentyFour) {
    // 0 and 25 lie just outside the accepted range, 1 and 24 on its ends. A refused value leaves
    // the 24 set before each row, so no row depends on the one before.
    struct Case {
        int value;
        bool accepted;
        int after;
    } cases[] = {{0, false, 24}, {25, false, 24}, {-1, false, 24}, {24, true, 24}, {1, true, 1}, {7, true, 7}};
    for (const Case& c : cases) {
        AudioEngine::setMaxAudioInstance(24);
        EXPECT_EQ(c.accepted, AudioEngine::setMaxAudioInstance(c.value)) << c.value;
        EXPECT_EQ(c.after, AudioEngine::getMaxAudioInstance()) << c.value;
    }
}

TEST_F(AudioEngineTest, EngineLimitCountsLiveIdsWhateverTheirState) {
    AudioLogCapture log;
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(2));
    int a = AudioEngine::play2d(kTone, true);
    int b = AudioEngine::play2d(kNotSound);  // never decodes: stays in state 0 until swept
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // The limit of 2 is used up by one looping sound and one that never gets past state 0.
    EXPECT_EQ(-1, AudioEngine::play2d(kTone));
    EXPECT_TRUE(log.contains("Fail to play " + kTone + " cause by limited max instance of AudioEngine"));
    // stop() frees the id at once: no queue pass lies between it and the next play.
    AudioEngine::stop(a);
    EXPECT_GE(AudioEngine::play2d(kTone), 0);
}

TEST_F(AudioEngineTest, VolumeIsClampedAndSettingTheSameValueDoesNothing) {
    // play2d() clamps its volume argument just as setVolume() does: 1.5 becomes 1 and -0.2 becomes
    // 0.
    int loud = AudioEngine::play2d(kTone, true, 1.5f);
    int quiet = AudioEngine::play2d(kTone, true, -0.2f);
    EXPECT_FLOAT_EQ(1.0f, AudioEngine::getVolume(loud));
    EXPECT_FLOAT_EQ(0.0f, AudioEngine::getVolume(quiet));
    // 3.0 clamps to the 1.0 already set, so this is also the case of an unchanged value.
    AudioEngine::setVolume(loud, 3.0f);
    EXPECT_FLOAT_EQ(1.0f, AudioEngine::getVolume(loud));
    AudioEngine::setVolume(quiet, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, AudioEngine::getVolume(quiet));
}

TEST_F(AudioEngineTest, MissingFilesAndDeadIdsGiveNeutralValues) {
    AudioLogCapture log;
    // A missing file is refused without the "Fail to play" message that the limits write.
    EXPECT_EQ(-1, AudioEngine::play2d(audioFixture("no-such-file.wav")));
    EXPECT_FALSE(log.contains("Fail to play"));
    // Ids count up from 0 in each engine, so 12345 belongs to no sound here. The neutral value
    // differs by getter: -1 for state and duration, 0 for time and volume.
    EXPECT_EQ(-1, AudioEngine::getState(12345));
    EXPECT_FLOAT_EQ(-1.0f, AudioEngine::getDuration(12345));
    EXPECT_FLOAT_EQ(0.0f, AudioEngine::getCurrentTime(12345));
    EXPECT_FALSE(AudioEngine::setCurrentTime(12345, 0.1f));
    EXPECT_EQ(nullptr, AudioEngine::getProfile(12345));
    EXPECT_FALSE(AudioEngine::isLoop(12345));
    EXPECT_TRUE(log.contains("AudioEngine::isLoop-->The audio instance 12345 is non-existent"));
    EXPECT_FLOAT_EQ(0.0f, AudioEngine::getVolume(12345));
    EXPECT_TRUE(log.contains("AudioEngine::getVolume-->The audio instance 12345 is non-existent"));
}

TEST_F(AudioEngineTest, ProfileLimitsInstancesAndDelayAndTakesChangesAtOnce) {
    AudioLogCapture log;
    AudioProfile profile;
    profile.name = "clicks";
    profile.maxInstances = 0;
    profile.minDelay = 0.0;
    // A maximum of 0 means no limit. The three loops stay live and are what the limit set next is
    // counted against.
    for (int i = 0; i < 3; ++i) EXPECT_GE(AudioEngine::play2d(kTone, true, 1.0f, &profile), 0);

    // Each play reads the caller's struct again: three ids are live, so a limit of 3 refuses the
    // fourth. The engine's copy under that name takes the new limit even though the play is
    // refused.
    profile.maxInstances = 3;
    EXPECT_EQ(-1, AudioEngine::play2d(kTone, true, 1.0f, &profile));
    EXPECT_TRUE(log.contains("cause by limited max instance of AudioProfile"));
    EXPECT_EQ(3u, AudioEngine::getProfile("clicks")->maxInstances);

    AudioProfile delayed;
    delayed.name = "slow";
    // Far longer than the test runs, so the second play surely falls within the delay.
    delayed.minDelay = 1000.0;
    // The first play of a profile is never refused by the delay.
    int first = AudioEngine::play2d(kTone, true, 1.0f, &delayed);
    EXPECT_GE(first, 0);
    EXPECT_EQ(-1, AudioEngine::play2d(kTone, true, 1.0f, &delayed));
    EXPECT_TRUE(log.contains("cause by limited minimum delay"));
    delayed.minDelay = 0.00005;  // at or below the precision: no limit
    EXPECT_GE(AudioEngine::play2d(kTone, true, 1.0f, &delayed), 0);
    EXPECT_EQ("slow", AudioEngine::getProfile(first)->name);
}

TEST_F(AudioEngineTest, DefaultProfileAppliesOnlyOnceAsked) {
    EXPECT_GE(AudioEngine::play2d(kTone, true), 0);
    EXPECT_GE(AudioEngine::play2d(kTone, true), 0);
    AudioProfile* byDefault = AudioEngine::getDefaultProfile();
    ASSERT_NE(nullptr, byDefault);
    // The next play still passes although two loops are live: they began before the default
    // profile was first asked for and are not counted. It fills the limit of 1 itself, and the
    // play after it is refused.
    byDefault->maxInstances = 1;
    int id = AudioEngine::play2d(kTone, true);
    ASSERT_GE(id, 0);
    // The same object, not a copy, which is why writing to its fields takes effect directly.
    EXPECT_EQ(byDefault, AudioEngine::getProfile(id));
    EXPECT_EQ(-1, AudioEngine::play2d(kTone, true));
    // Handing the default profile itself uses the default usage, not a named copy.
    EXPECT_EQ(-1, AudioEngine::play2d(kTone, true, 1.0f, byDefault));
}

TEST_F(AudioEngineTest, DecodedSoundStartsInsidePlayButIsPlayingOnlyAfterTheQueuePass) {
    // With the record ready beforehand, play2d() can start the source itself; only the step to
    // state 1 is left in the queue.
    ASSERT_TRUE(preloadAndWait(kTone));
    int id = AudioEngine::play2d(kTone, true);
    ASSERT_GE(id, 0);
    EXPECT_EQ(0, AudioEngine::getState(id));
    // Until that step, the duration reads -1, just as for a dead id; only the state tells the two
    // apart.
    EXPECT_FLOAT_EQ(-1.0f, AudioEngine::getDuration(id));
    AudioEngine::pause(id);  // state 0: nothing
    EXPECT_EQ(0, AudioEngine::getState(id));
    // Runs the queued step; one pass is enough because the decode is already done.
    pumpScheduler(0.0f);
    EXPECT_EQ(1, AudioEngine::getState(id));
    EXPECT_NEAR(0.5f, AudioEngine::getDuration(id), 0.001f);
    AudioEngine::resume(id);  // state 1: nothing
    EXPECT_EQ(1, AudioEngine::getState(id));
    AudioEngine::pause(id);
    EXPECT_EQ(2, AudioEngine::getState(id));
    AudioEngine::resume(id);
    EXPECT_EQ(1, AudioEngine::getState(id));
    AudioEngine::pauseAll();
    EXPECT_EQ(2, AudioEngine::getState(id));
    AudioEngine::resumeAll();
    EXPECT_EQ(1, AudioEngine::getState(id));
    // Halfway into the 0.5 s sound, so the offset is accepted.
    EXPECT_TRUE(AudioEngine::setCurrentTime(id, 0.25f));
    // A refused offset (past the end) reports false.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 5.0f));
}

TEST_F(AudioEngineTest, OneShotSoundReportsItsEndOnceWithIdAndPathAsPassed) {
    ASSERT_TRUE(preloadAndWait(kShort));
    std::vector<std::pair<int, std::string>> finished;
    int id = AudioEngine::play2d(kShort);
    // Setting the callback after the play is early enough: the end is noticed by the sweep, which
    // runs only while the test pumps.
    AudioEngine::setFinishCallback(id, [&](int audioID, const std::string& path) {
        finished.emplace_back(audioID, path);
        EXPECT_EQ(1, AudioEngine::getState(audioID));  // still live during the callback
    });
    ASSERT_TRUE(pumpUntil([&] { return !finished.empty(); }, 3.0));
    ASSERT_EQ(1u, finished.size());
    EXPECT_EQ(id, finished[0].first);
    EXPECT_EQ(kShort, finished[0].second);
    // By the time pumping returns, the id is dead and the player and its source are given back.
    // The sweep has unscheduled itself because no player is left.
    EXPECT_EQ(-1, AudioEngine::getState(id));
    AudioEngineImpl* impl = AudioEngine::implementation();
    EXPECT_EQ(0, impl->playerCount());
    EXPECT_EQ(0, impl->sourcesInUse());
    EXPECT_FALSE(impl->isSweepScheduled());
    int again = AudioEngine::play2d(kShort);
    // Within one engine an ended id is not handed out again, so an old id cannot come to mean a
    // new sound.
    EXPECT_GT(again, id);
    EXPECT_TRUE(impl->isSweepScheduled());
}

TEST_F(AudioEngineTest, StoppedPlayerIsSweptWithoutItsFinishCallback) {
    ASSERT_TRUE(preloadAndWait(kTone));
    int calls = 0;
    int id = AudioEngine::play2d(kTone, true);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    // Brings the sound to state 1, so that stop() meets one that is really playing; the next test
    // covers sounds not decoded yet.
    pumpScheduler(0.0f);
    AudioEngine::stop(id);
    EXPECT_EQ(-1, AudioEngine::getState(id));
    AudioEngineImpl* impl = AudioEngine::implementation();
    // The source is free as soon as stop() returns, while the player object stays until the sweep
    // in the next pass.
    EXPECT_EQ(0, impl->sourcesInUse());
    pumpScheduler();
    EXPECT_EQ(0, impl->playerCount());
    EXPECT_FALSE(impl->isSweepScheduled());
    // The finish callback stands for a sound reaching its end, not for a stop.
    EXPECT_EQ(0, calls);
}

TEST_F(AudioEngineTest, StopBeforeTheSoundIsDecodedWinsOverTheStart) {
    // Several plays of sounds not decoded yet, each stopped at once: whenever their
    // decodes end, none of them starts.
    std::vector<std::string> paths = {audioFixture("tone660.ogg"), audioFixture("tone440.flac"), kOther,
                                      audioFixture("tone440.mp3")};
    for (const std::string& path : paths) {
        int id = AudioEngine::play2d(path, true);
        ASSERT_GE(id, 0);
        AudioEngine::stop(id);
    }
    int decoded = 0;
    // Serves as a signal: these callbacks come only after the decode of the same path, so four
    // calls mean that every decode begun above has ended.
    for (const std::string& path : paths) AudioEngine::preload(path, [&](bool) { ++decoded; });
    ASSERT_TRUE(pumpUntil([&] { return decoded == int(paths.size()); }, 5.0));
    AudioEngineImpl* impl = AudioEngine::implementation();
    // A stop forgotten by the loading thread would show here as a looping source, which would not
    // end by itself.
    EXPECT_EQ(0, impl->playingSources());
    EXPECT_TRUE(pumpUntil([&] { return impl->playerCount() == 0; }, 1.0));
    EXPECT_EQ(0, impl->sourcesInUse());
}

TEST_F(AudioEngineTest, SoundsThatFailToDecodeGiveTheirSourcesBack) {
    // More failed plays than there are sources: each is swept once its decode failed.
    int calls = 0;
    // With 24 sources, a source lost on each failure would make the play at i = 24 return -1.
    // Waiting for each id to die keeps the engine's own limit out of the way.
    for (int i = 0; i < 30; ++i) {
        int id = AudioEngine::play2d(kNotSound);
        ASSERT_GE(id, 0) << i;
        AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
        ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == -1; }, 5.0)) << i;
    }
    AudioEngineImpl* impl = AudioEngine::implementation();
    EXPECT_EQ(0, impl->sourcesInUse());
    EXPECT_EQ(0, impl->playerCount());
    // A sound that never started has no end to report, so a failed decode does not call the finish
    // callback.
    EXPECT_EQ(0, calls);
    EXPECT_GE(AudioEngine::play2d(kTone), 0);
}

TEST_F(AudioEngineTest, AllSourcesHeldRefusesSilently) {
    AudioLogCapture log;
    ASSERT_TRUE(preloadAndWait(kTone));
    // Looping keeps all 24 sources in use; one-shot sounds might end and free one before the
    // check.
    for (int i = 0; i < 24; ++i) ASSERT_GE(AudioEngine::play2d(kTone, true), 0) << i;
    AudioEngineImpl* impl = AudioEngine::implementation();
    EXPECT_EQ(24, impl->sourcesInUse());
    // Past the interface's own limit, the implementation itself has no source left.
    EXPECT_EQ(-1, impl->play2d(kTone, true, 1.0f));
    EXPECT_FALSE(log.contains("Fail to play"));
    AudioEngine::stopAll();
    // stopAll() gives the sources back at once; the players need sweep passes.
    EXPECT_EQ(0, impl->sourcesInUse());
    EXPECT_TRUE(pumpUntil([&] { return impl->playerCount() == 0; }, 1.0));
}

// The decode finished on the loader thread, and its callbacks wait for the main thread's pass:
// a preload made meanwhile is called after them, not at once (CI saw "b" before "a" once).
TEST_F(AudioEngineTest, APreloadBetweenTheDecodeAndItsCallbacksComesAfterThem) {
    std::vector<std::string> calls;
    AudioEngine::preload(kOther, [&](bool ok) { calls.push_back(ok ? "a:1" : "a:0"); });
    // Returns the record of the preload above, with no callback of its own, so that its readiness
    // can be watched from here.
    std::shared_ptr<experimental::AudioCache> record = AudioEngine::implementation()->preload(kOther, nullptr);
    ASSERT_NE(record, nullptr);
    // Sleeps instead of pumping: a pass would deliver the first callback and close the very gap
    // this test is about. It gives up after 5000 waits of at least 1 ms.
    for (int i = 0; i < 5000 && !record->isReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(record->isReady());
    AudioEngine::preload(kOther, [&](bool ok) { calls.push_back(ok ? "b:1" : "b:0"); });
    // The record is ready, yet the second callback has not run: the first is still waiting and
    // must come before it.
    EXPECT_TRUE(calls.empty());
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 2; }, 5.0));
    EXPECT_EQ((std::vector<std::string>{"a:1", "b:1"}), calls);
}

TEST_F(AudioEngineTest, PreloadCallbacksRunInOrderWithOneResult) {
    std::vector<std::string> calls;
    AudioEngine::preload(audioFixture("missing.wav"), [&](bool ok) { calls.push_back(ok ? "missing:1" : "missing:0"); });
    ASSERT_EQ(1u, calls.size());  // at once
    AudioEngine::preload(kOther, [&](bool ok) { calls.push_back(ok ? "a:1" : "a:0"); });
    AudioEngine::preload(kOther, [&](bool ok) { calls.push_back(ok ? "b:1" : "b:0"); });
    AudioEngine::preload(kOther);  // no callback: only decodes
    // Three calls, not four: the missing file and the two with callbacks.
    ASSERT_TRUE(pumpUntil([&] { return calls.size() == 3; }, 5.0));
    EXPECT_EQ((std::vector<std::string>{"missing:0", "a:1", "b:1"}), calls);
    // Decoded and with no callbacks waiting, so this one runs before preload() returns; the next
    // line checks it without pumping.
    AudioEngine::preload(kOther, [&](bool ok) { calls.push_back(ok ? "c:1" : "c:0"); });
    EXPECT_EQ("c:1", calls.back());

    std::vector<bool> failed;
    // Unlike the missing file, this one exists, so only the decode can find out that it fails, and
    // the false arrives through the queue.
    AudioEngine::preload(kNotSound, [&](bool ok) { failed.push_back(ok); });
    ASSERT_TRUE(pumpUntil([&] { return !failed.empty(); }, 5.0));
    EXPECT_FALSE(failed[0]);
}

TEST_F(AudioEngineTest, EndForgetsEveryIdAndTheNextEngineCountsFromZero) {
    ASSERT_TRUE(preloadAndWait(kTone));
    int first = AudioEngine::play2d(kTone, true);
    ASSERT_EQ(0, first);
    // Ids start again at 0 in each engine; the generation is what tells this engine's id 0 from
    // the next one's.
    const unsigned oldGeneration = AudioEngine::generation();
    AudioEngine::end();  // its "playing" step is still queued
    EXPECT_EQ(-1, AudioEngine::getState(first));
    EXPECT_EQ(nullptr, AudioEngine::implementation());

    // A sound that cannot decode never reaches state 1 by itself. If this id 0 did, the old
    // engine's step must have marked it.
    int next = AudioEngine::play2d(kNotSound);
    EXPECT_EQ(0, next);
    EXPECT_NE(oldGeneration, AudioEngine::generation());
    // The id is live but the generation is the old one, so the call must change nothing.
    AudioEngine::markPlaying(next, oldGeneration);
    EXPECT_EQ(0, AudioEngine::getState(next));
    pumpScheduler(0.0f);  // the old engine's queued step finds nothing of its own
    // Not compared with 0: the failed sound may already have been swept, which gives -1.
    EXPECT_NE(1, AudioEngine::getState(next));
}

TEST_F(AudioEngineTest, UncacheStopsThePathsInstancesAndDropsItsProfileIds) {
    AudioProfile profile;
    profile.name = "one";
    profile.maxInstances = 1;
    // This one live id fills the profile's limit of 1.
    int id = AudioEngine::play2d(kTone, true, 1.0f, &profile);
    ASSERT_GE(id, 0);
    AudioEngine::uncache(kTone);
    EXPECT_EQ(-1, AudioEngine::getState(id));
    // The profile's live id left with it, so its limit lets a new play in.
    EXPECT_GE(AudioEngine::play2d(kTone, true, 1.0f, &profile), 0);
    AudioEngine::uncacheAll();
    EXPECT_EQ(0, AudioEngine::implementation()->sourcesInUse());
}

TEST_F(AudioEngineTest, UncacheWhileDecodesAreQueuedNeverTouchesTheDroppedRecords) {
    // Many records queued on four threads, dropped at once: under the sanitizers a
    // task or callback that touched a dropped record would be reported.
    std::vector<std::string> paths = {kTone, kShort, kOther, audioFixture("tone660.ogg"),
                                      audioFixture("tone440.flac"), audioFixture("tone440.mp3")};
    // Each round drops the records while decodes may still run, and the next one loads the same
    // paths afresh beside them. Dropping the ids too keeps six plays a round from piling up
    // against the instance limit.
    for (int round = 0; round < 5; ++round) {
        for (const std::string& path : paths) {
            AudioEngine::preload(path, [](bool) {});
            AudioEngine::play2d(path);
        }
        AudioEngine::uncacheAll();
    }
    // The first pass runs what is still queued for dropped records while the engine lives, the
    // second whatever is left once it has ended.
    pumpScheduler(0.0f);
    AudioEngine::end();
    pumpScheduler(0.0f);
}

} // namespace
} // namespace testing
} // namespace tessera
