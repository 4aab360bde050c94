// The window's gamepads, through SDL's virtual joysticks in an offscreen window: hot-plugged,
// the first pressed plays, the D-pad hops in the run and walks the game over's buttons, A
// presses, and the pad that plays going away pauses the run.
#include <gtest/gtest.h>

#include "support/WindowDriver.h"

using Corvala::Testing::VirtualPad;

namespace {

struct Window : Corvala::Testing::Window {
    int Points() { return Game().points; }
};

}  // namespace

TEST(WindowGamepad, AVirtualPadPlaysTheRunWalksTheButtonsAndItsLossPauses) {
    Window w;
    if (!w.app->ok()) GTEST_SKIP() << "no offscreen window";
    VirtualPad first, second;
    ASSERT_TRUE(first.joystick && second.joystick) << SDL_GetError();
    w.Frames(10);  // both are seen as they arrive

    // The second is pressed first: it plays, the first is ignored.
    w.Tap(second, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    ASSERT_TRUE(w.Until([&] { return w.Points() == 1; })) << "D-pad left: a short hop, the run's first tap";
    w.Tap(first, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    w.Frames(40);
    EXPECT_EQ(w.Points(), 1) << "the other pad does not play";
    w.Tap(second, SDL_CONTROLLER_BUTTON_B);
    EXPECT_TRUE(w.Until([&] { return w.Points() == 3; })) << "B: a long hop";

    w.Tap(second, SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(w.Until([&] { return w.app->paused(); }));
    w.Tap(second, SDL_CONTROLLER_BUTTON_START);
    EXPECT_TRUE(w.Until([&] { return !w.app->paused(); }));
    second.Unplug();
    EXPECT_TRUE(w.Until([&] { return w.app->paused(); })) << "the pad that played went away mid-run";

    // Now the first plays: Start resumes, and short hops run into a gap.
    w.Tap(first, SDL_CONTROLLER_BUTTON_START);
    ASSERT_TRUE(w.Until([&] { return !w.app->paused(); }));
    auto over = [&] { return w.world.Snapshot().game.gameOver; };
    for (int i = 0; i < 60 && !over(); ++i) {
        const int before = w.Points();
        w.Tap(first, SDL_CONTROLLER_BUTTON_X);
        ASSERT_TRUE(w.Until([&] { return over() || w.Points() > before; })) << "a short hop lands or falls";
        w.Frames(5);
    }
    // The ring comes onto restart once the game over's buttons are whole.
    ASSERT_TRUE(w.Until([&] { return w.Focus() == "ButtonGameOverRestart" && w.Offered("ButtonMask"); }))
        << "focused: " << w.Focus();
    // On the game over the D-pad walks the focus (restart, then masks) and A presses.
    w.Tap(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    ASSERT_TRUE(w.Until([&] { return w.Focus() == "ButtonMask"; })) << "focused: " << w.Focus();
    w.Tap(first, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(w.Until([&] { return w.Focus() == "ButtonCloseMask"; })) << "the shop opened; focused: " << w.Focus();
    EXPECT_EQ(w.world.sceneLoads(), 1);
}
