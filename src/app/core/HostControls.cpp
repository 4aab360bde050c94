#include "app/core/HostControls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/core/ShareOffer.h"
#include "game/port/GamePort.h"

namespace Corvala::Skerrit::App {

namespace {
constexpr Engine::Vec2 kNowhere{-1e6f, -1e6f};  // away from every button
}  // namespace

// The id is the slot index plus one, so a miss can be -1. Host fingers 70 and 90 become 1 and 2;
// once 70 lifts, the next new finger takes 1 again.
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
    // The slot is freed after the lift is sent; the next new finger may take it.
    used_[size_t(id - 1)] = false;
}

void HostControls::PointerCancel(int64_t hostId) { PointerUp(hostId, kNowhere); }

void HostControls::Key(HostKey key, bool down, bool repeat) {
    const bool moves = key == HostKey::Up || key == HostKey::Down || key == HostKey::Tab || key == HostKey::BackTab;
    if (down && repeat && !moves) return;
    switch (key) {
        case HostKey::P:
            // An ad card already holds the game: no pause over it.
            if (down && !away_ && !world_.fullScreenAd()) TogglePause();
            return;
        case HostKey::Escape: {
            // The shop's way out (the prompt has no close of its own); elsewhere, a pause.
            if (!down) {
                Press(std::nullopt, int(key), false);
                return;
            }
            if (away_ || world_.fullScreenAd()) return;
            if (!held_) {
                const World::ButtonScreen screen = world_.PressableButtons();
                if (!screen.buttons.empty()) {
                    const UiItem& first = screen.buttons[screen.first];
                    if (first.name == "ButtonCloseMask") {
                        Press(first, int(key), true);
                        return;
                    }
                }
            }
            TogglePause();
            return;
        }
        case HostKey::Enter:
        case HostKey::Space: Press(down ? Focused() : std::nullopt, int(key), down); return;
        case HostKey::Up:
        case HostKey::BackTab:
            if (down) MoveFocus(-1);
            return;
        case HostKey::Down:
        case HostKey::Tab:
            if (down) MoveFocus(1);
            return;
        case HostKey::Left:
        case HostKey::A: Hop(0, FromKeys, down); return;
        case HostKey::Right:
        case HostKey::D: Hop(1, FromKeys, down); return;
        case HostKey::Other: return;
    }
}

void HostControls::Pad(PadButton button, bool down) {
    const int by = 100 + int(button);
    switch (button) {
        case PadButton::Start:
            if (down && !away_ && !world_.fullScreenAd()) TogglePause();
            return;
        case PadButton::A: Press(down ? Focused() : std::nullopt, by, down); return;
        case PadButton::Up:
        case PadButton::Down:
            if (down) MoveFocus(button == PadButton::Up ? -1 : 1);
            return;
        case PadButton::Left:
        case PadButton::Right: {
            const int side = button == PadButton::Right ? 1 : 0;
            // On a screen of buttons the D-pad only moves the focus; what it held before
            // (a hop begun in the run) still lifts.
            if (down && !paused() && !world_.PressableButtons().buttons.empty()) {
                MoveFocus(side ? 1 : -1);
                return;
            }
            Hop(side, FromPad, down);
            return;
        }
        case PadButton::LeftShoulder:
        case PadButton::X: Hop(0, FromPad, down); return;
        case PadButton::RightShoulder:
        case PadButton::B: Hop(1, FromPad, down); return;
        case PadButton::Y:
        case PadButton::Other: return;
    }
}

void HostControls::PadGone() {
    for (int side = 0; side < 2; ++side)
        if (hopHeld_[side] & FromPad) Hop(side, FromPad, false);
    if (pressBy_ >= 100) Press(std::nullopt, pressBy_, false);
    // Mid-run, the player has lost their hands; on a screen of buttons nothing runs away.
    if (!paused() && !world_.fullScreenAd() && world_.PressableButtons().buttons.empty()) SetHeld(true);
}

void HostControls::Hop(int side, unsigned source, bool down) {
    const unsigned before = hopHeld_[side];
    if (down) {
        if (paused() || (before & source)) return;
        hopHeld_[side] |= source;
    } else {
        hopHeld_[side] &= ~source;
    }
    if (bool(before) == bool(hopHeld_[side])) return;
    // A finger in the middle of its half of the game, for the game alone: a button lying
    // there is not pressed.
    const Engine::Vec2 p = world_.HalfPoint(side == 1);
    if (down)
        world_.PointerDown(kKeyPointer + side, p);
    else
        world_.PointerUp(kKeyPointer + side, p);
}

void HostControls::Press(const std::optional<UiItem>& item, int by, bool down) {
    if (!down) {
        if (pressBy_ == by) world_.PointerUp(kButtonKeyPointer, pressAt_);
        if (pressBy_ == by) pressBy_ = 0;
        return;
    }
    if (away_ || pressBy_) return;
    if (held_) {
        SetHeld(false);  // as a tap: it only resumes, unless a card hides the line
        if (!world_.fullScreenAd()) return;
    }
    if (!item) return;
    if (item->name == kShare) {  // the host's own: nothing reaches the game
        if (sharePress_) sharePress_();
        return;
    }
    pressAt_ = item->rect.center();
    pressBy_ = by;
    world_.PointerDown(kButtonKeyPointer, pressAt_);
}

void HostControls::OfferShare(const ShareOffer* offer, std::function<void()> press) {
    share_ = offer;
    sharePress_ = std::move(press);
}

World::ButtonScreen HostControls::Buttons() {
    World::ButtonScreen screen = world_.PressableButtons();
    // Both hosts leave the offer out of a paused frame: no ring round where it was.
    if (!share_ || !share_->rect() || paused()) return screen;
    // Only on the game over itself: the shop or the prompt over it, or a card, hide the offer.
    auto isRestart = [](const UiItem& b) { return b.name == "ButtonGameOverRestart"; };
    if (screen.buttons.empty() || !isRestart(screen.buttons[screen.first])) return screen;
    const Engine::Rect2 restart = screen.buttons[screen.first].rect;
    UiItem share;
    share.name = kShare;
    share.rect = *share_->rect();
    share.active = share.clickable = true;
    share.layer = screen.layer;
    screen.buttons.push_back(std::move(share));
    World::InReadingOrder(screen.buttons);
    for (size_t i = 0; i < screen.buttons.size(); ++i)
        if (isRestart(screen.buttons[i]) && screen.buttons[i].rect.min.x == restart.min.x &&
            screen.buttons[i].rect.min.y == restart.min.y)
            screen.first = i;
    return screen;
}

size_t HostControls::FocusIn(const World::ButtonScreen& screen) {
    // The focus stays while its screen shows: a screen shown again starts on its first.
    if (screen.layer != focusLayer_) {
        focusLayer_ = screen.layer;
        focusName_.clear();
    }
    int nth = 0;
    for (size_t i = 0; i < screen.buttons.size(); ++i)
        if (screen.buttons[i].name == focusName_ && nth++ == focusNth_) return i;
    return screen.first;
}

std::optional<UiItem> HostControls::Focused() {
    const World::ButtonScreen screen = Buttons();
    const size_t at = FocusIn(screen);
    if (screen.buttons.empty()) return std::nullopt;
    return screen.buttons[at];
}

void HostControls::MoveFocus(int step) {
    if (paused()) return;
    const World::ButtonScreen screen = Buttons();
    const size_t from = FocusIn(screen), n = screen.buttons.size();
    if (n == 0) return;
    const size_t at = size_t((int(from) + step + int(n)) % int(n));
    focusName_ = screen.buttons[at].name;
    focusNth_ = 0;
    for (size_t i = 0; i < at; ++i)
        if (screen.buttons[i].name == focusName_) ++focusNth_;
}

HostControls::Rumble HostControls::TakeRumble() {
    Rumble r;
    world_.SoundsHeardSince(soundsSeen_, [&r](const SoundStart& s) {
        if (s.clip == "gameover") r = {0.6f, 250};
        if (s.clip == "coin" && r.ms == 0) r = {0.3f, 60};
    });
    return r;
}

void HostControls::AddFocusRing(Engine::RenderList& list) {
    // No screen of buttons shows in a run; asking would lay out every label each frame.
    if (GamePort::RunUnderWay(world_.scene())) return;
    const std::optional<UiItem> item = Focused();
    if (item) AddRing(list, item->rect);
}

void HostControls::AddRing(Engine::RenderList& list, const Engine::Rect2& r) {
    // A light line with a dark one outside it: seen on the light buttons and the dark veil.
    const float t = std::max(2.f, std::round(float(list.height) * 0.004f));
    auto frame = [&](float out, float width, Engine::Color color) {
        const float x0 = r.min.x - out, y0 = r.min.y - out, x1 = r.max.x + out, y1 = r.max.y + out;
        const float sides[4][4] = {{x0, y0, x1, y0 + width},
                                   {x0, y1 - width, x1, y1},
                                   {x0, y0 + width, x0 + width, y1 - width},
                                   {x1 - width, y0 + width, x1, y1 - width}};
        for (const auto& s : sides) {
            Engine::DrawItem d;
            d.kind = Engine::DrawItem::Kind::Rect;
            d.corners[0] = {s[0], s[1]};
            d.corners[1] = {s[2], s[1]};
            d.corners[2] = {s[2], s[3]};
            d.corners[3] = {s[0], s[3]};
            d.color = color;
            list.items.push_back(d);
        }
    };
    frame(3 * t, 2 * t, {0.08f, 0.08f, 0.12f, 0.85f});
    frame(2 * t, t, {1, 1, 1, 1});
}

void HostControls::LiftAll() {
    for (size_t i = 0; i < used_.size(); ++i)
        if (used_[i]) {
            world_.PointerUp(int(i) + 1, kNowhere);
            used_[i] = false;
        }
    for (int side = 0; side < 2; ++side)
        if (hopHeld_[side]) {
            world_.PointerUp(kKeyPointer + side, kNowhere);
            hopHeld_[side] = 0;
        }
    if (pressBy_) {
        world_.PointerUp(kButtonKeyPointer, kNowhere);
        pressBy_ = 0;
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

// Compares the state before and after, so a second reason for a pause already in force sends
// nothing.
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
    // A twentieth of the height, or less where that would run past the sides of a tall window
    // (0.7 of the size a letter, about the bold face's widest average, and a margin).
    const float fits = 0.85f * w / (0.7f * float(std::max<size_t>(1, std::strlen(text))));
    line.fontPx = std::max(16.f, std::min(h * 0.05f, fits));
    line.corners[0] = {0, h * 0.45f};
    line.corners[2] = {w, h * 0.55f};
    line.color = Engine::Color::White();
    list.items.push_back(line);
}

}  // namespace Corvala::Skerrit::App
