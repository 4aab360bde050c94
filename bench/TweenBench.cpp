// Cost of one tween update, and proof that steady play doesn't allocate per tween.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tween/Tween.h"

// Counts every global allocation in the bench binary; other benches may read g_allocations.
std::atomic<std::size_t> g_allocations{0};

// Out of line so the compiler doesn't see malloc paired with delete and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace Corvala::Tweening;
constexpr float kFrame = 1.f / 60;

void BM_TweenUpdateLive(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TweenManager m;
    m.Reserve(n);
    std::vector<float> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        float* v = &values[static_cast<std::size_t>(i)];
        m.Animate([v] { return *v; }, [v](float f) { *v = f; }, 1.f, 0.5f + 0.001f * static_cast<float>(i))
            .Repeat(-1, RepeatMode::BackAndForth);
    }
    m.Advance(kFrame, kFrame);
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        m.Advance(kFrame, kFrame);
        benchmark::DoNotOptimize(values.data());
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TweenUpdateLive)->Arg(1000);

// A big steady crowd: 10,000 float tweens, half linear and half out-quad, long enough
// (100 s) to stay alive through 1,000 frames, each setting one slot of a plain array.
// One iteration is the 1,000 frames; the crowd is rebuilt outside the timing.
void BM_TweenCrowd(benchmark::State& state) {
    constexpr int kTweens = 10000;
    constexpr int kFrames = 1000;
    TweenManager m;
    m.Reserve(kTweens);
    std::vector<float> values(kTweens);
    auto build = [&] {
        m.StopAll();
        for (int i = 0; i < kTweens; ++i) {
            float* v = &values[static_cast<std::size_t>(i)];
            *v = 0;
            m.Animate([v] { return *v; }, [v](float f) { *v = f; }, 1.f, 100.f)
                .Ease(i % 2 == 0 ? Ease::Linear : Ease::OutQuad);
        }
    };
    std::size_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        build();
        const std::size_t before = g_allocations.load();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) m.Advance(kFrame, kFrame);
        benchmark::DoNotOptimize(values.data());
        benchmark::ClobberMemory();
        allocs += g_allocations.load() - before;
    }
    const auto frames = static_cast<double>(kFrames);
    using C = benchmark::Counter;
    state.counters["per_update"] = C(frames, C::kIsIterationInvariantRate | C::kInvert);
    state.counters["per_tween"] = C(frames * kTweens, C::kIsIterationInvariantRate | C::kInvert);
    state.counters["allocs_per_update"] =
        static_cast<double>(allocs) / (static_cast<double>(state.iterations()) * frames);
    // A tween is its hot record, its setter and the pooled Tween with the rest; an update
    // reads the first two (and the Tween only for OnStep callbacks).
    constexpr std::size_t kStreamed = sizeof(detail::Hot) + sizeof(detail::Setter);
    state.counters["record_bytes"] = static_cast<double>(kStreamed + sizeof(Tween));
    state.counters["streamed_bytes"] = static_cast<double>(kStreamed);
    state.counters["live"] = m.ActiveCount();
}
BENCHMARK(BM_TweenCrowd)->Unit(benchmark::kMillisecond);

// Each frame starts `perFrame` short tweens and an equal number finish: steady churn.
void BM_TweenChurn(benchmark::State& state) {
    const int perFrame = static_cast<int>(state.range(0));
    TweenManager m;
    std::vector<float> values(static_cast<std::size_t>(perFrame));
    int completed = 0;
    auto frame = [&] {
        for (int i = 0; i < perFrame; ++i) {
            float* v = &values[static_cast<std::size_t>(i)];
            m.Animate([v] { return *v; }, [v](float f) { *v = f; }, 1.f, 0.05f)
                .Ease(Ease::OutBack)
                .OnDone([&completed] { ++completed; });
        }
        m.Advance(kFrame, kFrame);
    };
    for (int i = 0; i < 30; ++i) frame();  // warm the pool
    const std::size_t before = g_allocations.load();
    for (auto _ : state) frame();
    state.counters["allocs_per_frame"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
    state.counters["live"] = m.ActiveCount();
    state.SetItemsProcessed(state.iterations() * perFrame);
    benchmark::DoNotOptimize(completed);
}
BENCHMARK(BM_TweenChurn)->Arg(100);

}  // namespace
