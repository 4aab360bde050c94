// The pictures drawn in code: all of them once (what start-up paid before pictures were drawn
// only when first shown), and the button face alone, the largest of them. Instructions:
//   bench/instructions.sh BUILD/skerrit_bench 'BM_Pictures' DrawAllPictures
#include <benchmark/benchmark.h>

#include <vector>

#include "game/scene/Art.h"

using namespace Corvala;

namespace {

// Every picture the game's scene makes, at the sizes it makes them.
[[gnu::noinline]] size_t DrawAllPictures() {
    using namespace Skerrit;
    std::vector<Engine::Image> all = {MakeBlock(),
                                      MakeBlockShadow(),
                                      MakePlatform(),
                                      MakeDiamond(),
                                      MakeSpike(2),
                                      MakeMarker(true),
                                      MakeMarker(false),
                                      MakeSolid(),
                                      MakeDecor(0),
                                      MakeGlow(),
                                      MakeHeart(),
                                      MakePlayIcon(),
                                      MakeHintArrow(false),
                                      MakeHintArrow(true),
                                      MakeButtonFace(600, 170),
                                      MakeButtonFace(300, 170),
                                      MakeButtonFace(720, 200),
                                      MakeButtonFace(480, 150),
                                      MakeButtonFace(760, 110),
                                      MakeButtonFace(600, 150),
                                      MakeButtonFace(300, 130),
                                      MakeButtonFace(450, 138),
                                      MakeButtonFace(300, 96),
                                      MakeCard(330, 450),
                                      MakeLock(),
                                      MakeMarker(true)};
    for (int i = 0; i < kMaskCount; ++i) all.push_back(MakeMask(i));
    size_t bytes = 0;
    for (const auto& img : all) bytes += img.rgba.size();
    return bytes;
}

void BM_Pictures(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(DrawAllPictures());
}
BENCHMARK(BM_Pictures)->Unit(benchmark::kMillisecond);

void BM_ButtonFace(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Skerrit::MakeButtonFace(720, 200));
}
BENCHMARK(BM_ButtonFace)->Unit(benchmark::kMicrosecond);

}  // namespace
