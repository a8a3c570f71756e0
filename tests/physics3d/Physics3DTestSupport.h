/*
 * Gives each test a fresh autorelease pool and world, and builds bodies from a shape, a mass and a
 * start position. Created objects belong to the pool, so a test that drains it must first retain
 * what it still needs.
 */
#pragma once
// Small builders shared by the 3D physics tests: a world without a scene, and bodies.

#include <gtest/gtest.h>

#include <memory>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/physics3d/TSPhysics3DObject.h"
#include "tessera/physics3d/TSPhysics3DShape.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"

namespace tessera {
namespace testing {

class Physics3DFixture : public ::testing::Test {
protected:
    void SetUp() override {
        _pool.reset(new AutoreleasePool("physics3d test"));
        Physics3DWorldSettings settings;
        _world = Physics3DWorld::create(&settings);
        ASSERT_NE(_world, nullptr);
        _world->retain();
    }

    void TearDown() override {
        // The world's reference goes before the pool does. A test that has already released the
        // world sets _world to null to skip this.
        if (_world != nullptr) _world->release();
        _world = nullptr;
        _pool.reset();
    }

    static Physics3DRigidBody* makeBody(Physics3DShape* shape, float mass, const Vec3& position) {
        RigidBodyDescriptor descriptor;
        // Bullet treats a mass of 0 as a static body.
        descriptor.mass = mass;
        descriptor.shape = shape;
        Mat4::createTranslation(position, &descriptor.originalTransform);
        return Physics3DRigidBody::create(&descriptor);
    }

    static Physics3DRigidBody* makeBox(const Vec3& size, float mass, const Vec3& position) {
        return makeBody(Physics3DShape::createBox(size), mass, position);
    }

    Physics3DWorld* _world = nullptr;
    std::unique_ptr<AutoreleasePool> _pool;
};

} // namespace testing
} // namespace tessera
