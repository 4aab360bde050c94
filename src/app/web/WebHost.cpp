#include "app/web/WebHost.h"

#include <algorithm>
#include <cmath>

#include "app/core/Trace.h"
#include "game/port/GamePort.h"

namespace Corvala::Skerrit::App {

namespace {
constexpr float kFirstFrame = 1.f / 60.f;  // no earlier timestamp to measure from
// A cancelled or forgotten touch lifts here, away from every button, so it clicks nothing.
constexpr Engine::Vec2 kNowhere{-1e6f, -1e6f};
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
    draw_.Encode(list_);
}

int WebHost::EngineId(int browserId, bool create) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == browserId) return int(i) + 1;
    if (!create) return -1;
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] == -1) {
            fingers_[i] = browserId;
            return int(i) + 1;
        }
    fingers_.push_back(browserId);
    return int(fingers_.size());
}

void WebHost::Pointer(PointerKind kind, int browserId, float x, float y) {
    if (browserId < 0) return;
        Engine::Vec2 p{x, y};
    if (kind == PointerKind::Down) {
        if (hidden_) return;
        if (EngineId(browserId, false) > 0) return;  // already down: a repeated event
        world_.PointerDown(EngineId(browserId, true), p);
        return;
    }
    int id = EngineId(browserId, false);
    if (id < 0) return;
    if (kind == PointerKind::Move) {
        world_.PointerMove(id, p);
        return;
    }
    world_.PointerUp(id, kind == PointerKind::Cancel ? kNowhere : p);
    fingers_[size_t(id - 1)] = -1;
}

void WebHost::LiftAll() {
        for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingers_[i] != -1) {
            world_.PointerUp(int(i) + 1, kNowhere);
            fingers_[i] = -1;
        }
}

void WebHost::Resize(int width, int height) { world_.SetWindowSize(width, height); }

void WebHost::SetHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (hidden) {
        LiftAll();
        world_.FocusLost();
        Flush();
    } else {
        lastMs_ = -1;  // the time away is not a frame
        world_.FocusGained();
    }
}

void WebHost::Flush() { world_.store().Flush(); }

std::string WebHost::SnapshotJson() { return App::SnapshotJson(world_.Snapshot()); }

}  // namespace Corvala::Skerrit::App
