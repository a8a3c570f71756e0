// 3D particle components. One update of a technique with 2,000 live particles carrying
// gravity, a linear force, flock centering, a randomiser and two observers, beside the
// same technique without components: the difference in ns per particle per component.
// Then ribbon trails of 200 chains of 10 elements following moving nodes: this thread's
// CPU time per frame for the trail update and vertex and index rebuild, with the trail
// updated once per frame, beside the same work with the trail updated once per live
// particle.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/particle3d/TSPUConditionObserver.h"
#include "tessera/particle3d/TSPUDynamicAttribute.h"
#include "tessera/particle3d/TSPUFlockingAffector.h"
#include "tessera/particle3d/TSPUForceAffector.h"
#include "tessera/particle3d/TSPUParticleSystem3D.h"
#include "tessera/particle3d/TSPUPointEmitter.h"
#include "tessera/particle3d/TSPURandomiser.h"
#include "tessera/particle3d/TSPURibbonTrail.h"
#include "tessera/platform/ios/TSGLViewImpl-ios.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using namespace tessera;

constexpr int kBenchComponentsParticles = 2000;
// Only reported as a counter; it has to follow the affectors and observers that runTechnique adds.
constexpr int kBenchComponentsCount = 6;  // four affectors, two observers
constexpr float kBenchComponentsFrame = 1.0f / 60;

// CPU time of the calling thread only: time spent waiting, and work done on other threads, is not
// in it.
double benchComponentsThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The attribute comes from `new` and is not released here; both callers hand it to the emitter.
PUDynamicAttribute* benchComponentsFixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// Both variants share the same emitter and quota, so the cost of one component is the difference
// of their ns_per_particle divided by 6: 350 against 50 ns would be 50 ns each.
void runTechnique(benchmark::State& st, bool withComponents) {
    AutoreleasePool pool("bench particle3d components");
    PUParticleSystem3D* top = PUParticleSystem3D::create();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    top->addChild(technique);
    technique->setParticleQuota(kBenchComponentsParticles);
    PUPointEmitter* emitter = PUPointEmitter::create();
    emitter->setDynEmissionRate(benchComponentsFixed(kBenchComponentsParticles));
    // A lifetime of 1e9 seconds means no particle expires during the run, so the number stays at
    // 2,000.
    emitter->setDynTotalTimeToLive(benchComponentsFixed(1e9f));
    // The whole quota has to be out after the single update below. At 2,000 a second, one frame of
    // 1/60 s would account for only about 33 particles.
    emitter->setForceEmission(true);
    technique->addEmitter(emitter);
    if (withComponents) {
        PUGravityAffector* gravity = PUGravityAffector::create();
        gravity->setLocalPosition(Vec3(0, 500, 0));
        technique->addAffector(gravity);
        PULinearForceAffector* force = PULinearForceAffector::create();
        force->setForceVector(Vec3(0, -9.81f, 0));
        technique->addAffector(force);
        technique->addAffector(PUFlockCenteringAffector::create());
        PURandomiser* randomiser = PURandomiser::create();
        randomiser->setMaxDeviationX(1.f);
        randomiser->setMaxDeviationY(1.f);
        technique->addAffector(randomiser);
        // Neither observer is given an event handler, so what they add is the cost of observing,
        // not of a reaction.
        PUOnVelocityObserver* velocity = PUOnVelocityObserver::create();
        velocity->setThreshold(1e9f);
        technique->addObserver(velocity);
        PUOnPositionObserver* position = PUOnPositionObserver::create();
        position->setPositionYThreshold(-1e9f);
        technique->addObserver(position);
    }
    top->startParticleSystem();
    technique->forceUpdate(kBenchComponentsFrame);
    // The result below is divided by the constant 2,000, so a technique that holds any other
    // number would give a wrong cost per particle.
    if (technique->getAliveParticleCount() != kBenchComponentsParticles) {
        st.SkipWithError("the technique did not fill");
        return;
    }
    double seconds = 0;
    for (auto _ : st) {
        const double start = benchComponentsThreadSeconds();
        technique->forceUpdate(kBenchComponentsFrame);
        seconds += benchComponentsThreadSeconds() - start;
    }
    const double n = double(st.iterations());
    st.counters["particles"] = technique->getAliveParticleCount();
    // Seconds to nanoseconds, then per update and per particle: 100 µs an update is 50 ns for each
    // of the 2,000 particles.
    st.counters["ns_per_particle"] = seconds * 1e9 / n / kBenchComponentsParticles;
    if (withComponents) st.counters["components"] = kBenchComponentsCount;
}

void BM_Particle3DTechniqueWithoutComponents(benchmark::State& st) { runTechnique(st, false); }
void BM_Particle3DTechniqueWithComponents(benchmark::State& st) { runTechnique(st, true); }

constexpr int kBenchTrailChains = 200;
constexpr int kBenchTrailElements = 10;

// Measures one frame of trail work with either a single trail update or 200 of them; the moving
// nodes and the buffer rebuilds are the same in both.
void runTrails(benchmark::State& st, bool oncePerParticle) {
    AutoreleasePool pool("bench ribbon trails");
    GLViewImpl* view = GLViewImpl::createWithRect("bench ribbon trails", Rect(0, 0, 480, 320));
    if (view == nullptr) {
        st.SkipWithError("no headless GL context");
        return;
    }
    view->retain();  // the view's own reference, given back when the director purges
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::EXACT_FIT);
    Director::getInstance()->setOpenGLView(view);
    Director::getInstance()->runWithScene(Scene::create());
    Director::getInstance()->mainLoop();
    {
        // Everything the trail made goes before the view does.
        AutoreleasePool trailPool("bench ribbon trail objects");
        // Declared after trailPool and so destroyed before it: objects that only the pool still
        // holds outlive the trail.
        PURibbonTrail trail("bench", "", kBenchTrailElements, kBenchTrailChains);
        trail.setTrailLength(100.f);
        for (int i = 0; i < kBenchTrailChains; ++i) trail.setColourChange(size_t(i), 0.5f, 0.5f, 0.5f, 0.5f);
        std::vector<Node*> nodes;
        for (int i = 0; i < kBenchTrailChains; ++i) {
            Node* node = Node::create();
            // The vector keeps plain pointers, so each node gets a reference of its own, given
            // back after the loop.
            node->retain();
            trail.addNode(node);
            nodes.push_back(node);
        }
        Mat4 camera;
        // Element 14 is the Z translation in OpenGL's column-major layout, which puts the camera
        // 500 units along Z, facing the plane the nodes circle in.
        camera.m[14] = 500.f;
        unsigned frame = 0;
        double seconds = 0;
        for (auto _ : st) {
            ++frame;
            for (int i = 0; i < kBenchTrailChains; ++i) {
                // Each frame turns a node by 0.05 radians, about 5 units along its circle of
                // radius 100. The index shifts both angle and depth, so the chains do not
                // coincide: in frame 1, node 2 is at 2.05 radians and Z 2.
                const float angle = 0.05f * float(frame) + float(i);
                nodes[size_t(i)]->setPosition3D(Vec3(100 * std::cos(angle), 100 * std::sin(angle), float(i)));
            }
            // Starts after the nodes have moved, so the counter leaves out the cost of setting
            // their positions.
            const double start = benchComponentsThreadSeconds();
            // The second variant stands for one live particle per chain. Each update advances the
            // trail by a full 1/60 s, so 200 of them pass about 3.3 s of trail time in one frame.
            const int updates = oncePerParticle ? kBenchTrailChains : 1;
            for (int u = 0; u < updates; ++u) trail.update(kBenchComponentsFrame);
            // The buffers are rebuilt once a frame in both variants, after the last update, so the
            // difference between them comes from the updates.
            trail.updateVertexBuffer(camera);
            trail.updateIndexBuffer();
            seconds += benchComponentsThreadSeconds() - start;
        }
        st.counters["us_per_frame"] = seconds * 1e6 / double(st.iterations());
        st.counters["chains"] = kBenchTrailChains;
        for (Node* node : nodes) node->release();
    }
    // Every call makes its own view and scene, so they are taken down here before the library
    // calls the function again.
    Director::getInstance()->end();
    Director::getInstance()->mainLoop();
}

void BM_RibbonTrailsUpdatedOncePerFrame(benchmark::State& st) { runTrails(st, false); }
void BM_RibbonTrailsUpdatedPerLiveParticle(benchmark::State& st) { runTrails(st, true); }

} // namespace

// No iteration count is fixed, so the library may call each function several times, and each call
// builds its objects anew. The library's own time covers the whole loop body; the counters hold
// only the part between the thread clock readings.
BENCHMARK(BM_Particle3DTechniqueWithoutComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Particle3DTechniqueWithComponents)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RibbonTrailsUpdatedOncePerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RibbonTrailsUpdatedPerLiveParticle)->Unit(benchmark::kMicrosecond);
