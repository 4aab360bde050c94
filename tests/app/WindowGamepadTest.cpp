// The window's gamepads, through SDL's virtual joysticks in an offscreen window: hot-plugged,
// the first pressed plays, the D-pad hops in the run and walks the game over's buttons, A
// presses, and the pad that plays going away pauses the run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "app/core/World.h"
#include "app/sdl/DesktopApp.h"
#include "engine/core/Log.h"

using namespace Corvala::Skerrit::App;

namespace {

struct VirtualPad {
    int index = -1;
    SDL_Joystick* joystick = nullptr;
    VirtualPad() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        index = SDL_JoystickAttachVirtualEx(&d);
        if (index >= 0) joystick = SDL_JoystickOpen(index);
    }
    void Unplug() {
        if (!joystick) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
    ~VirtualPad() { Unplug(); }
    void Set(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0); }
};

struct Window {
    World world;
    std::unique_ptr<DesktopApp> app;
    Window() {
        Corvala::Engine::Log::SetEcho(false);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // An offscreen window never has the focus, without which SDL keeps a pad's buttons back.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        DesktopOptions o;
        o.vsync = false;
        app = std::make_unique<DesktopApp>(o, world, [](World& w) { w.LoadGame(); });
        world.SetHoldWall(true);
    }
    ~Window() {
        app.reset();
        Corvala::Engine::Log::SetEcho(true);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(app->Frame());
    }
    // A loaded machine makes frames late, so each step waits on what it should bring about,
    // with room for many seconds of frames, rather than on a count of frames.
    bool Until(const std::function<bool()>& done, int most = 1800) {
        for (int i = 0; i < most && !done(); ++i)
            if (!app->Frame()) return false;
        return done();
    }
    void Tap(VirtualPad& pad, SDL_GameControllerButton b) {
        pad.Set(b, true);
        Frames(2);
        pad.Set(b, false);
        Frames(2);
    }
    int Points() { return world.Snapshot().game.points; }
    bool Offered(const char* name) {
        for (const UiItem& item : world.PressableButtons().buttons)
            if (item.name == name) return true;
        return false;
    }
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
    ASSERT_TRUE(w.Until([&] { return w.app->focused() == "ButtonGameOverRestart" && w.Offered("ButtonMask"); }))
        << "focused: " << w.app->focused();
    // On the game over the D-pad walks the focus (restart, then masks) and A presses.
    w.Tap(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    ASSERT_TRUE(w.Until([&] { return w.app->focused() == "ButtonMask"; })) << "focused: " << w.app->focused();
    w.Tap(first, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(w.Until([&] { return w.app->focused() == "ButtonCloseMask"; }))
        << "the shop opened; focused: " << w.app->focused();
    EXPECT_EQ(w.world.sceneLoads(), 1);
}
