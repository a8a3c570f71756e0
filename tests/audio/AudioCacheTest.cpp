// Decoded sounds: the full-decode limit, the formats the decoder takes, the streamed
// record's chunks, failures and what a lying header may make the decoder allocate.

#include <chrono>
#include <fstream>
#include <thread>

#include "AudioTestSupport.h"
#include "tessera/audio/ios/TSAudioCache-ios.h"
#include "tessera/audio/ios/TSAudioEngineImpl-ios.h"
#include "tessera/platform/host/TSHostAL.h"

namespace tessera {
namespace testing {
namespace {

using experimental::AudioCache;
using experimental::AudioEngine;

class AudioCacheTest : public AudioTest {
protected:
    // The record of `path` once its decode ended; `result` is what its load callback said.
    std::shared_ptr<AudioCache> decode(const std::string& path, bool* result) {
        EXPECT_TRUE(AudioEngine::lazyInit());
        int calls = 0;
        auto record = AudioEngine::implementation()->preload(path, [&](bool ok) {
            ++calls;
            *result = ok;
        });
        EXPECT_TRUE(pumpUntil([&] { return calls == 1; }, 10.0)) << path;
        return record;
    }
    TempDir _dir{"tessera-audio-cache"};
};

TEST_F(AudioCacheTest, FullDecodeLimitLiesBetweenElevenEightAndElevenNineSeconds) {
    const std::string whole = _dir.path() + "/mono_11_8.wav";
    const std::string streamed = _dir.path() + "/mono_11_9.wav";
    writeToneWav(whole, 44100, 1, 11.8, 440.0);
    writeToneWav(streamed, 44100, 1, 11.9, 440.0);
    bool ok = false;
    auto a = decode(whole, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(a->isStreamed());
    EXPECT_LE(a->_dataSize, AudioCache::kFullDecodeLimit);
    EXPECT_EQ(a->_dataSize, a->_bytesDecoded.load());
    EXPECT_NE(0u, a->_alBufferId);

    auto b = decode(streamed, &ok);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(b->isStreamed());
    EXPECT_GT(b->_dataSize, AudioCache::kFullDecodeLimit);
    EXPECT_EQ(4410u, b->_streamChunkFrames);
    EXPECT_EQ(8820u, b->_streamChunkBytes);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(8820, b->_streamChunkSizes[i]) << i;
    EXPECT_NEAR(11.9f, b->_duration, 0.001f);
}

TEST_F(AudioCacheTest, DecoderFormatsBecomeSixteenBitPcm) {
    struct Case {
        const char* file;
        int channels;
        int rate;
        float seconds;
    } cases[] = {
        {"tone440_mono16_44k.wav", 1, 44100, 0.5f}, {"tone1000_stereo16_48k.wav", 2, 48000, 0.4f},
        {"tone440_mono8_8k.wav", 1, 8000, 0.3f},    {"tone440_stereo8_11k.wav", 2, 11025, 0.3f},
        {"tone440_bigendian.wav", 1, 22050, 0.2f},  {"tone440_float.wav", 1, 22050, 0.2f},
        {"tone440.aiff", 1, 22050, 0.2f},           {"tone440.flac", 1, 22050, 0.2f},
        {"tone660.ogg", 2, 44100, 0.5f},            {"tone440.caf", 1, 22050, 0.1f},
        {"tone440_noext", 1, 22050, 0.1f},
    };
    for (const Case& c : cases) {
        bool ok = false;
        auto record = decode(audioFixture(c.file), &ok);
        EXPECT_TRUE(ok) << c.file;
        EXPECT_EQ(c.channels == 2 ? host::al::FORMAT_STEREO16 : host::al::FORMAT_MONO16, record->_alFormat) << c.file;
        EXPECT_EQ(2 * c.channels, record->_bytesPerFrame) << c.file;
        EXPECT_EQ(c.rate, record->_sampleRate) << c.file;
        EXPECT_NEAR(c.seconds, record->_duration, 0.002f) << c.file;
    }
    // MP3 frames are counted by the decoder: the length is close, not exact.
    bool ok = false;
    auto mp3 = decode(audioFixture("tone440.mp3"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(0.3f, mp3->_duration, 0.1f);
}

TEST_F(AudioCacheTest, UnreadableAndThreeChannelFilesFailWithTheirMessages) {
    AudioLogCapture log;
    bool ok = true;
    auto three = decode(audioFixture("tone440_3ch.wav"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(three->hasFailed());
    EXPECT_TRUE(log.contains("void tessera::experimental::AudioCache::readDataTask(): Unsupported Format, channel "
                             "count is greater than stereo"));
    ok = true;
    decode(audioFixture("notsound.wav"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains("void tessera::experimental::AudioCache::readDataTask(): ExtAudioFileOpenURL FAILED, "
                             "Error = "));
}

TEST_F(AudioCacheTest, TruncatedFilePlaysWhatItHolds) {
    bool ok = false;
    auto record = decode(audioFixture("truncated.wav"), &ok);
    EXPECT_TRUE(ok);
    // 2000 bytes of file: at most 1956 bytes of samples, whatever the header said.
    EXPECT_LE(record->_dataSize, 1956);
    EXPECT_GT(record->_dataSize, 0);
}

TEST_F(AudioCacheTest, HeaderClaimingGigabytesAllocatesOnlyWhatTheFileHolds) {
    // A WAV whose data chunk claims almost 2 GiB but carries 4000 bytes.
    const std::string liar = _dir.path() + "/liar.wav";
    writeToneWav(liar, 44100, 2, 1000.0 / 44100, 440.0);
    {
        std::fstream f(liar, std::ios::in | std::ios::out | std::ios::binary);
        const uint32_t huge = 0x7FFFFF00u;
        f.seekp(40);
        f.write(reinterpret_cast<const char*>(&huge), 4);
        f.seekp(4);
        f.write(reinterpret_cast<const char*>(&huge), 4);
    }
    bool ok = false;
    auto record = decode(liar, &ok);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(record->isStreamed());
    EXPECT_LE(record->_dataSize, 4000);
}

TEST_F(AudioCacheTest, LoadCallbackOfADroppedRecordNeverRuns) {
    ASSERT_TRUE(AudioEngine::lazyInit());
    int calls = 0;
    const std::string path = audioFixture("tone660.ogg");
    AudioEngine::implementation()->preload(path, [&](bool) { ++calls; });
    AudioEngine::uncache(path);
    bool ok = false;
    decode(audioFixture("tone440_mono16_22k_short.wav"), &ok);  // the pool has moved on
    pumpScheduler(0.0f);
    EXPECT_EQ(0, calls);
}

// The loading thread still holds the record when its result reaches the main thread: a
// record dropped in between stays silent all the same. The test holds the record itself,
// as the thread may, and waits for the decode before dropping it.
TEST_F(AudioCacheTest, LoadCallbackOfARecordDroppedWhileStillHeldNeverRuns) {
    ASSERT_TRUE(AudioEngine::lazyInit());
    int calls = 0;
    const std::string path = audioFixture("tone660.ogg");
    std::shared_ptr<AudioCache> held = AudioEngine::implementation()->preload(path, [&](bool) { ++calls; });
    // Not pumped meanwhile: the result waits in the main thread's queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!held->isReady() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(held->isReady());
    AudioEngine::uncache(path);
    bool ok = false;
    decode(audioFixture("tone440_mono16_22k_short.wav"), &ok);  // its result comes after the dropped one's
    EXPECT_EQ(0, calls);
}

} // namespace
} // namespace testing
} // namespace tessera
