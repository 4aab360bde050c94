// The browser host over the World, without the browser: the page's script hands it animation
// frames, pointer events, the canvas size and the page's visibility, and takes back a packed
// render list and sound samples. Kept free of Emscripten so native tests drive it as the page does.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/World.h"
#include "app/web/WebDraw.h"
#include "engine/render/RenderList.h"

namespace Corvala::Skerrit::App {

class WebHost {
public:
    // Sound is kept this far ahead of the output (frames at the mixer's rate).
    static constexpr int kAudioAheadFrames = Engine::AudioMixer::kOutputRate * 80 / 1000;
    enum class PointerKind { Down = 0, Move = 1, Up = 2, Cancel = 3 };

    explicit WebHost(WorldOptions options);
    WebHost(const WebHost&) = delete;

    World& world() { return world_; }
    void Start() { world_.LoadGame(); }

    // One animation frame at the browser's timestamp `nowMs`. `audioQueued` is how many frames
    // the sound output still holds, or -1 while there is none (before the first tap, or no
    // WebAudio): then the mixer only advances with time. Afterwards draw() and audio() hold
    // this frame's drawing and samples.
    void Frame(double nowMs, int audioQueued);
    const WebDrawEncoder& draw() const { return draw_; }
    WebDrawEncoder& draw() { return draw_; }
    Engine::Color clearColor() const { return list_.clear; }
    const std::vector<int16_t>& audio() const { return audio_; }  // stereo, interleaved

    // Pointer events in canvas pixels; browser pointer ids become the engine's small ids.
    void Pointer(PointerKind kind, int browserId, float x, float y);
    // The whole canvas: the World letterboxes a wide one.
    void Resize(int width, int height);
    // Hidden: the game pauses as on a lost focus, held fingers lift and the saves are written.
    void SetHidden(bool hidden);
    bool hidden() const { return hidden_; }
    // The page is going away (or may be frozen): write the saves now.
    void Flush();
    // Keeps the spike wall still, also across scene loads: for tests that tap at the pace of
    // a browser driven from outside rather than a player's.
    void HoldWall(bool hold) { world_.SetHoldWall(hold); }

    std::string SnapshotJson();

private:
    int EngineId(int browserId, bool create);
    void LiftAll();

    World world_;
    Engine::RenderList list_;
    WebDrawEncoder draw_;
    std::vector<int16_t> audio_;
    std::vector<int> fingers_;  // browser id per engine id - 1; -1 for a free slot
    double lastMs_ = -1;
    bool hidden_ = false;
};

}  // namespace Corvala::Skerrit::App
