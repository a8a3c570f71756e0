// Voice message conversion: 60 s of 8 kHz speech-like PCM encoded to AMR-NB (12.2 kbit/s)
// and the AMR file decoded back to WAV, in frames per second and as a real-time factor
// (seconds of speech per second of work); ffmpeg's own AMR-NB decoder on the same file is
// the reference.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tessera/platform/host/TSHostRecorder.h"
#include "tessera/voice/TSVoiceConverter.h"

namespace {

constexpr int kBenchAmrSeconds = 60;
constexpr double kBenchAmrFrames = kBenchAmrSeconds * 50.0;

// Files shared by the three benchmarks: the recorder file of 60 s and its AMR file.
struct BenchAmrFiles {
    std::string dir, pcm, amr, wav;
    BenchAmrFiles() {
        char pattern[] = "/tmp/bench-amr-XXXXXX";
        if (mkdtemp(pattern) == nullptr) return;
        dir = pattern;
        pcm = dir + "/speech.caf";
        amr = dir + "/speech.amr";
        wav = dir + "/speech.wav";
        // Speech-like: two gliding partials under a syllable-rate envelope, with pauses.
        std::vector<int16_t> samples(8000 * kBenchAmrSeconds);
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = double(i) / 8000.0;
            const double syllable = std::fmod(t, 0.25) / 0.25;
            const double envelope = std::fmod(t, 3.0) < 2.5 ? std::sin(M_PI * syllable) : 0.0;
            const double pitch = 120.0 + 40.0 * std::sin(2 * M_PI * 0.7 * t);
            const double value = std::sin(2 * M_PI * pitch * t) * 0.6 + std::sin(2 * M_PI * pitch * 5.3 * t) * 0.25;
            samples[i] = static_cast<int16_t>(value * envelope * 12000.0);
        }
        tessera::host::writeRecorderCafFile(pcm, samples);
        tessera::parlokit::encodeWavFileToAmrFile(pcm.c_str(), amr.c_str(), 1, 16);
    }
    ~BenchAmrFiles() {
        if (dir.empty()) return;
        unlink(pcm.c_str());
        unlink(amr.c_str());
        unlink(wav.c_str());
        rmdir(dir.c_str());
    }
};

BenchAmrFiles& benchAmrFiles() {
    static BenchAmrFiles files;
    return files;
}

void benchAmrCounters(benchmark::State& state) {
    state.counters["frames_per_s"] = benchmark::Counter(kBenchAmrFrames, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["realtime_x"] = benchmark::Counter(kBenchAmrSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_AmrEncode60s(benchmark::State& state) {
    BenchAmrFiles& files = benchAmrFiles();
    const std::string out = files.dir + "/encoded.amr";
    for (auto _ : state) {
        const int frames = tessera::parlokit::encodeWavFileToAmrFile(files.pcm.c_str(), out.c_str(), 1, 16);
        if (frames != kBenchAmrFrames) state.SkipWithError("the encoder wrote a wrong number of frames");
    }
    unlink(out.c_str());
    benchAmrCounters(state);
}
BENCHMARK(BM_AmrEncode60s)->Unit(benchmark::kMillisecond);

void BM_AmrDecode60sToWav(benchmark::State& state) {
    BenchAmrFiles& files = benchAmrFiles();
    // The decoder logs its frame count on every run: the report's standard output is set
    // aside meanwhile.
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE* sink = fopen("/dev/null", "w");
    if (sink != nullptr) dup2(fileno(sink), STDOUT_FILENO);
    for (auto _ : state) {
        const int frames = tessera::parlokit::decodeAmrFileToWavFile(files.amr.c_str(), files.wav.c_str());
        if (frames != kBenchAmrFrames) state.SkipWithError("the decoder read a wrong number of frames");
    }
    fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
    if (sink != nullptr) fclose(sink);
    benchAmrCounters(state);
}
BENCHMARK(BM_AmrDecode60sToWav)->Unit(benchmark::kMillisecond);

// The reference: ffmpeg decoding the same file to WAV (process start included).
void BM_FfmpegDecode60sToWav(benchmark::State& state) {
    BenchAmrFiles& files = benchAmrFiles();
    const std::string command = "ffmpeg -v error -y -i '" + files.amr + "' -f wav '" + files.dir + "/ffmpeg.wav'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    }
    unlink((files.dir + "/ffmpeg.wav").c_str());
    benchAmrCounters(state);
}
BENCHMARK(BM_FfmpegDecode60sToWav)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
