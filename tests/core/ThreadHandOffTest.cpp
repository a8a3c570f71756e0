#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "tessera/core/TSScheduler.h"
#include "tessera/core/TSThreadHandOff.h"
#include "support/ThreadCount.h"

using namespace tessera;
using tessera::testing::threadsOfThisProcess;

namespace {

// Updates until `done` holds; false after 20 s.
bool updateUntil(Scheduler& scheduler, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler.update(1.0f / 60);
        std::this_thread::yield();
    }
    return true;
}

TEST(ThreadHandOffTest, WorkRunsOnItsThreadAndItsStepOnTheMainThreadOnceTheThreadEnded) {
    Scheduler scheduler;
    const size_t before = threadsOfThisProcess();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> workers(4);
    std::vector<int> stepsSeen;
    bool stepsOnMain = true;
    size_t mostThreadsInAStep = 0;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(runOnThreadThenOnMainThread(&scheduler, [&, i]() -> std::function<void()> {
            workers[i] = std::this_thread::get_id();
            return [&, i] {
                stepsSeen.push_back(i);
                stepsOnMain = stepsOnMain && std::this_thread::get_id() == mainThread;
                mostThreadsInAStep = std::max(mostThreadsInAStep, threadsOfThisProcess());
            };
        }));
    }
    ASSERT_TRUE(updateUntil(scheduler, [&] { return stepsSeen.size() == 4; }));
    for (const std::thread::id& worker : workers) EXPECT_NE(worker, mainThread);
    EXPECT_TRUE(stepsOnMain);
    // Each step's own thread was joined before it ran: at most the other three remain.
    EXPECT_LE(mostThreadsInAStep, before + 3);
    EXPECT_EQ(threadsOfThisProcess(), before);
}

TEST(ThreadHandOffTest, NoSchedulerOrNoWorkStartsNothing) {
    Scheduler scheduler;
    bool ran = false;
    EXPECT_FALSE(runOnThreadThenOnMainThread(nullptr, [&]() -> std::function<void()> {
        ran = true;
        return nullptr;
    }));
    EXPECT_FALSE(runOnThreadThenOnMainThread(&scheduler, nullptr));
    scheduler.update(1.0f / 60);
    EXPECT_FALSE(ran);
}

TEST(ThreadHandOffTest, AnEmptyStepOnlyJoinsTheThread) {
    Scheduler scheduler;
    const size_t before = threadsOfThisProcess();
    std::atomic<bool> worked{false};
    ASSERT_TRUE(runOnThreadThenOnMainThread(&scheduler, [&]() -> std::function<void()> {
        worked = true;
        return nullptr;
    }));
    ASSERT_TRUE(updateUntil(scheduler, [&] { return threadsOfThisProcess() == before; }));
    // The thread queued its step before it ended; this update runs it, so no queued step
    // outlives the scheduler.
    scheduler.update(1.0f / 60);
    EXPECT_TRUE(worked);
}

} // namespace
