/*
 * Plays scripted taps from the runtime's after-frame hook. The hook lifts the fingers of the frame
 * just run and then puts down those due in the next, so each finger stays down for one frame.
 */
#include "app/core/TapPlayer.h"

#include <algorithm>

#include "app/core/HeadlessRun.h"

namespace Corvala::Skerrit::App {

TapPlayer::TapPlayer(World& world, std::vector<ScriptedTap> taps) : world_(world), taps_(std::move(taps)) {
    // PutDown only walks forward, so the taps must be in frame order; the stable sort keeps the
    // given order within a frame.
    std::stable_sort(taps_.begin(), taps_.end(),
                     [](const ScriptedTap& a, const ScriptedTap& b) { return a.frame < b.frame; });
    Engine::Runtime& rt = world_.runtime();
    previousAfterFrame_ = std::move(rt.afterFrame);
    rt.afterFrame = [this] { AfterFrame(); };
    PutDown(rt.time().frameCount + 1);
}

TapPlayer::~TapPlayer() { world_.runtime().afterFrame = std::move(previousAfterFrame_); }

void TapPlayer::AfterFrame() {
    if (previousAfterFrame_) previousAfterFrame_();
    Engine::Runtime& rt = world_.runtime();
    for (const Finger& f : down_) world_.PointerUp(f.id, f.at);
    down_.clear();
    PutDown(rt.time().frameCount + 1);
}

void TapPlayer::PutDown(long long frame) {
    while (next_ < taps_.size() && taps_[next_].frame < frame) ++next_;  // already past
    for (; next_ < taps_.size() && taps_[next_].frame == frame; ++next_) {
        // The place is resolved as the finger goes down, against the world as it then stands.
        TapPoint p = ResolveTap(taps_[next_], world_);
        Finger f{nextFinger_++, {p.x, p.y}};
        world_.PointerDown(f.id, f.at);
        down_.push_back(f);
    }
}

}  // namespace Corvala::Skerrit::App
