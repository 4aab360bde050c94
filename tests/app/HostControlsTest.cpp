// The player's hands as the window and the page have them: hop keys hop and never press a
// button lying at the middle of their half; Enter presses the screen's first button.
#include <gtest/gtest.h>

#include <string>

#include "app/core/HeadlessHost.h"
#include "app/core/HostControls.h"
#include "engine/core/Log.h"
#include "game/core/SettingsKeys.h"

using namespace Corvala::Skerrit::App;
using Corvala::Engine::Ads::Fill;
namespace Keys = Corvala::Skerrit::SettingsKeys;

namespace {

struct Hands {
    HeadlessHost host;
    HostControls controls{host.world()};

    explicit Hands(Fill fill = Fill::None, int diamonds = 150, int lives = 0) : host(Options(fill)) {
        Corvala::Engine::Log::SetEcho(false);
        host.store().WriteInt(Keys::Diamond, diamonds);
        host.store().WriteInt(Keys::Life, lives);
        host.LoadGame();
        host.Step(5);
    }
    ~Hands() { Corvala::Engine::Log::SetEcho(true); }
    static HeadlessHost::Options Options(Fill fill) {
        HeadlessHost::Options o;
        o.ads = fill;
        return o;
    }
    void Press(HostKey key) {
        controls.Key(key, true);
        host.Step(1);
        controls.Key(key, false);
        host.Step(1);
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
            host.Step(20);
        }
        ASSERT_TRUE(Game().gameOver);
    }
    // Hops short until one lands on nothing, then waits for the game-over screen's buttons.
    void DieAndWaitForButtons() {
        Die();
        for (int i = 0; i < 600 && !Shown("ButtonGameOverRestart"); ++i) host.Step(1);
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
        h.host.Step(60);
    }
    const auto g = h.Game();
    EXPECT_TRUE(g.gameOver);
    EXPECT_EQ(g.diamonds, diamonds);
    EXPECT_FALSE(g.ads.dimPending);
    EXPECT_FALSE(g.ads.heartPending);
    EXPECT_EQ(h.host.world().sceneLoads(), 1);

    h.Press(HostKey::Enter);
    h.host.Step(120);
    EXPECT_EQ(h.host.world().sceneLoads(), 2);
    EXPECT_EQ(h.Game().diamonds, diamonds);
}

TEST(HostControls, EnterClosesTheAdCardOnlyOnceItOffersItsClose) {
    Hands h(Fill::Fill);
    h.host.Step(60);  // the interstitial loads
    h.Die();
    h.host.Step(2);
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
    h.host.Step(60);
    h.Die();
    h.host.Step(2);
    ASSERT_TRUE(h.Game().ads.fullScreen);
    for (HostKey key : {HostKey::P, HostKey::Escape}) {
        h.Press(key);
        EXPECT_FALSE(h.controls.held());
        EXPECT_FALSE(h.controls.showsPauseLine());
    }
    h.controls.SetAway(HostControls::Hidden, true, false);
    h.host.Step(1);
    h.controls.SetAway(HostControls::Hidden, false, true);
    EXPECT_FALSE(h.controls.paused());
    EXPECT_FALSE(h.controls.showsPauseLine());

    h.host.StepSeconds(2.2f);
    h.Press(HostKey::Enter);
    ASSERT_FALSE(h.Game().ads.fullScreen);
    for (int i = 0; i < 600 && !h.Shown("ButtonGameOverRestart"); ++i) h.host.Step(1);
    EXPECT_TRUE(h.Shown("ButtonGameOverRestart"));
    h.Press(HostKey::P);
    EXPECT_TRUE(h.controls.showsPauseLine());
}
