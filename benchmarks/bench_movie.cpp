// The host movie player's decoding: one 640x360 H.264 frame decoded and converted to RGBA,
// against ffmpeg decoding the same clip (`ffmpeg -benchmark`, frames discarded), per frame.
// The clip is made by tools/make-video-fixtures.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tessera/platform/host/TSHostMovie.h"

namespace {

const std::string kMovieBenchClip = std::string(TESSERA_SOURCE_DIR) + "/benchmarks/fixtures/clip360.mp4";

void BM_MovieDecodeFrameToRGBA(benchmark::State& st) {
    tessera::host::MovieDecoder decoder;
    if (!decoder.open(kMovieBenchClip)) {
        st.SkipWithError("cannot open the clip; run tools/make-video-fixtures");
        return;
    }
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    double pts = 0;
    for (auto _ : st) {
        if (!decoder.nextFrame(&rgba, &width, &height, &pts)) {
            st.PauseTiming();
            decoder.seek(0);
            st.ResumeTiming();
            if (!decoder.nextFrame(&rgba, &width, &height, &pts)) break;
        }
        benchmark::DoNotOptimize(rgba.data());
    }
    st.counters["width"] = width;
    st.counters["height"] = height;
}
BENCHMARK(BM_MovieDecodeFrameToRGBA)->Unit(benchmark::kMicrosecond);

// ffmpeg's own decode of the whole clip (25 frames), its user time reported per frame.
void BM_FfmpegDecodeReferencePerFrame(benchmark::State& st) {
    // One decoding thread, as the movie player's decoder has; the user time includes start-up.
    const std::string command = "ffmpeg -hide_banner -nostats -benchmark -threads 1 -i '" + kMovieBenchClip +
                                "' -f null - 2>&1";
    double utime = 0;
    for (auto _ : st) {
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            st.SkipWithError("no ffmpeg");
            return;
        }
        char line[256];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
            double u = 0;
            if (std::sscanf(line, "bench: utime=%lfs", &u) == 1) utime = u;
        }
        pclose(pipe);
    }
    st.counters["decode_us_per_frame"] = utime * 1e6 / 25.0;
}
BENCHMARK(BM_FfmpegDecodeReferencePerFrame)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
