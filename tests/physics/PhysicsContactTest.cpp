/*
 * Checks which contact events a pair of bodies raises and how the handlers' answers decide whether
 * the bodies collide. Overlapping discs are stepped for a few frames without gravity, and the
 * tests then read the event counts and the distance between the nodes, which grows only if the
 * pair was solved. Listeners reach the dispatcher through the fixture, which lists them so that
 * they can be removed before the counters they write to disappear. Joints, masks, groups, verdicts
 * and listener priorities are each tried as a way to change the outcome.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PhysicsTestScene.h"
#include "tessera/scene2d/TSEventDispatcher.h"
#include "tessera/physics/TSPhysicsContact.h"
#include "tessera/physics/TSPhysicsJoint.h"

using namespace tessera;

namespace {

// The tally of one listener. Callbacks hold its address, so it has to stay in place until
// removeListeners has run.
struct ContactCounts {
    int begin = 0;
    int preSolve = 0;
    int postSolve = 0;
    int separate = 0;
};

class PhysicsContactTest : public tessera::testing::PhysicsScene {
protected:
    void SetUp() override {
        PhysicsScene::SetUp();
        // With no gravity the distance between two discs changes only through a collision or a
        // velocity the test sets.
        _world->setGravity(Vec2::ZERO);
    }

    void TearDown() override {
        // The listeners go first, while _scene and its dispatcher can still be reached.
        removeListeners();
        PhysicsScene::TearDown();
    }

    // A listener that counts every event and answers `verdict` to begin.
    EventListenerPhysicsContact* listen(EventListenerPhysicsContact* listener, ContactCounts* counts,
                                        bool verdict = true, int priority = 1) {
        // The record's address and the verdict are captured by value, so only the record itself
        // has to outlive the listener, not the arguments of this call.
        listener->onContactBegin = [counts, verdict](PhysicsContact&) {
            ++counts->begin;
            return verdict;
        };
        listener->onContactPreSolve = [counts](PhysicsContact&, PhysicsContactPreSolve&) {
            ++counts->preSolve;
            return true;
        };
        listener->onContactPostSolve = [counts](PhysicsContact&, const PhysicsContactPostSolve&) {
            ++counts->postSolve;
        };
        listener->onContactSeparate = [counts](PhysicsContact&) { ++counts->separate; };
        // Registration comes after the callbacks are set, since a listener without any does not
        // count as available.
        addListener(listener, priority);
        return listener;
    }

    void addListener(EventListener* listener, int priority) {
        _scene->getEventDispatcher()->addEventListenerWithFixedPriority(listener, priority);
        _listeners.push_back(listener);
    }

    // The listeners count into the caller's records: they go before the records do.
    void removeListeners() {
        for (EventListener* listener : _listeners) _scene->getEventDispatcher()->removeEventListener(listener);
        _listeners.clear();
    }

    // Off the scene and out of the world (a scene that is not running sends no exits).
    static void drop(Node* node) {
        node->removeComponent(node->getPhysicsBody());
        // The parent may hold the last reference, so callers must not use the node after this. The
        // body comes off first because it is looked up through the node.
        node->removeFromParent();
    }

    void frames(int count) {
        for (int i = 0; i < count; ++i) _world->update(kFrame);
    }

    std::vector<EventListener*> _listeners;
};

// Two overlapping discs: the library pushes them apart only when they collide.
TEST_F(PhysicsContactTest, FilterDecidesCollisionAndNotification) {
    struct Side {
        // A mask of -1 sets every bit and 0 sets none. A group of 0 means no group, which leaves
        // the decision to the masks.
        int category, contactTest, collision, group;
    };
    struct Case {
        const char* what;
        Side a, b;
        // The first flag says whether begin is expected, the second whether the discs should be
        // pushed apart. The two are independent: a pair can be reported without colliding, and can
        // collide without being reported.
        bool events, collide;
    };
    // Events need both sides to ask. With {1, 2} against {2, 1} each test mask meets the other's
    // category. With {1, 4} against {2, 1} the second side matches (1 & 1), but the first does not
    // (4 & 2 is 0), so the pair stays silent. A shared group other than 0 overrules the masks: 3
    // with 3 collides despite collision masks of 0, and -2 with -2 neither collides nor reports.
    const Case cases[] = {
        {"defaults collide silently", {-1, 0, -1, 0}, {-1, 0, -1, 0}, false, true},
        {"one side asking is not enough", {-1, -1, -1, 0}, {-1, 0, -1, 0}, false, true},
        {"both sides asking", {1, 2, -1, 0}, {2, 1, -1, 0}, true, true},
        {"categories outside the test masks", {1, 4, -1, 0}, {2, 1, -1, 0}, false, true},
        {"a collision mask that refuses", {-1, -1, 0, 0}, {-1, -1, -1, 0}, true, false},
        {"one positive group overrides masks", {-1, -1, 0, 3}, {-1, -1, 0, 3}, true, true},
        {"one negative group never meets", {-1, -1, -1, -2}, {-1, -1, -1, -2}, false, false},
        {"different groups use the masks", {-1, -1, 0, 3}, {-1, -1, -1, 4}, true, false},
    };
    for (const Case& c : cases) {
        // Each case gets a scene and a world of its own, so discs from an earlier case cannot meet
        // these.
        Scene* scene = Scene::createWithPhysics();
        PhysicsWorld* world = scene->getPhysicsWorld();
        world->setGravity(Vec2::ZERO);
        ContactCounts counts;
        listen(EventListenerPhysicsContact::create(), &counts);
        Node* nodes[2];
        const Side sides[2] = {c.a, c.b};
        for (int i = 0; i < 2; ++i) {
            PhysicsBody* body = PhysicsBody::createCircle(10);
            body->setCategoryBitmask(sides[i].category);
            body->setContactTestBitmask(sides[i].contactTest);
            body->setCollisionBitmask(sides[i].collision);
            body->setGroup(sides[i].group);
            nodes[i] = Node::create();
            nodes[i]->setPosition(100 + 10 * i, 100);
            scene->addChild(nodes[i]);
            nodes[i]->addComponent(body);
        }
        // The scene's dispatcher is the director's: events of this world reach the listener.
        for (int i = 0; i < 5; ++i) world->update(kFrame);
        EXPECT_EQ(counts.begin > 0, c.events) << c.what;
        // Pre-solve belongs to pairs that are about to be solved, so a reported pair whose
        // collision is refused gets its begin but no pre-solve.
        EXPECT_EQ(counts.preSolve > 0, c.events && c.collide) << c.what;
        // The centres start 10 apart and would have to reach 20 to stop overlapping. Five frames
        // need not get there, so anything beyond 10.5 counts as pushed.
        const bool moved = nodes[1]->getPositionX() - nodes[0]->getPositionX() > 10.5f;
        EXPECT_EQ(moved, c.collide) << c.what;
        // The callbacks point at this iteration's counts, which end with the loop body.
        removeListeners();
    }
}

// The default contact test mask is 0, which keeps a pair silent. Setting all bits on both discs is
// enough here, as their default categories have all bits set as well.
PhysicsBody* noisyDisc() {
    PhysicsBody* body = PhysicsBody::createCircle(10);
    body->setContactTestBitmask(-1);
    return body;
}

TEST_F(PhysicsContactTest, JointWithoutCollisionKeepsItsBodiesApart) {
    for (bool swapped : {false, true}) {
        ContactCounts counts;
        listen(EventListenerPhysicsContact::create(), &counts);
        PhysicsBody* a = noisyDisc();
        PhysicsBody* b = noisyDisc();
        Node* na = place(a, Vec2(100, 100));
        Node* nb = place(b, Vec2(110, 100));
        // Both orders of construction are tried, because the world may meet the pair in an order
        // other than the joint's. The range from -10 to 10 contains the starting angle of 0, so
        // the joint has nothing to correct and does not move the discs.
        PhysicsJoint* joint = swapped ? PhysicsJointRotaryLimit::construct(b, a, -10, 10)
                                      : PhysicsJointRotaryLimit::construct(a, b, -10, 10);
        joint->setCollisionEnable(false);
        _world->addJoint(joint);
        frames(3);
        EXPECT_EQ(counts.begin, 0) << (swapped ? "swapped" : "in order");
        EXPECT_NEAR(nb->getPositionX() - na->getPositionX(), 10, 1e-3);
        // The next pass places its discs at the same coordinates, so this pair has to be gone
        // before then.
        drop(na);
        drop(nb);
        removeListeners();
    }
    // A joint no world installed changes nothing.
    ContactCounts counts;
    listen(EventListenerPhysicsContact::create(), &counts);
    PhysicsBody* a = noisyDisc();
    PhysicsBody* b = noisyDisc();
    place(a, Vec2(300, 100));
    place(b, Vec2(310, 100));
    // This joint is never handed to addJoint, so its collision setting must have no effect and the
    // pair must begin as usual.
    PhysicsJointRotaryLimit::construct(a, b)->setCollisionEnable(false);
    frames(2);
    EXPECT_GT(counts.begin, 0);
}

TEST_F(PhysicsContactTest, RejectedPairPassesThroughAndStillSeparates) {
    ContactCounts counts;
    listen(EventListenerPhysicsContact::create(), &counts, false);
    PhysicsBody* mover = noisyDisc();
    Node* node = place(mover, Vec2(60, 100));
    place(noisyDisc(), Vec2(100, 100));
    // The other disc sits at x 100, and two radii of 10 make them touch while the mover is between
    // 80 and 120. Ending beyond 150 therefore means that it went straight through.
    mover->setVelocity(Vec2(1200, 0));
    frames(10);
    EXPECT_EQ(counts.begin, 1);
    // The false from begin holds until the pair separates: no pre-solve follows in later frames,
    // but the separation is still reported.
    EXPECT_EQ(counts.preSolve, 0);
    EXPECT_EQ(counts.separate, 1);
    EXPECT_GT(node->getPositionX(), 150);
}

TEST_F(PhysicsContactTest, TheListenerCalledLastDecides) {
    for (bool rejecterLast : {false, true}) {
        ContactCounts rejecting;
        ContactCounts quiet;
        // Lower priorities are called first. With 2 the rejecting listener comes after the other
        // one and its false stands; with 1 the other listener follows it.
        listen(EventListenerPhysicsContact::create(), &rejecting, false, rejecterLast ? 2 : 1);
        auto* other = EventListenerPhysicsContact::create();
        // This listener has no begin callback. When it is called last, it still counts as
        // accepting and overrides the earlier refusal, so the discs are pushed apart.
        other->onContactSeparate = [&quiet](PhysicsContact&) { ++quiet.separate; };
        addListener(other, rejecterLast ? 1 : 2);
        Node* a = place(noisyDisc(), Vec2(100, 300));
        Node* b = place(noisyDisc(), Vec2(110, 300));
        frames(3);
        const bool pushedApart = b->getPositionX() - a->getPositionX() > 10.5f;
        EXPECT_EQ(pushedApart, !rejecterLast);
        drop(a);
        drop(b);
        // The first drop ends the pair. The second must add nothing, as its disc has no partner
        // left.
        EXPECT_EQ(quiet.separate, 1) << "removing a shape separates its pairs";
        removeListeners();
    }
}

TEST_F(PhysicsContactTest, ContactDataComesFromTheLastBeginOrPreSolve) {
    auto* listener = EventListenerPhysicsContact::create();
    const PhysicsContactPoints* seenAtBegin = nullptr;
    int postSolves = 0;
    listener->onContactBegin = [&](PhysicsContact& contact) {
        // Keeps only the address, for comparison with what post-solve gets. The contact owns the
        // data.
        seenAtBegin = contact.getContactData();
        EXPECT_EQ(contact.getEventCode(), PhysicsContact::EventCode::BEGIN);
        EXPECT_EQ(contact.getPreContactData(), nullptr);
        return true;
    };
    listener->onContactPostSolve = [&](PhysicsContact& contact, const PhysicsContactPostSolve& solve) {
        ++postSolves;
        const PhysicsContactPoints* data = contact.getContactData();
        // ASSERT leaves the enclosing function with a plain return, so it fits this handler, which
        // returns void, but would not compile in the begin handler, which returns a bool.
        ASSERT_NE(data, nullptr);
        // No pre-solve handler is set, so nothing has replaced the data since begin and the
        // address must be the same.
        EXPECT_EQ(data, seenAtBegin);
        ASSERT_GE(data->count, 1);
        // The discs span x 90 to 110 and 100 to 120, so the contact lies around the middle of the
        // overlap, at 105. The normal runs along x, and its sign depends on the order of the pair,
        // hence the absolute value.
        EXPECT_NEAR(data->points[0].x, 105, 1);
        EXPECT_NEAR(std::fabs(data->normal.x), 1, 1e-3);
        EXPECT_GE(solve.getFriction(), 0);
    };
    addListener(listener, 1);
    place(noisyDisc(), Vec2(100, 100));
    place(noisyDisc(), Vec2(110, 100));
    frames(1);
    EXPECT_EQ(postSolves, 1);
    ASSERT_NE(seenAtBegin, nullptr);
}

TEST_F(PhysicsContactTest, PreSolveWritesTheStepsValues) {
    auto* listener = EventListenerPhysicsContact::create();
    int ignored = 0;
    listener->onContactPreSolve = [&](PhysicsContact&, PhysicsContactPreSolve& solve) {
        solve.setRestitution(0.25f);
        solve.setFriction(0.75f);
        solve.setSurfaceVelocity(Vec2(3, 4));
        EXPECT_FLOAT_EQ(solve.getRestitution(), 0.25f);
        EXPECT_FLOAT_EQ(solve.getFriction(), 0.75f);
        EXPECT_EQ(solve.getSurfaceVelocity(), Vec2(3, 4));
        // The handler still returns true, so it is this call alone that drops the pair. One
        // pre-solve in four frames and an unchanged distance of 10 show that it lasts beyond the
        // current step.
        solve.ignore();
        ++ignored;
        return true;
    };
    addListener(listener, 1);
    Node* a = place(noisyDisc(), Vec2(100, 100));
    Node* b = place(noisyDisc(), Vec2(110, 100));
    frames(4);
    EXPECT_EQ(ignored, 1) << "an ignored pair is not solved again";
    EXPECT_NEAR(b->getPositionX() - a->getPositionX(), 10, 1e-3);
}

TEST_F(PhysicsContactTest, FilteredListenersHearTheirPairsOnly) {
    PhysicsBody* a = noisyDisc();
    PhysicsBody* b = noisyDisc();
    PhysicsBody* c = noisyDisc();
    c->setGroup(3);
    ContactCounts byShapes;
    ContactCounts byBodies;
    ContactCounts byGroup;
    // The shapes are given as b, a, the reverse of the order in which the discs are placed, and so
    // are the bodies below. The filters have to match a pair in either order.
    listen(EventListenerPhysicsContactWithShapes::create(b->getShapes().front(), a->getShapes().front()), &byShapes);
    listen(EventListenerPhysicsContactWithBodies::create(b, a), &byBodies);
    listen(EventListenerPhysicsContactWithGroup::create(3), &byGroup);
    place(a, Vec2(100, 100));
    place(b, Vec2(110, 100));
    place(c, Vec2(300, 100));
    // Gives c a partner outside group 3, so one member in the group is enough for the group
    // filter. The world now has two pairs, and a listener that ignored its filter would count 2.
    place(noisyDisc(), Vec2(310, 100));
    frames(1);
    EXPECT_EQ(byShapes.begin, 1);
    EXPECT_EQ(byBodies.begin, 1);
    EXPECT_EQ(byGroup.begin, 1);

    // The cast holds because the group listener was registered last. The clone has to carry over
    // both the callbacks, which make it available, and the group it filters by.
    auto* copy = static_cast<EventListenerPhysicsContactWithGroup*>(_listeners.back())->clone();
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_TRUE(copy->hitTest(c->getShapes().front(), a->getShapes().front()));
    EXPECT_FALSE(copy->hitTest(b->getShapes().front(), a->getShapes().front()));
    EXPECT_FALSE(EventListenerPhysicsContact::create()->checkAvailable());
}

} // namespace
