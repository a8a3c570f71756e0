// A contact keeps its two shapes from the pair's first touch until the pair has separated:
// a handler of any of the pair's events that takes a shape away (off its body, or with its
// body's node) leaves the separate handler a pair it can still read, and the shape goes
// once the contact does.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PhysicsTestScene.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSRef.h"
#include "tessera/physics/TSPhysicsContact.h"
#include "tessera/physics/TSPhysicsShape.h"
#include "tessera/scene2d/TSEventDispatcher.h"

using namespace tessera;

namespace {

class PhysicsContactShapesTest : public tessera::testing::PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        _world->setGravity(Vec2::ZERO);
    }

    void TearDown() override {
        if (_listener != nullptr) _scene->getEventDispatcher()->removeEventListener(_listener);
        PhysicsScene::TearDown();
    }

    static PhysicsBody* disc(int tag) {
        PhysicsBody* body = PhysicsBody::createCircle(10);
        body->setContactTestBitmask(-1);
        body->getShapes().front()->setTag(tag);
        return body;
    }

    EventListenerPhysicsContact* _listener = nullptr;
};

// "<tag><+ if on a body, - if not>" for both shapes, the first disc's first.
std::string pairOf(PhysicsContact& contact) {
    PhysicsShape* first = contact.getShapeA();
    PhysicsShape* second = contact.getShapeB();
    if (first->getTag() == 2) std::swap(first, second);
    std::string text;
    for (PhysicsShape* shape : {first, second}) {
        text += std::to_string(shape->getTag()) + (shape->getBody() != nullptr ? "+" : "-");
    }
    return text;
}

TEST_F(PhysicsContactShapesTest, AShapeTakenAwayByAnyOfThePairsHandlersLastsUntilTheSeparation) {
    enum class On { Begin, PreSolve, PostSolve };
    struct Case {
        const char* what;
        On on;
        bool withNode;     // the node carrying the first disc goes too
        const char* seen;  // the pair as the separate handler reads it
    };
    const Case cases[] = {
        {"off its body in begin", On::Begin, false, "1-2+"},
        {"off its body in pre-solve", On::PreSolve, false, "1-2+"},
        {"off its body in post-solve", On::PostSolve, false, "1-2+"},
        {"with its node in pre-solve", On::PreSolve, true, "1-2+"},
        {"with its node in post-solve", On::PostSolve, true, "1-2+"},
    };
    float y = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        y += 100;  // each case apart from what the last one left
        PhysicsBody* first = disc(1);
        PhysicsBody* second = disc(2);
        Node* a = place(first, Vec2(100, y));
        place(second, Vec2(110, y));

        int events = 0;
        bool taken = false;
        std::vector<std::string> separated;
        auto takeAway = [&]() {
            if (taken) return;
            taken = true;
            PhysicsShape* shape = first->getShapes().front();
            first->removeShape(shape);
            if (c.withNode) {
                a->removeComponent(first);
                a->removeFromParent();
            }
        };
        _listener = EventListenerPhysicsContact::create();
        _listener->onContactBegin = [&](PhysicsContact&) {
            ++events;
            if (c.on == On::Begin) takeAway();
            return true;
        };
        _listener->onContactPreSolve = [&](PhysicsContact&, PhysicsContactPreSolve&) {
            ++events;
            if (c.on == On::PreSolve) takeAway();
            return true;
        };
        _listener->onContactPostSolve = [&](PhysicsContact&, const PhysicsContactPostSolve&) {
            ++events;
            if (c.on == On::PostSolve) takeAway();
        };
        _listener->onContactSeparate = [&](PhysicsContact& contact) { separated.push_back(pairOf(contact)); };
        _scene->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
        PoolManager::getInstance()->getCurrentPool()->clear();  // what is taken away goes at once
        const unsigned int liveBefore = getLiveRefObjectCount();

        for (int i = 0; i < 4; ++i) _world->update(kFrame);
        EXPECT_TRUE(taken);
        EXPECT_GT(events, 0);
        ASSERT_EQ(separated.size(), 1u) << "the pair separated once";
        EXPECT_EQ(separated.front(), c.seen);
        // The shape taken away (and the body and node with it) went with the contact.
        const unsigned int gone = c.withNode ? 3u : 1u;
        EXPECT_EQ(getLiveRefObjectCount(), liveBefore - gone);

        _scene->getEventDispatcher()->removeEventListener(_listener);
        _listener = nullptr;
    }
}

} // namespace
