// Replays: how many bytes a minute of play takes, with the frame times a host gives (equal
// steps headless, a 60 Hz display's jitter, the irregular frames of a busy desktop), and what
// recording costs a frame (instructions: bench/instructions.sh on RecordOnce; allocations).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "app/core/Bot.h"
#include "app/core/HeadlessHost.h"
#include "app/core/Replay.h"
#include "engine/core/Log.h"

using namespace Corvala;
using namespace Corvala::Skerrit::App;

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp

namespace {

// Frame times in whole microseconds, as the window and the page measure them.
struct FrameClock {
    int kind;  // 0: 1/60 s every frame; 1: 60 Hz with up to 0.2 ms of jitter; 2: 12 to 20 ms
    uint32_t seed = 12345;
    float Next() {
        if (kind == 0) return 1.f / 60.f;
        seed = seed * 1664525u + 1013904223u;
        const int spread = kind == 1 ? 400 : 8000;
        const int us = (kind == 1 ? 16667 : 16000) + int(seed >> 8) % (spread + 1) - spread / 2;
        return float(double(us) / 1e6);
    }
};

// A bot plays ten minutes (a run and its restarts, a tap every third of a second); the replay's
// bytes per minute, plain and deflated.
void BM_ReplaySizePerMinute(benchmark::State& state) {
    Engine::Log::SetEcho(false);
    constexpr long long kFrames = 10 * 60 * 60;
    for (auto _ : state) {
        HeadlessHost host;
        World& w = host.world();
        ReplayRecorder recorder(w);
        std::vector<uint8_t> file = ReplayFileHeader();
        recorder.sceneEnded = [&file](const std::vector<uint8_t>& block) {
            file.insert(file.end(), block.begin(), block.end());
        };
        BotDriver bot(w, 3);
        FrameClock clock{int(state.range(0))};
        w.LoadGame();
        for (long long f = 0; f < kFrames; ++f) {
            const float dt = clock.Next();
            w.Frame(dt);
            w.mixer().Advance(dt);
        }
        const std::vector<uint8_t> last = recorder.SceneSoFar();
        file.insert(file.end(), last.begin() + long(ReplayFileHeader().size()), last.end());
        state.counters["bytes_per_minute"] = double(file.size()) / 10;
        state.counters["deflated_per_minute"] = double(DeflateReplay(file).size()) / 10;  // as the window keeps them
        state.counters["scenes"] = double(recorder.scenesEnded() + 1);
    }
}
BENCHMARK(BM_ReplaySizePerMinute)
    ->ArgName("clock")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The recorder's own part of a frame: a tap every half second, jittery frame times.
__attribute__((noinline)) void RecordOnce(ReplayRecorder& r, World& w, float dt, long long frame) {
    if (frame % 30 == 0) r.Pointer(ReplayEvent::Down, 1, {270, 960});
    if (frame % 30 == 1) r.Pointer(ReplayEvent::Up, 1, {270, 960});
    r.BeforeFrame(w);
    r.AfterFrame(w, dt);
}

void BM_RecordFrame(benchmark::State& state) {
    Engine::Log::SetEcho(false);
    HeadlessHost host;
    World& w = host.world();
    ReplayRecorder recorder(w);
    w.LoadGame();            // the scene begins: frames are recorded from here
    w.SetRecorder(nullptr);  // only the calls below reach it
    FrameClock clock{1};
    long long frame = 0;
    // Warm up to steady play, then count.
    for (; frame < 600; ++frame) RecordOnce(recorder, w, clock.Next(), frame);
    const std::size_t before = g_allocations.load();
    for (auto _ : state) {
        RecordOnce(recorder, w, clock.Next(), frame++);
        if (frame % 36000 == 0) {  // ten minutes: a new scene, as a restart would begin one
            state.PauseTiming();
            recorder.SceneStarted(w);
            state.ResumeTiming();
        }
    }
    state.counters["allocs_per_frame"] = double(g_allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_RecordFrame);

}  // namespace
