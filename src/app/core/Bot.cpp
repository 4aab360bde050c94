#include "app/core/Bot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <utility>

#include "app/core/World.h"

namespace Corvala::Skerrit::App {

namespace {

// One step of the staircase, from the block's centre to the next platform's.
constexpr float kStepX = 3, kStepY = 2, kBlockAbovePlatform = 0.5f;
// Closer than this (world units) and the wall is about to bite: no more dawdling.
constexpr float kHurryDistance = 6;
// Now and then the bot stops hopping so the wall catches it.
constexpr double kDaydreamChance = 1.0 / 40;
// A finger of its own, well clear of the ones the hosts number from 0, and one the UI sees:
// the bot presses the buttons too.
constexpr int kBotFinger = Engine::kGameOnlyPointer - 2;

constexpr float kPlatformWithin = 0.25f;

bool PlatformAt(const GameSnapshot& g, float x, float y) {
    for (const auto& p : g.platforms)
        if (std::fabs(p.position.x - x) < kPlatformWithin && std::fabs(p.position.y - y) < kPlatformWithin) return true;
    return false;
}

bool NameHas(const std::string& name, const char* word) {
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(word) != std::string::npos;
}

const BotButton* FindButton(std::span<const BotButton> buttons, const char* word) {
    for (const auto& b : buttons)
        if (b.enabled && NameHas(b.name, word)) return &b;
    return nullptr;
}

Engine::Vec2 Centre(const BotButton& b) { return {b.x + b.width / 2, b.y + b.height / 2}; }

}  // namespace

Bot::Bot(std::uint64_t seed) : state_(seed ^ 0x5DEECE66DULL) {}

double Bot::Unit() {
    // splitmix64: small, and the same sequence everywhere.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return double(z >> 11) * (1.0 / 9007199254740992.0);
}

int Bot::Frames(int lo, int hi) { return lo + int(Unit() * double(hi - lo + 1)); }

void Bot::SceneLoaded() {
    phase_ = Phase::Opening;
    wait_ = 0;
    wasHopping_ = false;
}

namespace {

// A snapshot's platforms and a list of buttons, as eyes.
class SnapshotEyes : public Bot::Eyes {
public:
    SnapshotEyes(const GameSnapshot& g, std::span<const BotButton> buttons) : g_(g), buttons_(buttons) {}
    bool PlatformAt(float x, float y) override { return App::PlatformAt(g_, x, y); }
    std::span<const BotButton> Buttons() override { return buttons_; }

private:
    const GameSnapshot& g_;
    std::span<const BotButton> buttons_;
};

}  // namespace

Bot::Move Bot::Decide(const GameSnapshot& g, std::span<const BotButton> buttons) {
    SnapshotEyes eyes(g, buttons);
    return Decide(g, eyes);
}

Bot::Move Bot::Decide(const GameSnapshot& g, Eyes& eyes) {
    if (g.gameOver) return AfterGameOver(g, eyes);
    if (phase_ == Phase::Over) {  // a continue: the same run goes on
        phase_ = Phase::Playing;
        wait_ = Frames(20, 60);
    }
    if (phase_ == Phase::Opening) {
        // Let the opening wipe play a little, as a person would.
        phase_ = Phase::Playing;
        wait_ = Frames(30, 90);
        return {};
    }
    if (!g.player) return {};
    if (g.hopping) {
        wasHopping_ = true;
        return {};
    }
    if (wasHopping_) {  // just landed: pick the pause before the next hop
        wasHopping_ = false;
        if (phase_ == Phase::Playing && Unit() < kDaydreamChance) {
            phase_ = Phase::Daydream;
            ++stats_.daydreams;
            wait_ = Frames(240, 480);  // the wall normally ends it long before
        } else if (phase_ == Phase::Playing) {
            wait_ = Frames(1, 12);
        }
    }
    const bool hurry = phase_ == Phase::Playing && g.wallX && g.player->x - *g.wallX < kHurryDistance;
    if (wait_ > 0 && !hurry) {
        --wait_;
        return {};
    }
    phase_ = Phase::Playing;
    ++stats_.hops;
    wait_ = 2;  // never a finger on two frames in a row
    const float x = g.player->x, y = g.player->y - kBlockAbovePlatform;
    return {eyes.PlatformAt(x + kStepX, y + kStepY) ? Move::Kind::TapLeft : Move::Kind::TapRight, {}};
}

Bot::Move Bot::AfterGameOver(const GameSnapshot& g, Eyes& eyes) {
    if (phase_ != Phase::Over) {
        phase_ = Phase::Over;
        ++stats_.gameOvers;
        wait_ = Frames(90, 180);  // the screen comes up a second after the fall
        overFrames_ = 0;
        pressed_ = false;
        return {};
    }
    ++overFrames_;
    if (wait_ > 0) {
        --wait_;
        return {};
    }
    const std::span<const BotButton> buttons = eyes.Buttons();
    const bool screens = std::any_of(buttons.begin(), buttons.end(), [](const BotButton& b) {
        return NameHas(b.name, "restart") || NameHas(b.name, "continue");
    });
    // No game-over screen at all: load the scene again from the host. A screen that takes no
    // press for half a minute is stuck: the same, counted, so that a soak can fail on it.
    if (!screens || overFrames_ > 1800) {
        ++stats_.restarts;
        if (screens) ++stats_.stuck;
        wait_ = 120;
        return {Move::Kind::Reload, {}};
    }
    // A prompt over the screen (the rate prompt) is put off first, as a player would.
    if (const BotButton* later = FindButton(buttons, "later")) {
        wait_ = 60;
        return {Move::Kind::TapAt, Centre(*later)};
    }
    const bool canPay = g.lives > 0 || g.diamonds >= 100;
    const BotButton* next = canPay ? FindButton(buttons, "continue") : nullptr;
    const bool continuing = next != nullptr;
    if (!next) next = FindButton(buttons, "restart");
    if (next) {
        if (!pressed_) ++(continuing ? stats_.continues : stats_.restarts);  // a press again is not another
        pressed_ = true;
        wait_ = 240;  // the screen takes a moment to close
        return {Move::Kind::TapAt, Centre(*next)};
    }
    return {};
}

BotDriver::BotDriver(World& world, std::uint64_t seed) : world_(world), bot_(seed), glance_(world.scene()) {
    Engine::Runtime& rt = world_.runtime();
    previousAfterFrame_ = std::move(rt.afterFrame);
    previousBeforeReload_ = std::move(rt.beforeReload);
    rt.afterFrame = [this] {
        if (previousAfterFrame_) previousAfterFrame_();
        AfterFrame();
    };
    rt.beforeReload = [this] {
        if (previousBeforeReload_) previousBeforeReload_();
        ++scenes_;
        bot_.SceneLoaded();
    };
}

BotDriver::~BotDriver() {
    Engine::Runtime& rt = world_.runtime();
    rt.afterFrame = std::move(previousAfterFrame_);
    rt.beforeReload = std::move(previousBeforeReload_);
}

void BotDriver::AfterFrame() {
    if (fingerDown_) {
        world_.PointerUp(kBotFinger, fingerAt_);
        fingerDown_ = false;
    }
    // A glance each frame; the platforms and the screens' buttons only when the bot acts.
    class DriverEyes : public Bot::Eyes {
    public:
        explicit DriverEyes(BotDriver& d) : d_(d) {}
        bool PlatformAt(float x, float y) override { return d_.glance_.PlatformAt({x, y}, kPlatformWithin); }
        std::span<const BotButton> Buttons() override {
            d_.buttons_.clear();
            // Pressable is what a player would see and could press: shown, taking clicks, not faded out.
            for (const UiItem& item : d_.world_.UiItems())
                d_.buttons_.push_back({item.name, item.rect.min.x, item.rect.min.y, item.rect.max.x - item.rect.min.x,
                                       item.rect.max.y - item.rect.min.y,
                                       item.clickable && item.active && item.opacity > 0.5f});
            return d_.buttons_;
        }

    private:
        BotDriver& d_;
    } eyes(*this);
    const GameSnapshot g = glance_.Read();
    const Bot::Move m = bot_.Decide(g, eyes);
    switch (m.kind) {
        case Bot::Move::Kind::Wait: return;
        case Bot::Move::Kind::Reload: world_.RequestReload(); return;
        case Bot::Move::Kind::TapLeft: fingerAt_ = world_.HalfPoint(false); break;
        case Bot::Move::Kind::TapRight: fingerAt_ = world_.HalfPoint(true); break;
        case Bot::Move::Kind::TapAt: fingerAt_ = m.at; break;
    }
    world_.PointerDown(kBotFinger, fingerAt_);
    fingerDown_ = true;
}

}  // namespace Corvala::Skerrit::App
