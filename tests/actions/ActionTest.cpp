/*
 * Checks the basics shared by actions, the Speed and Follow wrappers, and the script hook that can
 * intercept an update. Actions are started on the fixture's node and stepped by hand, so no
 * manager takes part. The Follow tests set a screen size on the shared Director, and the hook
 * tests install a script engine that records each progress it is offered; TearDown undoes both. An
 * engine has to be installed before the action is created, because the action takes over the
 * engine's type at that moment.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "tessera/scene2d/TSAction.h"
#include "tessera/actions/TSActionSpeed.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/core/TSScriptSupport.h"
#include "tessera/scene2d/TSNode.h"

#include "actions/ActionProbe.h"
#include "support/RecordingScriptEngine.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

// Overrides nothing, so it shows what the base class does by itself: it is done from the start,
// and clone() and reverse() return null.
class PlainAction : public Action {
public:
    static PlainAction* create() {
        auto* ret = new PlainAction();
        ret->autorelease();
        return ret;
    }
};

// Answers every action event with `answer`, after recording the progress it was offered
// and rewriting it to `rewrite` when that is set.
class ActionEventEngine : public RecordingScriptEngine {
public:
    // Any negative `rewrite` means the progress is left as it was offered; 0 is a real replacement
    // value.
    ActionEventEngine(int type, int answer, float rewrite = -1)
        : RecordingScriptEngine(type), answer(answer), rewrite(rewrite) {}
    int sendEvent(ScriptEvent* event) override {
        if (event->type != kActionEvent) return 0;
        auto* data = static_cast<ActionEventData*>(event->data);
        // Points at the caller's own float, so writing through it below changes the progress on
        // the caller's side. The offered value is stored first and therefore shows the state
        // before the rewrite.
        auto* t = static_cast<float*>(data->param);
        offered.push_back(*t);
        eventNumbers.push_back(*data->eventType);
        if (rewrite >= 0) *t = rewrite;
        return answer;
    }
    int answer;
    float rewrite;
    std::vector<float> offered;
    std::vector<int> eventNumbers;
};

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override {
        node = Node::create();
        // The Director outlives the test, so the size is saved here and put back in TearDown.
        savedWinSize = Director::getInstance()->getWinSize();
    }
    void TearDown() override {
        // Without this the next test would create its actions under the engine of this one.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        Director::getInstance()->setWinSizeInPoints(savedWinSize);
        pool.clear();
    }
    // The engine is handed to the manager and the test does not delete it; the returned pointer is
    // for reading the records.
    ActionEventEngine* install(int type, int answer, float rewrite = -1) {
        auto* engine = new ActionEventEngine(type, answer, rewrite);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    AutoreleasePool pool;
    Node* node = nullptr;
    Size savedWinSize;
    CallLog log;
};

TEST_F(ActionTest, ANewActionHasNoTagFlagsOrTarget) {
    PlainAction* action = PlainAction::create();
    EXPECT_EQ(action->getTag(), Action::INVALID_TAG);
    EXPECT_EQ(action->getFlags(), 0u);
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), nullptr);
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(action->clone(), nullptr);
    EXPECT_EQ(action->reverse(), nullptr);
    action->setTag(5);
    EXPECT_EQ(action->description(), "<Action | Tag = 5");
}

TEST_F(ActionTest, StopClearsTheTargetButKeepsTheOriginal) {
    PlainAction* action = PlainAction::create();
    action->startWithTarget(node);
    EXPECT_EQ(action->getTarget(), node);
    action->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(action->getOriginalTarget(), node);
}

TEST_F(ActionTest, CloneThroughTheClonableBaseIsTheActionsClone) {
    MoveBy* move = MoveBy::create(2, Vec2(3, 4));
    Clonable* asClonable = move;
    // The call goes through the base pointer, so the cast succeeds only if the virtual clone of
    // MoveBy itself answers.
    auto* copy = dynamic_cast<MoveBy*>(asClonable->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, move);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    Clonable* plain = PlainAction::create();
    EXPECT_EQ(plain->clone(), nullptr);
}

TEST_F(ActionTest, ActionsNeverRetainTheirTarget) {
    const unsigned int refs = node->getReferenceCount();
    auto* seq = Sequence::create(MoveBy::create(1, Vec2(1, 1)), RotateBy::create(1, 10), nullptr);
    seq->startWithTarget(node);
    // 90 frames are about 1.48 s of a 2 s sequence, so both parts have been started on the node by
    // the time the count is compared.
    runFrames(seq, 90);
    EXPECT_EQ(node->getReferenceCount(), refs);
}

TEST_F(ActionTest, SpeedScalesTheInnerStep) {
    auto* inner = ProbeInterval::create(1, &log, "m");
    auto* fast = Speed::create(inner, 2);
    fast->startWithTarget(node);
    EXPECT_EQ(inner->getTarget(), node);
    fast->step(1.0f / 60);  // the first step counts no time
    // 30 steps of 1/60 s at double speed add up to 1 s in the inner action.
    for (int i = 0; i < 30; ++i) fast->step(1.0f / 60);
    EXPECT_NEAR(inner->getElapsed(), 1, 1e-5f);

    auto* exact = Speed::create(ProbeInterval::create(1, &log, "e"), 2);
    exact->startWithTarget(node);
    // Each step reaches the inner action as 0.5 s. The first is not counted, the second brings it
    // to 0.5 and the third to its full duration of 1.
    exact->step(0.25f);
    exact->step(0.25f);
    EXPECT_FALSE(exact->isDone());
    exact->step(0.25f);  // 0.5 s after the first step
    EXPECT_TRUE(exact->isDone());

    // Speed 0 hands on frames of no length, so the inner action gets steps but its clock stays at
    // 0 and it is not done. Stopping the wrapper also clears the target of the inner action.
    auto* still = Speed::create(ProbeInterval::create(1, &log, "s"), 0);
    still->startWithTarget(node);
    runFrames(still, 100);
    EXPECT_FALSE(still->isDone());
    EXPECT_FLOAT_EQ(static_cast<ActionInterval*>(still->getInnerAction())->getElapsed(), 0);
    still->stop();
    EXPECT_EQ(still->getTarget(), nullptr);
    EXPECT_EQ(still->getInnerAction()->getTarget(), nullptr);
}

TEST_F(ActionTest, SpeedCloneAndReverse) {
    auto* speed = Speed::create(MoveBy::create(1, Vec2(10, 0)), 3);
    Speed* copy = speed->clone();
    EXPECT_FLOAT_EQ(copy->getSpeed(), 3);
    EXPECT_NE(copy->getInnerAction(), speed->getInnerAction());
    Speed* back = speed->reverse();
    ASSERT_NE(back, nullptr);
    back->startWithTarget(node);
    // 39 counted frames at speed 3 are 1.95 s, enough to finish the reversed move of 1 s, which
    // ends at -10.
    runFrames(back, 40);
    EXPECT_FLOAT_EQ(node->getPosition().x, -10);
    // MoveTo has no reverse, and Speed passes that on as null instead of wrapping a null action.
    EXPECT_EQ(Speed::create(MoveTo::create(1, Vec2(1, 1)), 1)->reverse(), nullptr);

    speed->setInnerAction(nullptr);
    EXPECT_EQ(speed->getInnerAction(), nullptr);
}

TEST_F(ActionTest, FollowWithoutLimitsKeepsTheNodeMidScreen) {
    Director::getInstance()->setWinSizeInPoints(Size(480, 320));
    Node* hero = Node::create();
    hero->setPosition(Vec2(1000, 50));
    auto* follow = Follow::create(hero);
    EXPECT_FALSE(follow->isBoundarySet());
    follow->startWithTarget(node);
    follow->step(1.0f / 60);
    // Half the screen minus the hero's position: x = 240 - 1000 = -760 and y = 160 - 50 = 110.
    EXPECT_FLOAT_EQ(node->getPosition().x, 240 - 1000);
    EXPECT_FLOAT_EQ(node->getPosition().y, 160 - 50);
}

TEST_F(ActionTest, FollowClampsToTheWorld) {
    Director::getInstance()->setWinSizeInPoints(Size(480, 320));
    Node* hero = Node::create();
    struct Case {
        const char* name;
        Rect world;
        Vec2 hero;
        Vec2 expected;
    };
    // The follower's x stays between 480 - 1000 = -520 and 0, its y between 320 - 1000 = -680 and
    // 0. A hero at x = 10 asks for 240 - 10 = 230 and gets 0; one at 990 asks for -750 and gets
    // -520. In the narrow world the limits are 480 - 200 = 280 and 0, and their middle is 140.
    const Case cases[] = {
        // World 1000 × 1000: the follower stops at the world's edges.
        {"inside", Rect(0, 0, 1000, 1000), Vec2(500, 500), Vec2(-260, -340)},
        {"past the left", Rect(0, 0, 1000, 1000), Vec2(10, 500), Vec2(0, -340)},
        {"past the right", Rect(0, 0, 1000, 1000), Vec2(990, 990), Vec2(-520, -680)},
        // Narrower than the screen: centred horizontally at (left + right) / 2.
        {"narrow", Rect(0, 0, 200, 1000), Vec2(500, 500), Vec2(140, -340)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hero->setPosition(c.hero);
        auto* follow = Follow::create(hero, c.world);
        EXPECT_TRUE(follow->isBoundarySet());
        follow->startWithTarget(node);
        follow->step(0);
        EXPECT_FLOAT_EQ(node->getPosition().x, c.expected.x);
        EXPECT_FLOAT_EQ(node->getPosition().y, c.expected.y);
    }
}

TEST_F(ActionTest, FollowInAWorldNoLargerThanTheScreenStaysPut) {
    Director::getInstance()->setWinSizeInPoints(Size(480, 320));
    Node* hero = Node::create();
    hero->setPosition(Vec2(100, 100));
    node->setPosition(Vec2(7, 9));
    // 400 × 300 fits into 480 × 320 both ways, so there is nothing to scroll and the step leaves
    // the node's position untouched.
    auto* follow = Follow::create(hero, Rect(0, 0, 400, 300));
    follow->startWithTarget(node);
    follow->step(1.0f / 60);
    EXPECT_EQ(node->getPosition(), Vec2(7, 9));

    auto* pinned = Follow::create(hero);
    pinned->setBoundarySet(true);  // the zero boundaries pin the target at the origin
    pinned->startWithTarget(node);
    pinned->step(0);
    EXPECT_EQ(node->getPosition(), Vec2(0, 0));
}

TEST_F(ActionTest, FollowIsDoneWhenTheFollowedNodeLeavesTheRunningTree) {
    Node* parent = Node::create();
    // Puts the parent into the running state, so that the hero added below runs too; the follow is
    // not done as long as that holds.
    parent->onEnter();
    Node* hero = Node::create();
    parent->addChild(hero);
    auto* follow = Follow::create(hero);
    // Taken after the follow was created, so it includes the follow's reference; removal from the
    // parent takes away just one.
    const unsigned int heroRefs = hero->getReferenceCount();
    EXPECT_FALSE(follow->isDone());
    hero->removeFromParent();
    EXPECT_TRUE(follow->isDone());
    EXPECT_EQ(hero->getReferenceCount(), heroRefs - 1);  // the follower still holds it
    parent->onExit();
}

TEST_F(ActionTest, OnlyAnObjectOwningEngineIsOfferedUpdates) {
    struct Case {
        int scriptType;
        int answer;
        std::vector<float> offered;
        std::vector<std::string> log;
    };
    // The Lua type is not asked at all, even with an engine that would answer 1. The owning type
    // is asked before each update: answer 0 lets the update go on, answer 1 replaces it, so the
    // log ends at the start.
    const Case cases[] = {
        {kScriptTypeLua, 1, {}, {"m.start", "m.update(0)", "m.update(0.5)"}},
        {kScriptTypeOwnsObjects, 0, {0, 0.5f}, {"m.start", "m.update(0)", "m.update(0.5)"}},
        {kScriptTypeOwnsObjects, 1, {0, 0.5f}, {"m.start"}},
    };
    for (const Case& c : cases) {
        // Type and answer are packed into one number to name the failing case.
        SCOPED_TRACE(c.scriptType * 10 + c.answer);
        ActionEventEngine* engine = install(c.scriptType, c.answer);
        log.clear();
        auto* action = ProbeInterval::create(1, &log, "m");  // takes the engine's type now
        action->startWithTarget(node);
        action->step(0);
        action->step(0.5f);
        EXPECT_EQ(engine->offered, c.offered);
        EXPECT_EQ(log, c.log);
        for (int number : engine->eventNumbers) EXPECT_EQ(number, 0);
    }
}

TEST_F(ActionTest, CompositesOfferTheirPartsUpdates) {
    // Answer 0 lets the updates through, so the sequence goes on to drive its first part, and that
    // part is offered its own update.
    ActionEventEngine* engine = install(kScriptTypeOwnsObjects, 0);
    auto* seq = Sequence::create(ProbeInterval::create(1, &log, "a"), ProbeInterval::create(1, &log, "b"), nullptr);
    seq->startWithTarget(node);
    seq->step(0);
    // The sequence's own progress, then its first part's.
    EXPECT_EQ(engine->offered, (std::vector<float>{0, 0}));
}

TEST_F(ActionTest, InstantStepAppliesTheValueTheHookLeft) {
    // The hook changes the float but answers 0, so the update still runs; what differs between the
    // two kinds of action is which value it runs with.
    install(kScriptTypeOwnsObjects, 0, 0.25f);
    auto* instant = ProbeInstant::create(&log, "i");
    instant->startWithTarget(node);
    instant->step(0);
    EXPECT_EQ(log.back(), "i.update(0.25)");
    log.clear();
    auto* interval = ProbeInterval::create(1, &log, "m");
    interval->startWithTarget(node);
    interval->step(0);
    interval->step(0.5f);
    EXPECT_EQ(log.back(), "m.update(0.5)");  // the interval step keeps its own value
}

}  // namespace
