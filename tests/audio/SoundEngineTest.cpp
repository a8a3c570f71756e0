// The effects engine: buffers and their formats and durations, the buffer table's
// growth, source groups with rotation, locks and blocking, mute and enable.

#include <fstream>
#include <set>

#include "AudioTestSupport.h"
#include "tessera/audio/ios/TSSoundEngine-ios.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/platform/host/TSHostAL.h"

namespace tessera {
namespace testing {
namespace {

using namespace simpleaudio;

class SoundEngineTest : public AudioTest {
protected:
    // The engine is made after the base fixture is ready and released before the base is torn
    // down. If the assertion fails, the test body is skipped but TearDown still runs and releases
    // the engine.
    void SetUp() override {
        AudioTest::SetUp();
        _engine = new SASoundEngine();
        _engine->init();
        ASSERT_TRUE(_engine->functioning());
    }
    void TearDown() override {
        // Gives back the reference that came with new. A test that leaves another reference behind
        // would keep the engine and its context alive past this point.
        _engine->release();
        AudioTest::TearDown();
    }
    bool load(int id, const std::string& fixture) { return _engine->loadBuffer(id, audioFixture(fixture)); }
    bool isPlaying(unsigned source) {
        // Source ids are looked up in the bound context, and another engine may have bound its own
        // since, so this one is bound first.
        _engine->bindContext();
        return host::al::getSourcei(source, host::al::SOURCE_STATE) == host::al::PLAYING;
    }

    SASoundEngine* _engine = nullptr;
    TempDir _dir{"tessera-sound-engine"};
};

TEST_F(SoundEngineTest, StartsWithSourcesOneGroupAndAWorkingGainProbe) {
    // Other tests build on these defaults: the 33rd play has to reuse a source, and buffer id 64
    // is the first one outside the table.
    EXPECT_EQ(32, _engine->sourceTotal());
    EXPECT_EQ(1u, _engine->sourceGroupTotal());
    EXPECT_EQ(64, _engine->bufferTotal());
    EXPECT_TRUE(_engine->getGainWorks());
    EXPECT_FALSE(_engine->mute());
    EXPECT_TRUE(_engine->enabled());
}

TEST_F(SoundEngineTest, FilesLoadInTheFormatTheirSamplesAllow) {
    // The format is given as 0 for files that do not load, and it is not compared for them.
    struct Case {
        const char* file;
        bool loads;
        int format;
    } cases[] = {
        {"tone440_mono8_8k.wav", true, host::al::FORMAT_MONO8},
        {"tone440_stereo8_11k.wav", true, host::al::FORMAT_STEREO8},
        {"tone440_mono16_44k.wav", true, host::al::FORMAT_MONO16},
        {"tone1000_stereo16_48k.wav", true, host::al::FORMAT_STEREO16},
        {"tone440_noext", true, host::al::FORMAT_MONO16},  // read as WAV
        {"tone440_bigendian.wav", false, 0},
        {"tone440_float.wav", false, 0},
        {"tone440_3ch.wav", false, 0},
        {"notsound.wav", false, 0},
        {"missing.wav", false, 0},
        {"tone440.aiff", true, host::al::FORMAT_MONO16},
        {"tone440.flac", true, host::al::FORMAT_MONO16},
        {"tone660.ogg", true, host::al::FORMAT_STEREO16},
        {"tone440.mp3", true, host::al::FORMAT_MONO16},
        {"tone440.caf", true, host::al::FORMAT_MONO16},
    };
    int id = 0;
    for (const Case& c : cases) {
        std::vector<char> pcm;
        int format = 0, frequency = 0;
        // Each file goes through the reader alone and then through the engine, and both must give
        // the same verdict.
        EXPECT_EQ(c.loads, saReadSoundFile(audioFixture(c.file), &pcm, &format, &frequency)) << c.file;
        EXPECT_EQ(c.loads, load(id, c.file)) << c.file;
        if (c.loads) {
            EXPECT_EQ(c.format, format) << c.file;
        }
        EXPECT_EQ(c.loads, _engine->validateBufferId(id)) << c.file;
        // The id moves on for failing files too, so it equals the row's position in the table. The
        // checks after the loop rely on that: 0 is the 8-bit mono file and 3 the 48 kHz stereo
        // one.
        ++id;
    }
    // Mono 8-bit 8 kHz, 0.3 s: 2400 bytes.
    EXPECT_EQ(2400, _engine->bufferSizeInBytes(0));
    EXPECT_EQ(8000, _engine->bufferFrequencyInHertz(0));
    EXPECT_NEAR(0.3f, _engine->bufferDurationInSeconds(0), 1e-4f);
    EXPECT_NEAR(0.4f, _engine->bufferDurationInSeconds(3), 1e-4f);
}

TEST_F(SoundEngineTest, DurationFollowsTheFormatsBytesPerFrame) {
    // 176400 bytes are one second of 16-bit stereo at 44100 Hz, with four bytes a frame. At two
    // bytes a frame the same data lasts two seconds, and at one byte four.
    std::vector<char> silence(176400, 0);
    struct Case {
        int format;
        float seconds;
    } cases[] = {{host::al::FORMAT_STEREO16, 1.0f}, {host::al::FORMAT_MONO16, 2.0f},
                 {host::al::FORMAT_STEREO8, 2.0f}, {host::al::FORMAT_MONO8, 4.0f}};
    for (const Case& c : cases) {
        // The same id is loaded four times, so each load also has to replace the previous data and
        // format.
        ASSERT_TRUE(_engine->loadBufferFromData(5, silence.data(), c.format, int(silence.size()), 44100));
        EXPECT_FLOAT_EQ(c.seconds, _engine->bufferDurationInSeconds(5)) << c.format;
    }
    // An id with nothing loaded gives -1 for both duration and size, which a loaded buffer cannot
    // have.
    EXPECT_FLOAT_EQ(-1.0f, _engine->bufferDurationInSeconds(6));
    EXPECT_EQ(-1, _engine->bufferSizeInBytes(6));
    EXPECT_FALSE(_engine->loadBufferFromData(-1, silence.data(), host::al::FORMAT_MONO8, 10, 8000));
    EXPECT_FALSE(_engine->loadBufferFromData(7, nullptr, host::al::FORMAT_MONO8, 10, 8000));
    // A load refused for its null data must leave the id unloaded.
    EXPECT_FALSE(_engine->validateBufferId(7));
}

TEST_F(SoundEngineTest, BufferTableGrowsSixteenAtATime) {
    ASSERT_TRUE(load(64, "tone440_mono8_8k.wav"));
    // Id 64 needs 65 places, and one step of 16 gives 80. Id 100 then takes two steps, since 96
    // places are still too few and 112 are enough.
    EXPECT_EQ(80, _engine->bufferTotal());
    ASSERT_TRUE(load(100, "tone440_mono8_8k.wav"));
    EXPECT_EQ(112, _engine->bufferTotal());
    EXPECT_TRUE(_engine->validateBufferId(100));
    // Growing the table does not make the places in between valid; 99 exists but holds nothing.
    EXPECT_FALSE(_engine->validateBufferId(99));
}

TEST_F(SoundEngineTest, WaveHeaderClaimingGigabytesReadsOnlyWhatTheFileHolds) {
    const std::string liar = _dir.path() + "/liar.wav";
    writeToneWav(liar, 8000, 1, 0.05, 440.0);  // 800 bytes of samples
    {
        std::fstream f(liar, std::ios::in | std::ios::out | std::ios::binary);
        const uint32_t huge = 0xFFFFFFF0u;
        // In a plain 44-byte WAV header the size of the sample data is the four-byte field at
        // offset 40. Writing there leaves the header well formed but claiming almost 4 GiB. The
        // block around the stream closes it, so the change is on disk before the file is read.
        f.seekp(40);
        f.write(reinterpret_cast<const char*>(&huge), 4);
    }
    std::vector<char> pcm;
    int format = 0, frequency = 0;
    ASSERT_TRUE(saReadSoundFile(liar, &pcm, &format, &frequency));
    EXPECT_EQ(800u, pcm.size());
    EXPECT_GE(pcm.capacity(), pcm.size());
    // The size alone would not show a large reservation made from the header. The capacity bound
    // of 64 KiB does, against 800 bytes really present.
    EXPECT_LE(pcm.capacity(), 65536u);
    ASSERT_TRUE(_engine->loadBuffer(0, liar));
    EXPECT_EQ(800, _engine->bufferSizeInBytes(0));
}

TEST_F(SoundEngineTest, PlaysRotateThroughTheGroupAndTheThirtyThirdTakesTheFirstSource) {
    ASSERT_TRUE(load(0, "tone440_mono16_44k.wav"));
    std::vector<unsigned> ids;
    for (int i = 0; i < 32; ++i) {
        // Looped, so that all 32 sources are still busy when the 33rd play comes.
        unsigned id = _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, true);
        ASSERT_LT(id, SA_SOUND_CANNOT_PLAY) << i;
        ids.push_back(id);
    }
    EXPECT_EQ(32u, std::set<unsigned>(ids.begin(), ids.end()).size());
    unsigned again = _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, true);
    // The turn comes back to the first source, whose sound is cut off for the new one. The caller
    // gets the same id again, so an old id may now name a newer sound.
    EXPECT_EQ(ids[0], again);
    EXPECT_TRUE(isPlaying(again));

    _engine->setSourceGroupNonInterruptible(0, true);
    // With interruption forbidden and all 32 sources playing, none can be taken. Once one sound is
    // stopped, its source is the single idle one and the next play must get it.
    EXPECT_EQ(SA_NO_SOURCE, _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, true));
    // Stopping an effect by an id whose source went to a later effect stops that one.
    _engine->stopSound(ids[1]);
    EXPECT_FALSE(isPlaying(ids[1]));
    EXPECT_EQ(ids[1], _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, false));
    _engine->stopAllSounds();
    for (unsigned id : ids) EXPECT_FALSE(isPlaying(id));
}

TEST_F(SoundEngineTest, SoundsThatCannotPlayGiveTheirSentinels) {
    EXPECT_EQ(SA_SOUND_CANNOT_PLAY, _engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false));  // not loaded
    ASSERT_TRUE(load(3, "tone440_mono8_8k.wav"));
    // The sound is loaded now, so it is the group that fails: only group 0 exists. This sentinel
    // differs from the one for a sound that is not loaded.
    EXPECT_EQ(SA_NO_SOURCE, _engine->playSound(3, 9, 1.0f, 0.0f, 1.0f, false));  // no such group
    _engine->setSourceGroupEnabled(0, true);
    EXPECT_TRUE(_engine->sourceGroupEnabled(0));
    EXPECT_EQ(SA_SOUND_CANNOT_PLAY, _engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false));
    _engine->setSourceGroupEnabled(0, false);
    EXPECT_LT(_engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false), SA_SOUND_CANNOT_PLAY);
    _engine->setEnabled(false);
    // Sound 3 is loaded and has just played in this group, so the refusal comes from the disabled
    // engine alone.
    EXPECT_EQ(SA_SOUND_CANNOT_PLAY, _engine->playSound(3, 0, 1.0f, 0.0f, 1.0f, false));
}

TEST_F(SoundEngineTest, GroupsSplitTheSourcesAndLockedSourcesAreSkipped) {
    ASSERT_TRUE(load(0, "tone440_mono16_44k.wav"));
    int sizes[] = {2, 30};
    // The two sizes share out the 32 sources, and group 0 is kept at two so that one locked source
    // leaves exactly one for plays.
    _engine->defineSourceGroups(sizes, 2);
    EXPECT_EQ(2u, _engine->sourceGroupTotal());
    // Holding this object locks its source against playSound. The autorelease pool owns the
    // object, so the lock lasts until the pool is cleared further down.
    SASoundSource* held = _engine->soundSourceForSound(0, 0);  // autoreleased
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(0, held->soundId());
    EXPECT_NEAR(0.5f, held->durationInSeconds(), 1e-4f);
    // Group 0 has one unlocked source left: every play lands on it.
    unsigned a = _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, false);
    unsigned b = _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, false);
    EXPECT_EQ(a, b);
    EXPECT_NE(held->sourceId(), a);
    tessera::PoolManager::getInstance()->getCurrentPool()->clear();  // the source goes, unlocking it
    unsigned c = _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, false);
    unsigned d = _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, false);
    // With both sources of the group unlocked, two plays in a row take turns and land on different
    // ones.
    EXPECT_NE(c, d);

    tessera::ValueVector mixed = {tessera::Value(3), tessera::Value("x"), tessera::Value(4.0f)};
    _engine->defineSourceGroups(mixed);
    // The string entry still makes a group of its own, one without sources, so the groups after it
    // keep their positions and a play in it finds nothing.
    EXPECT_EQ(3u, _engine->sourceGroupTotal());
    EXPECT_EQ(SA_NO_SOURCE, _engine->playSound(0, 1, 1.0f, 0.0f, 0.1f, false));  // counted 0
}

TEST_F(SoundEngineTest, UnloadDetachesTheBufferFromItsSources) {
    ASSERT_TRUE(load(0, "tone440_mono16_44k.wav"));
    unsigned id = _engine->playSound(0, 0, 1.0f, 0.0f, 0.1f, true);
    ASSERT_LT(id, SA_SOUND_CANNOT_PLAY);
    EXPECT_TRUE(_engine->unloadBuffer(0));
    // Unloading has to stop the looping sound first, because the source is still using the buffer.
    EXPECT_FALSE(isPlaying(id));
    EXPECT_FALSE(_engine->validateBufferId(0));
    // Id 500 lies outside the table; unloading it fails instead of growing the table.
    EXPECT_FALSE(_engine->unloadBuffer(500));
    // The freed place can be loaded again with another file.
    EXPECT_TRUE(load(0, "tone440_mono8_8k.wav"));
}

TEST_F(SoundEngineTest, MuteKeepsTheGainAChangeMadeWhileMutedAndRestoresIt) {
    _engine->setMasterGain(0.6f);
    _engine->setMute(true);
    // While muted, the getter gives the remembered gain and the listener is really at 0. The
    // context is bound before the listener is read because that value belongs to the context.
    EXPECT_FLOAT_EQ(0.6f, _engine->masterGain());
    _engine->bindContext();
    EXPECT_FLOAT_EQ(0.0f, host::al::getListenerf(host::al::GAIN));
    // Changed while muted, the gain is only remembered. Unmuting brings back this 0.3 and not the
    // 0.6 from before the mute.
    _engine->setMasterGain(0.3f);
    _engine->setMute(false);
    EXPECT_FLOAT_EQ(0.3f, _engine->masterGain());

    ASSERT_TRUE(load(0, "tone440_mono16_44k.wav"));
    SASoundSource* source = _engine->soundSourceForSound(0, 0);
    ASSERT_NE(nullptr, source);
    source->setGain(0.8f);
    source->setMute(true);
    EXPECT_FLOAT_EQ(0.8f, source->gain());
    source->setMute(false);
    EXPECT_NEAR(0.8f, source->gain(), 1e-6f);
    source->setPan(0.5f);
    EXPECT_FLOAT_EQ(0.5f, source->pan());
    EXPECT_TRUE(source->play());
    EXPECT_TRUE(source->isPlaying());
    // Disabling stops the sound at once and also makes later calls to play fail.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->play());
}

TEST_F(SoundEngineTest, InterruptTargetGroupPassesMuteAndEnableOn) {
    ASSERT_TRUE(load(0, "tone440_mono16_44k.wav"));
    SASoundSource* source = _engine->soundSourceForSound(0, 0);
    ASSERT_NE(nullptr, source);
    SAAudioInterruptTargetGroup group;
    // Set before there are members, so what the source and the engine show afterwards can only
    // come from joining the group.
    group.setMute(true);
    group.addAudioInterruptTarget(source);  // takes the group's values
    EXPECT_TRUE(source->mute());
    group.addAudioInterruptTarget(_engine);
    EXPECT_TRUE(_engine->mute());
    group.setEnabled(false);
    EXPECT_FALSE(source->enabled());
    EXPECT_FALSE(_engine->enabled());
    group.removeAudioInterruptTarget(_engine);
    group.setMute(false);
    EXPECT_FALSE(source->mute());
    // Leaving a group does not undo what it passed on. The engine was removed while muted and
    // stays so, while the source, still a member, follows the unmute.
    EXPECT_TRUE(_engine->mute());
}

TEST_F(SoundEngineTest, AsynchronousLoadsReportProgressAndCompletion) {
    std::vector<SABufferLoadRequest> requests = {{10, audioFixture("tone440_mono8_8k.wav")},
                                                 {11, audioFixture("tone660.ogg")},
                                                 {12, audioFixture("notsound.wav")}};
    _engine->loadBuffersAsynchronously(requests);
    // The loader's hold on the engine comes back on the main thread.
    ASSERT_TRUE(pumpUntil([&] {
        // Waiting for the notice alone is not enough. The loader still holds a reference then, and
        // the release in TearDown would not be the last one.
        return host::NotificationCenter::defaultCenter().postCount(kSAN_AsynchLoadComplete) == 1 &&
               _engine->getReferenceCount() == 1;
    }, 5.0));
    // Progress counts requests dealt with, not successes: it reaches 1 although the third file did
    // not load.
    EXPECT_FLOAT_EQ(1.0f, _engine->asynchLoadProgress());
    EXPECT_TRUE(_engine->validateBufferId(10));
    EXPECT_TRUE(_engine->validateBufferId(11));
    EXPECT_FALSE(_engine->validateBufferId(12));
}

TEST_F(SoundEngineTest, EachEngineDestroysOnlyItsOwnContext) {
    // A second engine on the shared device; ending it leaves the first one working.
    auto* other = new SASoundEngine();
    other->init();
    other->setMasterGain(0.25f);
    _engine->setMasterGain(0.75f);
    // Both engines work on one device, each in a context of its own. After this release the device
    // must stay open for the first engine, which has to keep its gain of 0.75 and still load and
    // play.
    other->release();
    EXPECT_TRUE(host::al::isDeviceOpen());
    EXPECT_FLOAT_EQ(0.75f, _engine->masterGain());
    ASSERT_TRUE(load(0, "tone440_mono8_8k.wav"));
    EXPECT_LT(_engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), SA_SOUND_CANNOT_PLAY);
}

} // namespace
} // namespace testing
} // namespace tessera
