// What the device played, read back from the wave writer: tones through both engines,
// a long streamed sound to its end, pause and seek of a streamed sound, and the
// streaming player's own rules. These run in real time, so there are few of them.

#include "AudioTestSupport.h"
#include "tessera/audio/ios/TSAudioEngineImpl-ios.h"

namespace tessera {
namespace testing {
namespace {

using experimental::AudioEngine;
using simpleaudio::SimpleAudioEngine;

class AudioOutputTest : public AudioTest {
protected:
    // Ends every engine, which closes the device and completes its file.
    Recording stopAndRead() {
        endAllAudio();
        EXPECT_FALSE(host::al::isDeviceOpen());
        Recording rec = readWav(audioWaveFile());
        EXPECT_EQ(44100, rec.rate);
        return rec;
    }
    TempDir _dir{"tessera-audio-out"};
};

TEST_F(AudioOutputTest, TonesOfBothEnginesAreHeardWholeAndEachEnginesGainStaysItsOwn) {
    SimpleAudioEngine* simple = SimpleAudioEngine::getInstance();
    // The effects engine's listener gain at zero must not reach the audio engine.
    simple->setEffectsVolume(0.0f);
    bool finished = false;
    int id = AudioEngine::play2d(audioFixture("tone440_mono16_44k.wav"));
    ASSERT_GE(id, 0);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    ASSERT_TRUE(pumpUntil([&] { return finished; }, 3.0));
    pumpUntil([] { return false; }, 0.2);  // a pause between the two
    simple->setEffectsVolume(1.0f);
    unsigned effect = simple->playEffect(audioFixture("tone1000_stereo16_48k.wav").c_str());
    ASSERT_LT(effect, 0xFEEDBABu);
    pumpUntil([] { return false; }, 0.6);  // the effect plays out
    Recording rec = stopAndRead();
    ASSERT_FALSE(rec.left.empty());

    auto regions = soundingRegions(rec.left, rec.rate);
    ASSERT_EQ(2u, regions.size());
    // The 440 Hz tone: its whole 0.5 s, at its frequency; then the effect, 0.4 s at 1 kHz.
    EXPECT_NEAR(0.5, double(regions[0].second - regions[0].first) / rec.rate, 0.02);
    EXPECT_NEAR(440.0, zeroCrossingFrequency(rec.left, regions[0].first, regions[0].second, rec.rate), 5.0);
    EXPECT_NEAR(0.4, double(regions[1].second - regions[1].first) / rec.rate, 0.02);
    EXPECT_NEAR(1000.0, zeroCrossingFrequency(rec.left, regions[1].first, regions[1].second, rec.rate), 10.0);
}

TEST_F(AudioOutputTest, LongStreamedSoundPlaysToItsEndWithoutAGap) {
    const std::string path = _dir.path() + "/long.wav";
    writeToneWav(path, 44100, 1, 12.0, 440.0);
    bool finished = false;
    int id = AudioEngine::play2d(path);
    ASSERT_GE(id, 0);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    ASSERT_TRUE(pumpUntil([&] { return finished; }, 20.0));
    Recording rec = stopAndRead();
    auto span = soundingSpan(rec.left);
    ASSERT_GE(span.first, 0);
    EXPECT_NEAR(12.0, double(span.second - span.first) / rec.rate, 0.02);
    EXPECT_LT(longestQuiet(rec.left, span.first, span.second, rec.rate), 0.002);
    EXPECT_NEAR(440.0, zeroCrossingFrequency(rec.left, span.first, span.second, rec.rate), 1.0);
    // Not one frame is skipped where the streaming thread takes over from the queued
    // chunks (0.3 s in, where this tone is at its steepest) or at any later refill.
    EXPECT_LT(maxSecondDifference(rec.left, span.first + 10, span.second - 10), 0.006);
}

TEST_F(AudioOutputTest, PauseAndSeekOfAStreamedSoundShowInTheSamples) {
    // 7 s of stereo (more than the full-decode limit): 440 Hz, then 880 Hz from 3.5 s.
    const std::string path = _dir.path() + "/seek.wav";
    writeToneWav(path, 44100, 2, 7.0, 440.0, 0.5, 3.5, 880.0);
    int id = AudioEngine::play2d(path);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(pumpUntil([&] { return AudioEngine::getState(id) == 1; }, 2.0));
    // The rules of a streaming player.
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, 7.0f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(id, -1.0f));
    pumpUntil([] { return false; }, 0.4);
    ASSERT_TRUE(AudioEngine::setCurrentTime(id, 5.0f));
    pumpUntil([] { return false; }, 0.8);
    AudioEngine::pause(id);
    pumpUntil([] { return false; }, 0.4);
    AudioEngine::resume(id);
    pumpUntil([] { return false; }, 0.4);
    AudioEngine::stop(id);
    Recording rec = stopAndRead();
    // Two stretches of sound: up to the pause, and from the resume to the stop.
    auto regions = soundingRegions(rec.left, rec.rate, 0.02f, 0.1);
    ASSERT_EQ(2u, regions.size());
    const long tenth = rec.rate / 10;
    // 440 Hz at first; after the seek (and the 0.3 s already queued) 880 Hz from 5 s on.
    EXPECT_NEAR(440.0, zeroCrossingFrequency(rec.left, regions[0].first, regions[0].first + 2 * tenth, rec.rate),
                10.0);
    EXPECT_NEAR(880.0, zeroCrossingFrequency(rec.left, regions[0].second - 2 * tenth, regions[0].second, rec.rate),
                10.0);
    // The resume goes on where the pause left off: still the later tone.
    EXPECT_NEAR(880.0, zeroCrossingFrequency(rec.left, regions[1].first, regions[1].first + 2 * tenth, rec.rate),
                10.0);
    const double paused = double(regions[1].first - regions[0].second) / rec.rate;
    EXPECT_GT(paused, 0.3);
    EXPECT_LT(paused, 0.7);
    // Well short of the file's 7 s, since the seek skipped ahead.
    EXPECT_LT(double(regions[1].second - regions[0].first) / rec.rate, 3.5);
}

} // namespace
} // namespace testing
} // namespace tessera
