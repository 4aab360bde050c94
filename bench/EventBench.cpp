// Cost of raising a class-wide event with four subscribers, and of pooled listeners coming
// and going between raises.
#include <benchmark/benchmark.h>

#include <atomic>

#include "engine/core/Event.h"

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp

namespace {

// Only an event's owner raises it.
struct Ticker {
    static inline Corvala::Engine::Event<Ticker, int> onTick{"Bench"};
    static void Tick(int v) { onTick.Raise(v); }
};

struct Listener {
    long long sum = 0;
    void On(int v) { sum += v; }
};

void BM_RaiseFourSubscribers(benchmark::State& state) {
    Listener l[4];
    for (auto& x : l) Ticker::onTick.Subscribe<&Listener::On>(&x);
    int v = 0;
    for (auto _ : state) {
        Ticker::Tick(++v);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(l[0].sum);
    for (auto& x : l) Ticker::onTick.Unsubscribe<&Listener::On>(&x);
}
BENCHMARK(BM_RaiseFourSubscribers);

// Fifty listeners, as the decor pool has: each round one leaves and comes back (a recycled
// sprite), then the event is raised (a hop).
void BM_ListenerChurnBetweenRaises(benchmark::State& state) {
    Listener l[50];
    for (auto& x : l) Ticker::onTick.Subscribe<&Listener::On>(&x);
    int v = 0;
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        Listener& x = l[v % 50];
        Ticker::onTick.Unsubscribe<&Listener::On>(&x);
        Ticker::onTick.Subscribe<&Listener::On>(&x);
        Ticker::Tick(++v);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_round"] = double(g_allocations.load() - before) / double(state.iterations());
    benchmark::DoNotOptimize(l[0].sum);
    for (auto& x : l) Ticker::onTick.Unsubscribe<&Listener::On>(&x);
}
BENCHMARK(BM_ListenerChurnBetweenRaises);

}  // namespace
