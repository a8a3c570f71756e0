/*
 * Drives an ActionManager frame by frame and checks which actions it steps, stops, keeps and
 * releases, above all when a callback adds or removes actions in the middle of a pass. Actions are
 * added for a node, tick() runs one update of 1/60 s, and the shared log then shows the order of
 * the steps. Reference counts taken before an action is added serve as the baseline for showing
 * that the manager has let go of nodes and actions. The later tests use real moves, jumps, scales
 * and composites, where the first step after a start counts no time, so half a second takes 31
 * ticks.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tessera/scene2d/TSAction.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/director/TSDirector.h"
#include "tessera/scene2d/TSNode.h"

using namespace tessera;

namespace {

// Never finishes on its own; counts its steps and runs a hook inside each.
class HookAction : public Action {
public:
    // Both the log and the hook may be null; the action then just counts its steps. The action is
    // autoreleased, so it outlives its removal from the manager until the pool is cleared, and
    // tests may go on reading steps or the reference count.
    static HookAction* create(std::vector<std::string>* log, const std::string& name,
                              std::function<void(HookAction*)> hook = nullptr) {
        auto* ret = new HookAction();
        ret->_log = log;
        ret->_name = name;
        ret->_hook = std::move(hook);
        ret->autorelease();
        return ret;
    }
    bool isDone() const override { return done; }
    // The count and the name are recorded before the hook runs, so whatever the hook sets off
    // appears later in the log, and a hook that removes this action has nothing left to disturb
    // here.
    void step(float) override {
        ++steps;
        if (_log) _log->push_back(_name);
        if (_hook) _hook(this);
    }
    // Logged as its own entry, so a log without "name.stop" proves that the manager did not stop
    // the action.
    void stop() override {
        if (_log) _log->push_back(_name + ".stop");
        Action::stop();
    }

    int steps = 0;
    // Set from a test or a hook to make the action finish; it is read through isDone(), so the
    // step under way still completes.
    bool done = false;

private:
    std::vector<std::string>* _log = nullptr;
    std::string _name;
    std::function<void(HookAction*)> _hook;
};

class ActionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = new ActionManager();
        node = Node::create();
    }
    void TearDown() override {
        // The manager was made with new and is in no pool, so it needs its own release; the
        // autoreleased nodes and actions go with the pool afterwards.
        manager->release();
        pool.clear();
    }
    void tick() { manager->update(1.0f / 60); }

    AutoreleasePool pool;
    ActionManager* manager = nullptr;
    Node* node = nullptr;
    std::vector<std::string> log;
};

TEST_F(ActionManagerTest, AnExistingEntryKeepsItsPausedFlag) {
    auto* a = HookAction::create(&log, "a");
    auto* b = HookAction::create(&log, "b");
    manager->addAction(a, node, false);
    manager->addAction(b, node, true);  // ignored: the entry exists and runs
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    Node* other = Node::create();
    auto* c = HookAction::create(&log, "c");
    // There is no entry for this node yet, so here the paused flag does count: c stays at 0 steps
    // until the target is resumed.
    manager->addAction(c, other, true);
    tick();
    EXPECT_EQ(c->steps, 0);
    manager->resumeTarget(other);
    tick();
    EXPECT_EQ(c->steps, 1);
}

TEST_F(ActionManagerTest, AnActionAddedTwiceStepsTwiceAndCountsTwice) {
    auto* a = HookAction::create(nullptr, "a");
    manager->addAction(a, node, false);
    manager->addAction(a, node, false);
    // The manager does not look for duplicates: the same pointer takes two places in the node's
    // list and is stepped once for each, so a single tick gives 2 steps.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 2);
    tick();
    EXPECT_EQ(a->steps, 2);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(Node::create()), 0);
}

TEST_F(ActionManagerTest, TheManagerRetainsTargetsAndActionsWhileTheyRun) {
    const unsigned int nodeRefs = node->getReferenceCount();
    auto* a = HookAction::create(&log, "a");
    const unsigned int actionRefs = a->getReferenceCount();
    manager->addAction(a, node, false);
    EXPECT_EQ(node->getReferenceCount(), nodeRefs + 1);
    EXPECT_EQ(a->getReferenceCount(), actionRefs + 1);
    EXPECT_EQ(a->getTarget(), node);
    // An action that is already done when the frame begins is still stepped once, then stopped and
    // removed, which is why the log holds "a" before "a.stop". The node's entry goes with its last
    // action, and both counts return to the baseline.
    a->done = true;
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a.stop"}));  // stopped before it is released
    EXPECT_EQ(node->getReferenceCount(), nodeRefs);
    EXPECT_EQ(a->getReferenceCount(), actionRefs);
}

// Removing every action releases each target; a target that goes may clean its children
// up (a label does), which removes their entries. All of them go, each once.
TEST_F(ActionManagerTest, RemovingAllWhenATargetTakesOthersWithIt) {
    // Counts itself in and out through `alive`, so a leaked node leaves the number above 0 and a
    // double delete pushes it below.
    struct Counted : Node {
        explicit Counted(int* alive) : alive(alive) { ++*alive; }
        ~Counted() override {
            // Cleanup of the children makes the manager drop their entries while
            // removeAllActions() is still releasing this parent. That is the nested removal the
            // test is after.
            removeAllChildrenWithCleanup(true);
            --*alive;
        }
        int* alive;
    };
    int alive = 0;
    auto* parent = new Counted(&alive);
    parent->init();
    parent->setActionManager(manager);
    // Held by the parent only, and after it in the manager's order.
    for (int i = 0; i < 2; ++i) {
        auto* child = new Counted(&alive);
        child->init();
        child->setActionManager(manager);
        parent->addChild(child);
        child->release();
    }
    // The parent runs its action first so that its entry comes before those of the children.
    parent->runAction(HookAction::create(&log, "parent"));
    for (Node* child : parent->getChildren()) child->runAction(HookAction::create(&log, "child"));
    // Gives up the test's own reference; from here the manager's entry alone keeps the parent
    // alive, and the parent keeps the two children. So 3 are alive now, and removing the entry
    // must free them all.
    parent->release();
    ASSERT_EQ(alive, 3);
    manager->removeAllActions();
    EXPECT_EQ(alive, 0);
    tick();
    EXPECT_TRUE(log.empty());
}

TEST_F(ActionManagerTest, RemovingAnEarlierActionDoesNotSkipTheNext) {
    HookAction* first = HookAction::create(&log, "1");
    manager->addAction(first, node, false);
    manager->addAction(HookAction::create(&log, "2"), node, false);
    // The actions sit at indexes 0 to 3, and this one runs at index 2. Removing "1" moves "4" from
    // index 3 to 2, so a pass that simply went on to 3 would miss it. In the second frame the hook
    // passes `first` again, by then unknown to the manager but still alive through the pool.
    manager->addAction(HookAction::create(&log, "3", [&](HookAction*) { manager->removeAction(first); }),
                       node, false);
    manager->addAction(HookAction::create(&log, "4"), node, false);
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "3", "4"}));
    log.clear();
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"2", "3", "4"}));
}

TEST_F(ActionManagerTest, AnActionThatRemovesItselfSurvivesItsStep) {
    auto* self = HookAction::create(&log, "self", [&](HookAction* me) {
        manager->removeAction(me);
        EXPECT_GT(me->getReferenceCount(), 0u);
        me->done = true;  // must not be stopped or released a second time
    });
    // Taken before the action is added. Ending on the same number shows that the manager gave back
    // its one reference exactly once, although the action was removed in its own step and was done
    // after it.
    const unsigned int refs = self->getReferenceCount();
    manager->addAction(self, node, false);
    manager->addAction(HookAction::create(&log, "next"), node, false);
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"self", "next"}));
    EXPECT_EQ(self->getReferenceCount(), refs);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

TEST_F(ActionManagerTest, StoppingAllOfItsOwnNodeDeletesTheEntryAfterThePass) {
    const unsigned int nodeRefs = node->getReferenceCount();
    manager->addAction(HookAction::create(&log, "a"), node, false);
    // Runs between "a" and "c", so the list is emptied while the pass is inside it: "a" has
    // already stepped, "c" must not step any more. The node's reference count falls back once the
    // pass has finished with the entry.
    manager->addAction(CallFunc::create([&] { manager->removeAllActionsFromTarget(node); }), node, false);
    manager->addAction(HookAction::create(&log, "c"), node, false);
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
    EXPECT_EQ(node->getReferenceCount(), nodeRefs);  // the entry is gone
}

TEST_F(ActionManagerTest, AnActionRunDuringTheWipeStartsInTheNextFrame) {
    HookAction* fresh = HookAction::create(&log, "fresh");
    manager->addAction(HookAction::create(&log, "a"), node, false);
    manager->addAction(CallFunc::create([&] {
                           // The callback runs at index 1. The wipe empties the list and `fresh`
                           // takes index 0, which this pass has already gone by. The finished
                           // CallFunc must not take `fresh` out with it, so one action is still
                           // expected afterwards.
                           manager->removeAllActionsFromTarget(node);
                           manager->addAction(fresh, node, false);
                       }),
                       node, false);
    tick();
    EXPECT_EQ(fresh->steps, 0);  // landed behind the action index
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
    tick();
    EXPECT_EQ(fresh->steps, 1);
}

TEST_F(ActionManagerTest, ActionsAddedDuringThePassStepInTheSameFrame) {
    Node* other = Node::create();
    HookAction* sameNode = HookAction::create(&log, "same");
    HookAction* otherNode = HookAction::create(&log, "other");
    // Lets the hook add the two actions once, however often it is stepped.
    bool added = false;
    manager->addAction(HookAction::create(&log, "adder",
                                          [&](HookAction*) {
                                              if (added) return;
                                              added = true;
                                              manager->addAction(sameNode, node, false);
                                              manager->addAction(otherNode, other, false);
                                          }),
                       node, false);
    tick();
    // The pass works through the live list of a node before it moves to the next entry, so "same"
    // comes before "other", and entries appended during the pass are still reached.
    EXPECT_EQ(log, (std::vector<std::string>{"adder", "same", "other"}));
}

TEST_F(ActionManagerTest, RemovingAnotherNodesActionsDuringThePassIsSafe) {
    Node* other = Node::create();
    // The entry being removed is the very next one in the pass. The pass has to go on with the
    // third node, neither stepping the victim nor skipping what follows it.
    manager->addAction(HookAction::create(&log, "killer",
                                          [&](HookAction*) { manager->removeAllActionsFromTarget(other); }),
                       node, false);
    manager->addAction(HookAction::create(&log, "victim"), other, false);
    Node* third = Node::create();
    manager->addAction(HookAction::create(&log, "third"), third, false);
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"killer", "third"}));
}

TEST_F(ActionManagerTest, RemovalByTagAndFlags) {
    Node* other = Node::create();
    auto make = [&](const char* name, int tag, unsigned int flags) {
        HookAction* action = HookAction::create(&log, name);
        action->setTag(tag);
        action->setFlags(flags);
        manager->addAction(action, node, false);
        return action;
    };
    make("t7a", 7, 0);
    make("t7b", 7, 0);
    make("f1", 0, 1u);
    make("f2", 0, 2u);
    make("f4", 0, 4u);
    make("f8", 0, 8u);
    // Registered under this node, but started last on another one.
    HookAction* foreign = make("foreign", 7, 6u);
    // Changes the original target to `other` while the action stays in the list of `node`. Bulk
    // removal by tag or flags compares the original target, so it spares this action; lookup by
    // tag does not, and still finds it.
    foreign->startWithTarget(other);

    manager->removeActionByTag(7, node);
    // Seven were added and a single removal by tag takes just the first match, t7a. The bulk call
    // below then takes t7b, leaving 5.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 6);
    EXPECT_EQ(manager->getActionByTag(7, node)->getOriginalTarget(), node);
    manager->removeAllActionsByTag(7, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 5);
    EXPECT_EQ(manager->getActionByTag(7, node), foreign);  // still found by tag

    manager->removeActionsByFlags(0, node);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 5);
    // Any shared bit is a match: 6 is 2 | 4, so f2 and f4 go, while 1 & 6 and 8 & 6 are 0 and keep
    // f1 and f8. A mask of 0, as above, matches nothing.
    manager->removeActionsByFlags(6, node);
    log.clear();
    tick();
    EXPECT_EQ(log, (std::vector<std::string>{"f1", "f8", "foreign"}));
    EXPECT_EQ(manager->getActionByTag(99, node), nullptr);
}

TEST_F(ActionManagerTest, RemovingTheLastTaggedActionDropsTheEntry) {
    const unsigned int nodeRefs = node->getReferenceCount();
    for (int i = 0; i < 2; ++i) {
        HookAction* action = HookAction::create(nullptr, "x");
        action->setTag(3);
        manager->addAction(action, node, false);
    }
    manager->removeAllActionsByTag(3, node);
    // The entry held one reference to the node, and removing its last action by tag must give that
    // back as well.
    EXPECT_EQ(node->getReferenceCount(), nodeRefs);
    manager->removeAllActionsByTag(3, node);  // no entry any more: nothing
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
}

TEST_F(ActionManagerTest, PauseAllThenResumeExactlyThoseThatRan) {
    Node* running = Node::create();
    Node* paused = Node::create();
    HookAction* a = HookAction::create(nullptr, "a");
    HookAction* b = HookAction::create(nullptr, "b");
    HookAction* c = HookAction::create(nullptr, "c");
    manager->addAction(a, node, false);
    manager->addAction(b, running, false);
    manager->addAction(c, paused, true);
    // Returns only the targets that this call paused, in the order they were added. Resuming that
    // list therefore leaves alone a node that had been paused before.
    Vector<Node*> resumed = manager->pauseAllRunningActions();
    ASSERT_EQ(resumed.size(), 2);
    EXPECT_EQ(resumed.at(0), node);
    EXPECT_EQ(resumed.at(1), running);
    tick();
    EXPECT_EQ(a->steps + b->steps + c->steps, 0);
    manager->resumeTargets(resumed);
    tick();
    EXPECT_EQ(a->steps, 1);
    EXPECT_EQ(b->steps, 1);
    EXPECT_EQ(c->steps, 0);
}

TEST_F(ActionManagerTest, PausedFramesAreNotCounted) {
    auto* move = MoveBy::create(1, Vec2(60, 0));
    manager->addAction(move, node, false);
    // The first tick counts no time, the other 30 make 0.5 s, so x is 60 * 0.5 = 30. The 100
    // paused ticks must not add to that.
    for (int i = 0; i < 31; ++i) tick();
    manager->pauseTarget(node);
    for (int i = 0; i < 100; ++i) tick();
    EXPECT_NEAR(node->getPosition().x, 30, 1e-3f);
    manager->resumeTarget(node);
    for (int i = 0; i < 31; ++i) tick();  // one more for the float sum of the frame times
    EXPECT_NEAR(node->getPosition().x, 60, 1e-3f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 0);
}

TEST_F(ActionManagerTest, ConcurrentMovesAddUpAndAbsoluteOnesOverwrite) {
    struct Case {
        const char* name;
        // Factories, so that the actions are created inside the loop for the target of that case.
        std::function<FiniteTimeAction*()> first;
        std::function<FiniteTimeAction*()> second;
        // For the scale case x holds the expected scale, not a position. There the shorter action
        // finishes at 2 after half a second, and the longer one goes on writing its own value
        // until it ends at 3.
        Vec2 end;
    };
    const Case cases[] = {
        {"two relative", [] { return MoveBy::create(1, Vec2(100, 0)); },
         [] { return MoveBy::create(1, Vec2(0, 50)); }, Vec2(100, 50)},
        {"absolute and relative", [] { return MoveTo::create(1, Vec2(200, 0)); },
         [] { return MoveBy::create(1, Vec2(0, 30)); }, Vec2(200, 30)},
        {"relative jump and move", [] { return JumpBy::create(1, Vec2(40, 0), 25, 3); },
         [] { return MoveBy::create(0.5f, Vec2(0, 10)); }, Vec2(40, 10)},
        {"two absolute scales", [] { return ScaleTo::create(1, 3); },
         [] { return ScaleTo::create(0.5f, 2); }, Vec2(3, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = Node::create();
        manager->addAction(c.first(), target, false);
        manager->addAction(c.second(), target, false);
        // About 3.3 s, well past the longest duration of 1 s, so every action has ended and been
        // removed.
        for (int i = 0; i < 200; ++i) tick();
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(target), 0);
        if (std::string(c.name) == "two absolute scales") {
            EXPECT_NEAR(target->getScaleX(), c.end.x, 1e-4f);
        } else {
            EXPECT_NEAR(target->getPosition().x, c.end.x, 1e-3f);
            EXPECT_NEAR(target->getPosition().y, c.end.y, 1e-3f);
        }
    }
}

TEST_F(ActionManagerTest, NodeCallsGoThroughTheDirectorsManager) {
    // This manager is shared by the whole process, unlike the fixture's. The test has to stop the
    // child's actions before it ends, or their entries would remain for later tests.
    ActionManager* shared = Director::getInstance()->getActionManager();
    Node* parent = Node::create();
    parent->onEnter();
    Node* child = Node::create();
    parent->addChild(child);
    auto* move = MoveBy::create(0.5f, Vec2(10, 0));
    move->setTag(4);
    child->runAction(move);
    child->runAction(RotateBy::create(0.5f, 90));
    EXPECT_EQ(child->getNumberOfRunningActions(), 2);
    EXPECT_EQ(child->getActionByTag(4), move);
    shared->update(1.0f / 60);
    child->stopActionByTag(4);
    EXPECT_EQ(child->getNumberOfRunningActions(), 1);
    child->stopAllActions();
    EXPECT_EQ(shared->getNumberOfRunningActionsInTarget(child), 0);
    parent->onExit();
}

// One action run on two nodes works on the last; when that node lets it go and is freed, the
// action must not go on touching it: it starts again on the node that still runs it.
TEST_F(ActionManagerTest, AnActionRunOnTwoNodesGoesOnWhereItStillRuns) {
    struct Plain : Node {};
    // Made with new rather than Node::create(), which would leave a reference in the pool and keep
    // the node alive after the release below.
    Node* later = new Plain();
    later->init();
    auto* move = MoveBy::create(1, Vec2(60, 0));
    manager->addAction(move, node, false);
    manager->addAction(move, later, false);
    EXPECT_EQ(move->getTarget(), later);
    for (int i = 0; i < 6; ++i) tick();
    // Both entries step the same action, and it works on the target it was started on last, so
    // this node has not moved yet.
    EXPECT_EQ(node->getPosition().x, 0);
    manager->removeAllActionsFromTarget(later);
    later->release();  // freed: only the test and the entry held it
    // The action starts over on `node`: one tick without time, then 30/60 s of a 60 point move,
    // which gives x = 30.
    for (int i = 0; i < 31; ++i) tick();
    EXPECT_EQ(move->getTarget(), node);
    EXPECT_NEAR(node->getPosition().x, 30, 1e-3f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(node), 1);
}

// A composite whose callback runs the composite itself on another node: the new start is
// what counts, not the state the interrupted update would have written after the call.
TEST_F(ActionManagerTest, ACompositeRunAgainFromItsOwnCallbackStartsAfresh) {
    struct Case {
        const char* name;
        std::function<Action*(FiniteTimeAction* call)> wrap;
        size_t callsOnSecond;  // in its first 0.1 s there
        size_t callsInAll;     // on both, 0.6 s later; 0: not counted
    };
    // Fires on the 7th tick: the first counts no time, five more reach only 0.083 s, and the sixth
    // brings 0.1 s, past the 0.09 s delay.
    auto delayed = [](FiniteTimeAction* call) { return Sequence::create(DelayTime::create(0.09f), call, nullptr); };
    const Case cases[] = {
        {"sequence", delayed, 1, 2},
        {"repeat", [&](FiniteTimeAction* call) { return Repeat::create(delayed(call), 3); }, 1, 4},
        {"repeat forever", [&](FiniteTimeAction* call) { return RepeatForever::create(delayed(call)); }, 1, 0},
        // Both parts call back at once; the second must not run on the new start's behalf.
        {"spawn", [&](FiniteTimeAction* call) { return Spawn::create(delayed(call), delayed(call->clone()), nullptr); },
         2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* first = Node::create();
        Node* second = Node::create();
        std::vector<Node*> fired;
        // Declared before it is assigned because the callback captures it by reference; it holds
        // the composite by the time the callback runs.
        Action* outer = nullptr;
        outer = c.wrap(CallFuncN::create([&](Node* target) {
            fired.push_back(target);
            // Only the very first call moves the composite to the second node; later calls just
            // record their target.
            if (fired.size() == 1) {
                manager->removeAllActionsFromTarget(first);
                manager->addAction(outer, second, false);
            }
        }));
        manager->addAction(outer, first, false);
        // 0.1 s: past the first call, then a whole delay on the second node before the next.
        for (int i = 0; i < 7; ++i) tick();
        EXPECT_EQ(fired, (std::vector<Node*>{first}));
        for (int i = 0; i < 7; ++i) tick();
        std::vector<Node*> expected{first};
        // Appends callsOnSecond copies of `second` behind the single call on `first`.
        expected.resize(1 + c.callsOnSecond, second);
        EXPECT_EQ(fired, expected);
        for (int i = 0; i < 36; ++i) tick();
        if (c.callsInAll != 0) EXPECT_EQ(fired.size(), c.callsInAll);
        // RepeatForever does not end by itself, and its callback refers to locals of this
        // iteration. Left in the manager, it would be stepped in the next case after those locals
        // are gone.
        manager->removeAllActionsFromTarget(second);
    }
}

}  // namespace
