// The simple audio engine: its forwarding to the platform side, buffer ids and their
// reuse, volumes, the effect sentinels and the end of both layers.

#include "AudioTestSupport.h"
#include "tessera/audio/ios/TSAudioManager-ios.h"
#include "tessera/audio/ios/TSSimpleAudioEngine-ios.h"
#include "tessera/audio/ios/TSSoundEngine-ios.h"

namespace tessera {
namespace testing {
namespace {

using namespace simpleaudio;

class SimpleAudioEngineTest : public AudioTest {
protected:
    // Both helpers ask the shared engine on each call instead of keeping a pointer, because end()
    // takes that layer down and a kept pointer would outlive it.
    SABufferManager* buffers() { return SASimpleAudioEngine::sharedEngine()->bufferManager(); }
    SALongAudioSource* music() { return SASimpleAudioEngine::sharedEngine()->audioManager()->backgroundMusic(); }
};

TEST_F(SimpleAudioEngineTest, GetInstanceAloneStartsNothingBelowIt) {
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    ASSERT_NE(nullptr, engine);
    EXPECT_EQ(engine, SimpleAudioEngine::getInstance());
    // current() looks without creating, so it can show that nothing has been started. Calling
    // sharedEngine() here would spoil the check.
    EXPECT_EQ(nullptr, SASimpleAudioEngine::current());
    EXPECT_EQ(SAAudioManager::kAMStateUninitialised, SAAudioManager::sharedManagerState());
    // The first call that needs the platform side. Even a plain getter brings up the lower engine
    // and the audio manager, and the manager announces itself once.
    engine->getEffectsVolume();
    EXPECT_NE(nullptr, SASimpleAudioEngine::current());
    EXPECT_EQ(SAAudioManager::kAMStateInitialised, SAAudioManager::sharedManagerState());
    EXPECT_EQ(1, host::NotificationCenter::defaultCenter().postCount(kSAN_AudioManagerInitialised));
}

TEST_F(SimpleAudioEngineTest, VolumesAreClampedOnTheWayDown) {
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    engine->setEffectsVolume(1.7f);
    // 1.7 comes back as 1 and, further down, -1 as 0. Values already in range are read from the
    // lower layer to show that they arrive there unchanged.
    EXPECT_FLOAT_EQ(1.0f, engine->getEffectsVolume());
    engine->setEffectsVolume(0.4f);
    EXPECT_FLOAT_EQ(0.4f, SASimpleAudioEngine::sharedEngine()->soundEngine()->masterGain());
    engine->setBackgroundMusicVolume(-1.0f);
    EXPECT_FLOAT_EQ(0.0f, engine->getBackgroundMusicVolume());
    engine->setBackgroundMusicVolume(0.3f);
    EXPECT_FLOAT_EQ(0.3f, music()->volume());
}

TEST_F(SimpleAudioEngineTest, EffectBuffersAreLoadedOnceAndFreedIdsComeBackFirst) {
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    const std::string a = audioFixture("tone440_mono8_8k.wav");
    const std::string b = audioFixture("tone440_mono16_44k.wav");
    const std::string c = audioFixture("tone1000_stereo16_48k.wav");
    engine->preloadEffect(a.c_str());
    engine->preloadEffect(a.c_str());
    // Passing false asks for the id without loading the file. The second preload of a found it
    // already there, so it kept id 0 and the next unused id is still 1.
    EXPECT_EQ(0, buffers()->bufferForFile(a, false));
    EXPECT_EQ(1, buffers()->nextBufferId());
    engine->preloadEffect(b.c_str());
    EXPECT_EQ(1, buffers()->bufferForFile(b, false));
    engine->unloadEffect(a.c_str());
    EXPECT_EQ(-1, buffers()->bufferForFile(a, false));
    // By now a had id 0, b has 1, and unloading a has freed 0. Loading c takes 0 from the freed
    // list before a new number is used, so the next id stays at 2.
    engine->preloadEffect(c.c_str());
    EXPECT_EQ(0, buffers()->bufferForFile(c, false));  // the freed id
    // Unloading a file that has no id must not add anything to the freed list, which the two
    // checks below would reveal.
    engine->unloadEffect(audioFixture("never-loaded.wav").c_str());
    EXPECT_EQ(2, buffers()->nextBufferId());
    EXPECT_TRUE(buffers()->freedBuffers().empty());

    // A file that does not load takes no id for good and is tried again each time.
    EXPECT_EQ(0xFEEDBABu, engine->playEffect(audioFixture("missing.wav").c_str()));
    EXPECT_EQ(0xFEEDBABu, engine->playEffect(audioFixture("notsound.wav").c_str()));
    // With the freed list empty, the missing file is given the new id 2, which moves the next id
    // to 3, and hands it back on failure. The second bad file takes 2 again and also returns it,
    // leaving one freed id.
    EXPECT_EQ(1u, buffers()->freedBuffers().size());
    EXPECT_EQ(3, buffers()->nextBufferId());
}

TEST_F(SimpleAudioEngineTest, EffectsPlayOnSourcesAndStopByTheirIds) {
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    const std::string path = audioFixture("tone440_mono16_44k.wav");
    // Looped, so the half-second tone cannot end by itself and turn a later check into STOPPED.
    unsigned id = engine->playEffect(path.c_str(), true, 1.0f, 0.0f, 0.2f);
    ASSERT_LT(id, 0xFEEDBABu);
    SASoundEngine* sounds = SASimpleAudioEngine::sharedEngine()->soundEngine();
    auto playing = [&](unsigned source) {
        // State queries go to the bound context, so the engine's own context has to be bound
        // before the source id means anything.
        sounds->bindContext();
        return host::al::getSourcei(source, host::al::SOURCE_STATE);
    };
    EXPECT_EQ(host::al::PLAYING, playing(id));
    engine->pauseEffect(id);
    EXPECT_EQ(host::al::PAUSED, playing(id));
    engine->resumeEffect(id);
    EXPECT_EQ(host::al::PLAYING, playing(id));
    engine->pauseAllEffects();
    EXPECT_EQ(host::al::PAUSED, playing(id));
    engine->resumeAllEffects();
    EXPECT_EQ(host::al::PLAYING, playing(id));
    engine->stopEffect(id);
    EXPECT_EQ(host::al::STOPPED, playing(id));
    engine->stopEffect(123456);  // no such source: the error is cleared and ignored
    unsigned next = engine->playEffect(path.c_str(), true);
    engine->stopAllEffects();
    EXPECT_EQ(host::al::STOPPED, playing(next));
}

TEST_F(SimpleAudioEngineTest, MusicLoopsOnlyWhenAskedByTheEngineSideAndAlwaysOnThePlatformSide) {
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    const std::string path = audioFixture("tone660.ogg");
    engine->playBackgroundMusic(path.c_str());
    // The front engine was called without a loop flag and asks for no repeats, while the direct
    // call to the platform engine below sets -1, which repeats without end.
    EXPECT_EQ(0, music()->numberOfLoops());
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    EXPECT_TRUE(engine->willPlayBackgroundMusic());
    SASimpleAudioEngine::sharedEngine()->playBackgroundMusic(path);
    EXPECT_EQ(-1, music()->numberOfLoops());
    engine->stopBackgroundMusic(true);
    EXPECT_TRUE(music()->stopped());
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    // Resuming works after a pause but not after a stop. Rewinding does start stopped music again,
    // which is how the following checks get it playing.
    engine->resumeBackgroundMusic();  // after stop: nothing
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    engine->rewindBackgroundMusic();
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    engine->pauseBackgroundMusic();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    engine->resumeBackgroundMusic();
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    // The flag is true in the first stop and false here; the source reports itself stopped either
    // way.
    engine->stopBackgroundMusic(false);
    EXPECT_TRUE(music()->stopped());
}

TEST_F(SimpleAudioEngineTest, EndTearsBothLayersDownAndTheNextUseStartsAfresh) {
    SimpleAudioEngine* engine = SimpleAudioEngine::getInstance();
    engine->preloadEffect(audioFixture("tone440_mono8_8k.wav").c_str());
    engine->playBackgroundMusic(audioFixture("tone660.ogg").c_str(), true);
    // Called with a buffer loaded and music playing, so the teardown has live objects to deal
    // with. The checks then go from the engine layers down to the players and the device.
    SimpleAudioEngine::end();
    EXPECT_EQ(nullptr, SASimpleAudioEngine::current());
    EXPECT_EQ(nullptr, SAAudioManager::current());
    EXPECT_EQ(0, host::MusicPlayer::liveCount());
    EXPECT_FALSE(host::al::isDeviceOpen());
    SimpleAudioEngine::getInstance()->preloadEffect(audioFixture("tone440_mono16_44k.wav").c_str());
    // Id 0 belonged to another file before end(). Getting 0 again shows that the buffer table was
    // rebuilt; a table that had survived would give 1.
    EXPECT_EQ(0, buffers()->bufferForFile(audioFixture("tone440_mono16_44k.wav"), false));
}

} // namespace
} // namespace testing
} // namespace tessera
