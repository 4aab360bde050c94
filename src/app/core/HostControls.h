// What the window and the page do alike with a player's hands: fingers from the host's own
// ids, the keys (←/→ and A/D hop as a tap on that half would, but never press a button under
// it; Enter presses the button the screen offers first; P and Escape pause) and the pause
// with its "paused" line. A tap while the line shows only resumes; it reaches nothing in the
// game.
#pragma once
#include <cstdint>
#include <vector>

#include "app/core/World.h"
#include "engine/core/Input.h"
#include "engine/render/RenderList.h"

namespace Corvala::Skerrit::App {

// The numbers are the page's too (web/skerrit.js).
enum class HostKey { Other = 0, Left = 1, Right = 2, A = 3, D = 4, P = 5, Escape = 6, Enter = 7 };

class HostControls {
public:
    // Why the game cannot be played just now; any of them pauses it.
    // Sideways: a phone held on its side, which the page asks to turn upright.
    enum Away : unsigned { Unfocused = 1, Hidden = 2, NoDrawing = 4, Sideways = 8 };
    // The engine id of the key standing in for a finger on the left half; the right is one
    // more. The game's alone: the UI never sees them.
    static constexpr int kKeyPointer = Engine::kGameOnlyPointer;
    // Enter's finger, on the button it presses.
    static constexpr int kButtonKeyPointer = Engine::kGameOnlyPointer - 1;

    explicit HostControls(World& world) : world_(world) {}

    // `hostId` is whatever the host calls the finger (SDL's finger, the page's pointer id); the
    // game sees small ids from 1, freed slots reused. Positions in screen pixels.
    void PointerDown(int64_t hostId, Engine::Vec2 p);
    void PointerMove(int64_t hostId, Engine::Vec2 p);
    void PointerUp(int64_t hostId, Engine::Vec2 p);
    // The finger lifts away from every button, so it clicks nothing.
    void PointerCancel(int64_t hostId);
    // A key went down or up; repeats of a held key are ignored.
    void Key(HostKey key, bool down, bool repeat = false);

    // The player cannot see or reach the game for `why`. On the way back, `waitForTap` keeps it
    // paused, the line showing, until the player taps (or presses P); otherwise it goes on.
    void SetAway(Away why, bool away, bool waitForTap);
    bool away() const { return away_ != 0; }
    // The player's pause (P, Escape, or a return that waits for a tap): the line shows.
    bool held() const { return held_; }
    bool paused() const { return away_ != 0 || held_; }
    // The "paused" line is drawn: the player's pause, but never over an ad card (the card
    // holds the game itself; a pause begun in the frame the card came up waits under it).
    bool showsPauseLine() { return held_ && !world_.fullScreenAd(); }
    void TogglePause() { SetHeld(!held_); }

    // A dimming veil and one line of text ("paused"), over a built frame.
    static void AddLine(Engine::RenderList& list, const char* text);

private:
    int EngineId(int64_t hostId, bool create);
    void LiftAll();
    void SetHeld(bool held);
    void Changed(bool wasPaused);

    World& world_;
    std::vector<int64_t> fingers_;  // host id per engine id - 1
    std::vector<bool> used_;        // the slot holds a finger now
    bool keyDown_[2] = {false, false};
    bool enterDown_ = false;
    Engine::Vec2 enterAt_;
    unsigned away_ = 0;
    bool held_ = false;
};

}  // namespace Corvala::Skerrit::App
