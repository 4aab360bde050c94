// The window's gamepads through SDL's game controller API: every controller plugged in, at
// start or later, is opened; the first one whose button goes down plays, and the others are
// ignored until it goes away. Its buttons go to HostControls::Pad; its rumble follows the
// hosts' rumble requests.
#pragma once
#include <SDL.h>

#include <vector>

#include "app/core/HostControls.h"

namespace Corvala::Skerrit::App {

class SdlGamepads {
public:
    // Starts SDL's controller subsystem (false when it cannot).
    SdlGamepads();
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // A controller event: added, removed, a button. True when it was one.
    bool Handle(const SDL_Event& e, HostControls& controls);
    // Shakes the pad that plays (nothing without one, or one without a motor).
    void Rumble(const HostControls::Rumble& r);
    // The instance id of the pad that plays, -1 for none.
    SDL_JoystickID playing() const { return playing_; }
    static PadButton ButtonOf(Uint8 sdlButton);

private:
    void Open(int deviceIndex);
    bool ok_ = false;
    std::vector<SDL_GameController*> open_;
    SDL_JoystickID playing_ = -1;
};

}  // namespace Corvala::Skerrit::App
