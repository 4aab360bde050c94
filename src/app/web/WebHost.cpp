#include "app/web/WebHost.h"

#include <algorithm>
#include <cmath>

#include "app/core/Trace.h"
#include "game/port/GamePort.h"

namespace Corvala::Skerrit::App {

namespace {
constexpr float kFirstFrame = 1.f / 60.f;  // no earlier timestamp to measure from
}  // namespace

WebHost::WebHost(WorldOptions options) : world_(std::move(options)) {}

void WebHost::Frame(double nowMs, int audioQueued) {
    float dt = kFirstFrame;
    // Whole microseconds, as on the desktop: the page's timestamps are no finer, and the
    // replay of them stays small.
    if (lastMs_ >= 0) dt = float(double(std::llround(std::max(0.0, nowMs - lastMs_) * 1000.0)) / 1e6);
    lastMs_ = nowMs;
    world_.Frame(dt);  // the runtime caps a stall, as on the desktop

    Engine::AudioMixer& mixer = world_.mixer();
    audio_.clear();
    if (audioQueued < 0) {
        mixer.Advance(std::min(dt, world_.runtime().config().maxFrameTime));
    } else {
        int frames = kAudioAheadFrames - audioQueued;
        if (frames > 0) {
            audio_.resize(size_t(frames) * 2);
            mixer.Mix(audio_.data(), frames);
        }
    }

    world_.Draw(list_);
    if (controls_.held()) HostControls::AddPausedLine(list_);
    draw_.Encode(list_);
}

void WebHost::Pointer(PointerKind kind, int browserId, float x, float y) {
    if (browserId < 0) return;
    const Engine::Vec2 p{x, y};
    switch (kind) {
        case PointerKind::Down: controls_.PointerDown(browserId, p); break;
        case PointerKind::Move: controls_.PointerMove(browserId, p); break;
        case PointerKind::Up: controls_.PointerUp(browserId, p); break;
        case PointerKind::Cancel: controls_.PointerCancel(browserId); break;
    }
}

void WebHost::Resize(int width, int height) { world_.SetWindowSize(width, height); }

void WebHost::SetHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    controls_.SetAway(HostControls::Hidden, hidden, true);
    if (hidden)
        Flush();
    else
        lastMs_ = -1;  // the time away is not a frame
}

void WebHost::PrepareSounds() { GamePort::PrepareSounds(); }

bool WebHost::Idle() {
    return !GamePort::Snapshot(world_.scene()).ads.fullScreen && !GamePort::RunUnderWay(world_.scene());
}

void WebHost::Flush() { world_.store().Flush(); }

std::string WebHost::SnapshotJson() { return App::SnapshotJson(world_.Snapshot()); }

}  // namespace Corvala::Skerrit::App
