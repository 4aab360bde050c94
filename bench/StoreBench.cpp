// The settings store: a flush as a diamond pickup makes it (one value changed, the whole
// file written, fsynced and renamed) with its median and 99th percentile on this machine's
// disk; loading and flushing a file at the store's limit of values; and the heap
// allocations per frame of the bot's play, pickups and their flushes included.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/core/Bot.h"
#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"
#include "engine/store/SettingsStore.h"
#include "engine/store/ThreadedStorage.h"
#include "game/port/GamePort.h"
#include "support/TempDir.h"

using namespace Corvala;

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp

namespace {

// Where the flushes go: the system's temp folder unless SKERRIT_STORE_BENCH_DIR names one
// (to measure another disk).
std::filesystem::path BenchFolder(Testing::TempDir& tmp) {
    if (const char* dir = std::getenv("SKERRIT_STORE_BENCH_DIR"); dir && *dir) {
        std::filesystem::path p = std::filesystem::path(dir) / "skerrit-store-bench";
        std::filesystem::create_directories(p);
        return p;
    }
    return tmp.Path();
}

// The values a played game holds: the counters, the colour and a dozen masks.
void FillLikeAGame(Engine::SettingsStore& store) {
    store.WriteInt("SCORE", 41);
    store.WriteInt("SCORE_BEST", 97);
    store.WriteInt("LIFE", 3);
    store.WriteInt("DIAMOND", 250);
    store.WriteInt("GAMEOVER_COUNT", 2);
    store.WriteInt("MASK", 4);
    store.WriteInt("NUMOFLEVELPLAYED", 6);
    store.WriteText("BACKGROUND_COLOR", "AAAAgD8AAIA/AACAPwAAgD8=");
    for (int i = 0; i < 12; ++i) store.WriteInt("Mask" + std::to_string(i), i % 3 == 0);
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    auto k = std::size_t(p * double(v.size() - 1) + 0.5);
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

void BM_StoreFlushToDisk(benchmark::State& state) {
    Testing::TempDir tmp;
    Engine::SettingsStore store(std::make_unique<Engine::FileStorage>(BenchFolder(tmp)), "bench-settings");
    FillLikeAGame(store);
    store.Flush();
    int diamonds = 250;
    std::vector<double> us;
    std::size_t allocs = 0;
    for (auto _ : state) {
        store.WriteInt("DIAMOND", ++diamonds);  // a pickup
        const std::size_t a0 = g_allocations.load();
        const auto t0 = std::chrono::steady_clock::now();
        if (!store.Flush()) state.SkipWithError("flush failed");
        const auto t1 = std::chrono::steady_clock::now();
        allocs += g_allocations.load() - a0;
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    state.counters["median_us"] = Percentile(us, 0.5);
    state.counters["p99_us"] = Percentile(us, 0.99);
    state.counters["allocs_per_flush"] = double(allocs) / double(us.size());
}
BENCHMARK(BM_StoreFlushToDisk)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// The window's flush: handed to the writer thread, so the frame waits only for the copy.
// Each pickup comes a frame apart, as in play, and the thread writes with fsync meanwhile.
void BM_StoreFlushOnWriterThread(benchmark::State& state) {
    Testing::TempDir tmp;
    auto threaded = std::make_unique<Engine::ThreadedStorage>(std::make_unique<Engine::FileStorage>(BenchFolder(tmp)));
    Engine::ThreadedStorage* writer = threaded.get();
    Engine::SettingsStore store(std::move(threaded), "bench-settings");
    FillLikeAGame(store);
    store.Flush();
    int diamonds = 250;
    std::vector<double> us;
    std::size_t allocs = 0;
    for (auto _ : state) {
        store.WriteInt("DIAMOND", ++diamonds);
        const std::size_t a0 = g_allocations.load();
        const auto t0 = std::chrono::steady_clock::now();
        if (!store.Flush()) state.SkipWithError("flush failed");
        const auto t1 = std::chrono::steady_clock::now();
        allocs += g_allocations.load() - a0;
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
        state.ResumeTiming();
    }
    std::string error;
    writer->Wait(error);
    state.counters["median_us"] = Percentile(us, 0.5);
    state.counters["p99_us"] = Percentile(us, 0.99);
    state.counters["allocs_per_flush"] = double(allocs) / double(us.size());
}
BENCHMARK(BM_StoreFlushOnWriterThread)->Iterations(300)->Unit(benchmark::kMicrosecond);

// The same flush into memory: what the store itself costs, without the disk.
void BM_StoreFlushToMemory(benchmark::State& state) {
    Engine::SettingsStore store(std::make_unique<Engine::MemoryStorage>(), "bench-settings");
    FillLikeAGame(store);
    store.Flush();
    int diamonds = 250;
    std::size_t allocs = 0;
    for (auto _ : state) {
        store.WriteInt("DIAMOND", ++diamonds);
        const std::size_t a0 = g_allocations.load();
        store.Flush();
        allocs += g_allocations.load() - a0;
    }
    state.counters["allocs_per_flush"] = double(allocs) / double(state.iterations());
}
BENCHMARK(BM_StoreFlushToMemory)->Unit(benchmark::kMicrosecond);

// A file at the limit of values: read it, change one value, write it.
void BM_StoreLoadAndFlushAtTheLimit(benchmark::State& state) {
    Engine::Log::SetEcho(false);
    std::string text;
    {
        Engine::SettingsStore full(std::make_unique<Engine::MemoryStorage>(), "bench-settings");
        for (std::size_t i = 0; i < std::size_t(state.range(0)); ++i) full.WriteInt("K" + std::to_string(i), int(i));
        full.Flush();
        text = *static_cast<Engine::MemoryStorage&>(full.Backend()).Text();
    }
    for (auto _ : state) {
        Engine::SettingsStore store(std::make_unique<Engine::MemoryStorage>(text), "bench-settings");
        store.WriteInt("K0", -1);
        if (!store.Flush()) state.SkipWithError("flush failed");
    }
    state.SetComplexityN(state.range(0));
    Engine::Log::SetEcho(true);
}
BENCHMARK(BM_StoreLoadAndFlushAtTheLimit)
    ->RangeMultiplier(10)
    ->Range(100, long(Engine::kMaxSettingsValues))
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// 10,000 frames of the bot's play, its restarts included, saving to a real file. A steady
// frame is one of a run under way: not the tap that starts it, nor the frame it ends in.
// The bot's own looks are not counted.
void BM_BotPlayAllocations(benchmark::State& state) {
    Engine::Log::SetEcho(false);
    Testing::TempDir tmp;
    for (auto _ : state) {
        Skerrit::App::HeadlessHost::Options o;
        o.storage = std::make_unique<Engine::FileStorage>(BenchFolder(tmp));
        Skerrit::App::HeadlessHost host(std::move(o));
        host.LoadGame();
        Skerrit::App::Bot bot(7);
        std::size_t steadyAllocs = 0, pickupAllocs = 0;
        long long steadyFrames = 0, pickups = 0, scenes = 1;
        bool runStarted = false, firstTap = false;
        for (int frame = 0; frame < 10000; ++frame) {
            const auto before = Skerrit::GamePort::Snapshot(host.scene());
            const auto move = bot.Decide(before);
            using Kind = Skerrit::App::Bot::Move::Kind;
            if (move.kind == Kind::TapLeft) host.TapLeft();
            if (move.kind == Kind::TapRight) host.TapRight();
            if (move.kind == Kind::Reload) {
                host.runtime().RequestReload();
                bot.SceneLoaded();
                runStarted = false;
                ++scenes;
            }
            firstTap = !runStarted && (move.kind == Kind::TapLeft || move.kind == Kind::TapRight);
            if (firstTap) runStarted = true;
            const std::size_t a0 = g_allocations.load();
            host.Step(1);
            const std::size_t used = g_allocations.load() - a0;
            const int diamondsAfter = Engine::Prefs::ReadInt("DIAMOND", 0);
            const bool over = Skerrit::GamePort::Snapshot(host.scene()).gameOver;
            if (!runStarted || firstTap || over) continue;
            ++steadyFrames;
            steadyAllocs += used;
            if (diamondsAfter > before.diamonds) {
                ++pickups;
                pickupAllocs += used;
            }
        }
        state.counters["steady_frames"] = double(steadyFrames);
        state.counters["allocs_per_steady_frame"] = double(steadyAllocs) / double(std::max(1LL, steadyFrames));
        state.counters["pickups"] = double(pickups);
        state.counters["allocs_per_pickup_frame"] = double(pickupAllocs) / double(std::max(1LL, pickups));
        state.counters["scenes"] = double(scenes);
        state.counters["hops"] = double(bot.stats().hops);
    }
    Engine::Log::SetEcho(true);
}
BENCHMARK(BM_BotPlayAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
