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
#include "game/core/GameManager.h"
#include "game/level/ContinuousMove.h"
#include "game/level/PlatformLogic.h"
#include "game/player/PlayerManager.h"
#include "game/scene/GameScene.h"

using namespace Corvala;

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp
using Skerrit::App::HeadlessHost;

namespace {

// True when a platform stands one step ahead of the block.
bool StepAhead(Skerrit::GameManager* gm, Engine::Vec3 player) {
    for (auto& ref : gm->obstacleRectangleList) {
        auto* p = ref.get();
        if (!p || !p->object()->activeInTree()) continue;
        Engine::Vec3 q = p->transform()->position();
        if (std::fabs(q.x - (player.x + 3)) < 0.01f && std::fabs(q.y - (player.y - 0.5f + 2)) < 0.01f) return true;
    }
    return false;
}

// state.range(0): 1 lets the spike wall chase, 0 holds it still (BLOCK_ME: no chase, no zoom).
void BM_GameFrame(benchmark::State& state) {
    Engine::Log::SetEcho(false);
    HeadlessHost world;
    world.Load(Skerrit::BuildGameScene);
    if (state.range(0) == 0) world.scene().FindFirst<Skerrit::ContinuousMove>()->BLOCK_ME = true;
    world.Step(30);
    auto* gm = world.scene().FindFirst<Skerrit::GameManager>();
    auto* pm = world.scene().FindFirst<Skerrit::PlayerManager>();
    long long frame = 0, hops = 0;
    std::vector<double> us;
    us.reserve(size_t(state.max_iterations));
    std::size_t allocsBefore = g_allocations.load();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (frame % 10 == 0 && !pm->isMoving() && !pm->isGameOver) {
            if (StepAhead(gm, pm->transform()->position()))
                world.TapLeft();
            else
                world.TapRight();
            ++hops;
        }
        world.Step(1);
        ++frame;
        us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["allocs_per_frame"] = double(g_allocations.load() - allocsBefore) / double(frame);
    std::nth_element(us.begin(), us.begin() + long(us.size() / 2), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["hops"] = double(hops);
    state.counters["alive"] = pm->isGameOver ? 0 : 1;
    state.counters["points"] = gm->GetPoint();
    Engine::Log::SetEcho(true);
}
BENCHMARK(BM_GameFrame)->Arg(0)->Arg(1)->ArgName("wall")->Iterations(6000)->Unit(benchmark::kMicrosecond);

}  // namespace
