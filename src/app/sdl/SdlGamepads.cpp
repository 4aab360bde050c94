/*
 * Turns SDL controller events into button calls on HostControls for one playing pad at a time.
 * Added and removed events keep the list of open controllers, and the first press while no pad
 * plays picks the one listened to. Rumble goes to that same pad.
 */
#include "app/sdl/SdlGamepads.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace Corvala::Skerrit::App {

SdlGamepads::SdlGamepads() {
    ok_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!ok_) Engine::Log::Warning(std::string("no gamepads: ") + SDL_GetError());
    // Those plugged in already arrive as added events too, at the first poll.
}

SdlGamepads::~SdlGamepads() {
    // The controllers are closed while their subsystem still runs; it is quit only if the
    // constructor started it.
    for (SDL_GameController* c : open_) SDL_GameControllerClose(c);
    if (ok_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlGamepads::Open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // A device index shifts as pads come and go, while the instance id stays with one connection,
    // so duplicates are found by id.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* c : open_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;  // seen already
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) open_.push_back(c);
}

PadButton SdlGamepads::ButtonOf(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::Right;
        default: return PadButton::Other;
    }
}

bool SdlGamepads::Handle(const SDL_Event& e, HostControls& controls) {
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: Open(e.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            const SDL_JoystickID id = e.cdevice.which;  // an instance id here
            auto gone = std::find_if(open_.begin(), open_.end(), [id](SDL_GameController* c) {
                return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
            });
            if (gone != open_.end()) {
                SDL_GameControllerClose(*gone);
                open_.erase(gone);
            }
            // Checked even when the pad was not in the list, so a lost pad cannot go on holding
            // the play.
            if (id == playing_) {
                playing_ = -1;  // the next pad pressed plays
                controls.PadGone();
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            // Only a press claims the play. If pad 3 presses first, the buttons of pad 5 are
            // swallowed until pad 3 is removed and pad 5 presses again.
            if (playing_ < 0 && down) playing_ = e.cbutton.which;
            if (e.cbutton.which == playing_) controls.Pad(ButtonOf(e.cbutton.button), down);
            return true;
        }
        default: return false;
    }
}

void SdlGamepads::Rumble(const HostControls::Rumble& r) {
    if (r.ms <= 0 || playing_ < 0) return;
    SDL_GameController* c = SDL_GameControllerFromInstanceID(playing_);
    if (!c) return;
    // Clamped first, since a value over 1 would not fit 16 bits; 0.5 gives 32767, the fraction
    // being cut off.
    const auto strength = Uint16(std::clamp(r.strength, 0.f, 1.f) * 65535.f);
    SDL_GameControllerRumble(c, strength, strength, Uint32(r.ms));  // no motor: nothing
}

}  // namespace Corvala::Skerrit::App
