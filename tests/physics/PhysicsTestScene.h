#pragma once
// A scene with physics on the headless director, and helpers to put bodies on nodes in it.
// Frames are stepped by hand through the world's update.

#include "support/SceneFrame.h"
#include "tessera/physics/TSPhysicsBody.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

namespace tessera {
namespace testing {

class PhysicsScene : public SceneFrame {
protected:
    void SetUp() override {
        SceneFrame::SetUp();
        _scene = Scene::createWithPhysics();
        ASSERT_NE(_scene, nullptr);
        _scene->retain();
        _world = _scene->getPhysicsWorld();
        ASSERT_NE(_world, nullptr);
    }

    void TearDown() override {
        if (_scene != nullptr) _scene->release();
        _scene = nullptr;
        SceneFrame::TearDown();
    }

    // A node at `position` in the scene carrying `body`.
    Node* place(PhysicsBody* body, const Vec2& position, const Size& size = Size(0, 0)) {
        Node* node = Node::create();
        node->setContentSize(size);
        node->setPosition(position);
        _scene->addChild(node);
        node->addComponent(body);
        return node;
    }

    static constexpr float kFrame = 1.0f / 60.0f;

    Scene* _scene = nullptr;
    PhysicsWorld* _world = nullptr;
};

} // namespace testing
} // namespace tessera
