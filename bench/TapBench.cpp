// Cost of one tap (a pointer down and up) in the UI's pointer dispatch, in bot play: the
// game's own scene, and the game's scene with a menu-sized canvas on top (a HUD, a title
// screen, a hidden game-over screen, a faded overlay that lets rays through). The tap lands
// on the play area (nothing of the UI takes it) or on a button. Instructions per tap:
//   bench/instructions.sh BUILD/skerrit_bench 'BM_Tap/ui:0' TapOnce
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "BenchPlay.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/PointerDispatch.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"

using namespace Corvala;
using namespace Corvala::Engine;

extern std::atomic<std::size_t> g_allocations;  // counted in TweenBench.cpp

namespace {

using Skerrit::App::HeadlessHost;

SceneObject* Element(Scene& s, const char* name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    SceneObject* o = s.CreateObject(name, parent);
    o->Add<UiElement>()->Place(anchor, pos, size);
    return o;
}

SceneObject* Label(Scene& s, const char* name, SceneObject* parent, Vec2 anchor, Vec2 pos, const char* text) {
    SceneObject* o = Element(s, name, parent, anchor, pos, {500, 90});
    o->Add<Text>()->text = text;
    return o;
}

SceneObject* ButtonAt(Scene& s, const char* name, SceneObject* parent, Vec2 anchor, Vec2 pos) {
    SceneObject* o = Element(s, name, parent, anchor, pos, {260, 120});
    o->Add<UiImage>();
    o->Add<Button>();
    SceneObject* caption = s.CreateObject("Caption", o);
    caption->Add<UiElement>()->Stretch();
    caption->Add<Text>()->text = name;
    return o;
}

SceneObject* Screen(Scene& s, const char* name, SceneObject* canvas, bool active) {
    SceneObject* o = s.CreateObject(name, canvas);
    o->Add<UiElement>()->Stretch();
    o->SetOwnActive(active);
    return o;
}

// The button the "button" taps press: the HUD's pause button, top right.
constexpr float kPauseX = 0.9f, kPauseY = 0.05f;  // of the screen, from the top left

void BuildGameWithUi(Scene& s) {
    Skerrit::GamePort::BuildScene(s);
    SceneObject* canvasObj = s.CreateObject("Menu Canvas");
    canvasObj->Add<Canvas>();

    SceneObject* hud = Screen(s, "HUD", canvasObj, true);
    Label(s, "Points", hud, {0.5f, 1}, {0, -120}, "0");
    Label(s, "Best", hud, {0.5f, 1}, {0, -220}, "BEST 0");
    SceneObject* gems = Element(s, "Diamonds", hud, {0, 1}, {160, -80}, {200, 80});
    gems->Add<UiImage>()->takesPointer = false;
    Label(s, "Count", gems, {0.5f, 0.5f}, {60, 0}, "0");
    ButtonAt(s, "Pause", hud, {kPauseX, 1 - kPauseY}, {0, 0});

    SceneObject* title = Screen(s, "Title", canvasObj, true);
    auto* titleGroup = title->Add<PanelGroup>();
    titleGroup->alpha = 0;  // faded out once the run began
    titleGroup->blocksPointer = false;
    Label(s, "Name", title, {0.5f, 0.75f}, {0, 0}, "SKERRIT");
    Label(s, "Hint", title, {0.5f, 0.3f}, {0, 0}, "TAP TO PLAY");
    for (const char* b : {"Settings", "Shop", "Sound", "Scores"}) ButtonAt(s, b, title, {0.5f, 0.15f}, {0, 0});

    SceneObject* over = Screen(s, "Game Over", canvasObj, false);
    SceneObject* veil = Element(s, "Veil", over, {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    veil->Add<UiImage>()->color = {0, 0, 0, 0.5f};
    Label(s, "Score", over, {0.5f, 0.6f}, {0, 0}, "SCORE");
    for (const char* b : {"Continue", "Restart", "Share"}) ButtonAt(s, b, over, {0.5f, 0.35f}, {0, 0});

    SceneObject* fade = Screen(s, "Fade", canvasObj, true);
    auto* fadeGroup = fade->Add<PanelGroup>();
    fadeGroup->alpha = 0;
    fadeGroup->blocksPointer = false;
    fade->Add<UiImage>()->color = Color::Black();
}

// One tap, out of line so that bench/instructions.sh can count it ('TapOnce').
[[gnu::noinline]] void TapOnce(PointerDispatch& dispatch, const Scene& scene, Vec2 at, int w, int h) {
    dispatch.PointerDown(scene, 9, at, w, h);
    dispatch.PointerUp(scene, 9, at, w, h);
}

// range(0): 1 with the menu canvas; range(1): 1 taps the pause button, 0 the play area.
void BM_Tap(benchmark::State& state) {
    Log::SetEcho(false);
    HeadlessHost host;
    if (state.range(0))
        host.Load(BuildGameWithUi);
    else
        host.LoadGame();
    host.Step(30);
    for (long long f = 0; f < 300; ++f) BenchPlay::BotFrame(host, f);
    auto* dispatch = host.runtime().Find<PointerDispatch>();
    const int w = host.runtime().screenWidth(), h = host.runtime().screenHeight();
    const Vec2 at = state.range(1) ? Vec2{w * kPauseX, h * kPauseY} : Vec2{w * 0.75f, h * 0.5f};
    const Scene& scene = host.scene();
    std::size_t a0 = g_allocations.load();
    for (auto _ : state) TapOnce(*dispatch, scene, at, w, h);
    state.counters["allocs/tap"] = double(g_allocations.load() - a0) / double(state.iterations());
    state.counters["hit"] = dispatch->CastRay(scene, at, w, h).object ? 1 : 0;
    Log::SetEcho(true);
}
BENCHMARK(BM_Tap)->ArgNames({"ui", "button"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

}  // namespace
