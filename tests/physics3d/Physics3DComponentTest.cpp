/*
 * Exercises the component that ties a rigid body to a scene node: entering and leaving the world,
 * copying poses in both directions, the order of the world's list, and what is left once the world
 * dies. The fixture makes a scene with its own physics world, and attach() joins node, component
 * and body. As the scene never runs, the tests call onEnter, onExit, the sync methods and
 * stepSimulate themselves. Results are read back from the body, the node and the world's two
 * lists.
 */
#include <btBulletDynamicsCommon.h>

#include "support/SceneFrame.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/physics3d/TSPhysics3DComponent.h"
#include "tessera/physics3d/TSPhysics3DObject.h"
#include "tessera/physics3d/TSPhysics3DShape.h"
#include "tessera/physics3d/TSPhysics3DWorld.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {
namespace {

class Physics3DComponentTest : public SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        _scene = Scene::createWithPhysics();
        ASSERT_NE(_scene, nullptr);
        // The fixture's own reference, given back in TearDown. _world is borrowed from the scene
        // and is never retained here.
        _scene->retain();
        _world = _scene->getPhysics3DWorld();
        ASSERT_NE(_world, nullptr);
        // The scene is not running: components enter through onEnter by hand.
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so _scene can still be
        // null here.
        if (_scene != nullptr) _scene->release();
        SceneFrame::TearDown();
    }

    static Physics3DRigidBody* body(float mass, const Vec3& position = Vec3()) {
        RigidBodyDescriptor descriptor;
        descriptor.mass = mass;
        descriptor.shape = Physics3DShape::createBox(Vec3(1, 1, 1));
        Mat4::createTranslation(position, &descriptor.originalTransform);
        return Physics3DRigidBody::create(&descriptor);
    }

    // A node under `parent` carrying a component for a new body, entered into the world.
    Physics3DComponent* attach(Node* node, Node* parent, Physics3DRigidBody* rigid,
                               const Vec3& offset = Vec3()) {
        // onEnter is given no world, so the node has to hang in the scene before it is called.
        parent->addChild(node);
        auto* component = Physics3DComponent::create(rigid, offset);
        node->addComponent(component);
        component->onEnter();
        return component;
    }

    Scene* _scene = nullptr;
    Physics3DWorld* _world = nullptr;
};

TEST_F(Physics3DComponentTest, EnteringAddsTheBodyAndNamesTheComponent) {
    Node* node = Node::create();
    Physics3DRigidBody* rigid = body(1.0f);
    Physics3DComponent* component = attach(node, _scene, rigid);
    EXPECT_EQ(component->getName(), "___Physics3DComponent___");
    EXPECT_EQ(node->getComponent("___Physics3DComponent___"), component);
    EXPECT_EQ(rigid->getPhysicsWorld(), _world);
    ASSERT_EQ(_world->getPhysicsObjects().size(), 1u);
    ASSERT_EQ(_world->getPhysicsComponents().size(), 1u);
}

TEST_F(Physics3DComponentTest, ScaleStaysOnTheNodeBothWays) {
    Node* node = Node::create();
    node->setScale(2.0f);
    node->setPosition3D(Vec3(0, 3, 0));
    Physics3DRigidBody* rigid = body(1.0f);
    attach(node, _scene, rigid);
    _world->stepSimulate(1.0f / 60.0f);
    const Mat4 pose = rigid->getWorldTransform();
    // The first three columns are the body's axes. A squared length of 1 shows that the node's
    // scale stayed out of the pose; a scale of 2 carried over would give 4.
    for (int column = 0; column < 3; ++column) {
        const float* c = &pose.m[column * 4];
        EXPECT_NEAR(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 1.0f, 1e-4f);
    }
    // One step of free fall covers about 9.8 / 3600 = 0.003, so the node ends near 2.997: it
    // followed the body, and from its own height of 3, not from the body's origin.
    EXPECT_LT(node->getPosition3D().y, 3.0f);
    EXPECT_GT(node->getPosition3D().y, 2.9f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 2.0f);
}

TEST_F(Physics3DComponentTest, OffsetSeparatesBodyAndNode) {
    Node* node = Node::create();
    Physics3DRigidBody* rigid = body(0.0f);
    Physics3DComponent* component = attach(node, _scene, rigid, Vec3(0, 1, 0));
    // Entering has left the body at the origin, so the node goes to body plus offset: 0 + 1 = 1.
    component->syncPhysicsToNode();
    EXPECT_NEAR(node->getPosition3D().y, 1.0f, 1e-5f);
    node->setPosition3D(Vec3(0, 5, 0));
    // The other direction takes the offset off again: a node at y = 5 puts the body at 5 - 1 = 4.
    // Element 13 is the y translation.
    component->syncNodeToPhysics();
    EXPECT_NEAR(rigid->getWorldTransform().m[13], 4.0f, 1e-5f);
}

TEST_F(Physics3DComponentTest, ChildrenAreListedBeforeTheirParents) {
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* other = Node::create();
    Physics3DComponent* parentComponent = attach(parent, _scene, body(1.0f));
    Physics3DComponent* childComponent = attach(child, parent, body(1.0f));
    Physics3DComponent* otherComponent = attach(other, _scene, body(1.0f));
    const auto& list = _world->getPhysicsComponents();
    ASSERT_EQ(list.size(), 3u);
    // The list reads in reverse order of entry. The child entered after its parent and so stands
    // before it.
    EXPECT_EQ(list[0], otherComponent);
    EXPECT_EQ(list[1], childComponent);
    EXPECT_EQ(list[2], parentComponent);
}

TEST_F(Physics3DComponentTest, SyncFlagZeroLeavesNodeAndBodyApart) {
    Node* node = Node::create();
    node->setPosition3D(Vec3(0, 3, 0));
    Physics3DRigidBody* rigid = body(1.0f, Vec3(0, 10, 0));
    Physics3DComponent* component = attach(node, _scene, rigid);
    component->setSyncFlag(0);
    // Ten steps of free fall cover about 0.15, so the body stays between 9 and 10. Were either
    // direction still copied, the body would jump to 3 or the node to 10.
    for (int i = 0; i < 10; ++i) _world->stepSimulate(1.0f / 60.0f);
    EXPECT_EQ(node->getPosition3D(), Vec3(0, 3, 0));
    EXPECT_LT(rigid->getWorldTransform().m[13], 10.0f);
    EXPECT_GT(rigid->getWorldTransform().m[13], 9.0f);
}

TEST_F(Physics3DComponentTest, LeavingRemovesTheBodyAndReentryLeavesItOut) {
    Node* node = Node::create();
    Physics3DRigidBody* rigid = body(1.0f);
    Physics3DComponent* component = attach(node, _scene, rigid);
    component->onExit();
    EXPECT_TRUE(_world->getPhysicsObjects().empty());
    EXPECT_TRUE(_world->getPhysicsComponents().empty());
    // Leaving empties the world's lists, but the body still remembers its world.
    EXPECT_EQ(rigid->getPhysicsWorld(), _world);
    // Entering again does not put the body back by itself; here it returns through the explicit
    // addToPhysicsWorld below.
    component->onEnter();
    EXPECT_TRUE(_world->getPhysicsObjects().empty());
    component->setEnabled(true);
    component->addToPhysicsWorld(_world);
    EXPECT_EQ(_world->getPhysicsObjects().size(), 1u);
    EXPECT_EQ(_world->getPhysicsComponents().size(), 1u);
}

TEST_F(Physics3DComponentTest, DyingWorldClearsComponentObjects) {
    Physics3DWorld* world = nullptr;
    Physics3DComponent* component = nullptr;
    Physics3DRigidBody* rigid = nullptr;
    Node* node = nullptr;
    {
        // The pool ends with this block, so afterwards the test relies on its own retains. The
        // component has none and lives on through the node that holds it.
        AutoreleasePool local("dying world");
        Physics3DWorldSettings settings;
        world = Physics3DWorld::create(&settings);
        world->retain();
        node = Node::create();
        node->retain();
        rigid = body(1.0f);
        rigid->retain();
        component = Physics3DComponent::create(rigid);
        node->addComponent(component);
        component->addToPhysicsWorld(world);
    }
    ASSERT_EQ(world->getPhysicsComponents().size(), 1u);
    // Drops the world's last reference. The body and the node are still retained, so both can be
    // asked afterwards whether their pointers were cleared.
    world->release();
    EXPECT_EQ(component->getPhysics3DObject(), nullptr);
    EXPECT_EQ(rigid->getPhysicsWorld(), nullptr);
    rigid->release();
    node->release();
}

} // namespace
} // namespace testing
} // namespace tessera
