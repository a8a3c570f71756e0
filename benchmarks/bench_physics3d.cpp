// 3D physics. 500 boxes piling on a slab, each under a Physics3DComponent on a node of a
// scene with physics: one world step (the components' pre-steps, Bullet's step, the
// post-steps that move the nodes) against Bullet's step alone on the same bodies:
// step_us beside bullet_us, sync_us their difference. The boxes never sleep, so the pile
// keeps Bullet busy from one iteration to the next.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/physics3d/TSPhysics3DComponent.h"
#include "tessera/physics3d/TSPhysics3DObject.h"
#include "tessera/physics3d/TSPhysics3DShape.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace {

using Physics3DBenchClock = std::chrono::steady_clock;

constexpr float kPhysics3DBenchFrame = 1.0f / 60;

double physics3DBenchSeconds(Physics3DBenchClock::time_point since) {
    return std::chrono::duration<double>(Physics3DBenchClock::now() - since).count();
}

// A node under the scene carrying a component for a box body of `half` extents.
void physics3DBenchBox(tessera::Scene* scene, float mass, const tessera::Vec3& half, const tessera::Vec3& at) {
    tessera::RigidBodyDescriptor descriptor;
    descriptor.mass = mass;
    descriptor.shape = tessera::Physics3DShape::createBox(half * 2.0f);
    descriptor.disableSleep = mass > 0;
    tessera::Mat4::createTranslation(at, &descriptor.originalTransform);
    tessera::Physics3DRigidBody* body = tessera::Physics3DRigidBody::create(&descriptor);
    tessera::Node* node = tessera::Node::create();
    node->setPosition3D(at);
    scene->addChild(node);
    auto* component = tessera::Physics3DComponent::create(body);
    node->addComponent(component);
    component->onEnter();  // the scene is not running: enter by hand
}

void BM_Physics3DStepSimulate(benchmark::State& st) {
    tessera::AutoreleasePool pool("bench physics 3d");
    tessera::Scene* scene = tessera::Scene::createWithPhysics();
    if (scene == nullptr || scene->getPhysics3DWorld() == nullptr) {
        st.SkipWithError("no 3D physics world");
        return;
    }
    tessera::Physics3DWorld* world = scene->getPhysics3DWorld();
    physics3DBenchBox(scene, 0.0f, tessera::Vec3(30, 0.5f, 30), tessera::Vec3(0, -0.5f, 0));
    // 10 x 10 columns of five boxes, a little apart and offset so the pile topples.
    for (int i = 0; i < 500; ++i) {
        const int column = i % 100;
        const int level = i / 100;
        const tessera::Vec3 at(static_cast<float>(column % 10) * 1.1f - 5.0f + 0.2f * static_cast<float>(level),
                               1.0f + static_cast<float>(level) * 1.2f,
                               static_cast<float>(column / 10) * 1.1f - 5.0f);
        physics3DBenchBox(scene, 1.0f, tessera::Vec3(0.5f, 0.5f, 0.5f), at);
    }
    if (world->getPhysicsObjects().size() != 501) {
        st.SkipWithError("the bodies did not join the world");
        return;
    }
    // Let the pile form before measuring.
    for (int i = 0; i < 60; ++i) world->stepSimulate(kPhysics3DBenchFrame);

    btDiscreteDynamicsWorld* bullet = world->getbtDynamicsWorld();
    double step = 0;
    double alone = 0;
    for (auto _ : st) {
        auto start = Physics3DBenchClock::now();
        world->stepSimulate(kPhysics3DBenchFrame);
        step += physics3DBenchSeconds(start);
        start = Physics3DBenchClock::now();
        bullet->stepSimulation(kPhysics3DBenchFrame, tessera::Physics3DWorld::kMaxSubsteps,
                               tessera::Physics3DWorld::kFixedSubstep);
        alone += physics3DBenchSeconds(start);
    }
    const double n = static_cast<double>(st.iterations());
    st.counters["step_us"] = step * 1e6 / n;
    st.counters["bullet_us"] = alone * 1e6 / n;
    st.counters["sync_us"] = (step - alone) * 1e6 / n;
}
BENCHMARK(BM_Physics3DStepSimulate)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

} // namespace
