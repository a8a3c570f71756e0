// 3D particle drawing and fields. A technique of 10,000 billboards under a colour and a
// scale affector: this thread's CPU time per frame for the update, the vertex build and
// upload and the queueing, and the draw calls per frame (compare BM_ParticleUpdate of
// bench_particles, the 2D system's 10,000-particle update). Then the force field over
// 10,000 particles inside its box, in ns per particle, beside a bare loop of the twelve
// single-octave noise evaluations each particle needs with two octaves (the floor).

#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUForceFieldAffector.h"
#include "tessera/particle3d/TSPUParticle3D.h"
#include "tessera/particle3d/TSPUParticle3DQuadRender.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPUPointEmitter.h"
#include "tessera/particle3d/TSPUSettingsAffector.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/renderer/TSRenderer.h"
#include "tessera/scene2d/TSCamera.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using namespace tessera;

// Three benchmarks time particle work by calling the engine objects directly, with no running
// scene. The billboard one needs a GL context, so it holds a scoped view, then on each pass
// updates the technique, queues its draw by hand and lets the renderer flush. The force field and
// noise ones work on plain memory and share a pattern of positions and a particle count, so that
// their two results can be compared.
constexpr int kBenchRendersWidth = 480;
constexpr int kBenchRendersHeight = 320;
constexpr float kBenchRendersFrame = 1.0f / 60;

// Reads the CPU clock of the calling thread, so time spent waiting or in other threads does not
// count. Only differences between two readings mean anything.
double benchRendersThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Makes a fresh attribute on each call and hands it to one setter; nothing in this file deletes
// it.
PUDynamicAttribute* benchRendersFixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// Scope guard for the director and its view. SkipWithError does not leave the benchmark function,
// so the caller must test view for null after construction and return.
struct BenchRendersView {
    explicit BenchRendersView(benchmark::State& st) {
        view = GLViewImpl::createWithRect("bench particle3d renders", Rect(0, 0, kBenchRendersWidth, kBenchRendersHeight));
        if (view == nullptr) {
            st.SkipWithError("no headless GL context");
            return;
        }
        view->retain();
        view->setDesignResolutionSize(kBenchRendersWidth, kBenchRendersHeight, ResolutionPolicy::EXACT_FIT);
        Director::getInstance()->setOpenGLView(view);
    }
    ~BenchRendersView() {
        if (view == nullptr) return;
        // end() only asks for the purge; the mainLoop pass after it carries the purge out.
        Director::getInstance()->end();
        Director::getInstance()->mainLoop();
    }
    GLViewImpl* view = nullptr;
};

void BM_Particle3DBillboards(benchmark::State& st) {
    // Declared before the view, so it is destroyed after it: the pooled objects outlast the
    // director's shutdown.
    AutoreleasePool pool("bench billboards");
    BenchRendersView screen(st);
    if (screen.view == nullptr) return;
    const int count = static_cast<int>(st.range(0));
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    Scene* scene = Scene::create();
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    top->addChild(technique);
    scene->addChild(top);
    technique->setParticleQuota(static_cast<unsigned>(count));
    PUPointEmitter* emitter = PUPointEmitter::create();
    emitter->setDynEmissionRate(benchRendersFixed(static_cast<float>(count)));
    // A life of 1e9 seconds is far longer than a run, so particles do not expire and the
    // population stays level from frame to frame.
    emitter->setDynTotalTimeToLive(benchRendersFixed(1e9f));
    emitter->setDynVelocity(benchRendersFixed(20.f));
    emitter->setDynAngle(benchRendersFixed(180.f));
    // Taken as a plain rate, 10,000 a second would be only about 167 particles in a 1/60 s frame.
    emitter->setForceEmission(true);
    technique->addEmitter(emitter);
    PUColorAffector* colour = PUColorAffector::create();
    colour->addColor(0.f, Vec4(1, 1, 1, 1));
    colour->addColor(1.f, Vec4(1, 0, 0, 0));
    technique->addAffector(colour);
    PUScaleAffector* scale = PUScaleAffector::create();
    scale->setDynScaleXYZ(benchRendersFixed(0.5f));
    technique->addAffector(scale);
    PUParticle3DQuadRender* render = PUParticle3DQuadRender::create();
    technique->setRender(render);
    top->startParticleSystem();
    // One update before the loop keeps the first emission out of the timings.
    technique->update(kBenchRendersFrame);

    double updateSeconds = 0, drawSeconds = 0, drawCalls = 0, live = 0;
    for (auto _ : st) {
        // Clears the counts so that the batches read below belong to this frame alone.
        renderer->clearDrawStats();
        const double start = benchRendersThreadSeconds();
        technique->update(kBenchRendersFrame);
        const double updated = benchRendersThreadSeconds();
        // No scene visit takes place here to set the visiting camera, so it is set for the draw
        // call and cleared straight after.
        Camera::setVisitingCamera(scene->getDefaultCamera());
        render->render(renderer, Mat4::IDENTITY, technique);
        Camera::setVisitingCamera(nullptr);
        const double built = benchRendersThreadSeconds();
        // Flushes the queued commands so they do not pile up. It comes after the last clock
        // reading, so its cost is in neither counter, though it is in the iteration time.
        renderer->render();
        updateSeconds += updated - start;
        drawSeconds += built - updated;
        drawCalls = static_cast<double>(renderer->getDrawnBatches());
        live += technique->getAliveParticleCount();
    }
    const double iterations = static_cast<double>(st.iterations());
    st.counters["live_particles"] = live / iterations;
    st.counters["update_us_per_frame"] = updateSeconds * 1e6 / iterations;
    st.counters["build_upload_us_per_frame"] = drawSeconds * 1e6 / iterations;
    st.counters["draw_calls_per_frame"] = drawCalls;
}

void BM_Particle3DForceField(benchmark::State& st) {
    AutoreleasePool pool("bench force field");
    const int count = static_cast<int>(st.range(0));
    PUForceFieldAffector* field = PUForceFieldAffector::create();
    // Must come before the first applyToParticle.
    field->prepare();
    std::vector<PUParticle3D> particles(static_cast<size_t>(count));
    // The three primes keep positions from repeating within 97 * 89 * 83 particles. The ranges are
    // -240 to 240, -220 to 220 and -200 to 210; particle 100 lands at (-225, -165, -115).
    for (int i = 0; i < count; ++i) {
        // Spread over the inside of the 500-unit box around the origin.
        particles[static_cast<size_t>(i)].position =
            Vec3(static_cast<float>(i % 97) * 5 - 240, static_cast<float>(i % 89) * 5 - 220,
                 static_cast<float>(i % 83) * 5 - 200);
    }
    for (auto _ : st) {
        for (PUParticle3D& particle : particles) field->applyToParticle(&particle, kBenchRendersFrame);
        benchmark::ClobberMemory();
    }
    // The flags make the library multiply count by the iterations, divide by the time and invert,
    // which gives seconds per particle: 10,000 particles in 1 ms give 1e-7, shown on the console
    // as 100n.
    st.counters["ns_per_particle"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

void BM_Particle3DNoiseFloor(benchmark::State& st) {
    const int count = static_cast<int>(st.range(0));
    PUNoise3D noise;
    noise.initialise(1);
    double sink = 0;
    for (auto _ : st) {
        // Each particle's twelve evaluations are shifted along x by 0.1, so they fall on different
        // points. Summing them into sink, which DoNotOptimize reads, stops the compiler from
        // dropping the calls.
        for (int i = 0; i < count; ++i) {
            const double x = (i % 97) * 0.01, y = (i % 89) * 0.01, z = (i % 83) * 0.01;
            // Six octave sums of two octaves each.
            for (int e = 0; e < 12; ++e) sink += noise.noise(x + e * 0.1, y, z);
        }
        benchmark::DoNotOptimize(sink);
    }
    st.counters["ns_per_particle"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_Particle3DBillboards)->Arg(10000)->Unit(benchmark::kMicrosecond);
// Keep this count equal to the noise floor's.
BENCHMARK(BM_Particle3DForceField)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particle3DNoiseFloor)->Arg(10000)->Unit(benchmark::kMicrosecond);
