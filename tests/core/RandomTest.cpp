#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "tessera/core/TSRandom.h"

using namespace tessera;

TEST(RandomTest, OneEngineForEveryThread) {
    std::vector<std::mt19937*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = &RandomHelper::getEngine(); });
    }
    for (auto& t : threads) t.join();
    for (std::mt19937* engine : seen) EXPECT_EQ(&RandomHelper::getEngine(), engine);
}

TEST(RandomTest, EngineIsSeededFromTheDevice) {
    // The default seed would give the same sequence in every run; a seed from
    // "/dev/urandom" matches it with odds of 2^-32.
    std::mt19937 copy = RandomHelper::getEngine();
    std::mt19937 unseeded;
    std::mt19937 probe = copy;
    bool allEqual = true;
    for (int i = 0; i < 4; ++i) allEqual = allEqual && (probe() == unseeded());
    EXPECT_FALSE(allEqual);
    // Draws advance the shared engine.
    RandomHelper::getEngine()();
    EXPECT_NE(copy, RandomHelper::getEngine());
}
