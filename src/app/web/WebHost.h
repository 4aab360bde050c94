// The browser host over the World, without the browser: the page's script hands it animation
// frames, pointer events, the canvas size and the page's visibility, and takes back a packed
// render list and sound samples. Kept free of Emscripten so native tests drive it as the page does.
#pragma once
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/HostControls.h"
#include "app/core/Replay.h"
#include "app/core/ShareOffer.h"
#include "app/core/World.h"
#include "app/web/WebDraw.h"
#include "engine/render/RenderList.h"

namespace Corvala::Skerrit::App {

class WebHost {
public:
    // Sound is kept this far ahead of the output (frames at the mixer's rate): the page plays it
    // on the audio thread, so a main thread stalled for a quarter of a second leaves no gap.
    static constexpr int kAudioAheadFrames = Engine::AudioMixer::kOutputRate * 300 / 1000;
    enum class PointerKind { Down = 0, Move = 1, Up = 2, Cancel = 3 };
    // The browser's key codes (KeyboardEvent.code) for the host's keys; the build writes the
    // table into the page's script.
    struct BrowserKey {
        const char* code;
        HostKey key;
    };
    static constexpr BrowserKey kBrowserKeys[] = {{"ArrowLeft", HostKey::Left}, {"ArrowRight", HostKey::Right},
                                                  {"KeyA", HostKey::A},         {"KeyD", HostKey::D},
                                                  {"KeyP", HostKey::P},         {"Escape", HostKey::Escape},
                                                  {"Enter", HostKey::Enter},    {"NumpadEnter", HostKey::Enter},
                                                  {"ArrowUp", HostKey::Up},     {"ArrowDown", HostKey::Down},
                                                  {"Tab", HostKey::Tab},        {"Shift+Tab", HostKey::BackTab},
                                                  {"Space", HostKey::Space}};
    // The Gamepad API's standard layout (its button indices) for the pad's buttons; written
    // into the page's script as the keys are.
    struct BrowserPadButton {
        int index;
        PadButton button;
    };
    static constexpr BrowserPadButton kBrowserPadButtons[] = {{0, PadButton::A},
                                                              {1, PadButton::B},
                                                              {2, PadButton::X},
                                                              {3, PadButton::Y},
                                                              {4, PadButton::LeftShoulder},
                                                              {5, PadButton::RightShoulder},
                                                              {9, PadButton::Start},
                                                              {12, PadButton::Up},
                                                              {13, PadButton::Down},
                                                              {14, PadButton::Left},
                                                              {15, PadButton::Right}};

    explicit WebHost(WorldOptions options);
    WebHost(const WebHost&) = delete;

    World& world() { return world_; }
    void Start() { world_.LoadGame(); }
    // Makes a short piece of the sounds that are otherwise made when first heard (the music);
    // true once they are made. The page calls it between frames from the start, so no frame
    // pays for it; till it is made the music is silent where it plays, keeping its place.
    bool PrepareSounds();
    // Plays a replay instead (the host made from ReplayPlayer::OptionsFor(replay)): the page's
    // pointers, size and focus reach nothing; hidden holds the playback still.
    void StartPlayback(Replay replay);
    // Plays back this many times faster than it was played (1 to 16; tests).
    void SetPlaybackSpeed(float speed) { playbackSpeed_ = std::clamp(speed, 1.f, 16.f); }
    // "playing", "ended", or the line saying how the replay came out differently.
    const std::string& playbackState() const { return playbackState_; }
    bool playingBack() const { return player_ != nullptr; }
    // The host's two buttons: "share" on the game-over screen of a new best, "play" once a
    // replay has played (a game of the player's own). Each takes its press from the game and
    // is taken once by the page, which acts on it (TakeShare, TakePlay).
    const std::optional<Engine::Rect2>& shareRect() const { return share_.rect(); }
    const std::optional<Engine::Rect2>& playRect() const { return playRect_; }
    bool TakeShare() { return std::exchange(sharePressed_, false); }
    bool TakePlay() { return std::exchange(playPressed_, false); }

    // One animation frame at the browser's timestamp `nowMs`. `audioQueued` is how many frames
    // the sound output still holds, or -1 while there is none (before the first tap, or no
    // WebAudio): then the mixer only advances with time. Afterwards draw() and audio() hold
    // this frame's drawing and samples.
    void Frame(double nowMs, int audioQueued);
    const WebDrawEncoder& draw() const { return draw_; }
    WebDrawEncoder& draw() { return draw_; }
    Engine::Color clearColor() const { return list_.clear; }
    const std::vector<int16_t>& audio() const { return audio_; }  // stereo, interleaved
    // The buzz this frame asks of a phone, in milliseconds (0: none), from the sounds it
    // started: a short one for a diamond, a longer one for the game-over jingle, none for a
    // hop. None while a replay plays: the run in the hand is not the player's.
    int pulseMs() const { return pulseMs_; }
    static constexpr int kDiamondPulseMs = 30;
    static constexpr int kDeathPulseMs = 250;

    // Pointer events in canvas pixels; browser pointer ids become the engine's small ids.
    void Pointer(PointerKind kind, int browserId, float x, float y);
    // The whole canvas: the World letterboxes a wide one.
    void Resize(int width, int height);
    // Hidden: the game pauses as on a lost focus, held fingers lift and the saves are written.
    // Back, it stays paused with the "paused" line until the player taps.
    void SetHidden(bool hidden);
    bool hidden() const { return hidden_; }
    // The page held its frames for a while: the next frame is a nominal one, not the time held.
    void TimeAway() { lastMs_ = -1; }
    // During a replay the hands reach only "play" at its end, which has the ring: Enter,
    // Space or the pad's A press it.
    void Key(HostKey key, bool down, bool repeat) {
        if (!player_) controls_.Key(key, down, repeat);
        if (player_ && down && !repeat && (key == HostKey::Enter || key == HostKey::Space)) PressPlay();
    }
    // The gamepad that plays (the page picks the first one pressed) and its going away.
    void Pad(PadButton button, bool down) {
        if (!player_) controls_.Pad(button, down);
        if (player_ && down && button == PadButton::A) PressPlay();
    }
    void PadGone() {
        if (!player_) controls_.PadGone();
    }
    // What the last frame asks of the pad's motors.
    const HostControls::Rumble& rumble() const { return rumble_; }
    // The button the focus ring is round now, if any (for checks: the ring is drawn anyway).
    std::optional<UiItem> focused() { return player_ ? std::nullopt : controls_.Focused(); }
    // The drawing is gone (a lost WebGL context): nothing runs that the player cannot see, and
    // when it is back the game waits for a tap, as after a return.
    void SetDrawingLost(bool lost) {
        if (!player_) controls_.SetAway(HostControls::NoDrawing, lost, true);
    }
    // A phone on its side, the page asking for it upright: the game pauses and takes no taps;
    // upright again, it waits for a tap, as after a return.
    void SetSideways(bool sideways) {
        if (!player_) controls_.SetAway(HostControls::Sideways, sideways, true);
    }
    bool paused() const { return controls_.paused(); }
    // Nothing is lost if the page reloads now: no run is under way (the opening, or the
    // game-over screen) and no ad card is up.
    bool Idle();
    // The page is going away (or may be frozen): write the saves now.
    void Flush();
    // Keeps the spike wall still, also across scene loads: for tests that tap at the pace of
    // a browser driven from outside rather than a player's.
    void HoldWall(bool hold) {
        if (!player_) world_.SetHoldWall(hold);
    }

    std::string SnapshotJson();

private:
    void StepPlayback(float realDt);

    World world_;
    HostControls controls_{world_};
    HostControls::Rumble rumble_;
    Engine::RenderList list_;
    WebDrawEncoder draw_;
    std::vector<int16_t> audio_;
    double lastMs_ = -1;
    bool hidden_ = false;
    std::unique_ptr<Replay> replay_;
    std::unique_ptr<ReplayPlayer> player_;
    float playbackSpeed_ = 1;
    std::string playbackState_;
    ShareOffer share_{world_};
    bool sharePressed_ = false;
    std::optional<Engine::Rect2> playRect_;
    bool playPressed_ = false;
    void PressPlay() { playPressed_ = playPressed_ || playRect_.has_value(); }
    size_t soundsFelt_ = 0;  // the world's sounds read for pulses so far
    int pulseMs_ = 0;
};

}  // namespace Corvala::Skerrit::App
