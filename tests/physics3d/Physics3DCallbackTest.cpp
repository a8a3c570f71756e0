// Collision callbacks that take away what called them: other objects, the world, or the
// callback itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Physics3DTestSupport.h"

using namespace tessera;

namespace {

class Physics3DCallbackTest : public tessera::testing::Physics3DFixture {
protected:
    // A slab with two boxes resting on it, apart from each other: two pairs.
    void makeFloor(Physics3DWorld* world) {
        _slab = makeBox(Vec3(20, 1, 20), 0.0f, Vec3(0, -0.5f, 0));
        _left = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(-5, 0.49f, 0));
        _right = makeBox(Vec3(1, 1, 1), 1.0f, Vec3(5, 0.49f, 0));
        for (Physics3DObject* object : {_slab, _left, _right}) world->addPhysics3DObject(object);
    }

    static void stepUntil(Physics3DWorld* world, const std::function<bool()>& done) {
        for (int i = 0; i < 20 && !done(); ++i) world->stepSimulate(1.0f / 60.0f);
    }

    Physics3DRigidBody* _slab = nullptr;
    Physics3DRigidBody* _left = nullptr;
    Physics3DRigidBody* _right = nullptr;
};

TEST_F(Physics3DCallbackTest, AnObjectTakenOutOfTheWorldHearsNoMoreOfItsPairs) {
    makeFloor(_world);
    std::vector<std::string> calls;
    auto name = [&](Physics3DObject* object) {
        return object == _slab ? "slab" : object == _left ? "left" : "right";
    };
    _slab->setCollisionCallback([&](const Physics3DCollisionInfo& info) {
        Physics3DObject* other = info.objA == _slab ? info.objB : info.objA;
        calls.push_back(std::string("slab with ") + name(other));
        // Both boxes leave the world at the first report.
        _world->removePhysics3DObject(_left);
        _world->removePhysics3DObject(_right);
    });
    for (Physics3DRigidBody* box : {_left, _right}) {
        box->setCollisionCallback([&, box](const Physics3DCollisionInfo&) { calls.push_back(name(box)); });
    }
    stepUntil(_world, [&] { return !calls.empty(); });
    _world->stepSimulate(1.0f / 60.0f);
    // The slab hears both pairs of the step; neither box hears one once out of the world.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].substr(0, 10), "slab with ");
    EXPECT_EQ(calls[1].substr(0, 10), "slab with ");
    EXPECT_NE(calls[0], calls[1]);
    EXPECT_EQ(_world->getPhysicsObjects().size(), 1u);
}

TEST_F(Physics3DCallbackTest, AWorldLetGoInACallbackDiesAfterTheStep) {
    Physics3DWorldSettings settings;
    Physics3DWorld* world = Physics3DWorld::create(&settings);
    world->retain();
    _pool->clear();  // the test's reference is the world's last
    makeFloor(world);
    // What the world holds shows whether it still lives.
    const unsigned int held = _slab->getReferenceCount();
    int calls = 0;
    size_t inCallback = 0;
    _slab->setCollisionCallback([&](const Physics3DCollisionInfo&) {
        if (calls++ > 0) return;
        world->release();
        inCallback = world->getPhysicsObjects().size();
    });
    _slab->retain();
    stepUntil(world, [&] { return calls > 0; });
    EXPECT_EQ(calls, 2) << "both pairs of the step are reported";
    EXPECT_EQ(inCallback, 3u) << "the world died inside its step";
    EXPECT_EQ(_slab->getReferenceCount(), held) << "the world outlived its step";
    _slab->release();
}

TEST_F(Physics3DCallbackTest, ACallbackMayReplaceItselfWhileItRuns) {
    makeFloor(_world);
    std::vector<std::string> calls;
    const std::string first = "the first callback, long enough to live outside the function object";
    _slab->setCollisionCallback([&calls, first, this](const Physics3DCollisionInfo&) {
        _slab->setCollisionCallback([&calls](const Physics3DCollisionInfo&) { calls.push_back("second"); });
        calls.push_back(first);
    });
    stepUntil(_world, [&] { return !calls.empty(); });
    ASSERT_EQ(calls.size(), 2u) << "two pairs in the step";
    EXPECT_EQ(calls[0], first);
    EXPECT_EQ(calls[1], "second");
}

} // namespace
