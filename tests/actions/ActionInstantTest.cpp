/*
 * Checks actions that take no time: they act in the update after they are started, not in the call
 * that starts them. Most tests run actions on a node under an entered parent and drive them with
 * tick(), which updates the director's shared action manager by 1/60 second; others call
 * startWithTarget, update or execute directly. Several tests remove the node while its own actions
 * are being updated, which is where lifetimes and the order of steps matter.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSNode.h"

#include "actions/ActionProbe.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

// The parent is entered by hand because no scene runs here, and a child added to an entered parent
// becomes running itself, which its actions need to advance.
class ActionInstantTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent = Node::create();
        parent->onEnter();
        node = Node::create();
        parent->addChild(node);
    }
    // The parent has to exit before the pool is cleared, since clearing drops the references that
    // create() left there and may destroy both nodes.
    void TearDown() override {
        parent->onExit();
        pool.clear();
    }
    // One frame of the director's action manager, through which nodes run actions.
    static void tick() { Director::getInstance()->getActionManager()->update(1.0f / 60); }

    // It holds the objects the tests create, so a node removed from its parent can still be
    // inspected until TearDown.
    AutoreleasePool pool;
    Node* parent = nullptr;
    Node* node = nullptr;
};

// The node is still visible right after runAction; hiding happens in the next tick, which also
// drops the finished action.
TEST_F(ActionInstantTest, AnInstantRunsAndFinishesInOneFrame) {
    node->setVisible(true);
    node->runAction(Hide::create());
    EXPECT_TRUE(node->isVisible());
    tick();
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionInstantTest, ToggleVisibilityTwiceLeavesTheNodeAsItWas) {
    node->setVisible(true);
    node->runAction(Sequence::create(ToggleVisibility::create(), ToggleVisibility::create(), nullptr));
    tick();
    tick();
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getNumberOfRunningActions(), 0);
}

TEST_F(ActionInstantTest, ReversesAndClones) {
    EXPECT_NE(dynamic_cast<Hide*>(Show::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<Show*>(Hide::create()->reverse()), nullptr);
    EXPECT_NE(dynamic_cast<ToggleVisibility*>(ToggleVisibility::create()->reverse()), nullptr);

    FlipX* flipX = FlipX::create(true)->reverse();
    flipX->startWithTarget(node);
    flipX->update(1);  // a plain node is no sprite: nothing to flip
    FlipY* flipY = FlipY::create(false)->reverse();
    EXPECT_NE(flipY->clone(), nullptr);

    Place* place = Place::create(Vec2(3, 4));
    // A place has no opposite to return to, so its reverse goes to the same point.
    Place* back = place->reverse();
    back->startWithTarget(node);
    back->update(1);
    EXPECT_EQ(node->getPosition(), Vec2(3, 4));

    for (ActionInstant* instant : std::vector<ActionInstant*>{
             Show::create(), Hide::create(), RemoveSelf::create(false), FlipX::create(true),
             FlipY::create(true), place, CallFunc::create(nullptr), CallFuncN::create(nullptr)}) {
        EXPECT_EQ(instant->getDuration(), 0);
        EXPECT_TRUE(instant->isDone());
        EXPECT_NE(instant->clone(), nullptr);
    }
}

TEST_F(ActionInstantTest, RemoveSelfWithCleanupStopsTheNodesOtherActions) {
    node->runAction(MoveBy::create(5, Vec2(100, 0)));
    node->runAction(RotateBy::create(5, 90));
    node->runAction(Sequence::create(DelayTime::create(0.05f), RemoveSelf::create(true), nullptr));
    int frames = 0;
    // The delay of 0.05 s lasts about three ticks, and the limit of 20 ends the loop if the
    // removal never happens.
    while (node->getParent() != nullptr && frames < 20) {
        tick();
        ++frames;
    }
    EXPECT_GT(frames, 1);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(Director::getInstance()->getActionManager()->getNumberOfRunningActionsInTarget(node), 0);
    const Vec2 where = node->getPosition();
    tick();
    EXPECT_EQ(node->getPosition(), where);
}

TEST_F(ActionInstantTest, RemoveSelfWithoutCleanupKeepsTheActions) {
    // Removal gives up the parent's reference, so the test holds one of its own until the end.
    node->retain();
    node->runAction(MoveBy::create(5, Vec2(100, 0)));
    node->runAction(RemoveSelf::create(false));
    tick();
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    // The move has almost 5 s left in the manager shared by all tests, so it is stopped here.
    node->stopAllActions();
    node->release();
}

// The callback removes the node, and with it the node's actions, while the manager is updating
// them. The second tick shows that the call is not repeated.
TEST_F(ActionInstantTest, ACallThatRemovesItsOwnNodeCompletesNormally) {
    int calls = 0;
    node->runAction(MoveBy::create(1, Vec2(10, 0)));
    node->runAction(CallFunc::create([&] {
        ++calls;
        node->removeFromParentAndCleanup(true);
    }));
    tick();
    tick();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getParent(), nullptr);
}

TEST_F(ActionInstantTest, CallFuncNReceivesTheNodeOfTheEnclosingSequence) {
    std::vector<Node*> seen;
    auto* call = CallFuncN::create([&](Node* n) { seen.push_back(n); });
    node->runAction(Sequence::create(DelayTime::create(0.01f), call, nullptr));
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_EQ(seen, (std::vector<Node*>{node}));

    call->clone()->execute();  // never started: no node
    EXPECT_EQ(seen.back(), nullptr);
}

// Setting a target changes what clone() copies: the clone gets the target and a reference to it,
// but not the function, so executing it leaves the count at 0. Without a target the function is
// copied, as the last part shows.
TEST_F(ActionInstantTest, ASelectorTargetGoesToTheCloneWithoutTheFunction) {
    int calls = 0;
    Node* scriptObject = Node::create();
    const unsigned int refs = scriptObject->getReferenceCount();
    auto* call = CallFunc::create([&] { ++calls; });
    call->setTargetCallback(scriptObject);
    EXPECT_EQ(scriptObject->getReferenceCount(), refs + 1);
    CallFunc* copy = call->clone();
    EXPECT_EQ(copy->getTargetCallback(), scriptObject);
    copy->execute();
    EXPECT_EQ(calls, 0);
    call->execute();
    EXPECT_EQ(calls, 1);
    call->setTargetCallback(nullptr);
    EXPECT_EQ(scriptObject->getReferenceCount(), refs + 1);  // the clone still holds it

    CallFunc* plain = CallFunc::create([&] { ++calls; })->clone();
    plain->execute();
    EXPECT_EQ(calls, 2);
}

TEST_F(ActionInstantTest, PlaceInsideASequenceStacksWithOtherMoves) {
    // Placed once in the first frame; re-placing every frame would end at 50.
    node->runAction(Sequence::create(Place::create(Vec2(50, 50)), DelayTime::create(1), nullptr));
    node->runAction(MoveBy::create(0.5f, Vec2(10, 0)));
    for (int i = 0; i < 60; ++i) tick();
    // The move adds its 10 to wherever the node has been placed, giving 50 + 10 = 60, and the 60
    // ticks cover the full second of the sequence.
    EXPECT_NEAR(node->getPosition().x, 60, 1e-3f);
    EXPECT_NEAR(node->getPosition().y, 50, 1e-3f);
}

}  // namespace
