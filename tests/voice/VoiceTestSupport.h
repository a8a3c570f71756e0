#pragma once
// Shared pieces of the voice tests: fixture samples, recorder files, ffmpeg/ffprobe runs
// and pumping the main thread's queue until something happened.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAudioFile.h"
#include "tessera/platform/host/TSHostRecorder.h"

namespace tessera {
namespace testing {

inline std::string voiceFixture(const std::string& name) { return std::string(TESSERA_TEST_FIXTURES) + "/" + name; }

inline std::vector<int16_t> voiceSamples(const std::string& wavPath) {
    host::AudioFile file;
    std::vector<int16_t> samples;
    if (!file.open(wavPath)) return samples;
    // Interleaved: every channel's samples, in frame order.
    const int channels = std::max(1, file.dataFormat().channels);
    std::vector<int16_t> buffer(1024 * static_cast<size_t>(channels));
    int64_t got = 0;
    while ((got = file.readFrames16(buffer.data(), 1024)) > 0) {
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + got * channels);
    }
    return samples;
}

// A recorder file (audio from byte 4096) holding `samples`.
inline std::string voiceRecorderFile(const std::string& dir, const std::vector<int16_t>& samples,
                                     const std::string& name = "rec.caf") {
    const std::string path = dir + "/" + name;
    host::writeRecorderCafFile(path, samples);
    return path;
}

// Standard output of a shell command (its status in *status).
inline std::string voiceRun(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status != nullptr) *status = rc;
    return out;
}

// Signed 16-bit mono samples that ffmpeg's own AMR-NB decoder makes of the file.
inline std::vector<int16_t> voiceFfmpegDecode(const std::string& amrPath) {
    const std::string raw = voiceRun("ffmpeg -v error -i '" + amrPath + "' -f s16le -ac 1 -ar 8000 - 2>/dev/null");
    std::vector<int16_t> samples(raw.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                          static_cast<unsigned char>(raw[2 * i + 1]) << 8);
    }
    return samples;
}

inline double voiceRms(const std::vector<int16_t>& samples, size_t begin = 0, size_t end = SIZE_MAX) {
    end = std::min(end, samples.size());
    if (begin >= end) return 0.0;
    double sum = 0;
    for (size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(end - begin));
}

// Runs the main thread's queue and timers until `done` or the deadline.
inline bool voicePumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    return true;
}

} // namespace testing
} // namespace tessera
