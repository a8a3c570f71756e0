// Audio: decoding a 60 s stereo 44.1 kHz OGG and WAV to 16-bit PCM the way a streaming
// player does (0.1 s at a time), and the main thread's cost of play2d plus stop of a
// decoded sound and of one sweep over 24 live players. Sound goes to the null backend.
// The files are made once with sox; compare with `sox FILE -t raw -e signed -b 16 /dev/null`.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

#include "tessera/audio/TSAudioEngine.h"
#include "tessera/audio/ios/TSAudioEngineImpl-ios.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/host/TSHostAudioFile.h"

namespace {

using tessera::experimental::AudioEngine;

const std::string kBenchAudioDir = "/tmp/tessera-bench-audio";

// Makes the 60 s files (and a short tone) once; empty when sox is missing.
std::string benchAudioFile(const std::string& name) {
    static bool made = false;
    if (!made) {
        made = true;
        setenv("ALSOFT_DRIVERS", "null", 1);
        setenv("ALSOFT_LOGLEVEL", "0", 1);
        const std::string d = kBenchAudioDir;
        std::string cmd = "mkdir -p " + d + " && sox -D -n -r 44100 -b 16 -c 2 " + d +
                          "/long.wav synth 60 sine 440 sine 660 vol 0.5 && sox -D " + d + "/long.wav " + d +
                          "/long.ogg 2>/dev/null && sox -D -n -r 44100 -b 16 -c 1 " + d +
                          "/tone.wav synth 0.5 sine 440 vol 0.5";
        if (std::system(cmd.c_str()) != 0) return std::string();
    }
    return kBenchAudioDir + "/" + name;
}

void BM_DecodeWhole(benchmark::State& state, const char* name) {
    const std::string path = benchAudioFile(name);
    tessera::host::AudioFile probe;
    if (path.empty() || !probe.open(path)) {
        state.SkipWithError("no benchmark file (sox missing?)");
        return;
    }
    const int channels = probe.dataFormat().channels;
    const int64_t chunk = int64_t(probe.dataFormat().sampleRate * 0.1);
    std::vector<int16_t> buffer(size_t(chunk * channels));
    int64_t frames = 0;
    for (auto _ : state) {
        tessera::host::AudioFile file;
        file.open(path);
        frames = 0;
        for (int64_t got; (got = file.readFrames16(buffer.data(), chunk)) > 0;) frames += got;
        benchmark::DoNotOptimize(buffer.data());
    }
    state.counters["seconds_of_sound"] = double(frames) / probe.dataFormat().sampleRate;
    state.SetBytesProcessed(int64_t(state.iterations()) * frames * channels * 2);
}
BENCHMARK_CAPTURE(BM_DecodeWhole, wav_60s_stereo, "long.wav")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeWhole, ogg_60s_stereo, "long.ogg")->Unit(benchmark::kMillisecond);

// Decodes the tone and waits until play2d starts it at once.
bool benchPreloadTone(const std::string& path) {
    bool done = false, ok = false;
    AudioEngine::preload(path, [&](bool result) {
        done = true;
        ok = result;
    });
    for (int i = 0; i < 5000 && !done; ++i) {
        tessera::Director::getInstance()->getScheduler()->update(0.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return ok;
}

void BM_Play2dAndStop(benchmark::State& state) {
    const std::string path = benchAudioFile("tone.wav");
    if (path.empty() || !benchPreloadTone(path)) {
        state.SkipWithError("no device or no tone");
        return;
    }
    tessera::experimental::AudioEngineImpl* impl = AudioEngine::implementation();
    int n = 0;
    for (auto _ : state) {
        int id = AudioEngine::play2d(path);
        AudioEngine::stop(id);
        if (++n % 16 == 0) {
            state.PauseTiming();
            impl->update(0.05f);  // the sweep frees the stopped players
            state.ResumeTiming();
        }
    }
    AudioEngine::end();
}
BENCHMARK(BM_Play2dAndStop)->Unit(benchmark::kMicrosecond);

void BM_SweepOf24Players(benchmark::State& state) {
    const std::string path = benchAudioFile("tone.wav");
    if (path.empty() || !benchPreloadTone(path)) {
        state.SkipWithError("no device or no tone");
        return;
    }
    for (int i = 0; i < 24; ++i) AudioEngine::play2d(path, true);
    tessera::experimental::AudioEngineImpl* impl = AudioEngine::implementation();
    for (auto _ : state) impl->update(0.05f);
    state.counters["players"] = impl->playerCount();
    AudioEngine::end();
}
BENCHMARK(BM_SweepOf24Players)->Unit(benchmark::kMicrosecond);

} // namespace
