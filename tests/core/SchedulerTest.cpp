/*
 * Drives a scheduler by hand with chosen time steps and checks what it calls, in which order and
 * with which elapsed time. Targets and a recording script engine log each call and can run a hook
 * from inside it, which is how the tests change the schedule while it is being walked. One update
 * runs per-frame callbacks first, then selector timers, then script timers, then functions queued
 * for the main thread. Timers need one update to start before they can fire, hence the leading 0
 * in many step lists. Removed script entries give up their handlers through the autorelease pool,
 * so pool clears matter as well.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tessera/core/TSAutoreleasePool.h"
#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSScriptSupport.h"

#include "support/RecordingScriptEngine.h"

using namespace tessera;

namespace {

// Records every schedule event and every freed handler; a test may react to a tick.
class FakeScriptEngine : public tessera::testing::RecordingScriptEngine {
public:
    // Copies of the event's fields, so they can be checked after sendEvent has returned.
    struct Tick {
        int handler;
        float elapse;
        void* node;
    };
    std::vector<Tick> ticks;
    std::function<void(int handler)> onTick;

    int sendEvent(ScriptEvent* evt) override {
        if (evt->type != kScheduleEvent) return 0;
        auto* data = static_cast<ScheduleEventData*>(evt->data);
        ticks.push_back({data->handler, data->elapse, data->node});
        // The tick is stored before the hook runs, so ticksOf called from a hook already counts
        // the current tick.
        if (onTick) onTick(data->handler);
        return 1;
    }

    int ticksOf(int handler) const {
        int n = 0;
        // The comparison yields 0 or 1, which is added to the count.
        for (const Tick& t : ticks) n += t.handler == handler;
        return n;
    }
};

// A scheduling target that logs what runs, with hooks to act from inside a tick.
struct Target : Ref {
    // The journal may be null, in which case only the elapsed times are kept. It is not owned and
    // is shared between targets to show their relative order.
    explicit Target(std::string name, std::vector<std::string>* journal = nullptr)
        : name(std::move(name)), journal(journal) {}

    void tick1(float dt) { record("tick1", dt, onTick1); }
    void tick2(float dt) { record("tick2", dt, onTick2); }
    void update(float dt) { record("update", dt, onUpdate); }

    // Logs first and calls the hook last, so a hook that unschedules this target or clears the
    // whole scheduler cannot lose the record of the call that triggered it.
    void record(const char* what, float dt, const std::function<void(float)>& hook) {
        if (journal) journal->push_back(name + "." + what);
        fired.push_back(dt);
        if (hook) hook(dt);
    }

    std::string name;
    std::vector<std::string>* journal;
    std::vector<float> fired;
    std::function<void(float)> onTick1, onTick2, onUpdate;
};

const SEL_SCHEDULE kTick1 = TS_SCHEDULE_SELECTOR(Target::tick1);
const SEL_SCHEDULE kTick2 = TS_SCHEDULE_SELECTOR(Target::tick2);

// Gives each test a new engine and scheduler, and keeps the targets alive until the scheduler is
// gone.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = new FakeScriptEngine();
        // The manager is given the engine and the fixture never deletes it; the engine pointer is
        // good until destroyInstance in TearDown.
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        scheduler = new Scheduler();
    }
    void TearDown() override {
        // The order matters. Releasing the scheduler and then clearing the pool lets script
        // entries free their handlers, which needs the engine, so the engine manager goes last.
        // The targets are released after the scheduler that may still refer to them.
        if (scheduler) scheduler->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        for (Target* t : targets) t->release();
        ScriptEngineManager::destroyInstance();
    }
    // The list keeps the reference from new, so a target stays valid for the test even after the
    // scheduler has dropped it.
    Target* makeTarget(const std::string& name) {
        targets.push_back(new Target(name, &journal));
        return targets.back();
    }
    // Frames as the main loop runs them: the update, then the autorelease pool is cleared.
    void steps(std::initializer_list<float> dts) {
        // Clearing between updates carries out the releases put off during the update, so a timer
        // or entry that was freed too early or kept too long would show up in the next step.
        for (float dt : dts) {
            scheduler->update(dt);
            clearPool();
        }
    }
    static void clearPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    FakeScriptEngine* engine = nullptr;
    Scheduler* scheduler = nullptr;
    std::vector<Target*> targets;
    std::vector<std::string> journal;
};

// ---------------------------------------------------------------------------
// Selector timers

struct TimerCase {
    // One row of the table: the schedule arguments, the time step for each update, and the elapsed
    // time expected at each firing. The repeat count is the number of firings after the first, so
    // 2 means three in all.
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    std::vector<float> dts;
    std::vector<float> expectedFires;
};

TEST_F(SchedulerTest, SelectorTimerFiresWithNominalPeriods) {
    const unsigned int forever = Scheduler::REPEAT_FOREVER;
    // In the rows with interval 0.1, a step of 0.35 fires three times and leaves 0.05. A further
    // 0.06 makes 0.11 and fires once more, whereas 0.04 makes only 0.09 and does not. In the row
    // with delay 1 and interval 0.5, the first firing reports the delay and the second the
    // interval.
    const std::vector<TimerCase> cases = {
        // The first update only starts a timer; later updates fire it.
        {"interval 1, repeat 2: three firings then gone", 1.f, 2, 0.f, {0, 1, 1, 1, 1, 1}, {1, 1, 1}},
        {"delay 0.5, repeat 0: one firing of 0.5", 0.f, 0, 0.5f, {0, 0.25f, 0.25f, 1, 1}, {0.5f}},
        {"delay then interval", 0.5f, 1, 1.f, {0, 1, 0.5f, 0.5f}, {1, 0.5f}},
        {"three periods in one long frame", 0.1f, forever, 0.f, {0, 0.35f}, {0.1f, 0.1f, 0.1f}},
        {"leftover 0.05 carries over", 0.1f, forever, 0.f, {0, 0.35f, 0.06f}, {0.1f, 0.1f, 0.1f, 0.1f}},
        {"leftover is not a full period", 0.1f, forever, 0.f, {0, 0.35f, 0.04f}, {0.1f, 0.1f, 0.1f}},
        {"interval 0 fires each update with the gathered time", 0.f, forever, 0.f, {0, 0.2f, 0.3f},
         {0.2f, 0.3f}},
        {"nothing before the first step", 1.f, forever, 0.f, {5}, {}},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each row, so the same selector starts a new timer rather than changing
        // the one from the row before.
        Target* t = makeTarget(c.name);
        scheduler->schedule(kTick1, t, c.interval, c.repeat, c.delay, false);
        for (float dt : c.dts) scheduler->update(dt);
        // Must stop the test on a mismatch, because the loop below indexes fired by the expected
        // size.
        ASSERT_EQ(t->fired.size(), c.expectedFires.size());
        for (size_t i = 0; i < c.expectedFires.size(); ++i)
            EXPECT_NEAR(t->fired[i], c.expectedFires[i], 1e-6);
        // Rows that repeat forever would otherwise go on running during the rows that follow.
        scheduler->unscheduleAllForTarget(t);
    }
}

TEST_F(SchedulerTest, ExhaustedTimerIsRemovedSoTheSelectorCanBeScheduledAfresh) {
    Target* t = makeTarget("t");
    scheduler->schedule(kTick1, t, 1.f, 0, 0.f, false);
    // The first step starts the timer, the second fires it, and the third shows that it does not
    // fire again.
    steps({0, 1, 1});
    ASSERT_EQ(t->fired.size(), 1u);
    // Had the exhausted timer stayed, this would only change its interval.
    scheduler->schedule(kTick1, t, 2.f, 0, 0.f, false);
    // A new timer needs its own starting step; the 2 then reaches the new interval exactly.
    steps({0, 2});
    EXPECT_EQ(t->fired.size(), 2u);
    EXPECT_FLOAT_EQ(t->fired.back(), 2.f);
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesTheInterval) {
    Target* t = makeTarget("t");
    scheduler->schedule(kTick1, t, 1.f, 0, 0.f, false);
    // Repeat forever and the delay are ignored: the existing timer keeps repeat 0.
    scheduler->schedule(kTick1, t, 0.5f, Scheduler::REPEAT_FOREVER, 3.f, false);
    steps({0, 0.5f, 0.5f, 0.5f});
    // The three steps add up to 1.5, so a delay of 3 would have given no firing and repeating
    // forever would have given three.
    ASSERT_EQ(t->fired.size(), 1u);
    EXPECT_FLOAT_EQ(t->fired[0], 0.5f);
}

TEST_F(SchedulerTest, TimeScaleMultipliesEveryDelta) {
    Target* timed = makeTarget("timed");
    Target* framed = makeTarget("framed");
    scheduler->schedule(kTick1, timed, 1.f, false);
    scheduler->scheduleUpdate(framed, 0, false);
    scheduler->setTimeScale(2.f);
    EXPECT_FLOAT_EQ(scheduler->getTimeScale(), 2.f);
    // With the scale of 2, the 0.5 step becomes 1, just enough for the timer's interval. The
    // per-frame target was also called for the 0 step, so its last value is the one to check.
    steps({0, 0.5f});
    ASSERT_EQ(timed->fired.size(), 1u);
    EXPECT_FLOAT_EQ(timed->fired[0], 1.f);
    EXPECT_FLOAT_EQ(framed->fired.back(), 1.f);
}

TEST_F(SchedulerTest, TimerThatUnschedulesItselfLivesOnAndTheNextTimerStillRuns) {
    Target* t = makeTarget("t");
    // The timer is removed from the list that is being walked, while its own call is still
    // running. It must stay alive until the call returns, and the walk must not skip tick2, which
    // moves up into its place.
    t->onTick1 = [&](float) { scheduler->unschedule(kTick1, t); };
    scheduler->schedule(kTick1, t, 0.f, false);
    scheduler->schedule(kTick2, t, 0.f, false);
    steps({0, 1, 1});
    EXPECT_EQ(journal, (std::vector<std::string>{"t.tick1", "t.tick2", "t.tick2"}));
}

TEST_F(SchedulerTest, TimerThatRemovesAllOfItsTargetFromItsTrigger) {
    Target* t = makeTarget("t");
    Target* after = makeTarget("after");
    // Empties the target's entry while that entry is being walked. The walk still has to reach the
    // next target in the same update, which is why after.tick1 appears twice: once in this update
    // and once in the next.
    t->onTick2 = [&](float) { scheduler->unscheduleAllForTarget(t); };
    scheduler->schedule(kTick1, t, 0.f, false);
    scheduler->schedule(kTick2, t, 0.f, false);
    scheduler->schedule(kTick1, after, 0.f, false);
    steps({0, 1, 1});
    EXPECT_EQ(journal, (std::vector<std::string>{"t.tick1", "t.tick2", "after.tick1", "after.tick1"}));
    // The emptied entry was freed after its walk; a new timer starts a new entry.
    scheduler->schedule(kTick1, t, 0.f, false);
    steps({0, 1});
    EXPECT_EQ(journal.back(), "t.tick1");
}

TEST_F(SchedulerTest, UnscheduleAllFromInsideATimer) {
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    // Per-frame updates come before timers, so b.update runs in the starting step and again in the
    // step where a.tick1 fires. After that neither a's second timer nor b's timer runs, not even
    // in the same update.
    a->onTick1 = [&](float) { scheduler->unscheduleAll(); };
    scheduler->schedule(kTick1, a, 0.f, false);
    scheduler->schedule(kTick2, a, 0.f, false);
    scheduler->schedule(kTick1, b, 0.f, false);
    scheduler->scheduleUpdate(b, 0, false);
    steps({0, 1, 1});
    EXPECT_EQ(journal, (std::vector<std::string>{"b.update", "b.update", "a.tick1"}));
}

TEST_F(SchedulerTest, TargetsAreWalkedInOrderOfTheirFirstTimer) {
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    Target* c = makeTarget("c");
    scheduler->schedule(kTick1, b, 0.f, false);
    scheduler->schedule(kTick1, a, 0.f, false);
    scheduler->schedule(kTick1, c, 0.f, false);
    // b already has an entry, so this timer joins it and fires straight after b.tick1, before c
    // gets its turn.
    scheduler->schedule(kTick2, b, 0.f, false);
    // Removing and re-adding moves a target to the end.
    scheduler->unscheduleAllForTarget(a);
    scheduler->schedule(kTick1, a, 0.f, false);
    steps({0, 1});
    EXPECT_EQ(journal, (std::vector<std::string>{"b.tick1", "b.tick2", "c.tick1", "a.tick1"}));
}

TEST_F(SchedulerTest, TargetGivenItsFirstTimerDuringTheWalkIsWalkedInTheSameUpdate) {
    Target* a = makeTarget("a");
    Target* late = makeTarget("late");
    a->onTick1 = [&](float) { scheduler->schedule(kTick1, late, 0.f, false); };
    scheduler->schedule(kTick1, a, 0.f, 0, 0.f, false);
    steps({0, 1});  // a fires and adds late, whose first step starts it in this update
    scheduler->update(1);
    // The firing in the third update shows that late was started in the second, the one that added
    // it. Had the walk missed it, the third update would only have started it.
    EXPECT_EQ(late->fired.size(), 1u);
}

TEST_F(SchedulerTest, PauseAndResumeTargetCoverTimersAndUpdates) {
    Target* t = makeTarget("t");
    scheduler->schedule(kTick1, t, 0.f, false);
    scheduler->scheduleUpdate(t, 0, false);
    scheduler->update(0);
    // The starting step already called t.update, which is not part of this check.
    journal.clear();
    scheduler->pauseTarget(t);
    steps({1, 1});
    EXPECT_TRUE(journal.empty());
    scheduler->resumeTarget(t);
    scheduler->update(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"t.update", "t.tick1"}));
}

TEST_F(SchedulerTest, ExistingTimerEntryKeepsItsPausedFlag) {
    Target* t = makeTarget("t");
    scheduler->schedule(kTick1, t, 0.f, true);
    // The false is ignored because the target already has a paused entry, so neither timer runs.
    scheduler->schedule(kTick2, t, 0.f, false);
    steps({0, 1, 1});
    EXPECT_TRUE(t->fired.empty());
}

TEST_F(SchedulerTest, NullAndUnknownArgumentsAreIgnored) {
    Target* t = makeTarget("t");
    scheduler->unschedule(kTick1, nullptr);
    scheduler->unschedule(nullptr, t);
    // The target is valid but has nothing scheduled, the same as for the pause and resume calls
    // below.
    scheduler->unschedule(kTick1, t);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->unscheduleScriptEntry(12345);
    scheduler->pauseTarget(t);
    scheduler->resumeTarget(t);
    steps({0, 1});
    EXPECT_TRUE(t->fired.empty());
}

TEST_F(SchedulerTest, IsScheduledAnswersFalse) {
    Target* t = makeTarget("t");
    EXPECT_FALSE(scheduler->isScheduled("anything", t));
    scheduler->schedule(kTick1, t, 1.f, false);
    // The keyed query does not see selector timers, so the answer stays false even with one
    // scheduled on the target.
    EXPECT_FALSE(scheduler->isScheduled("anything", t));
    EXPECT_FALSE(scheduler->isScheduled("", t));
}

// ---------------------------------------------------------------------------
// Per-frame updates

TEST_F(SchedulerTest, PerFrameUpdatesRunByPriorityThenInOrderOfScheduling) {
    struct Reg {
        const char* name;
        int priority;
    };
    // Registered out of order on purpose: the run order has to come from the priority, lowest
    // first, and equal priorities keep the order given here, as with zeroA before zeroB.
    const std::vector<Reg> regs = {{"zeroA", 0}, {"minus1A", -1}, {"plus5", 5},   {"minus2", -2},
                                   {"zeroB", 0}, {"minus1B", -1}, {"plus1", 1},   {"plus1b", 1},
                                   {"system", Scheduler::PRIORITY_SYSTEM}};
    for (const Reg& r : regs) scheduler->scheduleUpdate(makeTarget(r.name), r.priority, false);
    scheduler->update(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{"system.update", "minus2.update", "minus1A.update",
                                                 "minus1B.update", "zeroA.update", "zeroB.update",
                                                 "plus1.update", "plus1b.update", "plus5.update"}));
    // The first target made is zeroA; a per-frame update receives the time step itself when the
    // scale has not been changed.
    EXPECT_FLOAT_EQ(targets[0]->fired[0], 0.016f);
}

TEST_F(SchedulerTest, UpdatePhasesRunInOrder) {
    Target* t = makeTarget("t");
    engine->onTick = [&](int) { journal.push_back("script"); };
    scheduler->schedule(kTick1, t, 0.f, false);
    // Even a positive priority runs before the timers, because priority only orders per-frame
    // updates among themselves.
    scheduler->scheduleUpdate(t, 7, false);
    scheduler->scheduleScriptFunc(9, 0.f, false);
    // Starts both timers so that the next update fires them; the journal is cleared to leave out
    // the update call made here.
    scheduler->update(0);
    journal.clear();
    scheduler->performFunctionInMainThread([&] { journal.push_back("queued"); });
    scheduler->update(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"t.update", "t.tick1", "script", "queued"}));
}

TEST_F(SchedulerTest, ReschedulingAnUpdateChangesPriorityOutsideAnUpdateOnly) {
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    scheduler->scheduleUpdate(a, 1, false);
    scheduler->scheduleUpdate(b, 2, false);
    scheduler->scheduleUpdate(a, 3, false);  // moves behind b
    scheduler->update(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"b.update", "a.update"}));

    // Inside an update the lists keep their shape: the entry stays where it is.
    journal.clear();
    // If the change to 10 took effect, b would move behind a, whose priority is 3, and the second
    // step would log a first.
    b->onUpdate = [&](float) { scheduler->scheduleUpdate(b, 10, false); };
    steps({0, 0});
    EXPECT_EQ(journal, (std::vector<std::string>{"b.update", "a.update", "b.update", "a.update"}));
}

TEST_F(SchedulerTest, UpdateThatUnschedulesItselfIsNotCalledAgain) {
    Target* t = makeTarget("t");
    t->onUpdate = [&](float) { scheduler->unscheduleUpdate(t); };
    scheduler->scheduleUpdate(t, 0, false);
    steps({0, 0, 0});
    EXPECT_EQ(t->fired.size(), 1u);
    // The entry is gone: scheduling again at another priority is a fresh entry.
    t->onUpdate = nullptr;
    // A leftover entry would have kept the old state; the second call shows that the new one is
    // live.
    scheduler->scheduleUpdate(t, -3, false);
    scheduler->update(0);
    EXPECT_EQ(t->fired.size(), 2u);
}

TEST_F(SchedulerTest, UpdateUnscheduledAndRescheduledInTheSameUpdateKeepsRunning) {
    Target* t = makeTarget("t");
    // Removal during the walk must be undone by the second call, otherwise the target would drop
    // out after the first update. Three steps give exactly three calls, so it is not run twice in
    // one update either.
    t->onUpdate = [&](float) {
        scheduler->unscheduleUpdate(t);
        scheduler->scheduleUpdate(t, 0, false);
    };
    scheduler->scheduleUpdate(t, 0, false);
    steps({0, 0, 0});
    EXPECT_EQ(t->fired.size(), 3u);
}

TEST_F(SchedulerTest, UpdateRemovedByAnEarlierOneIsSkippedInThatUpdate) {
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    // a has the lower priority and runs first, so b is removed before the walk reaches it and is
    // never called.
    a->onUpdate = [&](float) { scheduler->unscheduleUpdate(b); };
    scheduler->scheduleUpdate(a, -1, false);
    scheduler->scheduleUpdate(b, 0, false);
    steps({0, 0});
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "a.update"}));
}

TEST_F(SchedulerTest, UpdatesAddedDuringAnUpdateRunWhenTheWalkStillReachesThem) {
    Target* a = makeTarget("a");
    Target* b = makeTarget("b");
    Target* later = makeTarget("later");
    Target* earlier = makeTarget("earlier");
    // Limits the additions to the first update, so the second one shows the settled order.
    bool added = false;
    a->onUpdate = [&](float) {
        if (added) return;
        added = true;
        scheduler->scheduleUpdate(later, 0, false);     // behind b, the walk's next entry
        scheduler->scheduleUpdate(earlier, -5, false);  // in a list already walked
    };
    scheduler->scheduleUpdate(a, 0, false);
    scheduler->scheduleUpdate(b, 0, false);
    scheduler->update(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.update", "b.update", "later.update"}));
    journal.clear();
    scheduler->update(0);
    EXPECT_EQ(journal, (std::vector<std::string>{"earlier.update", "a.update", "b.update",
                                                 "later.update"}));
}

TEST_F(SchedulerTest, PausedUpdateIsSkipped) {
    Target* t = makeTarget("t");
    scheduler->scheduleUpdate(t, 0, true);
    scheduler->update(0);
    EXPECT_TRUE(t->fired.empty());
    scheduler->resumeTarget(t);
    scheduler->update(0);
    EXPECT_EQ(t->fired.size(), 1u);
}

TEST_F(SchedulerTest, EmptyPerFrameCallbackIsSkipped) {
    // Serves only as an address to identify the entry: the per-frame call takes a target that need
    // not be a Ref.
    int dummy = 0;
    scheduler->schedulePerFrame(SchedulerFunc(), &dummy, 0, false);
    scheduler->update(0);
    scheduler->unscheduleUpdate(&dummy);
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityZero) {
    Target* neg = makeTarget("neg");
    Target* negWithTimer = makeTarget("negWithTimer");
    Target* zero = makeTarget("zero");
    Target* pos = makeTarget("pos");
    scheduler->scheduleUpdate(neg, -1, false);
    // Differs from neg in also owning a selector timer. The expected journal shows that this costs
    // it its update too, although -2 is below the minimum.
    scheduler->scheduleUpdate(negWithTimer, -2, false);
    scheduler->schedule(kTick1, negWithTimer, 0.f, false);
    scheduler->scheduleUpdate(zero, 0, false);
    scheduler->scheduleUpdate(pos, 4, false);
    const int handler = 42;
    scheduler->scheduleScriptFunc(handler, 0.f, false);

    scheduler->unscheduleAllWithMinPriority(0);
    // The script handler is freed when the pool is cleared, so this has to come before the check
    // on removedHandlers.
    clearPool();
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{handler});
    steps({0, 1});
    EXPECT_EQ(journal, (std::vector<std::string>{"neg.update", "neg.update"}));
    EXPECT_TRUE(engine->ticks.empty());
}

TEST_F(SchedulerTest, UnscheduleAllForTargetKeepsScriptTimers) {
    Target* t = makeTarget("t");
    scheduler->schedule(kTick1, t, 0.f, false);
    scheduler->scheduleUpdate(t, 0, false);
    // A script timer belongs to no target, so removing everything for t leaves it running. It
    // starts on the 0 step and fires once on the next.
    scheduler->scheduleScriptFunc(5, 0.f, false);
    scheduler->unscheduleAllForTarget(t);
    steps({0, 1});
    EXPECT_TRUE(t->fired.empty());
    EXPECT_EQ(engine->ticksOf(5), 1);
}

// ---------------------------------------------------------------------------
// Script timers

TEST_F(SchedulerTest, ScriptTimerFiresAtMostOncePerUpdate) {
    const int handler = 77;
    scheduler->scheduleScriptFunc(handler, 0.1f, false);
    scheduler->update(0);  // starts it
    std::vector<int> counts;
    // The 0.35 is gathered at once but paid out one interval per update: 0.25 is left after the
    // first firing, 0.15 after the second and 0.05 after the third, which is too little for
    // another. The steps of 0 add no time and only give the timer a chance to fire.
    for (float dt : {0.35f, 0.f, 0.f, 0.f, 0.f}) {
        scheduler->update(dt);
        counts.push_back(engine->ticksOf(handler));
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 3, 3}));
    for (const auto& tick : engine->ticks) {
        EXPECT_FLOAT_EQ(tick.elapse, 0.1f);
        EXPECT_EQ(tick.node, nullptr);
    }
}

TEST_F(SchedulerTest, ScriptEntryIdsIncreaseAcrossSchedulers) {
    const int first = scheduler->scheduleScriptFunc(1, 0.f, false);
    Scheduler* other = new Scheduler();
    const int second = other->scheduleScriptFunc(2, 0.f, false);
    const int third = scheduler->scheduleScriptFunc(3, 0.f, false);
    // The second id comes from another scheduler, so the ids must be drawn from one counter shared
    // by all of them.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, first + 2);
    other->release();
    clearPool();
    // Destroying a scheduler frees its script functions.
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{2});
}

TEST_F(SchedulerTest, ScriptTimersRunNewestFirstAndPausedOnesWait) {
    scheduler->scheduleScriptFunc(1, 0.f, false);
    scheduler->scheduleScriptFunc(2, 0.f, true);
    scheduler->scheduleScriptFunc(3, 0.f, false);
    steps({0, 1});
    ASSERT_EQ(engine->ticks.size(), 2u);
    // Handler 3 was added last and ticks first; handler 2 started paused and is passed over.
    EXPECT_EQ(engine->ticks[0].handler, 3);
    EXPECT_EQ(engine->ticks[1].handler, 1);
}

TEST_F(SchedulerTest, UnscheduledScriptEntryStopsAndFreesItsHandlerOnce) {
    const int id = scheduler->scheduleScriptFunc(8, 0.f, false);
    scheduler->scheduleScriptFunc(9, 0.f, false);
    scheduler->update(0);
    scheduler->unscheduleScriptEntry(id);
    EXPECT_TRUE(engine->removedHandlers.empty());  // only marked
    steps({1, 1, 1});
    EXPECT_EQ(engine->ticksOf(8), 0);
    EXPECT_EQ(engine->ticksOf(9), 3);
    // The list holds the handler once after three more updates, so the marked entry was removed a
    // single time.
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{8});
}

TEST_F(SchedulerTest, ScriptTickMayUnscheduleItselfOrEverything) {
    int selfId = 0;
    // selfId is captured by reference because the id is only known after scheduleScriptFunc
    // returns, further down.
    engine->onTick = [&](int handler) {
        if (handler == 1) scheduler->unscheduleScriptEntry(selfId);
        if (handler == 2) scheduler->unscheduleAll();
    };
    selfId = scheduler->scheduleScriptFunc(1, 0.f, false);
    steps({0, 1, 1});
    EXPECT_EQ(engine->ticksOf(1), 1);
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{1});

    scheduler->scheduleScriptFunc(3, 0.f, false);
    scheduler->scheduleScriptFunc(2, 0.f, false);  // newest: runs first and empties the list
    steps({0, 1, 1});
    EXPECT_EQ(engine->ticksOf(2), 1);
    EXPECT_EQ(engine->ticksOf(3), 0);
    // Continues the list from the first half: 1 was freed there, then 3 without ever ticking, then
    // 2, which was still in its own tick when it emptied the scheduler.
    EXPECT_EQ(engine->removedHandlers, (std::vector<int>{1, 3, 2}));
}

TEST_F(SchedulerTest, ScriptTimerAddedDuringATickStartsNextUpdate) {
    engine->onTick = [&](int handler) {
        // The current tick is already recorded when this runs, so a count of 1 means the first
        // tick, and handler 2 is added just once.
        if (handler == 1 && engine->ticksOf(1) == 1) scheduler->scheduleScriptFunc(2, 0.f, false);
    };
    scheduler->scheduleScriptFunc(1, 0.f, false);
    steps({0, 1});  // adds 2
    scheduler->update(1);  // starts 2
    EXPECT_EQ(engine->ticksOf(2), 0);
    scheduler->update(1);
    EXPECT_EQ(engine->ticksOf(2), 1);
}

TEST(SchedulerScriptHandlerEntry, OwnsItsTimerAndFreesTheHandler) {
    // Runs without the fixture, so it installs its own engine and must destroy the manager at the
    // end.
    auto* engine = new FakeScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    auto* entry = SchedulerScriptHandlerEntry::create(11, 0.25f, true);
    // create returns an autoreleased entry; this reference keeps it alive through the clear that
    // follows and makes the later release the final one.
    entry->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(entry->getHandler(), 11);
    EXPECT_TRUE(entry->isPaused());
    EXPECT_FALSE(entry->isMarkedForDeletion());
    ASSERT_NE(entry->getTimer(), nullptr);
    EXPECT_EQ(entry->getTimer()->getScriptHandler(), 11);
    EXPECT_FLOAT_EQ(entry->getTimer()->getInterval(), 0.25f);
    entry->release();
    EXPECT_EQ(engine->removedHandlers, std::vector<int>{11});

    // Handler 0 stands for no function: nothing is freed and nothing is sent.
    auto* none = SchedulerScriptHandlerEntry::create(0, 0.f, false);
    // The first call starts the timer and the second would fire it, since its interval is 0; the
    // empty tick list shows that handler 0 sends no event.
    none->getTimer()->update(0);
    none->getTimer()->update(1);
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(engine->removedHandlers.size(), 1u);
    EXPECT_TRUE(engine->ticks.empty());
    ScriptEngineManager::destroyInstance();
}

// ---------------------------------------------------------------------------
// Functions performed in the main thread

TEST_F(SchedulerTest, FunctionQueuedWhileDrainingRunsInTheNextUpdate) {
    std::vector<std::string> ran;
    scheduler->performFunctionInMainThread([&] {
        ran.push_back("first");
        // Queues from inside a queued function on the same thread, so the queue's lock must not be
        // held while the functions run, or this call would block on it.
        scheduler->performFunctionInMainThread([&] { ran.push_back("from main"); });
        // A worker queues while the drain is in progress; join so it surely did.
        std::thread worker([&] {
            scheduler->performFunctionInMainThread([&] { ran.push_back("from worker"); });
        });
        // Waiting here would hang for the same reason if the worker could not queue until the
        // drain had finished.
        worker.join();
    });
    scheduler->update(0);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    scheduler->update(0);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from main", "from worker"}));
}

TEST_F(SchedulerTest, ManyThreadsQueueWithoutLossOrDuplicates) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 5000;
    std::vector<std::vector<int>> seen(kThreads);  // touched on the main thread only
    bool offMain = false;  // written on the main thread only
    const std::thread::id mainId = std::this_thread::get_id();
    // Holds the producers back until all of them exist, so that they really compete for the queue
    // instead of running one after another.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                // t and i are copied because the call runs after the loop has moved on. seen,
                // offMain and mainId are taken by reference and must outlive the queued functions,
                // which the draining at the end ensures.
                scheduler->performFunctionInMainThread([&, t, i] {
                    if (std::this_thread::get_id() != mainId) offMain = true;
                    seen[t].push_back(i);
                });
            }
            finished.fetch_add(1);
        });
    }
    while (ready.load() < kThreads) std::this_thread::yield();
    go.store(true);

    // Drain while the producers run; bounded by a deadline rather than a sleep.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Reads seen without a lock, which works because the queued functions that write it run inside
    // update on this same thread.
    auto total = [&] {
        size_t n = 0;
        for (const auto& s : seen) n += s.size();
        return n;
    };
    // Goes on until every producer has finished and all 8 * 5000 = 40000 calls have run. If calls
    // were lost, the deadline ends the loop and the size checks below report it.
    while ((finished.load() < kThreads || total() < size_t(kThreads) * kPerThread) &&
           std::chrono::steady_clock::now() < deadline) {
        scheduler->update(0);
    }
    // Joining before the last update means nothing can be queued after it, so no function that
    // refers to these locals is left behind.
    for (std::thread& th : threads) th.join();
    scheduler->update(0);

    EXPECT_FALSE(offMain);
    for (int t = 0; t < kThreads; ++t) {
        // Checks the size first, so the indexing below stays in range; a lost or doubled call
        // already shows up here.
        ASSERT_EQ(seen[t].size(), size_t(kPerThread)) << "thread " << t;
        // Each thread's calls arrive once each and in the order queued.
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

} // namespace
