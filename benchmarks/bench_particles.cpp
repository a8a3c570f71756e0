// 2D particles. One update of a gravity-mode emitter holding 10,000 live particles
// (births, ageing, removal, motion, quads and the vertex-buffer upload), in particles
// per millisecond: set it beside bench_sprites' 10,000 moved sprites. Then 10 emitters
// of 1,000 particles in one batch node: CPU time per frame (updates, visit, batching
// and submission on the headless renderer) and draw calls per frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/particles2d/TSParticleBatchNode.h"
#include "tessera/particles2d/TSParticleSystemQuad.h"
#include "tessera/platform/TSImage.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/renderer/TSTexture2D.h"
#include "tessera/renderer/TSTextureCache.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using namespace tessera;

// Both benchmarks build their emitters with the same recipe and hold a scoped director view. The
// first steps a lone emitter by calling its update directly; the second hangs several under a
// batch node in a running scene and times the scheduler, the visit and the render apart. Each runs
// 150 untimed frames first, so that births and deaths already balance when the clock starts. Times
// are wall clock, summed by hand around the calls of interest.
constexpr float kWidth = 480;
constexpr float kHeight = 320;
constexpr float kFrame = 1.0f / 60;

Texture2D* benchParticleTexture() {
    // 8 x 8 pixels of four bytes, all 255: opaque white, for which premultiplied and straight
    // colour are the same.
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    Image* image = new Image();
    image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 8, 8, 8, true);
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image, "bench_particles_white");
    // Drops the reference from new once the texture is made. The texture belongs to the cache, so
    // callers do not release it.
    image->release();
    return texture;
}

// A fountain whose population holds at `total`: every frame about total / 120 are born
// and as many die.
ParticleSystemQuad* benchEmitter(int total, Texture2D* texture) {
    ParticleSystemQuad* emitter = ParticleSystemQuad::createWithTotalParticles(total);
    emitter->setTexture(texture);
    // Chosen before the setters for gravity, speed and radial and tangential acceleration, which
    // belong to this mode.
    emitter->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    emitter->setDuration(ParticleSystem::DURATION_INFINITY);
    emitter->setLife(2);
    emitter->setLifeVar(0);
    // Rate times life gives the population: for 10,000 particles, 5,000 a second living exactly 2
    // seconds, or about 83 births a frame. A change to the life or its variance must be matched
    // here, or the total no longer holds.
    emitter->setEmissionRate(static_cast<float>(total) / 2);
    emitter->setGravity(Vec2(0, -50));
    emitter->setSpeed(80);
    emitter->setSpeedVar(20);
    emitter->setAngle(90);
    emitter->setAngleVar(30);
    emitter->setRadialAccel(-5);
    emitter->setTangentialAccel(5);
    emitter->setPosVar(Vec2(20, 5));
    emitter->setStartSize(6);
    emitter->setStartSizeVar(2);
    // Size and colour both differ between birth and death, so each live particle has them to
    // interpolate on every update.
    emitter->setEndSize(2);
    emitter->setStartColor(Color4F(1, 0.6f, 0.2f, 1));
    emitter->setStartColorVar(Color4F(0, 0.2f, 0.2f, 0));
    emitter->setEndColor(Color4F(0.5f, 0.1f, 0, 0));
    return emitter;
}

// A director with a headless view; ended (and the view with it) when it goes.
struct BenchParticleView {
    // On failure view stays null and the benchmark is marked as skipped, but its function goes on
    // running, so callers must check view and return.
    explicit BenchParticleView(benchmark::State& st) {
        view = GLViewImpl::createWithRect("bench particles", Rect(0, 0, kWidth, kHeight));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        view->retain();  // given back when the director purges
        // The design size equals the frame size, so nothing is scaled.
        view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
    }
    ~BenchParticleView() {
        // Without a view the director was never set up here, so there is nothing to end.
        if (view == nullptr) return;
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();  // the purge runs at the next pass and ends the view
    }
    GLViewImpl* view = nullptr;
};

void BM_ParticleUpdate(benchmark::State& st) {
    AutoreleasePool pool("bench particles");
    // Declared after the pool and so destroyed before it.
    BenchParticleView screen(st);
    if (screen.view == nullptr) return;
    const int total = static_cast<int>(st.range(0));
    ParticleSystemQuad* emitter = benchEmitter(total, benchParticleTexture());
    // The emitter is in no scene, so nothing else updates it. The 150 frames that follow last 2.5
    // seconds, longer than the 2 second life, so the first particles have already died.
    emitter->setPosition(kWidth / 2, 40);
    // Two seconds to fill up.
    for (int i = 0; i < 150; ++i) emitter->update(kFrame);

    double live = 0;
    double seconds = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        emitter->update(kFrame);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        live += emitter->getParticleCount();
    }
    // Waits for the GL work left by the uploads, outside the timed part and before the view goes.
    glFinish();
    const double iterations = static_cast<double>(st.iterations());
    st.counters["live_particles"] = live / iterations;
    // live and seconds are sums over the same iterations, so the rate below needs no division by
    // their number: 100 updates of 10,000 particles in 0.05 s give 1,000,000 / 50 = 20,000 per ms.
    st.counters["update_us"] = seconds * 1e6 / iterations;
    // Live particles taken through one update per millisecond.
    st.counters["particles_per_ms"] = live / (seconds * 1e3);
}

void BM_ParticleBatchNode(benchmark::State& st) {
    AutoreleasePool pool("bench particle batch");
    BenchParticleView screen(st);
    if (screen.view == nullptr) return;
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Scheduler* scheduler = director->getScheduler();

    const int emitters = static_cast<int>(st.range(0));
    const int each = static_cast<int>(st.range(1));
    Texture2D* texture = benchParticleTexture();
    Scene* scene = Scene::create();
    // Room for every emitter's full quota. The emitters are given this same texture, which lets
    // them share the batch.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(texture, emitters * each);
    scene->addChild(batch);
    for (int i = 0; i < emitters; ++i) {
        ParticleSystemQuad* emitter = benchEmitter(each, texture);
        // Centres each emitter in an equal slice of the width: with ten, slices of 48 put the
        // first at 24 and the last at 456.
        emitter->setPosition(kWidth * (static_cast<float>(i) + 0.5f) / static_cast<float>(emitters), 40);
        batch->addChild(emitter);
    }
    director->runWithScene(scene);
    // One pass brings the scene on stage before the scheduler is driven by hand, in fixed frames
    // that do not depend on real time.
    director->mainLoop();
    for (int i = 0; i < 150; ++i) scheduler->update(kFrame);

    double updateSeconds = 0;
    double visitSeconds = 0;
    double renderSeconds = 0;
    double drawCalls = 0;
    for (auto _ : st) {
        renderer->clearDrawStats();
        const auto start = std::chrono::steady_clock::now();
        scheduler->update(kFrame);
        const auto updated = std::chrono::steady_clock::now();
        // The scene is visited directly, so the camera a visit needs is set here and cleared
        // afterwards.
        Camera::setVisitingCamera(scene->getDefaultCamera());
        scene->visit(renderer, Mat4::IDENTITY, 0);
        Camera::setVisitingCamera(nullptr);
        const auto visited = std::chrono::steady_clock::now();
        // Sorts and submits what the visit queued, and empties the queue for the next iteration.
        renderer->render();
        const auto rendered = std::chrono::steady_clock::now();
        updateSeconds += std::chrono::duration<double>(updated - start).count();
        visitSeconds += std::chrono::duration<double>(visited - updated).count();
        renderSeconds += std::chrono::duration<double>(rendered - visited).count();
        // Overwritten on each pass: the counter reports the last frame, not a sum or an average.
        drawCalls = static_cast<double>(renderer->getDrawnBatches());
    }
    glFinish();
    const double iterations = static_cast<double>(st.iterations());
    // The nominal total, not a count of live particles.
    st.counters["particles"] = emitters * each;
    st.counters["draw_calls_per_frame"] = drawCalls;
    st.counters["update_us_per_frame"] = updateSeconds * 1e6 / iterations;
    st.counters["visit_us_per_frame"] = visitSeconds * 1e6 / iterations;
    st.counters["render_us_per_frame"] = renderSeconds * 1e6 / iterations;
}

BENCHMARK(BM_ParticleUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);
// The first argument is the number of emitters, the second the particles in each.
BENCHMARK(BM_ParticleBatchNode)->Args({10, 1000})->Unit(benchmark::kMicrosecond);

} // namespace
