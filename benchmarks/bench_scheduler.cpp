#include <benchmark/benchmark.h>

#include <vector>

#include "tessera/core/TSScheduler.h"

namespace {
struct Counter : tessera::Ref {
    void update(float dt) { total += dt; }
    void tick(float dt) { total += dt; }
    float total = 0;
};

// One frame step with 10,000 per-frame updates spread over the three priority lists and
// 1,000 selector timers (one per target) that fire every frame.
void BM_SchedulerUpdate(benchmark::State& state) {
    auto* scheduler = new tessera::Scheduler();
    std::vector<Counter*> framed(10000), timed(1000);
    for (size_t i = 0; i < framed.size(); ++i) {
        framed[i] = new Counter();
        scheduler->scheduleUpdate(framed[i], static_cast<int>(i % 3) - 1, false);
    }
    for (Counter*& c : timed) {
        c = new Counter();
        scheduler->schedule(TS_SCHEDULE_SELECTOR(Counter::tick), c, 0.f, false);
    }
    scheduler->update(0);  // starts the timers
    for (auto _ : state) scheduler->update(1.f / 60.f);
    benchmark::DoNotOptimize(framed[0]->total);
    scheduler->release();
    for (Counter* c : framed) c->release();
    for (Counter* c : timed) c->release();
}
BENCHMARK(BM_SchedulerUpdate)->Unit(benchmark::kMicrosecond);
} // namespace
