// The hop, the landing check, the game over and the continue, on the real scene.
#include <gtest/gtest.h>

#include "engine/store/SettingsStore.h"
#include "game/level/DiamondLogic.h"
#include "game/support/LiveGame.h"

using namespace Corvala;
using SkerritTest::LiveGame;

namespace {

// Keeps the four arguments of each OnPlayerJump, where the event log is only asked for names. The
// subscription holds this probe's address, so it must go when the probe is disabled, or a later
// jump would still call it.
class JumpProbe : public Engine::Component {
public:
    std::vector<std::array<float, 4>> jumps;
    void OnEnabled() override { Skerrit::PlayerManager::OnPlayerJump.Subscribe<&JumpProbe::On>(this); }
    void OnDisabled() override { Skerrit::PlayerManager::OnPlayerJump.Unsubscribe<&JumpProbe::On>(this); }
    void On(float t, float dx, float dy, float h) { jumps.push_back({t, dx, dy, h}); }
};

TEST(PlayerTest, FirstTapStartsTheRunBeforeTheHopAndLandsExactly) {
    LiveGame g;
    auto* probe = g.world.scene().CreateObject("probe")->Add<JumpProbe>();
    g.world.Step(10);
    g.world.TapLeft();
    g.world.Step(3);  // 0.05 s later, mid-hop: dropped, not queued
    g.world.TapLeft();
    g.world.Step(30);
    auto names = g.events.Names();
    // Only the first seven events matter here, and the list must hold at least that many for the
    // copy.
    std::vector<std::string> head(names.begin(), names.begin() + 7);
    EXPECT_EQ(head, (std::vector<std::string>{"OnAnimationTransitionOutStart", "OnTouchScreen", "OnGameStart",
                                              "OnSetPoint", "OnTouchLeft", "OnPlayerJumpStarted", "OnPlayerJump"}));
    EXPECT_EQ(g.events.Count("OnGameStart"), 1);
    EXPECT_EQ(g.events.Count("OnPlayerJumpStarted"), 1) << "two taps 0.05 s apart make one hop";
    EXPECT_EQ(g.events.Count("OnPlayerJumpEnded"), 1) << "the landing check runs once";
    // The player rests 0.5 above its platform, so the step at (3, 2) puts it at y 2.5.
    EXPECT_EQ(g.pos(), (Engine::Vec3{3, 2.5f, 0})) << "exactly one step up, whatever the easing did";
    EXPECT_EQ(g.gm->GetPoint(), 1);
    ASSERT_EQ(probe->jumps.size(), 1u);
    // In order: 0.12 s of hop, 3 across and 2 up to the next step, and 0.2 of extra height at the
    // apex.
    EXPECT_EQ(probe->jumps[0], (std::array<float, 4>{0.12f, 3, 2, 0.2f}));
    EXPECT_EQ(g.OneShots("jump"), 1);
}

TEST(PlayerTest, LongHopOverAGapScoresTwoAndFourHopsTurnTheBlockRound) {
    LiveGame g;
    g.world.Step(5);
    // Make step 1 a gap; the long hop clears it onto step 2.
    Skerrit::PlatformLogic* step1 = g.PlatformAt(3, 2);
    ASSERT_NE(step1, nullptr);
    // The landing check takes an inactive platform for a gap, so nothing has to be destroyed.
    step1->object()->SetOwnActive(false);
    ASSERT_NE(g.PlatformAt(6, 4), nullptr);
    g.world.TapRight();
    g.world.Step(20);
    EXPECT_EQ(g.pos(), (Engine::Vec3{6, 4.5f, 0}));
    EXPECT_EQ(g.gm->GetPoint(), 2);
    for (int i = 0; i < 3; ++i) {
        g.world.TapLeft();
        g.world.Step(20);
    }
    // 2 for the long hop and 1 for each of the three short ones.
    EXPECT_EQ(g.gm->GetPoint(), 5);
    EXPECT_FLOAT_EQ(g.player->spriteTransform->euler().z, 0) << "four quarter turns";
    EXPECT_FLOAT_EQ(g.player->shadowTransform->euler().z, 0) << "the shadow never turns";
}

// Ten frames are about 0.17 s, enough to take in the whole 0.12 s hop. The peak is measured from
// the landing height 2.5, not from the start at 0.5, which gives 2.7.
TEST(PlayerTest, ApexIsAFifthAboveTheLandingHeight) {
    LiveGame g;
    g.world.Step(5);
    g.world.TapLeft();
    float top = 0;
    for (int i = 0; i < 10; ++i) {
        g.world.Step(1);
        top = std::max(top, g.pos().y);
    }
    EXPECT_NEAR(top, 2.5f + 0.2f, 1e-4f);
}

TEST(PlayerTest, DiamondPickupStoresPlaysAndRaisesOnce) {
    LiveGame g;
    // Stored before the first frame, so the count starts at 7 and the single pickup must make it
    // 8.
    g.world.store().WriteInt("DIAMOND", 7);
    g.world.Step(5);
    Skerrit::PlatformLogic* step1 = g.PlatformAt(3, 2);
    ASSERT_NE(step1, nullptr);
    // The short hop below ends on this step, so reaching it is what picks the diamond up.
    step1->ActivateDiamond();
    g.world.TapLeft();
    g.world.Step(20);
    EXPECT_EQ(g.world.store().ReadInt("DIAMOND"), 8);
    EXPECT_FALSE(g.world.store().Dirty()) << "flushed at once";
    EXPECT_EQ(g.events.Count("OnSetDiamond"), 1);
    EXPECT_EQ(g.OneShots("coin"), 1);
    EXPECT_FALSE(step1->diamond->object()->ownActive());
}

TEST(PlayerTest, MissRunsTheGameOverSequenceOnce) {
    LiveGame g;
    g.world.Step(5);
    g.PlatformAt(3, 2)->object()->SetOwnActive(false);
    g.world.TapLeft();
    // The 0.12 s hop takes a little over seven frames, so the eighth brings the landing on the
    // missing step.
    g.world.Step(8);
    const auto started = g.events.First("OnGameOverStarted");
    ASSERT_TRUE(started);
    EXPECT_TRUE(g.player->isGameOver);
    // A spike contact in the same run changes nothing more.
    g.player->LaunchGameOver();
    auto names = g.events.Names();
    auto at = std::find(names.begin(), names.end(), "OnGameOverStarted");
    ASSERT_NE(at, names.begin());
    EXPECT_EQ(*(at - 1), "OnPlayerJumpEnded");
    EXPECT_EQ(g.OneShots("gameover"), 1);
    // Read before the fall, which begins only with OnGameOverEnded, so it is the height the drop
    // is measured from.
    float y0 = g.pos().y;
    g.world.Step(61);
    const auto ended = g.events.First("OnGameOverEnded");
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->frame - started->frame, 61) << "one frame, then one second";
    EXPECT_EQ(g.events.Count("OnGameOverStarted"), 1);
    float h = Engine::Camera::Main(g.world.scene())->halfHeight;
    g.world.Step(29);  // the drop starts in the frame of the end event: 30 frames of it
    EXPECT_NEAR(g.pos().y, y0 - h, 1e-3f) << "half way down after half a second: constant speed";
    // With the 30 frames before, this makes 70, past the 60 the drop lasts: the player must stop
    // two half heights down and not fall on.
    g.world.Step(40);
    EXPECT_NEAR(g.pos().y, y0 - 2 * h, 1e-3f);
}

TEST(PlayerTest, ContinuePicksTheNextPlatformAheadAndTheWallWaitsForAHop) {
    LiveGame g;
    g.world.Step(5);
    g.PlatformAt(3, 2)->object()->SetOwnActive(false);
    g.world.TapLeft();
    // Covers the hop, the wait of a frame and a second before the end event, and the one-second
    // drop, so the player has stopped falling when it continues.
    g.world.StepSeconds(2.5f);
    ASSERT_TRUE(g.player->isGameOver);
    g.player->Continue();
    EXPECT_EQ(g.pos(), (Engine::Vec3{6, 4.5f, 0})) << "the first platform beyond the gap";
    EXPECT_FALSE(g.wall->isMoving);
    g.world.Step(30);
    EXPECT_FALSE(g.wall->isMoving) << "still waiting";
    g.world.TapLeft();
    g.world.Step(1);
    EXPECT_TRUE(g.wall->isMoving);
    g.world.Step(20);
    // One short step on from the continue point: 6 + 3 across and 4.5 + 2 up.
    EXPECT_EQ(g.pos(), (Engine::Vec3{9, 6.5f, 0}));

    // A death while standing on a platform continues on the next one, not the same one.
    g.player->LaunchGameOver();
    g.world.StepSeconds(2.5f);
    // The drop has moved the player down, so it is put back on its platform at x 9. Continue must
    // then look strictly ahead and choose x 12.
    g.player->transform()->SetPosition({9, 6.5f, 0});
    g.player->Continue();
    EXPECT_EQ(g.pos().x, 12);
}

// After one hop no more input comes, so the wall must end the run within six seconds. The default
// of -1 tells a score never written from a real one; the single step makes both the last and the
// best score 1.
TEST(PlayerTest, TheWallCatchesAStillPlayerAndTheScoreIsSaved) {
    LiveGame g;
    g.world.Step(5);
    g.world.TapLeft();
    g.world.StepSeconds(6);
    EXPECT_TRUE(g.player->isGameOver);
    EXPECT_EQ(g.events.Count("OnGameOverEnded"), 1);
    EXPECT_EQ(g.world.store().ReadInt("SCORE", -1), 1);
    EXPECT_EQ(g.world.store().ReadInt("SCORE_BEST", -1), 1);
}

}  // namespace
