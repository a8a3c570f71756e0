// 100 motion streaks of 120 live points each, updated and drawn every frame (headless
// renderer): this thread's CPU time per frame in fast mode, where a new point only gets its own pair
// of strip vertices, against full regeneration of every strip every frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSMotionStreak.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using namespace tessera;
// Thread CPU time: the figures hold on a machine busy with other work.
struct Clock {
    using time_point = std::chrono::duration<double>;
    static time_point now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return time_point(double(t.tv_sec) + double(t.tv_nsec) * 1e-9);
    }
};

constexpr float kWidth = 480;
constexpr float kHeight = 320;
constexpr int kStreaks = 100;
constexpr float kStep = 1.0f / 60;
// A point lives `fade` seconds: two seconds of frames are 120 live points.
constexpr float kFade = 2.0f;
constexpr int kWarmUpFrames = 130;

// Each head runs round its own circle, far enough per frame to append a point.
Vec2 headAt(int streak, unsigned frame) {
    const float angle = 0.05f * float(frame) + float(streak);
    const float cx = 40 + float(streak % 10) * 44;
    const float cy = 40 + float(streak / 10) * 28;
    return Vec2(cx + 30 * std::cos(angle), cy + 30 * std::sin(angle));
}

void runStreaks(benchmark::State& st, bool fastMode) {
    AutoreleasePool pool("bench motion streak");
    GLViewImpl* view = GLViewImpl::createWithRect("bench motion streak", Rect(0, 0, kWidth, kHeight));
    if (view == nullptr) {
        st.SkipWithError("no headless GL context");
        return;
    }
    view->retain();  // given back when the director purges
    view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    Renderer* renderer = director->getRenderer();

    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, true);
    Texture2D* texture = director->getTextureCache()->addImage(image, "bench_streak_white");
    image->release();

    Scene* scene = Scene::create();
    std::vector<MotionStreak*> streaks;
    for (int i = 0; i < kStreaks; ++i) {
        MotionStreak* streak = MotionStreak::create(kFade, 1, 6, Color3B(255, 160, 0), texture);
        streak->setFastMode(fastMode);
        scene->addChild(streak);
        streaks.push_back(streak);
    }
    director->runWithScene(scene);
    director->mainLoop();

    unsigned frame = 0;
    auto stepFrame = [&](double* updateSeconds, double* renderSeconds) {
        ++frame;
        const auto start = Clock::now();
        for (int i = 0; i < kStreaks; ++i) {
            streaks[size_t(i)]->setPosition(headAt(i, frame));
            streaks[size_t(i)]->update(kStep);
        }
        const auto updated = Clock::now();
        renderer->clearDrawStats();
        Camera::setVisitingCamera(scene->getDefaultCamera());
        scene->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        Camera::setVisitingCamera(nullptr);
        const auto rendered = Clock::now();
        if (updateSeconds != nullptr) *updateSeconds += std::chrono::duration<double>(updated - start).count();
        if (renderSeconds != nullptr) *renderSeconds += std::chrono::duration<double>(rendered - updated).count();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) stepFrame(nullptr, nullptr);

    double updateSeconds = 0;
    double renderSeconds = 0;
    double drawCalls = 0;
    for (auto _ : st) {
        stepFrame(&updateSeconds, &renderSeconds);
        drawCalls = double(renderer->getDrawnBatches());
    }
    glFinish();
    const double n = double(st.iterations());
    st.counters["streaks"] = kStreaks;
    st.counters["vertices_per_streak"] = double(renderer->getDrawnVertices()) / kStreaks;
    st.counters["draw_calls_per_frame"] = drawCalls;
    st.counters["update_us_per_frame"] = updateSeconds * 1e6 / n;
    st.counters["visit_render_us_per_frame"] = renderSeconds * 1e6 / n;

    director->end();
    director->mainLoop();  // the purge runs at the next pass and ends the view
}

void BM_MotionStreaksFastMode(benchmark::State& st) { runStreaks(st, true); }
void BM_MotionStreaksFullRegeneration(benchmark::State& st) { runStreaks(st, false); }

BENCHMARK(BM_MotionStreaksFastMode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MotionStreaksFullRegeneration)->Unit(benchmark::kMicrosecond);

} // namespace
