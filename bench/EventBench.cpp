// Cost of raising a class-wide event with four subscribers, and of pooled listeners coming
// and going between raises, on a class-wide event and on an event of one object.
#include <benchmark/benchmark.h>

#include <atomic>

#include "engine/core/Event.h"
#include "engine/core/Runtime.h"

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp

namespace {

using Corvala::Engine::Event;

// Only an event's owner raises it.
struct Ticker {
    static inline Event<Ticker, int> onTick{"Bench", Corvala::Engine::kClassWide};
    Event<Ticker, int> own{"BenchOwn"};
    static void Tick(const Event<Ticker, int>& e, int v) { e.Raise(v); }
};

struct Listener {
    long long sum = 0;
    void On(int v) { sum += v; }
};

void BM_RaiseFourSubscribers(benchmark::State& state) {
    Corvala::Engine::Runtime runtime;  // holds the class-wide list
    Listener l[4];
    for (auto& x : l) Ticker::onTick.Subscribe<&Listener::On>(&x);
    int v = 0;
    for (auto _ : state) {
        Ticker::Tick(Ticker::onTick, ++v);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(l[0].sum);
    for (auto& x : l) Ticker::onTick.Unsubscribe<&Listener::On>(&x);
}
BENCHMARK(BM_RaiseFourSubscribers);

// Fifty listeners, as the decor pool has: each round one leaves and comes back (a recycled
// sprite), then the event is raised (a hop). Argument 1: the event of one object.
void BM_ListenerChurnBetweenRaises(benchmark::State& state) {
    Corvala::Engine::Runtime runtime;
    Ticker ticker;
    Event<Ticker, int>& event = state.range(0) ? ticker.own : Ticker::onTick;
    Listener l[50];
    for (auto& x : l) event.Subscribe<&Listener::On>(&x);
    int v = 0;
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        Listener& x = l[v % 50];
        event.Unsubscribe<&Listener::On>(&x);
        event.Subscribe<&Listener::On>(&x);
        Ticker::Tick(event, ++v);
        benchmark::ClobberMemory();
    }
    state.counters["allocs_per_round"] = double(g_allocations.load() - before) / double(state.iterations());
    benchmark::DoNotOptimize(l[0].sum);
    for (auto& x : l) event.Unsubscribe<&Listener::On>(&x);
}
BENCHMARK(BM_ListenerChurnBetweenRaises)->Arg(0)->Arg(1);

}  // namespace
