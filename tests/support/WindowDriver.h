// A window of the game played by a test as a person would: SDL's virtual gamepads and key
// events pushed into SDL's queue, each step waiting on what it brings about. SDL's offscreen
// video driver, or the one SKERRIT_TEST_VIDEO names (x11 under Xvfb, to look at the window).
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/World.h"
#include "app/sdl/DesktopApp.h"
#include "engine/core/Log.h"

namespace Corvala::Testing {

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
    Skerrit::App::World world;
    std::unique_ptr<Skerrit::App::DesktopApp> app;
    explicit Window(Skerrit::App::WorldOptions wo = {}, Skerrit::App::DesktopOptions o = {}) : world(std::move(wo)) {
        Engine::Log::SetEcho(false);
        const char* video = std::getenv("SKERRIT_TEST_VIDEO");
        setenv("SDL_VIDEODRIVER", video ? video : "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // An offscreen window never has the focus, without which SDL keeps a pad's buttons back.
        setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        o.vsync = false;
        app = std::make_unique<Skerrit::App::DesktopApp>(o, world, [](Skerrit::App::World& w) { w.LoadGame(); });
        world.SetHoldWall(true);
    }
    ~Window() {
        app.reset();
        Engine::Log::SetEcho(true);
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
    void Key(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = key;
            e.key.keysym.mod = mod;
            SDL_PushEvent(&e);
            Frames(2);
        }
    }
    // The name of the button the ring is on, "" for none.
    std::string Focus() {
        const std::optional<Skerrit::App::UiItem> item = app->focused();
        return item ? item->name : "";
    }
    Skerrit::GameSnapshot Game() { return world.Snapshot().game; }
    bool Offered(const char* name) {
        for (const Skerrit::App::UiItem& item : world.PressableButtons().buttons)
            if (item.name == name) return true;
        return false;
    }
};

}  // namespace Corvala::Testing
