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

// Set by a thread's last act: thread-local objects go after the thread's function returned,
// so a step that sees the mark knows its thread had ended, which only a join guarantees.
struct EndOfThreadMark {
    std::atomic<bool>* ended = nullptr;
    ~EndOfThreadMark() {
        if (ended != nullptr) ended->store(true);
    }
};
thread_local EndOfThreadMark endOfThreadMark;

TEST(ThreadHandOffTest, WorkRunsOnItsThreadAndItsStepOnTheMainThreadOnceTheThreadEnded) {
    Scheduler scheduler;
    const size_t before = threadsOfThisProcess();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::thread::id> workers(4);
    std::vector<std::atomic<bool>> ended(4);
    std::vector<int> stepsSeen;
    bool stepsOnMain = true;
    bool ownThreadEndedBeforeStep = true;
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(runOnThreadThenOnMainThread(&scheduler, [&, i]() -> std::function<void()> {
            workers[i] = std::this_thread::get_id();
            endOfThreadMark.ended = &ended[i];
            return [&, i] {
                stepsSeen.push_back(i);
                stepsOnMain = stepsOnMain && std::this_thread::get_id() == mainThread;
                ownThreadEndedBeforeStep = ownThreadEndedBeforeStep && ended[i].load();
            };
        }));
    }
    ASSERT_TRUE(updateUntil(scheduler, [&] { return stepsSeen.size() == 4; }));
    for (const std::thread::id& worker : workers) EXPECT_NE(worker, mainThread);
    EXPECT_TRUE(stepsOnMain);
    EXPECT_TRUE(ownThreadEndedBeforeStep);
    // No thread is left behind (the kernel drops an ended thread from its list a moment later).
    EXPECT_TRUE(updateUntil(scheduler, [&] { return threadsOfThisProcess() == before; }));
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
