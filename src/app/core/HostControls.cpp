#include "app/core/HostControls.h"

#include <algorithm>

namespace Corvala::Skerrit::App {

namespace {
constexpr Engine::Vec2 kNowhere{-1e6f, -1e6f};  // away from every button
}  // namespace

int HostControls::EngineId(int64_t hostId, bool create) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (used_[i] && fingers_[i] == hostId) return int(i) + 1;
    if (!create) return -1;
    size_t slot = size_t(std::find(used_.begin(), used_.end(), false) - used_.begin());
    if (slot == used_.size()) {
        fingers_.push_back(hostId);
        used_.push_back(true);
    } else {
        fingers_[slot] = hostId;
        used_[slot] = true;
    }
    return int(slot) + 1;
}

void HostControls::PointerDown(int64_t hostId, Engine::Vec2 p) {
    if (away_) return;
    if (held_) {
        SetHeld(false);  // this tap only resumes, unless it is meant for a card hiding the line
        if (!world_.fullScreenAd()) return;
    }
    if (EngineId(hostId, false) > 0) return;  // already down: a repeated event
    world_.PointerDown(EngineId(hostId, true), p);
}

void HostControls::PointerMove(int64_t hostId, Engine::Vec2 p) {
    if (int id = EngineId(hostId, false); id > 0) world_.PointerMove(id, p);
}

void HostControls::PointerUp(int64_t hostId, Engine::Vec2 p) {
    int id = EngineId(hostId, false);
    if (id < 0) return;
    world_.PointerUp(id, p);
    used_[size_t(id - 1)] = false;
}

void HostControls::PointerCancel(int64_t hostId) { PointerUp(hostId, kNowhere); }

void HostControls::Key(HostKey key, bool down, bool repeat) {
    if (down && repeat) return;
    if (key == HostKey::P || key == HostKey::Escape) {
        // An ad card already holds the game: no pause over it.
        if (down && !away_ && !world_.fullScreenAd()) TogglePause();
        return;
    }
    if (key == HostKey::Enter) {
        if (!down) {
            if (enterDown_) world_.PointerUp(kButtonKeyPointer, enterAt_);
            enterDown_ = false;
            return;
        }
        if (away_ || enterDown_) return;
        if (held_) {
            SetHeld(false);  // as a tap: it only resumes, unless a card hides the line
            if (!world_.fullScreenAd()) return;
        }
        if (auto p = world_.MainButtonPoint()) {
            enterAt_ = *p;
            enterDown_ = true;
            world_.PointerDown(kButtonKeyPointer, *p);
        }
        return;
    }
    const int side = (key == HostKey::Left || key == HostKey::A)    ? 0
                     : (key == HostKey::Right || key == HostKey::D) ? 1
                                                                    : -1;
    if (side < 0 || keyDown_[side] == down || (down && paused())) return;
    keyDown_[side] = down;
    // A key is a finger in the middle of its half of the game, for the game alone: a button
    // lying there is not pressed.
    const Engine::Vec2 p = world_.HalfPoint(side == 1);
    if (down)
        world_.PointerDown(kKeyPointer + side, p);
    else
        world_.PointerUp(kKeyPointer + side, p);
}

void HostControls::LiftAll() {
    for (size_t i = 0; i < used_.size(); ++i)
        if (used_[i]) {
            world_.PointerUp(int(i) + 1, kNowhere);
            used_[i] = false;
        }
    for (int side = 0; side < 2; ++side)
        if (keyDown_[side]) {
            world_.PointerUp(kKeyPointer + side, kNowhere);
            keyDown_[side] = false;
        }
    if (enterDown_) {
        world_.PointerUp(kButtonKeyPointer, kNowhere);
        enterDown_ = false;
    }
}

void HostControls::SetAway(Away why, bool away, bool waitForTap) {
    const bool was = paused();
    const unsigned before = away_;
    away_ = away ? (away_ | why) : (away_ & ~unsigned(why));
    if (away_ && !before) LiftAll();
    if (!away_ && before && waitForTap && !world_.fullScreenAd()) held_ = true;
    Changed(was);
}

void HostControls::SetHeld(bool held) {
    const bool was = paused();
    held_ = held;
    Changed(was);
}

void HostControls::Changed(bool wasPaused) {
    if (paused() && !wasPaused) world_.FocusLost();
    if (!paused() && wasPaused) world_.FocusGained();
}

void HostControls::AddLine(Engine::RenderList& list, const char* text) {
    Engine::DrawItem veil;
    const float w = float(list.width), h = float(list.height);
    veil.corners[0] = {0, 0};
    veil.corners[1] = {w, 0};
    veil.corners[2] = {w, h};
    veil.corners[3] = {0, h};
    veil.color = {0, 0, 0, 0.45f};
    list.items.push_back(veil);
    Engine::DrawItem line;
    line.kind = Engine::DrawItem::Kind::Text;
    line.text = text;
    line.fontPx = std::max(16.f, h * 0.05f);
    line.corners[0] = {0, h * 0.45f};
    line.corners[2] = {w, h * 0.55f};
    line.color = Engine::Color::White();
    list.items.push_back(line);
}

}  // namespace Corvala::Skerrit::App
