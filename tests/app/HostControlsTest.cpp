// The player's hands as the window and the page have them: hop keys hop and never press a
// button lying at the middle of their half; the focus walks a screen's buttons, Enter presses.
#include <gtest/gtest.h>

#include <string>

#include "app/core/HeadlessHost.h"
#include "app/core/HostControls.h"
#include "app/core/ShareOffer.h"
#include "engine/core/Log.h"
#include "game/core/SettingsKeys.h"

using namespace Corvala::Skerrit::App;
using Corvala::Engine::Ads::Fill;
namespace Keys = Corvala::Skerrit::SettingsKeys;

namespace {

struct Hands {
    HeadlessHost host;
    HostControls controls{host.world()};
    ShareOffer offer{host.world()};  // as the hosts have it, after each frame
    int shares = 0;

    explicit Hands(Fill fill = Fill::None, int diamonds = 150, int lives = 0) : host(Options(fill)) {
        Corvala::Engine::Log::SetEcho(false);
        host.store().WriteInt(Keys::Diamond, diamonds);
        host.store().WriteInt(Keys::Life, lives);
        controls.OfferShare(&offer, [this] { ++shares; });
        host.LoadGame();
        Step(5);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            host.Step(1);
            offer.AfterFrame();
        }
    }
    ~Hands() { Corvala::Engine::Log::SetEcho(true); }
    static HeadlessHost::Options Options(Fill fill) {
        HeadlessHost::Options o;
        o.ads = fill;
        return o;
    }
    void Press(HostKey key) {
        controls.Key(key, true);
        Step(1);
        controls.Key(key, false);
        Step(1);
    }
    Corvala::Skerrit::GameSnapshot Game() { return host.world().Snapshot().game; }
    bool Shown(const std::string& name) {
        for (const UiItem& item : host.world().UiItems())
            if (item.name == name) return item.active && item.clickable && item.opacity > 0.99f;
        return false;
    }
    void Die() {
        for (int i = 0; i < 60 && !Game().gameOver; ++i) {
            Press(HostKey::Left);
            Step(20);
        }
        ASSERT_TRUE(Game().gameOver);
    }
    // Hops short until one lands on nothing, then waits for the game-over screen's buttons.
    void DieAndWaitForButtons() {
        Die();
        for (int i = 0; i < 600 && !Shown("ButtonGameOverRestart"); ++i) Step(1);
        ASSERT_TRUE(Shown("ButtonGameOverRestart"));
    }
};

}  // namespace

TEST(HostControls, HopKeysOnTheGameOverScreenPressNoButtonAndEnterRestarts) {
    Hands h;
    h.DieAndWaitForButtons();
    ASSERT_TRUE(h.Shown("ButtonContinueWithDiamond"));  // 150 diamonds: the continue is for sale
    const int diamonds = h.Game().diamonds;
    // Left's half-middle lies on "100 continue", Right's on "+20".
    for (HostKey key : {HostKey::Left, HostKey::Right, HostKey::A, HostKey::D}) {
        h.Press(key);
        h.Step(60);
    }
    const auto g = h.Game();
    EXPECT_TRUE(g.gameOver);
    EXPECT_EQ(g.diamonds, diamonds);
    EXPECT_FALSE(g.ads.dimPending);
    EXPECT_FALSE(g.ads.heartPending);
    EXPECT_EQ(h.host.world().sceneLoads(), 1);

    h.Press(HostKey::Enter);
    h.Step(120);
    EXPECT_EQ(h.host.world().sceneLoads(), 2);
    EXPECT_EQ(h.Game().diamonds, diamonds);
}

// The ring comes only once the buttons under it take a press: while the game over's rows
// slide in they hold still, and an Enter then would be lost.
TEST(HostControls, EnterInTheFirstFrameTheRingShowsPresses) {
    Hands h;
    h.Die();
    for (int i = 0; i < 600 && !h.controls.Focused(); ++i) h.Step(1);
    ASSERT_TRUE(h.controls.Focused());
    h.Press(HostKey::Enter);
    h.Step(120);
    EXPECT_EQ(h.host.world().sceneLoads(), 2);
}

TEST(HostControls, EnterClosesTheAdCardOnlyOnceItOffersItsClose) {
    Hands h(Fill::Fill);
    h.Step(60);  // the interstitial loads
    h.Die();
    h.Step(2);
    ASSERT_TRUE(h.Game().ads.fullScreen);
    h.Press(HostKey::Enter);  // its close is not offered yet: nothing, and nothing under it
    EXPECT_TRUE(h.Game().ads.fullScreen);
    h.host.StepSeconds(2.2f);
    h.Press(HostKey::Enter);
    EXPECT_FALSE(h.Game().ads.fullScreen);
    EXPECT_EQ(h.host.world().sceneLoads(), 1);
}

// The card already holds the game: neither P nor Escape, nor a return that waits for a tap,
// draws "paused" over it, and once it closes the game over goes on and P pauses again.
TEST(HostControls, NoPauseOverTheAdCard) {
    Hands h(Fill::Fill);
    h.Step(60);
    h.Die();
    h.Step(2);
    ASSERT_TRUE(h.Game().ads.fullScreen);
    for (HostKey key : {HostKey::P, HostKey::Escape}) {
        h.Press(key);
        EXPECT_FALSE(h.controls.held());
        EXPECT_FALSE(h.controls.showsPauseLine());
    }
    h.controls.SetAway(HostControls::Hidden, true, false);
    h.Step(1);
    h.controls.SetAway(HostControls::Hidden, false, true);
    EXPECT_FALSE(h.controls.paused());
    EXPECT_FALSE(h.controls.showsPauseLine());

    h.host.StepSeconds(2.2f);
    h.Press(HostKey::Enter);
    ASSERT_FALSE(h.Game().ads.fullScreen);
    for (int i = 0; i < 600 && !h.Shown("ButtonGameOverRestart"); ++i) h.Step(1);
    EXPECT_TRUE(h.Shown("ButtonGameOverRestart"));
    h.Press(HostKey::P);
    EXPECT_TRUE(h.controls.showsPauseLine());
}

// The focus walks each screen's buttons in reading order from the screen's first, both ways
// round, and Enter, Space or the pad's A presses the one it is on.
TEST(HostControls, FocusWalksEachScreenInReadingOrderAndPresses) {
    Hands h(Fill::None, 150, 1);
    h.host.store().WriteInt(Keys::NumOfLevelPlayed, 30);  // the prompt is due
    h.DieAndWaitForButtons();
    h.Step(60);  // the prompt has faded in
    auto names = [&] {
        std::vector<std::string> out;
        for (const UiItem& b : h.controls.Buttons().buttons) out.push_back(b.name);
        return out;
    };
    auto focused = [&] { return h.controls.Focused() ? h.controls.Focused()->name : std::string("-"); };
    using V = std::vector<std::string>;
    EXPECT_EQ(names(), (V{"ButtonRateYes", "ButtonRateLater", "ButtonRateNever"}));
    EXPECT_EQ(focused(), "ButtonRateLater");
    h.Press(HostKey::Down);
    EXPECT_EQ(focused(), "ButtonRateNever");
    h.Press(HostKey::Tab);  // round to the top
    EXPECT_EQ(focused(), "ButtonRateYes");
    h.Press(HostKey::BackTab);
    h.Press(HostKey::Up);
    EXPECT_EQ(focused(), "ButtonRateLater");
    h.Press(HostKey::Space);  // later: the count starts again
    h.Step(90);
    EXPECT_EQ(h.host.store().ReadInt(Keys::NumOfLevelPlayed, 99), 0);

    // A new best: the host's share comes after the screen's own, and a press on it is the host's.
    EXPECT_EQ(names(), (V{"ButtonContinueWithLife", "ButtonGet3Life", "ButtonContinueWithDiamond",
                          "ButtonGet300Diamonds", "ButtonGameOverRestart", "ButtonMask", "share"}));
    EXPECT_EQ(focused(), "ButtonGameOverRestart");
    auto pad = [&](PadButton b) {
        h.controls.Pad(b, true);
        h.Step(1);
        h.controls.Pad(b, false);
        h.Step(1);
    };
    pad(PadButton::Down);
    EXPECT_EQ(focused(), "ButtonMask");
    pad(PadButton::Down);
    ASSERT_EQ(focused(), "share");
    ASSERT_TRUE(h.offer.rect());
    EXPECT_EQ(h.controls.Focused()->rect.min.y, h.offer.rect()->min.y) << "the ring goes round it";
    pad(PadButton::A);
    h.Press(HostKey::Enter);
    h.Press(HostKey::Space);
    h.Step(60);
    EXPECT_EQ(h.shares, 3);
    EXPECT_TRUE(h.Game().gameOver);
    EXPECT_EQ(h.host.world().sceneLoads(), 1);
    EXPECT_EQ(focused(), "share");
    h.Press(HostKey::P);  // the paused frame shows no share, and no ring on it
    EXPECT_NE(focused(), "share");
    h.Press(HostKey::P);
    EXPECT_EQ(focused(), "share");
    pad(PadButton::Up);
    EXPECT_EQ(focused(), "ButtonMask");
    pad(PadButton::A);
    h.Step(90);
    EXPECT_EQ(names(),
              (V{"ButtonNext", "ButtonPrevious", "ButtonSelect", "ButtonSelect", "ButtonSelect", "ButtonCloseMask"}));
    EXPECT_EQ(focused(), "ButtonCloseMask") << "a new screen starts on its first";
    h.Press(HostKey::Escape);  // the shop's close, not a pause
    h.Step(90);
    EXPECT_FALSE(h.controls.held());
    EXPECT_EQ(focused(), "ButtonGameOverRestart");
    h.Press(HostKey::Escape);  // no close here: a pause
    EXPECT_TRUE(h.controls.held());
    h.Press(HostKey::Escape);
    // Left and Right neither move the focus nor press.
    h.Press(HostKey::Left);
    h.Press(HostKey::Right);
    h.Step(30);
    EXPECT_EQ(focused(), "ButtonGameOverRestart");
    h.Press(HostKey::Up);
    h.Press(HostKey::Up);
    EXPECT_EQ(focused(), "ButtonContinueWithDiamond");
    h.Press(HostKey::Enter);
    h.Step(120);
    EXPECT_FALSE(h.Game().gameOver) << "the continue for 100 diamonds";
    EXPECT_FALSE(h.controls.Focused()) << "no focus while the run goes on";
}

// The pad: the D-pad hops in a run (the first press starts it), a shoulder too; the pad going
// away mid-run pauses it; Start pauses and resumes.
TEST(HostControls, PadHopsInTheRunAndItsLossPauses) {
    Hands h;
    auto tap = [&](PadButton b) {
        h.controls.Pad(b, true);
        h.Step(1);
        h.controls.Pad(b, false);
        h.Step(30);
    };
    tap(PadButton::Left);
    EXPECT_EQ(h.Game().points, 1);
    tap(PadButton::RightShoulder);
    EXPECT_EQ(h.Game().points, 3);
    h.controls.Pad(PadButton::X, true);  // held as the pad goes
    h.Step(30);
    h.controls.PadGone();  // what it held lifts
    EXPECT_TRUE(h.controls.held());
    tap(PadButton::B);
    EXPECT_EQ(h.Game().points, 4) << "paused: no hop";
    tap(PadButton::Start);
    EXPECT_FALSE(h.controls.paused());
    tap(PadButton::Start);
    EXPECT_TRUE(h.controls.held());
    tap(PadButton::Start);
    tap(PadButton::X);  // a hop again: onto the next step, or into the gap there
    EXPECT_TRUE(h.Game().points == 5 || h.Game().gameOver);
}
