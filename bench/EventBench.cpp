// Cost of raising a class-wide event with four subscribers.
#include <benchmark/benchmark.h>

#include "engine/core/Event.h"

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

}  // namespace
