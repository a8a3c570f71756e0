// What a scene with physics costs to make and free, against a plain scene in the same run: the
// two scenes of each iteration go with the pool, as a frame's do. scene_us is the scene with
// physics (its 2D and 3D worlds), plain_us the plain scene, ratio the first over the second.
// bullet_us is a Bullet world made as Bullet's own examples make one (a collision configuration
// of its own with its pools, a dispatcher, a broadphase, a solver): what each of our worlds cost
// before they shared one configuration. A game, or a fuzz input, may make hundreds.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using PhysicsSceneBenchClock = std::chrono::steady_clock;

double physicsSceneBenchMicroseconds(PhysicsSceneBenchClock::time_point since) {
    return std::chrono::duration<double, std::micro>(PhysicsSceneBenchClock::now() - since).count();
}

void BM_PhysicsSceneMade(benchmark::State& st) {
    double withPhysics = 0;
    double plain = 0;
    double bullet = 0;
    for (auto _ : st) {
        auto start = PhysicsSceneBenchClock::now();
        {
            tessera::AutoreleasePool pool("bench physics scene");
            tessera::Scene* scene = tessera::Scene::createWithPhysics();
            if (scene == nullptr || scene->getPhysics3DWorld() == nullptr) {
                st.SkipWithError("no scene with physics");
                return;
            }
            benchmark::DoNotOptimize(scene);
        }
        withPhysics += physicsSceneBenchMicroseconds(start);

        start = PhysicsSceneBenchClock::now();
        {
            tessera::AutoreleasePool pool("bench plain scene");
            benchmark::DoNotOptimize(tessera::Scene::create());
        }
        plain += physicsSceneBenchMicroseconds(start);

        start = PhysicsSceneBenchClock::now();
        {
            btDefaultCollisionConfiguration configuration;
            btCollisionDispatcher dispatcher(&configuration);
            btDbvtBroadphase broadphase;
            btSequentialImpulseConstraintSolver solver;
            btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
            benchmark::DoNotOptimize(&world);
        }
        bullet += physicsSceneBenchMicroseconds(start);
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["scene_us"] = withPhysics / n;
    st.counters["plain_us"] = plain / n;
    st.counters["ratio"] = plain > 0 ? withPhysics / plain : 0;
    st.counters["bullet_us"] = bullet / n;
}
BENCHMARK(BM_PhysicsSceneMade)->Unit(benchmark::kMillisecond);

} // namespace
