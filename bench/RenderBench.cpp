// Frame cost of drawing the UI test scene at 1080 x 1920: building the render list alone
// (with allocations per frame, which should be 0 in steady play), and list plus software
// rendering into an offscreen surface.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

#include "engine/ui/UiTestScene.h"
#include "engine/core/Runtime.h"
#include "engine/ui/SceneRenderer.h"

#if SKERRIT_HAVE_SDL
#include <SDL.h>

#include "app/sdl/SdlRenderBackend.h"
#endif

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp

namespace {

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
#endif

}  // namespace
