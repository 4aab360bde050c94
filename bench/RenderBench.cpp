// Frame cost of drawing. The UI test scene at 1080 x 1920: building the render list alone
// (with allocations per frame, which should be 0 in steady play), and list plus software
// rendering into an offscreen surface. The game's own frame, before the first tap and in bot
// play, at 540 x 960 and 1080 x 1920: the list alone, list plus SDL's software rendering, and
// list plus the compositor (what a window without a GPU and every screenshot draw with),
// each with the peak memory the drawing adds; and the compositor over a fixed run of frames,
// to compare builds by.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstddef>

#include "BenchMemory.h"
#include "BenchPlay.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/ui/SceneRenderer.h"
#include "engine/ui/UiTestScene.h"

#if SKERRIT_HAVE_SDL
#include <SDL.h>

#include "app/sdl/SdlRenderBackend.h"
#include "app/sdl/TextPictures.h"
#include "engine/render/SoftwareCompositor.h"
#endif

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp

namespace {

using Corvala::Skerrit::App::HeadlessHost;

// The game at `w` x `h`: loaded and one frame in (the opening, before the first tap, with
// the wipe still closed), two seconds in (the menu, the wipe open), or 300 frames into bot
// play.
struct GameAt {
    HeadlessHost host;
    long long frame = 0;
    bool play;
    GameAt(int w, int h, int state) : host(MakeOptions(w, h)), play(state == 1) {
        Corvala::Engine::Log::SetEcho(false);
        host.LoadGame();
        host.Step(state == 2 ? 120 : 1);
        if (play) {
            host.Step(29);
            for (int i = 0; i < 300; ++i) Next();
        }
    }
    ~GameAt() { Corvala::Engine::Log::SetEcho(true); }
    static HeadlessHost::Options MakeOptions(int w, int h) {
        HeadlessHost::Options o;
        o.width = w;
        o.height = h;
        return o;
    }
    // Before the first tap the game only waits; in play the bot hops on.
    void Next() {
        if (play)
            BenchPlay::BotFrame(host, frame++);
        else
            host.Step(1);
    }
};

// Arguments: width, height, 0 before the first tap / 1 in play / 2 the menu two seconds in.
void GameDrawArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "play"});
    for (int play : {0, 1, 2}) {
        b->Args({540, 960, play});
        b->Args({1080, 1920, play});
    }
}

void BM_GameBuildList(benchmark::State& state) {
    GameAt g(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    Corvala::Engine::SceneRenderer renderer;
    Corvala::Engine::RenderList list;
    const int w = g.host.runtime().screenWidth(), h = g.host.runtime().screenHeight();
    renderer.Build(g.host.scene(), w, h, list);
    std::size_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        g.Next();
        std::size_t a0 = g_allocations.load();
        state.ResumeTiming();
        renderer.Build(g.host.scene(), w, h, list);
        benchmark::DoNotOptimize(list.items.data());
        allocs += g_allocations.load() - a0;
    }
    state.counters["items"] = double(list.items.size());
    state.counters["allocs/frame"] = double(allocs) / double(state.iterations());
}
BENCHMARK(BM_GameBuildList)->Apply(GameDrawArgs)->Unit(benchmark::kMicrosecond);

constexpr int kBenchW = 1080, kBenchH = 1920;

struct BenchWorld {
    Corvala::Engine::Runtime rt{Corvala::Engine::RuntimeConfig{kBenchW, kBenchH}};
    UiTest::Handles h;
    BenchWorld() {
        rt.SetSceneBuilder([this](Corvala::Engine::Scene& s) { UiTest::Build(s, h); });
        rt.BuildScene();
    }
};

void BM_BuildRenderList(benchmark::State& state) {
    BenchWorld w;
    Corvala::Engine::SceneRenderer renderer;
    Corvala::Engine::RenderList list;
    renderer.Build(w.rt.scene(), kBenchW, kBenchH, list);  // warm the reused lists
    std::size_t before = g_allocations.load();
    for (auto _ : state) {
        renderer.Build(w.rt.scene(), kBenchW, kBenchH, list);
        benchmark::DoNotOptimize(list.items.data());
    }
    state.counters["allocs/frame"] = double(g_allocations.load() - before) / double(state.iterations());
}
BENCHMARK(BM_BuildRenderList);

#if SKERRIT_HAVE_SDL
void BM_BuildAndSoftwareRender(benchmark::State& state) {
    BenchWorld w;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kBenchW, kBenchH, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) {
        state.SkipWithError("no software renderer");
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    {
        Corvala::Skerrit::App::SdlRenderBackend backend(r, "");
        Corvala::Engine::SceneRenderer renderer;
        Corvala::Engine::RenderList list;
        for (auto _ : state) {
            renderer.Build(w.rt.scene(), kBenchW, kBenchH, list);
            backend.Submit(list);
            SDL_RenderFlush(r);
        }
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}
BENCHMARK(BM_BuildAndSoftwareRender)->Unit(benchmark::kMillisecond);

// One frame drawn, out of line so that bench/instructions.sh can count it ('DrawOnce').
[[gnu::noinline]] void DrawOnce(Corvala::Engine::SceneRenderer& renderer, const Corvala::Engine::Scene& scene, int w,
                                int h, Corvala::Engine::RenderList& list,
                                Corvala::Skerrit::App::SdlRenderBackend& backend, SDL_Renderer* r) {
    renderer.Build(scene, w, h, list);
    backend.Submit(list);
    SDL_RenderFlush(r);
}

// The game's frame drawn as the window's software renderer draws it (into a surface of the
// window's size). peak_growth_MB: the most memory the drawing held above what was resident
// before the first frame.
void BM_GameSoftwareDraw(benchmark::State& state) {
    GameAt g(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    const int w = g.host.runtime().screenWidth(), h = g.host.runtime().screenHeight();
    BenchMemory::PeakMemory peak;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!r) {
        state.SkipWithError("no software renderer");
        if (surface) SDL_FreeSurface(surface);
        return;
    }
    {
        Corvala::Skerrit::App::SdlRenderBackend backend(r, "");
        Corvala::Engine::SceneRenderer renderer;
        Corvala::Engine::RenderList list;
        for (auto _ : state) {
            state.PauseTiming();
            g.Next();
            state.ResumeTiming();
            DrawOnce(renderer, g.host.scene(), w, h, list, backend, r);
        }
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
    state.counters["peak_growth_MB"] = peak.GrowthMb();
}
BENCHMARK(BM_GameSoftwareDraw)->Apply(GameDrawArgs)->Unit(benchmark::kMillisecond);

// One frame drawn by the compositor, out of line for bench/instructions.sh ('ComposeOnce').
[[gnu::noinline]] void ComposeOnce(Corvala::Engine::SceneRenderer& renderer, const Corvala::Engine::Scene& scene, int w,
                                   int h, Corvala::Engine::RenderList& list,
                                   Corvala::Engine::SoftwareCompositor& compositor, Corvala::Engine::Image& target,
                                   Corvala::Skerrit::App::TextPictures& texts) {
    renderer.Build(scene, w, h, list);
    compositor.Draw(list, {target.rgba.data(), w, h, w * 4, Corvala::Engine::SoftwareCompositor::Order::Bgra},
                    [&texts](const std::string& text, int px) { return texts.Get(text, px); });
    texts.EndFrame();
}

// The game's frame as the window draws it without a GPU: the compositor into a window-sized
// ARGB buffer. peak_growth_MB as above; skipped and layered: items left out under opaque
// rectangles, and items taken from the kept background layer, in the last frame.
void BM_GameCompositorDraw(benchmark::State& state) {
    GameAt g(int(state.range(0)), int(state.range(1)), int(state.range(2)));
    const int w = g.host.runtime().screenWidth(), h = g.host.runtime().screenHeight();
    BenchMemory::PeakMemory peak;
    Corvala::Engine::Image target(w, h);
    Corvala::Engine::SoftwareCompositor compositor;
    Corvala::Skerrit::App::TextPictures texts("");
    Corvala::Engine::SceneRenderer renderer;
    Corvala::Engine::RenderList list;
    // The texts' pictures are made in a first frame, not counted.
    renderer.Build(g.host.scene(), w, h, list);
    compositor.Draw(list, {target.rgba.data(), w, h, w * 4, Corvala::Engine::SoftwareCompositor::Order::Bgra},
                    [&texts](const std::string& text, int px) { return texts.Get(text, px); });
    for (auto _ : state) {
        state.PauseTiming();
        g.Next();
        state.ResumeTiming();
        ComposeOnce(renderer, g.host.scene(), w, h, list, compositor, target, texts);
    }
    state.counters["peak_growth_MB"] = peak.GrowthMb();
    state.counters["skipped"] = compositor.skippedUnderOpaque();
    state.counters["layered"] = compositor.takenFromLayer();
}
BENCHMARK(BM_GameCompositorDraw)->Apply(GameDrawArgs)->Unit(benchmark::kMillisecond);

// One frame of a fixed run drawn whole by the compositor, out of line for bench/instructions.sh
// ('ComposeFrame').
[[gnu::noinline]] void ComposeFrame(const Corvala::Engine::RenderList& list,
                                    Corvala::Engine::SoftwareCompositor& compositor, Corvala::Engine::Image& target,
                                    Corvala::Skerrit::App::TextPictures& texts) {
    const int w = target.width, h = target.height;
    compositor.Draw(list, {target.rgba.data(), w, h, w * 4, Corvala::Engine::SoftwareCompositor::Order::Bgra},
                    [&texts](const std::string& text, int px) { return texts.Get(text, px); });
    texts.EndFrame();
}

// The compositor over the same frames in every build, however fast: 240 frames from the first
// (play:0, the wipe opening onto the menu) or from 300 frames into bot play (play:1), each
// drawn whole by one kept compositor. ms_per_frame is the figure; the time is the run's.
void BM_GameCompositorFrames(benchmark::State& state) {
    constexpr int kFrames = 240;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GameAt g(int(state.range(0)), int(state.range(1)), int(state.range(2)));
        const int w = g.host.runtime().screenWidth(), h = g.host.runtime().screenHeight();
        Corvala::Engine::Image target(w, h);
        Corvala::Engine::SoftwareCompositor compositor;
        Corvala::Skerrit::App::TextPictures texts("");
        Corvala::Engine::RenderList list;
        for (int i = 0; i < kFrames; ++i) {
            if (i > 0) g.Next();
            g.host.world().Draw(list);
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            ComposeFrame(list, compositor, target, texts);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["ms_per_frame"] = seconds * 1000 / (double(state.iterations()) * kFrames);
}
BENCHMARK(BM_GameCompositorFrames)
    ->ArgNames({"w", "h", "play"})
    ->ArgsProduct({{1080}, {1920}, {0, 1}})
    ->Args({360, 640, 0})
    ->Unit(benchmark::kMillisecond);

// What the window does with a frame whose list draws what the last one drew, out of line for
// bench/instructions.sh ('ShowUnchanged'): 0 draws it whole again (as every frame was drawn),
// 1 the compositor's changes into a target that keeps its picture, 2 the GPU path's check.
[[gnu::noinline]] void ShowUnchanged(int how, const Corvala::Engine::RenderList& list,
                                     Corvala::Engine::SoftwareCompositor& compositor, Corvala::Engine::Image& target,
                                     Corvala::Engine::RepeatedFrame& repeated,
                                     Corvala::Skerrit::App::TextPictures& texts) {
    const Corvala::Engine::SoftwareCompositor::Target t{target.rgba.data(), target.width, target.height,
                                                        target.width * 4,
                                                        Corvala::Engine::SoftwareCompositor::Order::Bgra};
    auto pictures = [&texts](const std::string& text, int px) { return texts.Get(text, px); };
    if (how == 0) compositor.Draw(list, t, pictures);
    if (how == 1) benchmark::DoNotOptimize(compositor.DrawChanges(list, t, pictures));
    if (how == 2) benchmark::DoNotOptimize(repeated.Repeats(list));
}

// Arguments: width, height, 0 the opening / 1 the game over (eight seconds after the spikes
// caught a single hop), and how (ShowUnchanged). The list is built once and shown again.
void BM_UnchangedFrame(benchmark::State& state) {
    GameAt g(int(state.range(0)), int(state.range(1)), 0);
    if (state.range(2)) {  // one hop, then the spikes catch up
        g.host.TapLeft();
        for (int i = 0; i < 3000 && !g.host.world().Snapshot().game.gameOver; ++i) g.host.Step(1);
        g.host.Step(480);
    }
    const int w = g.host.runtime().screenWidth(), h = g.host.runtime().screenHeight();
    Corvala::Engine::Image target(w, h);
    Corvala::Engine::SoftwareCompositor compositor;
    Corvala::Engine::RepeatedFrame repeated;
    Corvala::Skerrit::App::TextPictures texts("");
    Corvala::Engine::SceneRenderer renderer;
    Corvala::Engine::RenderList list;
    renderer.Build(g.host.scene(), w, h, list);
    const int how = int(state.range(3));
    // The first frames draw it whole and keep its layers; only the ones after are counted.
    const Corvala::Engine::SoftwareCompositor::Target t{target.rgba.data(), w, h, w * 4,
                                                        Corvala::Engine::SoftwareCompositor::Order::Bgra};
    for (int i = 0; i < 3; ++i) {
        compositor.Draw(list, t, [&texts](const std::string& text, int px) { return texts.Get(text, px); });
        repeated.Repeats(list);
    }
    for (auto _ : state) ShowUnchanged(how, list, compositor, target, repeated, texts);
    state.counters["items"] = double(list.items.size());
}
BENCHMARK(BM_UnchangedFrame)
    ->ArgNames({"w", "h", "over", "how"})
    ->ArgsProduct({{540}, {960}, {0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
