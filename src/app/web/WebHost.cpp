#include "app/web/WebHost.h"

#include <algorithm>
#include <cmath>

#include "app/core/Trace.h"
#include "engine/core/Log.h"
#include "game/port/GamePort.h"

namespace Corvala::Skerrit::App {

namespace {
constexpr float kFirstFrame = 1.f / 60.f;  // no earlier timestamp to measure from
}  // namespace

WebHost::WebHost(WorldOptions options) : world_(std::move(options)) {
    controls_.OfferShare(&share_, [this] { sharePressed_ = true; });
}

void WebHost::Frame(double nowMs, int audioQueued) {
    float dt = kFirstFrame;
    // Whole microseconds, as on the desktop: the page's timestamps are no finer, and the
    // replay of them stays small.
    if (lastMs_ >= 0) dt = float(double(std::llround(std::max(0.0, nowMs - lastMs_) * 1000.0)) / 1e6);
    lastMs_ = nowMs;
    rumble_ = {};
    if (player_) {
        StepPlayback(dt);
    } else {
        world_.Frame(dt);  // the runtime caps a stall, as on the desktop
        rumble_ = controls_.TakeRumble();
    }
    if (!player_) share_.AfterFrame();
    pulseMs_ = 0;
    world_.SoundsHeardSince(soundsFelt_, [this](const SoundStart& s) {
        if (player_) return;
        if (s.clip == "coin") pulseMs_ = std::max(pulseMs_, kDiamondPulseMs);
        if (s.clip == "gameover") pulseMs_ = std::max(pulseMs_, kDeathPulseMs);
    });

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
    if (!controls_.paused()) share_.Draw(list_);
    if (!player_) controls_.AddFocusRing(list_);  // the share may have it
    if (controls_.showsPauseLine()) HostControls::AddLine(list_, "paused");
    // As the window says it: a replay's end, or where it stopped; then a game of one's own.
    if (player_ && playbackState_ == "ended")
        HostControls::AddLine(list_, "end of the replay");
    else if (player_ && playbackState_ != "playing")
        HostControls::AddLine(list_, "the replay came out differently");
    if (player_ && playbackState_ != "playing") {
        playRect_ = ShareOffer::Button(list_, "play", {float(list_.width) * 0.5f, float(list_.height) * 0.62f},
                                       float(list_.height) * 0.06f);
        HostControls::AddRing(list_, *playRect_);
    }
    draw_.Encode(list_);
}

void WebHost::StartPlayback(Replay replay) {
    replay_ = std::make_unique<Replay>(std::move(replay));
    player_ = std::make_unique<ReplayPlayer>(world_, *replay_);
    player_->Begin();
    playbackState_ = "playing";
}

void WebHost::StepPlayback(float realDt) {
    // A page that draws few frames a second still plays at the recording's speed; behind by
    // more than a quarter of a second, it lets the rest go rather than race.
    if (hidden_ || player_->Done()) return;
    std::string error;
    if (!player_->PlayFor(double(realDt) * playbackSpeed_, int(30 * playbackSpeed_), 0.25 * playbackSpeed_, error)) {
        playbackState_ = error;
        Engine::Log::Error("replay: " + error);
        return;
    }
    if (player_->Done()) playbackState_ = "ended";
}

void WebHost::Pointer(PointerKind kind, int browserId, float x, float y) {
    if (browserId < 0) return;
    const Engine::Vec2 p{x, y};
    auto inside = [&p](const std::optional<Engine::Rect2>& r) {
        return r && p.x >= r->min.x && p.x <= r->max.x && p.y >= r->min.y && p.y <= r->max.y;
    };
    if (player_) {
        if (kind == PointerKind::Down && inside(playRect_)) playPressed_ = true;
        return;
    }
    if (kind == PointerKind::Down && !controls_.paused() && share_.Takes(p)) {
        sharePressed_ = true;
        return;
    }
    switch (kind) {
        case PointerKind::Down: controls_.PointerDown(browserId, p); break;
        case PointerKind::Move: controls_.PointerMove(browserId, p); break;
        case PointerKind::Up: controls_.PointerUp(browserId, p); break;
        case PointerKind::Cancel: controls_.PointerCancel(browserId); break;
    }
}

void WebHost::Resize(int width, int height) {
    if (!player_) world_.SetWindowSize(width, height);  // a replay keeps the window it was played in
}

void WebHost::SetHidden(bool hidden) {
    if (hidden == hidden_) return;
    hidden_ = hidden;
    if (player_) {
        lastMs_ = -1;
        return;
    }
    controls_.SetAway(HostControls::Hidden, hidden, true);
    if (hidden)
        Flush();
    else
        lastMs_ = -1;  // the time away is not a frame
}

bool WebHost::PrepareSounds() { return GamePort::PrepareSounds(); }

bool WebHost::Idle() {
    return !GamePort::Snapshot(world_.scene()).ads.fullScreen && !GamePort::RunUnderWay(world_.scene());
}

// The page may never come back: a run that has ended is saved now, as a quit would.
void WebHost::Flush() {
    GamePort::SaveEndedRun(world_.scene());
    world_.store().Flush();
}

std::string WebHost::SnapshotJson() { return App::SnapshotJson(world_.Snapshot()); }

}  // namespace Corvala::Skerrit::App
