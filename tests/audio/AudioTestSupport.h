#pragma once
// Shared helpers of the audio tests. The sound library runs on its wave-file writer
// (configured once per process, before the first device opens): everything the
// device plays lands in one 16-bit stereo 44.1 kHz file, rewritten each time the
// device opens, so a test that wants to hear its output ends the engines (closing the
// device) and reads the file back. Playing is real time, so such tests stay short.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"
#include "tessera/audio/TSAudioEngine.h"
#include "tessera/audio/TSSimpleAudioEngine.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSLog.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAL.h"
#include "tessera/platform/host/TSHostAudioSession.h"
#include "tessera/platform/host/TSHostNotificationCenter.h"

namespace tessera {
namespace testing {

const std::string kAudioFixtures = TESSERA_TEST_FIXTURES;

inline std::string audioFixture(const std::string& name) { return kAudioFixtures + "/" + name; }

// Where the device's output goes; made once per process.
inline const std::string& audioOutputDirectory() {
    static TempDir dir("tessera-audio");
    return dir.path();
}

inline std::string audioWaveFile() { return audioOutputDirectory() + "/device.wav"; }

// Points the sound library at the wave writer. Must run before any device opens.
inline void configureAudioOutput() {
    static bool done = false;
    if (done) return;
    done = true;
    ASSERT_TRUE(host::al::useWaveWriter(audioWaveFile()));
    setenv("ALSOFT_LOGLEVEL", "0", 1);
}

// Runs the main thread's share: one scheduler step of `dt` seconds.
inline void pumpScheduler(float dt = 0.05f) { Director::getInstance()->getScheduler()->update(dt); }

// Pumps the scheduler until `done` holds or `seconds` of wall time pass; true when it held.
// Playing is real time, so this waits on the audio thread's progress with a deadline.
inline bool pumpUntil(const std::function<bool()>& done, double seconds, float dt = 0.05f) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pumpScheduler(dt);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Ends both engines and every host record, leaving the device closed.
inline void endAllAudio() {
    experimental::AudioEngine::end();
    simpleaudio::SimpleAudioEngine::end();
    experimental::AudioEngine::setMaxAudioInstance(experimental::AudioEngine::MAX_INSTANCES);
    pumpScheduler(0.0f);  // drops queued main-thread steps of the ended engines
    host::AudioSession::sharedInstance().reset();
    host::al::deviceSettings() = host::al::DeviceSettings();
}

// Writes a 16-bit PCM WAV of a sine of `frequency`, switching to `laterFrequency` at
// `switchAt` seconds when that is given (frequency 0: silence).
inline void writeToneWav(const std::string& path, int rate, int channels, double seconds, double frequency,
                         double amplitude = 0.5, double switchAt = -1.0, double laterFrequency = 0.0) {
    const uint32_t frames = uint32_t(rate * seconds);
    const uint32_t dataBytes = frames * uint32_t(channels) * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    std::vector<int16_t> samples(size_t(frames) * channels);
    double phase = 0.0;
    for (uint32_t i = 0; i < frames; ++i) {
        const double f = (switchAt >= 0.0 && double(i) / rate >= switchAt) ? laterFrequency : frequency;
        phase += 2.0 * M_PI * f / rate;
        double v = amplitude * std::sin(phase);
        for (int c = 0; c < channels; ++c) samples[size_t(i) * channels + c] = int16_t(v * 32767.0);
    }
    out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
}

// The left channel of a 16-bit WAV file as floats in -1..1 (empty when unreadable).
struct Recording {
    int rate = 0;
    int channels = 0;
    std::vector<float> left;
};

inline Recording readWav(const std::string& path) {
    Recording rec;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0) return rec;
    size_t at = 12;
    int bits = 0;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        const char* id = bytes.data() + at;
        if (std::memcmp(id, "fmt ", 4) == 0 && at + 24 <= bytes.size()) {
            uint16_t channels = 0, bitsPerSample = 0;
            uint32_t rate = 0;
            std::memcpy(&channels, bytes.data() + at + 10, 2);
            std::memcpy(&rate, bytes.data() + at + 12, 4);
            std::memcpy(&bitsPerSample, bytes.data() + at + 22, 2);
            rec.channels = channels;
            rec.rate = int(rate);
            bits = bitsPerSample;
        } else if (std::memcmp(id, "data", 4) == 0 && bits == 16 && rec.channels > 0) {
            size_t end = std::min(bytes.size(), at + 8 + size_t(size));
            for (size_t p = at + 8; p + size_t(rec.channels) * 2 <= end; p += size_t(rec.channels) * 2) {
                int16_t s = 0;
                std::memcpy(&s, bytes.data() + p, 2);
                rec.left.push_back(float(s) / 32768.0f);
            }
            break;
        }
        at += 8 + size + (size & 1);
    }
    return rec;
}

// First and last sample louder than `threshold` (-1, -1 when none).
inline std::pair<long, long> soundingSpan(const std::vector<float>& s, float threshold = 0.02f, size_t from = 0,
                                          size_t to = size_t(-1)) {
    long first = -1, last = -1;
    to = std::min(to, s.size());
    for (size_t i = from; i < to; ++i) {
        if (std::fabs(s[i]) > threshold) {
            if (first < 0) first = long(i);
            last = long(i);
        }
    }
    return {first, last};
}

// Stretches of sound separated by at least `gapSeconds` of near silence.
inline std::vector<std::pair<long, long>> soundingRegions(const std::vector<float>& s, int rate,
                                                          float threshold = 0.02f, double gapSeconds = 0.05) {
    std::vector<std::pair<long, long>> regions;
    const long gap = long(gapSeconds * rate);
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::fabs(s[i]) <= threshold) continue;
        if (!regions.empty() && long(i) - regions.back().second <= gap) {
            regions.back().second = long(i);
        } else {
            regions.emplace_back(long(i), long(i));
        }
    }
    return regions;
}

// Frequency from the upward zero crossings between two samples.
inline double zeroCrossingFrequency(const std::vector<float>& s, long first, long last, int rate) {
    if (first < 0 || last <= first) return 0.0;
    int crossings = 0;
    for (long i = first + 1; i <= last; ++i) {
        if (s[size_t(i - 1)] < 0.0f && s[size_t(i)] >= 0.0f) ++crossings;
    }
    return crossings / (double(last - first) / rate);
}

// Longest run of near-silent samples between two samples, in seconds.
inline double longestQuiet(const std::vector<float>& s, long first, long last, int rate, float threshold = 0.01f) {
    long best = 0, run = 0;
    for (long i = first; i <= last && i >= 0; ++i) {
        run = std::fabs(s[size_t(i)]) < threshold ? run + 1 : 0;
        best = std::max(best, run);
    }
    return double(best) / rate;
}

// Largest second difference between two samples: small along a smooth tone, large
// where the waveform skips or repeats a frame.
inline double maxSecondDifference(const std::vector<float>& s, long first, long last) {
    double best = 0.0;
    for (long i = std::max(first, 1L); i + 1 <= last && i + 1 < long(s.size()); ++i) {
        best = std::max(best, std::fabs(double(s[size_t(i + 1)]) - 2.0 * s[size_t(i)] + s[size_t(i - 1)]));
    }
    return best;
}

// Root mean square of a stretch of samples.
inline double rms(const std::vector<float>& s, size_t from, size_t to) {
    double sum = 0.0;
    to = std::min(to, s.size());
    if (to <= from) return 0.0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

// Collects log lines from every thread (decoding threads log too).
class AudioLogCapture {
public:
    AudioLogCapture() {
        state().clear();
        setLogSink([](const char* text) { state().add(text); });
    }
    ~AudioLogCapture() { setLogSink(nullptr); }
    bool contains(const std::string& text) const { return state().contains(text); }
    int count(const std::string& text) const { return state().count(text); }

private:
    struct Lines {
        std::mutex mutex;
        std::vector<std::string> lines;
        void clear() {
            std::lock_guard<std::mutex> lock(mutex);
            lines.clear();
        }
        void add(const char* text) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.emplace_back(text);
        }
        int count(const std::string& text) {
            std::lock_guard<std::mutex> lock(mutex);
            int n = 0;
            for (const std::string& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
            return n;
        }
        bool contains(const std::string& text) { return count(text) > 0; }
    };
    static Lines& state() {
        static Lines lines;
        return lines;
    }
};

// Common set-up: output configured, every engine ended after the test.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        configureAudioOutput();
        endAllAudio();
        host::NotificationCenter::defaultCenter().clearRecords();
    }
    void TearDown() override { endAllAudio(); }
};

} // namespace testing
} // namespace tessera
