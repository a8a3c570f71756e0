// Asynchronous loading of 200 small PNGs: how much work each frame does on the main
// thread (the pickup: texture upload and callbacks) while the loading thread decodes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/platform/TSConfiguration.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/host/TSHostScreen.h"
#include "tessera/renderer/TSGLProgramCache.h"
#include "tessera/renderer/TSGLStateCache.h"
#include "tessera/renderer/TSTextureCache.h"

namespace {

// Writes the pictures to disk, then in each iteration queues them on a new texture cache and steps
// the scheduler until a callback has come for each one. Only the scheduler steps are clocked for
// the frame counters, while the benchmark's own time covers the whole load. The GL screen has to
// exist before the first texture is made and has to outlast the GL objects.
constexpr int kTextures = 200;
constexpr int kSide = 32;  // pixels

std::vector<std::string> makePngs() {
    char dirTemplate[] = "/tmp/bench_textures_XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    std::vector<std::string> paths;
    std::vector<unsigned char> pixels(kSide * kSide * 4);
    for (int i = 0; i < kTextures; ++i) {
        // The cast keeps the value modulo 256. As 13 is odd and there are fewer than 256 pictures,
        // no two have the same bytes: the first byte is 0 in picture 0 and 13 in picture 1.
        for (size_t p = 0; p < pixels.size(); ++p) pixels[p] = static_cast<unsigned char>(p * 7 + i * 13);
        tessera::Image* image = new tessera::Image();
        image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kSide, kSide, 8);
        const std::string path = dir + "/t" + std::to_string(i) + ".png";
        image->saveToFile(path, false);
        image->release();
        paths.push_back(path);
    }
    return paths;
}

void BM_AsyncLoad200(benchmark::State& state) {
    tessera::host::HostScreen* screen = tessera::host::HostScreen::create();
    if (screen == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    screen->retain();
    // Both calls come after the screen is created, because it brings the GL context they deal
    // with.
    tessera::GL::resetStateCache();
    tessera::Configuration::getInstance()->gatherGPUInfo();
    const std::vector<std::string> paths = makePngs();
    tessera::Scheduler* scheduler = tessera::Director::getInstance()->getScheduler();

    double frames = 0;
    double frameSeconds = 0;
    double maxFrame = 0;
    for (auto _ : state) {
        tessera::AutoreleasePool pool("bench");
        // A new cache holds none of the paths, so each iteration loads the full set again.
        tessera::TextureCache* cache = new tessera::TextureCache();
        int delivered = 0;
        for (const std::string& path : paths) {
            // The callback holds a reference to the local counter; the loop below does not end
            // before the last one has arrived.
            cache->addImageAsync(path, [&](tessera::Texture2D*) { ++delivered; });
        }
        while (delivered < kTextures) {
            const auto start = std::chrono::steady_clock::now();
            scheduler->update(1.0f / 60);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            frames += 1;
            frameSeconds += took;
            maxFrame = std::max(maxFrame, took);
            // Outside the clocked part: gives the loading thread a chance to run between frames.
            std::this_thread::yield();
        }
        cache->waitForQuit();
        cache->release();
    }
    state.counters["frames_per_load"] = frames / state.iterations();
    // Frames that pick up nothing count as well and pull the mean down; the maximum and the time
    // per texture do not depend on their number in that way.
    state.counters["mean_frame_us"] = frameSeconds / frames * 1e6;
    state.counters["max_frame_us"] = maxFrame * 1e6;
    state.counters["main_thread_us_per_texture"] = frameSeconds / (state.iterations() * kTextures) * 1e6;

    for (const std::string& path : paths) std::remove(path.c_str());
    // Done while the screen is still held, since deleting GL programs needs its context.
    tessera::GLProgramCache::destroyInstance();
    screen->release();
}
// Decoding happens on another thread, so the main thread's CPU time would miss it; wall time
// covers the whole load.
BENCHMARK(BM_AsyncLoad200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
