// Cost of raising a class-wide event with four subscribers.
#include <benchmark/benchmark.h>

#include "engine/core/Event.h"

namespace {

Corvala::Engine::Event<int> g_bench{"Bench"};

struct Listener {
    long long sum = 0;
    void On(int v) { sum += v; }
};

void BM_RaiseFourSubscribers(benchmark::State& state) {
    Listener l[4];
    for (auto& x : l) g_bench.Subscribe<&Listener::On>(&x);
    int v = 0;
    for (auto _ : state) {
        g_bench.Raise(++v);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(l[0].sum);
    for (auto& x : l) g_bench.Unsubscribe<&Listener::On>(&x);
}
BENCHMARK(BM_RaiseFourSubscribers);

}  // namespace
