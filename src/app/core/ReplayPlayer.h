#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/core/ReplayFormat.h"

namespace Corvala::Skerrit::App {

struct WorldOptions;

// Plays a replay into a world. Make the world from OptionsFor, then Begin, then Step until
// Done; a check that fails stops the play with one line in error.
class ReplayPlayer {
public:
    ReplayPlayer(World& world, const Replay& replay);

    // The world a replay starts in: its seed, screen, ads, and saves in memory.
    static WorldOptions OptionsFor(const Replay& replay);
    // Puts the world in the first scene's start and loads the game.
    void Begin();
    bool Done() const { return done_; }
    // The time step of the next frame.
    float NextDt() const;
    // The real time a playback waits before the next frame: its step as far as the world
    // takes it (the runtime caps a stall), so a recorded step of any length is reached.
    float NextWait() const;
    // Gives the next frame's events and steps it; false (error set) when the run came out
    // differently from the recording. The host moves the mixer on.
    bool Step(std::string& error);
    long long framesPlayed() const { return played_; }
    // Playing at the recording's own pace, as the window and the page do: adds realSeconds to
    // the time owed and steps the frames it reaches (each waits NextWait, so a long recorded
    // step is played, not skipped), at most `most`; `stepped(dt)` follows each (the host
    // moves the mixer). Owed more than `mostBehind` after that (a host that stalled), it lets
    // the rest go rather than race. False, with error set, as Step.
    bool PlayFor(double realSeconds, int most, double mostBehind, std::string& error,
                 const std::function<void(float dt)>& stepped = {});

private:
    void Apply(const ReplayEvent& e);
    bool EndOfScene(std::string& error);

    World& world_;
    const Replay& replay_;
    size_t scene_ = 0, frame_ = 0;
    uint32_t repeatDone_ = 0;
    long long played_ = 0;
    double owed_ = 0;  // real time not yet stepped
    bool done_ = false;
};
}  // namespace Corvala::Skerrit::App
