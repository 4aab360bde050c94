// What the window and the page do alike with a player's hands: fingers from the host's own
// ids, the keys, a gamepad's buttons, the focus among a screen's buttons and the pause with
// its "paused" line. ←/→ and A/D hop as a tap on that half would, but never press a button
// under it; Up/Down and Tab/Shift+Tab move the focus, Enter and Space press the focused
// button; P pauses, and so does Escape, except where it closes the shop or the rate prompt.
// A tap while the line shows only resumes; it reaches nothing in the game.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/World.h"
#include "engine/core/Input.h"
#include "engine/render/RenderList.h"

namespace Corvala::Skerrit::App {

class ShareOffer;

// The numbers are the page's too (web/skerrit.js).
enum class HostKey {
    Other = 0,
    Left = 1,
    Right = 2,
    A = 3,
    D = 4,
    P = 5,
    Escape = 6,
    Enter = 7,
    Up = 8,
    Down = 9,
    Tab = 10,
    BackTab = 11,  // Shift+Tab
    Space = 12,
};

// A gamepad's buttons, named by where they sit on a common controller (A the bottom face
// button, B the right, X the left, Y the top). The page's numbers too.
enum class PadButton {
    Other = 0,
    A = 1,
    B = 2,
    X = 3,
    Y = 4,
    LeftShoulder = 5,
    RightShoulder = 6,
    Start = 7,
    Up = 8,
    Down = 9,
    Left = 10,
    Right = 11,
};

class HostControls {
public:
    // Why the game cannot be played just now; any of them pauses it.
    // Sideways: a phone held on its side, which the page asks to turn upright.
    enum Away : unsigned { Unfocused = 1, Hidden = 2, NoDrawing = 4, Sideways = 8 };
    // The engine id of the key standing in for a finger on the left half; the right is one
    // more. The game's alone: the UI never sees them.
    static constexpr int kKeyPointer = Engine::kGameOnlyPointer;
    // The finger of Enter, Space, Escape or the pad's A, on the button it presses.
    static constexpr int kButtonKeyPointer = Engine::kGameOnlyPointer - 1;

    explicit HostControls(World& world) : world_(world) {}

    // `hostId` is whatever the host calls the finger (SDL's finger, the page's pointer id); the
    // game sees small ids from 1, freed slots reused. Positions in screen pixels.
    void PointerDown(int64_t hostId, Engine::Vec2 p);
    void PointerMove(int64_t hostId, Engine::Vec2 p);
    void PointerUp(int64_t hostId, Engine::Vec2 p);
    // The finger lifts away from every button, so it clicks nothing.
    void PointerCancel(int64_t hostId);
    // A key went down or up; repeats of a held key are ignored, except that a held Up, Down or
    // Tab goes on moving the focus.
    void Key(HostKey key, bool down, bool repeat = false);
    // A button of the gamepad that plays went down or up. D-pad left/right hop, unless a
    // screen of buttons shows: there the D-pad moves the focus and A presses. The shoulders,
    // X and B always hop; Start pauses and resumes.
    void Pad(PadButton button, bool down);
    // The gamepad that played went away: whatever it held lifts, and a run pauses.
    void PadGone();

    // The player cannot see or reach the game for `why`. On the way back, `waitForTap` keeps it
    // paused, the line showing, until the player taps (or presses P); otherwise it goes on.
    void SetAway(Away why, bool away, bool waitForTap);
    bool away() const { return away_ != 0; }
    // The player's pause (P, Escape, Start, or a return that waits for a tap): the line shows.
    bool held() const { return held_; }
    bool paused() const { return away_ != 0 || held_; }
    // The "paused" line is drawn: the player's pause, but never over an ad card (the card
    // holds the game itself; a pause begun in the frame the card came up waits under it).
    bool showsPauseLine() { return held_ && !world_.fullScreenAd(); }
    void TogglePause() { SetHeld(!held_); }

    // How the pad should shake for the sounds heard since the last call: lightly for a
    // diamond, a little more for the death's jingle; nothing for a hop. Both hosts ask once a
    // frame, after the world's frame.
    struct Rumble {
        float strength = 0;  // 0 to 1
        int ms = 0;          // 0: none
    };
    Rumble TakeRumble();

    // The host's "share" (ShareOffer), while it shows beside the game over's buttons, joins
    // the focus where reading order puts it among them; Enter, Space or A on it calls `press`,
    // and the game never sees that press.
    void OfferShare(const ShareOffer* offer, std::function<void()> press);
    static constexpr const char* kShare = "share";  // its name among the focused buttons
    // The buttons the focus walks now: the screen's (World::PressableButtons) and the share.
    World::ButtonScreen Buttons();

    // The button that has the focus now, as laid out now: the screen's first until a key or
    // the pad moves it. None during a run.
    std::optional<UiItem> Focused();
    // A ring around the focused button, over a built frame (before any "paused" line).
    void AddFocusRing(Engine::RenderList& list);
    // The ring's look round `r`, for a host's own lone button.
    static void AddRing(Engine::RenderList& list, const Engine::Rect2& r);
    // A dimming veil and one line of text ("paused"), over a built frame.
    static void AddLine(Engine::RenderList& list, const char* text);

private:
    enum Source : unsigned { FromKeys = 1, FromPad = 2 };
    int EngineId(int64_t hostId, bool create);
    void LiftAll();
    void SetHeld(bool held);
    void Changed(bool wasPaused);
    // A finger on the middle of a half, for the game alone, held while any source holds it.
    void Hop(int side, unsigned source, bool down);
    // The press of a button under kButtonKeyPointer: down on `item`, up where it went down.
    void Press(const std::optional<UiItem>& item, int by, bool down);
    void MoveFocus(int step);
    // Where the focus is on `screen` (the first button when it was elsewhere), as an index.
    size_t FocusIn(const World::ButtonScreen& screen);

    World& world_;
    std::vector<int64_t> fingers_;  // host id per engine id - 1
    std::vector<bool> used_;        // the slot holds a finger now
    unsigned hopHeld_[2] = {0, 0};  // Source bits per side
    int pressBy_ = 0;               // what holds the button press down: a HostKey, or 100 + a PadButton
    Engine::Vec2 pressAt_;
    // The focus, by the screen it is on, the button's name and which of that name it is.
    std::string focusLayer_, focusName_;
    int focusNth_ = 0;
    unsigned away_ = 0;
    bool held_ = false;
    size_t soundsSeen_ = 0;
    const ShareOffer* share_ = nullptr;
    std::function<void()> sharePress_;
};

}  // namespace Corvala::Skerrit::App
