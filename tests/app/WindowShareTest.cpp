// The window's "share" in an offscreen window: at a new best's game over a click on it puts the
// link on the clipboard; a click elsewhere copies nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/core/ShareOffer.h"
#include "app/core/World.h"
#include "app/sdl/DesktopApp.h"
#include "engine/core/Log.h"

using namespace Corvala::Skerrit::App;

namespace {

constexpr char kLink[] = "https://corvala.example/skerrit/?replay#U0tSUA";

void Click(Corvala::Engine::Vec2 at) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = int(at.x);
        e.button.y = int(at.y);
        SDL_PushEvent(&e);
    }
}

}  // namespace

TEST(WindowShare, AClickOnShareAtANewBestCopiesTheLink) {
    Corvala::Engine::Log::SetEcho(false);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    World world;
    DesktopOptions o;
    o.vsync = false;
    o.shareLink = [] { return std::string(kLink); };
    DesktopApp app(o, world, [](World& w) { w.LoadGame(); });
    if (!app.ok()) GTEST_SKIP() << "no offscreen window";
    world.SetHoldWall(true);
    ShareOffer probe(world);  // placed as the window places its own
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(app.Frame());
            probe.AfterFrame();
        }
    };
    frames(10);
    SDL_SetClipboardText("");
    auto tap = [&](float x) {
        world.PointerDown(7, {x, float(world.windowHeight()) / 2});
        frames(1);
        world.PointerUp(7, {x, float(world.windowHeight()) / 2});
        frames(25);
    };
    tap(float(world.windowWidth()) * 0.75f);  // a long hop: the first run's first points
    for (int i = 0; i < 60 && !world.Snapshot().game.gameOver; ++i) tap(float(world.windowWidth()) * 0.25f);
    for (int i = 0; i < 600 && !probe.rect(); ++i) frames(1);
    ASSERT_TRUE(probe.rect()) << "a new best's game over offers share";
    const int loads = world.sceneLoads();
    Click({2, 2});  // on nothing: no share
    frames(3);
    char* text = SDL_GetClipboardText();
    EXPECT_EQ(std::string(text ? text : ""), "");
    SDL_free(text);
    Click(probe.rect()->center());
    frames(3);
    text = SDL_GetClipboardText();
    EXPECT_EQ(std::string(text ? text : ""), kLink);
    SDL_free(text);
    EXPECT_TRUE(world.Snapshot().game.gameOver);
    EXPECT_EQ(world.sceneLoads(), loads) << "the game-over screen stays as it was";
    Corvala::Engine::Log::SetEcho(true);
}
