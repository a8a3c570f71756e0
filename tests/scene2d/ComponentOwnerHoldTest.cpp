// A component's hooks may let go of the node that owns it, whose destructor deletes the
// container: a physics body's removal outside a step runs its pairs' separate handlers at once.
// The node lives until the container's call is done with it, then goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SceneFrame.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/physics/TSPhysicsBody.h"
#include "tessera/physics/TSPhysicsContact.h"
#include "tessera/physics/TSPhysicsWorld.h"
#include "tessera/scene2d/TSComponent.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/scene2d/TSNode.h"
#include "tessera/scene2d/TSScene.h"

using namespace tessera;

namespace {

using Log = std::vector<std::string>;

// Logs its node events and its end.
class EventNode : public Node {
public:
    static EventNode* create(const std::string& name, Log* log, bool* destroyed) {
        auto* node = new EventNode();
        node->init();
        node->setName(name);
        node->_log = log;
        node->_destroyed = destroyed;
        node->autorelease();
        return node;
    }
    ~EventNode() override {
        record("destroyed");
        *_destroyed = true;
    }
    void onEnter() override {
        Node::onEnter();
        record("enter");
    }
    void onEnterTransitionDidFinish() override {
        Node::onEnterTransitionDidFinish();
        record("enterTransitionFinish");
    }
    void onExitTransitionDidStart() override {
        record("exitTransitionStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        record("exit");
        Node::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Node::cleanup();
    }

private:
    void record(const std::string& what) { _log->push_back(getName() + " " + what); }
    Log* _log = nullptr;
    bool* _destroyed = nullptr;
};

// Logs its removal, and whether its owner was still alive then.
class WatchingComponent : public Component {
public:
    static WatchingComponent* create(Log* log, const bool* ownerDestroyed) {
        auto* component = new WatchingComponent();
        component->setName("watcher");
        component->_log = log;
        component->_ownerDestroyed = ownerDestroyed;
        component->autorelease();
        return component;
    }
    void onRemove() override {
        _log->push_back(std::string("watcher removed, owner ") +
                        (getOwner() == nullptr ? "none" : *_ownerDestroyed ? "freed" : getOwner()->getName()));
    }

private:
    Log* _log = nullptr;
    const bool* _ownerDestroyed = nullptr;
};

PhysicsBody* disc() {
    PhysicsBody* body = PhysicsBody::createCircle(10);
    body->setContactTestBitmask(-1);
    return body;
}

class ComponentOwnerHoldTest : public tessera::testing::SceneFrame {};

TEST_F(ComponentOwnerHoldTest, RemoveAllWhoseSeparateHandlerLetsGoOfTheNode) {
    Director* director = Director::getInstance();
    Scene* scene = Scene::createWithPhysics();
    scene->getPhysicsWorld()->setGravity(Vec2::ZERO);
    runOneFrame(scene);

    Log log;
    bool destroyed = false;
    EventNode* node = EventNode::create("node", &log, &destroyed);
    Node* other = Node::create();
    node->setPosition(30, 24);
    other->setPosition(40, 24);
    scene->addChild(node);
    scene->addChild(other);
    node->addComponent(disc());
    node->addComponent(WatchingComponent::create(&log, &destroyed));
    other->addComponent(disc());

    int begins = 0;
    int separates = 0;
    auto* listener = EventListenerPhysicsContact::create();
    listener->onContactBegin = [&](PhysicsContact&) {
        ++begins;
        return true;
    };
    listener->onContactSeparate = [&](PhysicsContact&) {
        ++separates;
        log.push_back("separate");
        node->removeFromParent();  // the scene held its last reference
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    director->mainLoop();  // the frame's physics step: the discs touch
    ASSERT_EQ(begins, 1);
    ASSERT_EQ(separates, 0);

    node->removeAllComponents();  // outside a step: the body's pair separates at once
    EXPECT_EQ(separates, 1);
    EXPECT_TRUE(destroyed);
    const Log expected = {"node enter",
                          "node enterTransitionFinish",
                          "separate",
                          "node exitTransitionStart",
                          "node exit",
                          "node cleanup",
                          "watcher removed, owner node",
                          "node destroyed"};
    Log seen = log;
    // The table's order decides whether the watcher goes before or after the body.
    if (seen.size() == expected.size() && seen[2] == "watcher removed, owner node") {
        seen.erase(seen.begin() + 2);
        seen.insert(seen.end() - 1, "watcher removed, owner node");
    }
    EXPECT_EQ(seen, expected);

    // The other body is alone in the world, and the game goes on.
    director->mainLoop();
    EXPECT_EQ(separates, 1);
    EXPECT_EQ(other->getParent(), scene);
    EXPECT_NE(other->getPhysicsBody(), nullptr);
    director->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
