// The audio manager: modes and their session categories, the music channel's rules,
// and the recovery of sound after an interruption (retried on a timer).

#include "AudioTestSupport.h"
#include "tessera/audio/ios/TSAudioManager-ios.h"
#include "tessera/audio/ios/TSAudioEngineImpl-ios.h"

namespace tessera {
namespace testing {
namespace {

using namespace simpleaudio;

// Runs the sound manager against the host audio session, whose settings and posted notifications
// take the place of a device's own events. Tests of the manager begin with start(), act through
// the manager or the session, then read back state, category and the session's records of
// activation attempts. Music plays in real time, while retries after an interruption move on
// scheduler time, so those tests pump the scheduler. The manager is ended after each test.
class AudioManagerTest : public AudioTest {
protected:
    // The flag and the mode are set before sharedManager() is called, so that a manager made there
    // starts with them.
    SAAudioManager* start(int mode, bool otherAudio = false) {
        host::AudioSession::sharedInstance().settings().otherAudioPlaying = otherAudio;
        SAAudioManager::configure(mode);
        return SAAudioManager::sharedManager();
    }
    // The configured mode lives apart from the manager instance, so ending the manager does not
    // undo it and it is put back for the next test.
    void TearDown() override {
        SAAudioManager::end();
        SAAudioManager::configure(SAAudioManager::kAMM_FxPlusMusicIfNoOtherAudio);
        AudioTest::TearDown();
    }
    const std::string _music = audioFixture("tone660.ogg");
};

TEST_F(AudioManagerTest, ModesPickTheirCategoryAndWhetherMusicPlays) {
    // Mode 2 is listed with both answers: alone it takes solo ambient and plays music, beside
    // other audio it falls back to ambient with music off. Mode 1 keeps its music even beside
    // other audio.
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    } cases[] = {
        {0, false, host::kAudioSessionCategoryAmbient, false},
        {1, true, host::kAudioSessionCategorySoloAmbient, true},
        {2, false, host::kAudioSessionCategorySoloAmbient, true},
        {2, true, host::kAudioSessionCategoryAmbient, false},
        {3, false, host::kAudioSessionCategoryPlayback, true},
        {4, false, host::kAudioSessionCategoryPlayAndRecord, true},
        {9, true, host::kAudioSessionCategoryAmbient, false},
    };
    SAAudioManager* manager = start(0);
    for (const Case& c : cases) {
        // The flag has to change before setMode(), since mode 2 picks its category by it.
        host::AudioSession::sharedInstance().settings().otherAudioPlaying = c.otherAudio;
        manager->setMode(c.mode);
        EXPECT_EQ(c.category, host::AudioSession::sharedInstance().category()) << c.mode;
        EXPECT_EQ(c.category, manager->audioSessionCategory()) << c.mode;
        EXPECT_EQ(c.music, manager->willPlayBackgroundMusic()) << c.mode;
    }
}

TEST_F(AudioManagerTest, WithOtherAudioPlayingTheMusicLoadsButStaysSilent) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusicIfNoOtherAudio, true);
    manager->playBackgroundMusic(_music, true);
    EXPECT_EQ(1, manager->backgroundMusic()->state());
    EXPECT_EQ(_music, manager->backgroundMusic()->audioSourceFilePath());
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // A resume after a pause must not start music that is held back for other audio.
    manager->pauseBackgroundMusic();
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MuteLoadsWithoutPlayingAndKeepsTheVolumeForLater) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusic);
    SALongAudioSource* music = manager->backgroundMusic();
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    manager->playBackgroundMusic(_music, false);
    // The loop argument becomes a loop count even when nothing plays: false gives 0, a single
    // pass, and true further down gives -1, endless.
    EXPECT_EQ(0, music->numberOfLoops());
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setMute(false);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());  // unmuting does not start it

    manager->playBackgroundMusic(_music, true);
    EXPECT_EQ(-1, music->numberOfLoops());
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    music->setMute(true);
    EXPECT_FLOAT_EQ(0.0f, music->audioSourcePlayer()->volume());
    // A volume set during the mute is kept but not passed to the player, which stays at 0.
    // Unmuting then applies the kept 0.4.
    music->setVolume(0.4f);
    EXPECT_FLOAT_EQ(0.0f, music->audioSourcePlayer()->volume());
    music->setMute(false);
    EXPECT_FLOAT_EQ(0.4f, music->audioSourcePlayer()->volume());
}

TEST_F(AudioManagerTest, RewindRestartsPausedMusicAndAMissingFileIsSilent) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusic);
    manager->playBackgroundMusic(_music, true);
    manager->pauseBackgroundMusic();
    EXPECT_TRUE(manager->backgroundMusic()->paused());
    manager->rewindBackgroundMusic();
    EXPECT_FALSE(manager->backgroundMusic()->paused());
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // Playing goes on between the rewind and this read, so the position is near 0, not exactly 0.
    EXPECT_NEAR(0.0, manager->backgroundMusic()->audioSourcePlayer()->currentTime(), 0.2);

    manager->playBackgroundMusic(audioFixture("missing.ogg"), true);
    // State 1 is reached for a missing file as well as for a loaded one, so it does not show that
    // a load worked; the player's error does.
    EXPECT_EQ(1, manager->backgroundMusic()->state());
    EXPECT_NE(0, manager->backgroundMusic()->audioSourcePlayer()->error());
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, MusicEndReachesTheCompletionListenerOnTheMainThread) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusic);
    int finished = 0;
    manager->setBackgroundMusicCompletionListener([&] { ++finished; });
    // Played without looping, since a looping sound would never reach its end.
    manager->playBackgroundMusic(audioFixture("tone440_mono16_22k_short.wav"), false);
    ASSERT_TRUE(pumpUntil([&] { return finished == 1; }, 3.0));
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, InterruptionSuspendsTheContextAndItsEndRetriesActivationOnATimer) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusic);
    host::AudioSession& session = host::AudioSession::sharedInstance();
    SASoundEngine* sounds = manager->soundEngine();
    session.postInterruptionBegan();
    EXPECT_TRUE(manager->isInterrupted());
    EXPECT_FALSE(sounds->isContextCurrent());

    // More failures than the manager asks for, so giving up is what ends the retries: one attempt
    // inside postInterruptionEnded() plus ten from the timer make 11.
    session.settings().failActivations = 100;
    const size_t before = session.records().activations.size();
    session.postInterruptionEnded();  // returns at once: the first attempt only
    EXPECT_EQ(1, session.records().failedActivations);
    EXPECT_FALSE(sounds->isContextCurrent());
    // Further attempts come from a timer every 0.5 s of scheduler time; the context
    // stays suspended until the last of them.
    for (int i = 0; i < 40 && !sounds->isContextCurrent(); ++i) {
        pumpScheduler(0.5f);
        // The loop leaves once the context is current, which may happen only with the 11th
        // failure; at any lower count the context must still be suspended.
        if (session.records().failedActivations < 11) {
            EXPECT_FALSE(sounds->isContextCurrent());
        }
    }
    EXPECT_EQ(11, session.records().failedActivations);
    EXPECT_TRUE(sounds->isContextCurrent());  // restored even though activation kept failing
    // Two more seconds of scheduler time, four timer periods, must add no attempt.
    for (int i = 0; i < 4; ++i) pumpScheduler(0.5f);
    EXPECT_EQ(before + 11, session.records().activations.size());
}

TEST_F(AudioManagerTest, ActivationThatSucceedsLaterStopsTheRetries) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusic);
    host::AudioSession& session = host::AudioSession::sharedInstance();
    session.postInterruptionBegan();
    // The attempt made as the interruption ends fails, the first from the timer fails too, and the
    // second from the timer succeeds, which restores the context and ends the loop below.
    session.settings().failActivations = 2;
    session.postInterruptionEnded();
    EXPECT_FALSE(manager->soundEngine()->isContextCurrent());
    for (int i = 0; i < 40 && !manager->soundEngine()->isContextCurrent(); ++i) pumpScheduler(0.5f);
    EXPECT_EQ(2, session.records().failedActivations);
    EXPECT_TRUE(manager->soundEngine()->isContextCurrent());
    EXPECT_TRUE(manager->audioSessionActive());
    const size_t asked = session.records().activations.size();
    pumpScheduler(0.5f);
    EXPECT_EQ(asked, session.records().activations.size());
}

TEST_F(AudioManagerTest, AFailedPlayWithoutAContextBringsTheContextBack) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusic);
    SASoundEngine* sounds = manager->soundEngine();
    ASSERT_TRUE(sounds->loadBuffer(0, audioFixture("tone440_mono8_8k.wav")));
    // Interrupts the manager directly, without a session notification, so recovery has to come
    // from the play call itself. That call still returns SA_NO_SOURCE and its sound is not played,
    // but the context is back when it returns, so the second call can play buffer 0.
    manager->audioSessionInterrupted();
    EXPECT_EQ(SA_NO_SOURCE, sounds->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    EXPECT_EQ(1, host::NotificationCenter::defaultCenter().postCount(kSAN_BadAlContext));
    EXPECT_FALSE(manager->isInterrupted());
    EXPECT_TRUE(sounds->isContextCurrent());
    EXPECT_LT(sounds->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), SA_SOUND_CANNOT_PLAY);
}

TEST_F(AudioManagerTest, InterruptedMusicPlaysOnWhenTheInterruptionEnds) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusic);
    manager->playBackgroundMusic(_music, true);
    host::AudioSession& session = host::AudioSession::sharedInstance();
    session.postInterruptionBegan();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // No activation is set to fail, so the music is back when this call returns, without a pump of
    // the scheduler.
    session.postInterruptionEnded();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

TEST_F(AudioManagerTest, AudioEngineContextFollowsInterruptionsAndComesBackOnBecomingActive) {
    ASSERT_TRUE(experimental::AudioEngine::lazyInit());
    host::AudioSession& session = host::AudioSession::sharedInstance();
    host::al::Context* own = experimental::AudioEngine::implementation()->context();
    session.postInterruptionBegan();
    EXPECT_EQ(nullptr, experimental::AudioEngineImpl::s_activeContext);
    // Must be set before the interruption ends: in the background the context stays off until the
    // become-active notification, which brings back the same context, not a new one.
    session.setApplicationState(host::ApplicationState::BACKGROUND);
    session.postInterruptionEnded();
    EXPECT_EQ(nullptr, experimental::AudioEngineImpl::s_activeContext);
    session.postApplicationDidBecomeActive();
    EXPECT_EQ(own, experimental::AudioEngineImpl::s_activeContext);
    EXPECT_EQ(host::kAudioSessionCategoryAmbient, session.category());
}

TEST_F(AudioManagerTest, StopPlayResignBehaviourPlaysOnFromWhereItWas) {
    SAAudioManager* manager = start(SAAudioManager::kAMM_FxPlusMusic);
    manager->setResignBehavior(SAAudioManager::kAMRBStopPlay, true);
    manager->playBackgroundMusic(_music, true);
    host::AudioSession& session = host::AudioSession::sharedInstance();
    // Resigning silences the music and moves the category from solo ambient to ambient; becoming
    // active reverses both.
    session.postApplicationWillResignActive();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(host::kAudioSessionCategoryAmbient, session.category());
    session.postApplicationDidBecomeActive();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(host::kAudioSessionCategorySoloAmbient, session.category());
}

} // namespace
} // namespace testing
} // namespace tessera
