/*
 * Checks how actions that contain other actions (sequence, spawn, repeat, repeat-forever,
 * reverse-time and targeted) drive their parts. Probe actions write each start, update and stop
 * into a shared log, so most tests compare the exact order of calls; the others use real moves and
 * compare where the node ends. A clone of probe "a" logs as "a'" and its reverse as "a~". Timings
 * throughout rest on one rule: the first step after a start counts no time, whatever its length.
 * Tests clear the log midway to look only at the calls that follow.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include <functional>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "tessera/actions/TSActionInstant.h"
#include "tessera/actions/TSActionInterval.h"
#include "tessera/scene2d/TSActionManager.h"
#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/scene2d/TSNode.h"

#include "actions/ActionProbe.h"

using namespace tessera;
using namespace tessera::testing;

namespace {

class CompositeTest : public ::testing::Test {
protected:
    void SetUp() override {
        node = Node::create();
        manager = new ActionManager();
    }
    // The probes hold a pointer to the log, which as a later member is destroyed before the pool.
    // Clearing the pool here drops its probes while the log still exists.
    void TearDown() override {
        manager->release();
        pool.clear();
    }
    // Runs `action` through the manager until it is done; returns the frames it took.
    int runToEnd(Action* action, float dt = 1.0f / 60, int limit = 10000) {
        manager->addAction(action, node, false);
        int frames = 0;
        // The manager drops an action once it is done, which ends the loop; the limit keeps an
        // action that never finishes from hanging the test.
        while (manager->getNumberOfRunningActionsInTarget(node) > 0 && frames < limit) {
            manager->update(dt);
            ++frames;
        }
        return frames;
    }

    AutoreleasePool pool;
    Node* node = nullptr;
    ActionManager* manager = nullptr;
    CallLog log;
};

TEST_F(CompositeTest, SequenceOfTwoInstantsRunsBothInItsFirstFrame) {
    auto* seq = Sequence::create(ProbeInstant::create(&log, "a"), ProbeInstant::create(&log, "b"), nullptr);
    EXPECT_FLOAT_EQ(seq->getDuration(), FLT_EPSILON);
    seq->startWithTarget(node);
    seq->step(1.0f / 60);
    // The progress is still 0, but the first instant has no share of the duration and so is
    // already over: it is completed and stopped, and the second starts within the same step.
    EXPECT_EQ(log, (CallLog{"a.start", "a.update(1)", "a.stop", "b.start", "b.update(0)"}));
    EXPECT_FALSE(seq->isDone());
    log.clear();
    seq->step(1.0f / 60);
    EXPECT_TRUE(seq->isDone());
    EXPECT_TRUE(log.empty());  // the second part is not updated again
    // Only the part that is still running gets the stop; the first one had its own when the
    // sequence moved on.
    seq->stop();
    EXPECT_EQ(log, (CallLog{"b.stop"}));
}

// The filler adds no time: a 2 s part still makes a 2 s sequence. A list that opens with the
// terminating null yields no sequence at all, unlike the empty Vector in
// EmptyListsMakeInertComposites.
TEST_F(CompositeTest, SequenceOfOneActionIsPairedWithAFiller) {
    auto* single = Sequence::create(ProbeInterval::create(2, &log, "a"), nullptr);
    EXPECT_FLOAT_EQ(single->getDuration(), 2);
    auto* instant = Sequence::create(Vector<FiniteTimeAction*>{ProbeInstant::create(&log, "i")});
    EXPECT_FLOAT_EQ(instant->getDuration(), FLT_EPSILON);
    EXPECT_EQ(Sequence::create(nullptr), nullptr);
}

TEST_F(CompositeTest, LongFrameCompletesTheFirstPartBeforeStartingTheSecond) {
    auto* seq = Sequence::create(ProbeInterval::create(1, &log, "a"), ProbeInterval::create(1, &log, "b"), nullptr);
    seq->startWithTarget(node);
    seq->step(0.1f);
    EXPECT_EQ(log, (CallLog{"a.start", "a.update(0)"}));
    log.clear();
    // 1.5 s of 2 s is progress 0.75. The first part ends at 0.5 and must still see its final
    // update(1) before it stops; the second gets (0.75 - 0.5) / 0.5 = 0.5.
    seq->step(1.5f);
    EXPECT_EQ(log, (CallLog{"a.update(1)", "a.stop", "b.start", "b.update(0.5)"}));
}

TEST_F(CompositeTest, ZeroLengthFirstPartStartsCompletesAndStopsInTheFirstFrame) {
    auto* seq = Sequence::create(ProbeInstant::create(&log, "p"), ProbeInterval::create(1, &log, "b"), nullptr);
    seq->startWithTarget(node);
    seq->step(1.0f / 60);
    EXPECT_EQ(log, (CallLog{"p.start", "p.update(1)", "p.stop", "b.start", "b.update(0)"}));
}

TEST_F(CompositeTest, ReversedSequenceStepsBackOutOfItsSecondPart) {
    auto* seq = Sequence::create(ProbeInterval::create(1, &log, "a"), ProbeInterval::create(1, &log, "b"), nullptr);
    auto* back = ReverseTime::create(seq);  // plays clones: a', b'
    back->startWithTarget(node);
    back->step(1.0f / 60);
    // Played backwards, the sequence sees progress 1 first. The first part has not run yet, so it
    // is started, completed and stopped before the second part shows its end; otherwise its effect
    // would be missing from the starting state.
    EXPECT_EQ(log, (CallLog{"a'.start", "a'.update(1)", "a'.stop", "b'.start", "b'.update(1)"}));
    log.clear();
    back->step(1.5f);  // progress 0.75, so the sequence sees 0.25
    // Going back over the split at 0.5, the second part is first returned to its beginning and
    // stopped. The first part is then started again and gets 0.25 / 0.5 = 0.5.
    EXPECT_EQ(log, (CallLog{"b'.update(0)", "b'.stop", "a'.start", "a'.update(0.5)"}));
}

TEST_F(CompositeTest, SpawnPadsTheShorterPartAndItsReverseDelaysFirst) {
    auto* a = ProbeInterval::create(1, &log, "a");
    auto* b = ProbeInterval::create(3, &log, "b");
    auto* spawn = Spawn::create(a, b, nullptr);
    EXPECT_FLOAT_EQ(spawn->getDuration(), 3);

    auto* back = spawn->reverse();
    ASSERT_NE(back, nullptr);
    back->startWithTarget(node);
    back->step(0);
    EXPECT_EQ(log, (CallLog{"b~.start", "b~.update(0)"}));  // a~ waits behind the 2 s delay
    log.clear();
    // 2.5 s of 3 s: the 2 s delay is over and a~ is halfway, while b~ is at about 0.83. Only the
    // start of each entry is compared, because the printed fractions depend on rounding.
    back->step(2.5f);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "a~.start");
    EXPECT_EQ(log[1].substr(0, 11), "a~.update(0");
    EXPECT_EQ(log[2].substr(0, 11), "b~.update(0");
}

TEST_F(CompositeTest, SpawnEndsBothPartsTogether) {
    auto* spawn = Spawn::create(MoveBy::create(0.5f, Vec2(10, 0)), MoveBy::create(1, Vec2(0, 20)), nullptr);
    runToEnd(spawn);
    EXPECT_FLOAT_EQ(node->getPosition().x, 10);
    EXPECT_FLOAT_EQ(node->getPosition().y, 20);
}

TEST_F(CompositeTest, RepeatCompletesEachRepetitionAndStopsAfterTheLast) {
    auto* inner = ProbeInterval::create(1, &log, "m");
    auto* repeat = Repeat::create(inner, 3);
    EXPECT_FLOAT_EQ(repeat->getDuration(), 3);
    repeat->startWithTarget(node);
    // Drops the first "m.start", which is why only two starts are counted below against three
    // stops.
    log.clear();
    int frames = 0;
    while (!repeat->isDone() && frames < 1000) {
        repeat->step(0.25f);
        ++frames;
    }
    int starts = 0, stops = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        starts += log[i] == "m.start";
        if (log[i] == "m.stop") {
            ++stops;
            ASSERT_GT(i, 0u);
            EXPECT_EQ(log[i - 1], "m.update(1)");  // every repetition completes before it stops
        }
    }
    // 3 s in steps of 0.25 s take 12 frames, plus the first one.
    EXPECT_EQ(frames, 13);  // the first frame counts no time
    EXPECT_EQ(starts, 2);
    // The test never calls stop() on the repeat, so the third stop comes from the step that
    // finishes the last repetition.
    EXPECT_EQ(stops, 3);
    EXPECT_EQ(log.back(), "m.stop");
}

TEST_F(CompositeTest, RepeatOfAMoveAddsUpTheRepetitions) {
    // 0.2 s × 3 makes the last threshold round to just under 1.
    for (float duration : {1.0f, 0.2f, 0.1f, 0.7f}) {
        for (unsigned int times : {1u, 3u, 7u}) {
            SCOPED_TRACE(::testing::Message() << duration << " s x " << times);
            // Each move is relative, so the node has to return to the origin before the next
            // combination; seven repetitions then end at x = 70.
            node->setPosition(Vec2::ZERO);
            runToEnd(Repeat::create(MoveBy::create(duration, Vec2(10, 0)), times));
            EXPECT_NEAR(node->getPosition().x, 10.0f * times, 1e-4f);
        }
    }
}

TEST_F(CompositeTest, RepeatOfAnInstantRunsItOneTimeFewer) {
    struct Case {
        unsigned int times;
        int expectedRuns;
        int framesToDone;
    };
    // Each row holds the requested times, the runs expected and the frames until done. Asking for
    // 3 gives 2 runs; asking for 1 gives none, and the repeat is done after a single frame.
    for (const Case& c : {Case{3, 2, 2}, Case{2, 1, 2}, Case{1, 0, 1}}) {
        SCOPED_TRACE(c.times);
        log.clear();
        auto* repeat = Repeat::create(ProbeInstant::create(&log, "i"), c.times);
        repeat->startWithTarget(node);
        int frames = 0;
        // Steps before asking isDone(), so a repeat with nothing to run still gets its one frame.
        do {
            repeat->step(1.0f / 60);
            ++frames;
        } while (!repeat->isDone() && frames < 10);
        int runs = 0;
        for (const std::string& entry : log) runs += entry == "i.update(1)";
        EXPECT_EQ(runs, c.expectedRuns);
        EXPECT_EQ(frames, c.framesToDone);
    }
}

TEST_F(CompositeTest, CloneOfAnInstantRepeatLosesAnotherRepetition) {
    auto* repeat = Repeat::create(ProbeInstant::create(&log, "i"), 3);
    // The original was asked for 3 and runs its instant 2 times. The copy is made from that
    // lowered count and lowers it once more, which leaves 1.
    auto* copy = repeat->clone();
    copy->startWithTarget(node);
    runFrames(copy, 3);
    int runs = 0;
    for (const std::string& entry : log) runs += entry == "i'.update(1)";
    EXPECT_EQ(runs, 1);
}

TEST_F(CompositeTest, RepeatZeroTimesUpdatesOnceWithZeroAndEnds) {
    auto* repeat = Repeat::create(ProbeInterval::create(1, &log, "m"), 0);
    repeat->startWithTarget(node);
    repeat->step(1.0f / 60);
    // No update(1) and no stop appear: a repeat of zero times never completes its part.
    EXPECT_EQ(log, (CallLog{"m.start", "m.update(0)"}));
    EXPECT_TRUE(repeat->isDone());
}

TEST_F(CompositeTest, RepeatForeverCarriesTheOvershootIntoTheNextCycle) {
    auto* inner = ProbeInterval::create(1, &log, "m");
    auto* forever = RepeatForever::create(inner);
    forever->startWithTarget(node);
    forever->step(1.25f);
    EXPECT_FLOAT_EQ(inner->lastT, 0);
    forever->step(1.25f);
    EXPECT_FLOAT_EQ(inner->lastT, 0.25f);
    EXPECT_FALSE(forever->isDone());
    // The second step completes the cycle and restarts the part. The new cycle's no-time first
    // step is spent on "m.update(0)", so the remaining 0.25 s counts in full. No stop is logged
    // between cycles.
    EXPECT_EQ(log, (CallLog{"m.start", "m.update(0)", "m.update(1)", "m.start", "m.update(0)",
                            "m.update(0.25)"}));
}

TEST_F(CompositeTest, RepeatForeverDoesNotDriftOverManyCycles) {
    auto* forever = RepeatForever::create(MoveBy::create(0.5f, Vec2(10, 0)));
    manager->addAction(forever, node, false);
    // 10 s hold 20 cycles of 0.5 s, each moving 10, which gives 200. One frame moves the node by
    // 10 / 30, about 0.33, hence the tolerance.
    for (int i = 0; i < 601; ++i) manager->update(1.0f / 60);  // 10 s after the first frame
    EXPECT_NEAR(node->getPosition().x, 200, 0.34f);  // within one frame's movement
}

TEST_F(CompositeTest, StoppingTheWrappersThatLeaveTheirPartRunning) {
    auto* inner = ProbeInterval::create(1, &log, "m");
    auto* forever = RepeatForever::create(inner);
    forever->startWithTarget(node);
    forever->stop();
    EXPECT_EQ(forever->getTarget(), nullptr);
    // Stopping a repeat-forever clears its own target only; the part keeps its target and gets no
    // stop call.
    EXPECT_EQ(inner->getTarget(), node);  // not stopped

    Node* other = Node::create();
    auto* action = ProbeInterval::create(1, &log, "t");
    auto* targeted = TargetedAction::create(other, action);
    targeted->startWithTarget(node);
    EXPECT_EQ(action->getTarget(), other);
    // Here it is the other way round: the stop reaches the inner action, and the wrapper keeps its
    // own target.
    targeted->stop();
    EXPECT_EQ(action->getTarget(), nullptr);
    EXPECT_EQ(targeted->getTarget(), node);
}

// The first move goes to the other node and the second to the node the sequence runs on, so each
// must end with its own displacement alone.
TEST_F(CompositeTest, TargetedActionInsideASequenceMovesTheOtherNode) {
    Node* other = Node::create();
    auto* seq = Sequence::create(TargetedAction::create(other, MoveBy::create(0.5f, Vec2(40, 0))),
                                 MoveBy::create(0.5f, Vec2(0, 7)), nullptr);
    runToEnd(seq);
    EXPECT_FLOAT_EQ(other->getPosition().x, 40);
    EXPECT_FLOAT_EQ(node->getPosition().x, 0);
    EXPECT_FLOAT_EQ(node->getPosition().y, 7);
}

TEST_F(CompositeTest, ReverseTimeShowsTheEndOfTheMoveFirst) {
    auto* back = ReverseTime::create(MoveBy::create(1, Vec2(100, 0)));
    manager->addAction(back, node, false);
    manager->update(1.0f / 60);
    // The first frame has progress 0, which the wrapper passes on as 1, so the node jumps to the
    // end of the move at once.
    EXPECT_FLOAT_EQ(node->getPosition().x, 100);
}

TEST_F(CompositeTest, NestedCompositesEndWhereTheirPartsAddUp) {
    auto* steps = Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), DelayTime::create(0.1f), nullptr);
    auto* wave = Spawn::create(MoveBy::create(0.5f, Vec2(10, 0)),
                               Repeat::create(MoveBy::create(0.25f, Vec2(0, 5)), 2), nullptr);
    // The wave adds (10, 10), the three steps add (3, 0) and the reversed wave takes (10, 10) away
    // again, leaving (3, 0). The durations are 0.5, 3 × 0.2 and 0.5 s.
    auto* all = Sequence::create(wave, Repeat::create(steps, 3), wave->clone()->reverse(), nullptr);
    EXPECT_NEAR(all->getDuration(), 0.5f + 0.6f + 0.5f, 1e-5f);
    runToEnd(all);
    EXPECT_NEAR(node->getPosition().x, 3, 1e-4f);
    EXPECT_NEAR(node->getPosition().y, 0, 1e-4f);
}

TEST_F(CompositeTest, ClonesShareNoRunState) {
    auto* seq = Sequence::create(MoveBy::create(1, Vec2(10, 0)), MoveBy::create(1, Vec2(0, 10)), nullptr);
    auto* copy = seq->clone();
    EXPECT_NE(copy, seq);
    EXPECT_FLOAT_EQ(copy->getDuration(), 2);
    seq->startWithTarget(node);
    runFrames(seq, 30);
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_FLOAT_EQ(copy->getElapsed(), 0);
}

// A move to a fixed position has no reverse, and one such part is enough to make reverse() of the
// whole composite null. Callers have to check the result.
TEST_F(CompositeTest, CompositesOfAnAbsolutePartHaveNoReverse) {
    auto* to = MoveTo::create(1, Vec2(5, 5));
    EXPECT_EQ(Sequence::create(to, MoveBy::create(1, Vec2(1, 1)), nullptr)->reverse(), nullptr);
    EXPECT_EQ(Spawn::create(to, MoveBy::create(1, Vec2(1, 1)), nullptr)->reverse(), nullptr);
    EXPECT_EQ(Repeat::create(to, 2)->reverse(), nullptr);
    EXPECT_EQ(RepeatForever::create(to)->reverse(), nullptr);
}

// An empty list still gives a usable object: it can be started, stepped, stopped and cloned, and
// it finishes within two frames. Only reverse() returns null.
TEST_F(CompositeTest, EmptyListsMakeInertComposites) {
    auto* seq = Sequence::create(Vector<FiniteTimeAction*>());
    auto* spawn = Spawn::create(Vector<FiniteTimeAction*>());
    for (ActionInterval* action : {static_cast<ActionInterval*>(seq), static_cast<ActionInterval*>(spawn)}) {
        EXPECT_FLOAT_EQ(action->getDuration(), 0);
        action->startWithTarget(node);
        runFrames(action, 2);
        EXPECT_TRUE(action->isDone());
        action->stop();
        EXPECT_NE(action->clone(), nullptr);
        EXPECT_EQ(action->reverse(), nullptr);
    }
}

}  // namespace

namespace {

// Each initialiser refuses a null part with a log line and keeps what it held: the same
// duration, and the same parts, run as before.
TEST_F(CompositeTest, ANullPartIsRefusedAndTheCompositeRunsAsBefore) {
    struct Case {
        const char* name;
        std::function<ActionInterval*()> make;     // over the probe "p" of 1 s
        // Casts to the type its own row's make returns, so the two functions of a row must be
        // changed together.
        std::function<bool(ActionInterval*)> init;  // with a null part
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"Sequence", [&] { return Sequence::createWithTwoActions(ProbeInterval::create(1, &log, "p"), DelayTime::create(1)); },
         [](ActionInterval* a) { return static_cast<Sequence*>(a)->initWithTwoActions(nullptr, DelayTime::create(1)); },
         "Sequence: a part is missing"},
        {"Sequence, second", [&] { return Sequence::createWithTwoActions(ProbeInterval::create(1, &log, "p"), DelayTime::create(1)); },
         [](ActionInterval* a) { return static_cast<Sequence*>(a)->initWithTwoActions(DelayTime::create(1), nullptr); },
         "Sequence: a part is missing"},
        {"Spawn", [&] { return Spawn::createWithTwoActions(ProbeInterval::create(1, &log, "p"), DelayTime::create(2)); },
         [](ActionInterval* a) { return static_cast<Spawn*>(a)->initWithTwoActions(DelayTime::create(1), nullptr); },
         "Spawn: a part is missing"},
        {"Repeat", [&] { return Repeat::create(ProbeInterval::create(1, &log, "p"), 2); },
         [](ActionInterval* a) { return static_cast<Repeat*>(a)->initWithAction(nullptr, 5); }, "Repeat: no action"},
        {"RepeatForever", [&] { return RepeatForever::create(ProbeInterval::create(1, &log, "p")); },
         [](ActionInterval* a) { return static_cast<RepeatForever*>(a)->initWithAction(nullptr); },
         "RepeatForever: no action"},
        {"ReverseTime", [&] { return ReverseTime::create(ProbeInterval::create(1, &log, "p")); },
         [](ActionInterval* a) { return static_cast<ReverseTime*>(a)->initWithAction(nullptr); },
         "ReverseTime: no action"},
        {"TargetedAction", [&] { return TargetedAction::create(node, ProbeInterval::create(1, &log, "p")); },
         [](ActionInterval* a) { return static_cast<TargetedAction*>(a)->initWithTarget(Node::create(), nullptr); },
         "TargetedAction: no action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActionInterval* action = c.make();
        const float duration = action->getDuration();
        // Created inside the loop, just before the refused call, so that a line from an earlier
        // row cannot satisfy the check.
        LogCapture logged;
        EXPECT_FALSE(c.init(action));
        EXPECT_TRUE(logged.contains(c.logged));
        EXPECT_EQ(action->getDuration(), duration);

        log.clear();
        action->startWithTarget(node);
        // In each row the probe is the part that is active at the beginning, so a quarter of the
        // way in the first log entry has to be its start. An initialiser that had dropped the old
        // part would leave the log empty.
        action->update(0.25f);
        action->stop();
        // The probe (its clone, for ReverseTime) is still the part that runs.
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(log.front() == "p.start" || log.front() == "p'.start") << log.front();
    }
}

TEST_F(CompositeTest, RepeatHandsTheInnerActionItsOwnProgressAfterARestart) {
    auto* inner = ProbeInterval::create(1, &log, "m");
    auto* repeat = Repeat::create(inner, 2);
    repeat->startWithTarget(node);
    // The first of the six frames counts no time. The whole repeat is then at 1.25 / 2 = 0.625,
    // but the inner action must see the fraction of its own repetition, 0.25.
    runFrames(repeat, 6, 0.25f);  // 1.25 s counted: a quarter into the second repetition
    EXPECT_FLOAT_EQ(inner->lastT, 0.25f);
    repeat->step(0.25f);
    EXPECT_FLOAT_EQ(inner->lastT, 0.5f);
}

}  // namespace
