// Contact and query handlers that take away what called them: shapes, bodies, nodes, the
// world's scene, or that step the world again.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsTestScene.h"
#include "support/LogCapture.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/physics/TSPhysicsContact.h"
#include "tessera/scene2d/TSEventDispatcher.h"

using namespace tessera;

namespace {

// A node that says when it dies, so a test sees when its scene went.
class DeathNode : public Node {
public:
    // The constructor hands the node to the autorelease pool, so after addChild and a pool clear
    // only the scene still holds it, and its destructor marks the moment the scene gives up its
    // children. Just the flag's address is kept, so the flag has to outlive the node.
    explicit DeathNode(bool* died) : _died(died) { autorelease(); }
    ~DeathNode() override { *_died = true; }

private:
    bool* _died;
};

// Both discs of a pair need a contact test mask that meets the other's category before handlers
// hear of them, and -1 sets every bit of it. The tag goes on the shape, not the body, so a handler
// can still tell the two apart once a shape has lost its body.
PhysicsBody* noisyDisc(int tag) {
    PhysicsBody* body = PhysicsBody::createCircle(10);
    body->setContactTestBitmask(-1);
    body->getShapes().front()->setTag(tag);
    return body;
}

class PhysicsCallbackTest : public tessera::testing::PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        // Without gravity a disc moves only when a collision pushes it, so its position alone
        // shows whether the pair was solved.
        _world->setGravity(Vec2::ZERO);
    }

    void TearDown() override {
        // The dispatcher is reached through _scene, so the listeners have to go before the base
        // fixture tears down.
        for (EventListener* listener : _listeners) _scene->getEventDispatcher()->removeEventListener(listener);
        _listeners.clear();
        PhysicsScene::TearDown();
    }

    // Registered once `arm` has set its callbacks: a listener without any is refused.
    template <class Arm>
    EventListenerPhysicsContact* listen(Arm arm) {
        auto* listener = EventListenerPhysicsContact::create();
        arm(listener);
        // A fixed priority ties the listener to no node: it stays registered until it is removed
        // by hand, which is why each one is also noted in the list.
        _scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        _listeners.push_back(listener);
        return listener;
    }

    std::vector<EventListener*> _listeners;
};

// What each separate callback saw of the pair: the tags and whether each shape still had
// a body.
struct Seen {
    // One record serves one case. Each counter covers all the frames of that case, so a repeated
    // event shows up as a count above one.
    int begin = 0;
    int preSolve = 0;
    int separate = 0;
    std::vector<std::string> separated;
};

// Writes shape A and then shape B, each part closed by a space, as in "1-body 2+body ". Reading
// the tag and the body pointer also relies on the contact still holding both shapes, even one
// already taken off its body.
std::string describe(PhysicsContact& contact) {
    std::string text;
    for (PhysicsShape* shape : {contact.getShapeA(), contact.getShapeB()}) {
        text += std::to_string(shape->getTag()) + (shape->getBody() != nullptr ? "+body " : "-body ");
    }
    return text;
}

TEST_F(PhysicsCallbackTest, WhatABeginHandlerTakesAwayKeepsThePairApartAndIsNamedAtSeparation) {
    struct Case {
        const char* what;
        // Gets the node and body of the disc tagged 1. The disc tagged 2 is left alone in each
        // case, so its shape is expected to keep its body.
        std::function<void(Node* node, PhysicsBody* body)> takeAway;
        const char* separated;  // what the separate callback sees, in either order of the pair
    };
    const Case cases[] = {
        {"shape taken off its body",
         [](Node*, PhysicsBody* body) { body->removeShape(body->getShapes().front()); }, "1-body 2+body "},
        {"every shape taken off", [](Node*, PhysicsBody* body) { body->removeAllShapes(); }, "1-body 2+body "},
        {"body out of the world", [](Node*, PhysicsBody* body) { body->removeFromWorld(); }, "1+body 2+body "},
        {"body disabled", [](Node*, PhysicsBody* body) { body->setEnabled(false); }, "1+body 2+body "},
        {"node and body removed",
         [](Node* node, PhysicsBody* body) {
             // The body comes off first, while the node is still held by its parent. With the pool
             // already cleared, removeFromParent may free the node, so nothing may touch it
             // afterwards.
             node->removeComponent(body);
             node->removeFromParent();
         },
         "1+body 2+body "},
    };
    float y = 0;
    for (const Case& c : cases) {
        y += 100;  // each case apart from what the last left behind
        Seen seen;
        PhysicsBody* first = noisyDisc(1);
        PhysicsBody* second = noisyDisc(2);
        // Two discs of radius 10 with centres 10 apart overlap by 10, so the pair begins in the
        // first step and would be pushed apart if it were solved.
        Node* a = place(first, Vec2(100, y));
        Node* b = place(second, Vec2(110, y));
        PoolManager::getInstance()->getCurrentPool()->clear();  // what is taken away is freed at once
        // The callbacks capture this iteration's locals by reference, so the listener is removed
        // at the end of the loop body, before those locals go.
        EventListenerPhysicsContact* listener = listen([&](EventListenerPhysicsContact* l) {
            l->onContactBegin = [&](PhysicsContact&) {
                ++seen.begin;
                c.takeAway(a, first);
                // True accepts the collision, so if the discs still do not push each other, it is
                // the removal that stopped them and not the handler's verdict.
                return true;
            };
            l->onContactPreSolve = [&](PhysicsContact&, PhysicsContactPreSolve&) {
                ++seen.preSolve;
                return true;
            };
            l->onContactSeparate = [&](PhysicsContact& contact) {
                ++seen.separate;
                std::string text = describe(contact);
                // The pair may arrive in either order, while the table lists disc 1 first. For
                // "2+body 1-body " the first space is at index 6, split becomes 7, and swapping
                // the halves gives "1-body 2+body ".
                if (contact.getShapeA()->getTag() == 2) {
                    const size_t split = text.find(' ') + 1;
                    text = text.substr(split) + text.substr(0, split);
                }
                seen.separated.push_back(text);
            };
        });
        const float before = b->getPositionX();
        // The separation may come in the step of the begin or in a later one. Three frames leave
        // room for both and would also expose a second begin or a second separation.
        for (int i = 0; i < 3; ++i) _world->update(kFrame);
        EXPECT_EQ(seen.begin, 1) << c.what;
        EXPECT_EQ(seen.preSolve, 0) << c.what;
        // Disc 2 starts at x 110 and no case touches it, so any shift could only come from the
        // solver acting on the overlap.
        EXPECT_NEAR(b->getPositionX(), before, 1e-3) << c.what << ": the other disc was pushed";
        // This has to stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(seen.separate, 1) << c.what;
        EXPECT_EQ(seen.separated.front(), c.separated) << c.what;
        _scene->getEventDispatcher()->removeEventListener(listener);
    }
}

TEST_F(PhysicsCallbackTest, ASceneLetGoInAContactHandlerDiesAfterTheStep) {
    for (PhysicsContact::EventCode code : {PhysicsContact::EventCode::BEGIN, PhysicsContact::EventCode::PRESOLVE,
                                           PhysicsContact::EventCode::POSTSOLVE}) {
        bool died = false;
        Scene* scene = Scene::createWithPhysics();
        // The test takes a reference of its own, so that clearing the pool leaves exactly one,
        // which the handler then gives up in the middle of the step.
        scene->retain();
        scene->addChild(new DeathNode(&died));
        PhysicsWorld* world = scene->getPhysicsWorld();
        world->setGravity(Vec2::ZERO);
        for (int i = 0; i < 2; ++i) {
            Node* node = Node::create();
            node->setPosition(100 + 10 * i, 100);
            scene->addChild(node);
            node->addComponent(noisyDisc(i + 1));
        }
        PoolManager::getInstance()->getCurrentPool()->clear();  // the test's reference is the scene's last
        int calls = 0;
        bool aliveInHandler = false;
        auto letGo = [&](PhysicsContact& contact) {
            // The counter is raised only when the event code matches, because || stops at the
            // first true operand. The first matching call sees 0 and goes on, and later ones
            // return early, so the single reference is released once while calls still counts
            // them.
            if (contact.getEventCode() != code || calls++ > 0) return;
            scene->release();
            // Read straight after the release and still inside the handler: the world is in the
            // middle of its step, so the scene must not have died yet.
            aliveInHandler = !died;
        };
        // The listener sits in the fixture scene's dispatcher although the contacts come from
        // another scene's world. It hears them because both scenes use the director's dispatcher.
        EventListenerPhysicsContact* listener = listen([&](EventListenerPhysicsContact* l) {
            l->onContactBegin = [&](PhysicsContact& contact) {
                letGo(contact);
                return true;
            };
            l->onContactPreSolve = [&](PhysicsContact& contact, PhysicsContactPreSolve&) {
                letGo(contact);
                return true;
            };
            l->onContactPostSolve = [&](PhysicsContact& contact, const PhysicsContactPostSolve&) { letGo(contact); };
        });
        // The world belongs to the scene, so once this call returns, both pointers may be dangling
        // and only the locals can be examined.
        world->update(kFrame);
        EXPECT_EQ(calls, 1) << static_cast<int>(code);
        EXPECT_TRUE(aliveInHandler) << static_cast<int>(code);
        EXPECT_TRUE(died) << static_cast<int>(code) << ": the scene outlived its step";
        if (!died) scene->release();
        _scene->getEventDispatcher()->removeEventListener(listener);
    }
}

TEST_F(PhysicsCallbackTest, AQueryHandlerMayLetGoOfTheShapeAndTheScene) {
    enum class Query { RAY, RECT, POINT };
    for (Query query : {Query::RAY, Query::RECT, Query::POINT}) {
        bool died = false;
        Scene* scene = Scene::createWithPhysics();
        scene->retain();
        scene->addChild(new DeathNode(&died));
        PhysicsWorld* world = scene->getPhysicsWorld();
        // Discs of radius 30 at x 100 and 140 span 70 to 130 and 110 to 170. They share the strip
        // from 110 to 130, so the ray along y 100, the rectangle and the point (120, 100) each
        // meet both.
        for (float x : {100.0f, 140.0f}) {
            Node* node = Node::create();
            node->setPosition(x, 100);
            scene->addChild(node);
            node->addComponent(PhysicsBody::createCircle(30));
        }
        // A step of zero length lets the world take in the new bodies without any time passing, so
        // the queries find them where their nodes stand.
        world->update(0);
        PoolManager::getInstance()->getCurrentPool()->clear();  // the test's reference is the scene's last
        std::vector<int> seen;
        auto handle = [&](PhysicsShape& shape) {
            // The position is read first because the next lines strip the shape of its body. After
            // removeAllShapes the handler does not use the shape again.
            seen.push_back(static_cast<int>(shape.getBody()->getNode()->getPositionX()));
            PhysicsBody* body = shape.getBody();
            body->removeAllShapes();
            // Only the first hit releases, as the test owns one reference. The query still has to
            // reach the second disc after that.
            if (seen.size() == 1) scene->release();
            EXPECT_FALSE(died) << "the scene died inside the query";
            // True asks the query to carry on. Two hits are expected, so losing the first shape
            // and the scene's last reference must not cut the search short.
            return true;
        };
        switch (query) {
        case Query::RAY:
            world->rayCast([&](PhysicsWorld&, const PhysicsRayCastInfo& info, void*) { return handle(*info.shape); },
                           Vec2(0, 100), Vec2(400, 100), nullptr);
            break;
        case Query::RECT:
            world->queryRect([&](PhysicsWorld&, PhysicsShape& shape, void*) { return handle(shape); },
                             Rect(0, 0, 400, 200), nullptr);
            break;
        case Query::POINT:
            world->queryPoint([&](PhysicsWorld&, PhysicsShape& shape, void*) { return handle(shape); }, Vec2(120, 100),
                              nullptr);
            break;
        }
        EXPECT_EQ(seen.size(), 2u) << static_cast<int>(query);
        EXPECT_TRUE(died) << static_cast<int>(query) << ": the scene outlived its query";
        if (!died) scene->release();
    }
}

TEST_F(PhysicsCallbackTest, AStepAskedForInsideAStepIsIgnored) {
    // The test drives the world through step() itself, so automatic stepping is turned off.
    _world->setAutoStep(false);
    place(noisyDisc(1), Vec2(100, 100));
    Node* b = place(noisyDisc(2), Vec2(110, 100));
    int begins = 0;
    float inside = 0;
    listen([&](EventListenerPhysicsContact* l) {
        l->onContactBegin = [&](PhysicsContact&) {
            ++begins;
            // The body's own position is compared before and after the nested calls, so movement
            // caused by the outer step does not count.
            const float before = b->getPhysicsBody()->getPosition().x;
            // Both ways into a step are tried. Each is refused with the same message, which names
            // update in both cases, hence the count of 2 below.
            _world->step(kFrame);
            _world->update(kFrame);
            inside = b->getPhysicsBody()->getPosition().x - before;
            return true;
        };
    });
    tessera::testing::LogCapture log;
    _world->step(kFrame);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(inside, 0.0f);
    EXPECT_EQ(log.count("physics: PhysicsWorld::update asked for inside a step of the same object is ignored"), 2);
    // The refusal lasts only as long as the step it protects: this second call must run and push
    // disc 2 beyond its starting x of 110.
    _world->step(kFrame);
    EXPECT_GT(b->getPositionX(), 110.0f) << "the world steps again afterwards";
}

// Freeing a scene separates its world's pairs: a separate handler that queries the world
// then finds the pair's shapes and leaves the scene to be freed once.
TEST_F(PhysicsCallbackTest, AQueryFromASeparationWhileTheWorldIsFreed) {
    Scene* scene = Scene::createWithPhysics();
    scene->retain();
    bool died = false;
    scene->addChild(new DeathNode(&died));
    PhysicsWorld* world = scene->getPhysicsWorld();
    world->setGravity(Vec2::ZERO);
    for (int i = 0; i < 2; ++i) {
        Node* node = Node::create();
        node->setPosition(100 + 10 * i, 100);
        scene->addChild(node);
        node->addComponent(noisyDisc(i + 1));
    }
    PoolManager::getInstance()->getCurrentPool()->clear();  // the test's reference is the scene's last
    int separations = 0;
    int found = 0;
    listen([&](EventListenerPhysicsContact* l) {
        l->onContactBegin = [](PhysicsContact&) { return true; };
        l->onContactSeparate = [&](PhysicsContact&) {
            ++separations;
            // The discs start out spanning x 90 to 110 and 100 to 120, so 105 lies in both. The
            // step may part them a little, so the test asks for at least one hit and not for two.
            world->queryPoint([&](PhysicsWorld&, PhysicsShape&, void*) { return ++found > 0; }, Vec2(105, 100),
                              nullptr);
        };
    });
    // One step makes the pair begin; without it there would be nothing to separate when the world
    // goes.
    world->update(kFrame);
    // This drops the last reference, and the separate handler runs during the destruction itself.
    // Its query must neither revive the scene nor free it a second time, and world may not be used
    // after this line.
    scene->release();
    EXPECT_TRUE(died);
    EXPECT_EQ(separations, 1);
    EXPECT_GE(found, 1);
}

} // namespace
