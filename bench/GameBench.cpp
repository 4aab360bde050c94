// The whole game's frame cost, headless (update only): a bot hops up the staircase while
// the spike wall chases and the 201 spikes jiggle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "engine/core/Log.h"
#include "game/port/GamePort.h"

using namespace Corvala;

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp
using Skerrit::App::HeadlessHost;

namespace {

// True when a platform stands one step ahead of the block.
bool StepAhead(const Skerrit::GameSnapshot& s) {
    if (!s.player) return false;
    for (const auto& p : s.platforms)
        if (std::fabs(p.position.x - (s.player->x + 3)) < 0.01f &&
            std::fabs(p.position.y - (s.player->y - 0.5f + 2)) < 0.01f)
            return true;
    return false;
}

// state.range(0): 1 lets the spike wall chase, 0 holds it still (BLOCK_ME: no chase, no zoom).
void BM_GameFrame(benchmark::State& state) {
    Engine::Log::SetEcho(false);
    HeadlessHost world;
    world.LoadGame();
    if (state.range(0) == 0) Skerrit::GamePort::HoldWall(world.scene(), true);
    world.Step(30);
    long long frame = 0, hops = 0;
    std::vector<double> us;
    us.reserve(size_t(state.max_iterations));
    std::size_t allocsBefore = g_allocations.load(), botAllocs = 0;
    for (auto _ : state) {
        if (frame % 10 == 0) {
            // The bot looks before the frame is timed; what its look allocates is not the game's.
            state.PauseTiming();
            std::size_t a0 = g_allocations.load();
            auto snap = Skerrit::GamePort::Snapshot(world.scene());
            if (!snap.hopping && !snap.gameOver) {
                if (StepAhead(snap))
                    world.TapLeft();
                else
                    world.TapRight();
                ++hops;
            }
            botAllocs += g_allocations.load() - a0;
            state.ResumeTiming();
        }
        auto t0 = std::chrono::steady_clock::now();
        world.Step(1);
        ++frame;
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["allocs_per_frame"] = double(g_allocations.load() - allocsBefore - botAllocs) / double(frame);
    auto end = Skerrit::GamePort::Snapshot(world.scene());  // a look, as the bot's: not counted
    std::nth_element(us.begin(), us.begin() + long(us.size() / 2), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["hops"] = double(hops);
    state.counters["alive"] = end.gameOver ? 0 : 1;
    state.counters["points"] = end.points;
    Engine::Log::SetEcho(true);
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1)->ArgName("wall")->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
