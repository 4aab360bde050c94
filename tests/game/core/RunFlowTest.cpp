/*
 * Drives the run controller through a run without a window: the first tap, points, game over,
 * pause and quit. The fixture's Load builds a small scene and fills the handles, among them the
 * controller and a probe that logs the events it hears and notes the stored score when the
 * game-over event reaches it. Several tests depend on the order of event and save, and on the
 * difference between the store in memory and what OnDisk reports after a flush. The quit test
 * plays a live game with taps instead.
 */
#include <gtest/gtest.h>

#include "engine/ads/Ads.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Runtime.h"
#include "engine/core/Time.h"
#include "game/audio/SoundManager.h"
#include "game/support/LevelScene.h"
#include "game/support/LiveGame.h"

namespace Corvala::Skerrit {
namespace {

using App::HeadlessHost;
using namespace TestScene;

class RunFlowTest : public ::testing::Test {
protected:
    void Load(Options o = {}) {
        // The options are captured by value, so the builder does not depend on the parameter of a
        // call that may have returned; the handles are filled through this.
        w.Load([this, o](Engine::Scene& s) { Build(s, h, o); });
    }
    std::vector<Engine::Vec3> PlatformPositions() {
        std::vector<Engine::Vec3> out;
        for (auto* p : ActivePlatforms(*h.gm)) out.push_back(p->transform()->position());
        return out;
    }
    HeadlessHost w;
    Handles h;
};

TEST_F(RunFlowTest, FirstTapStartsTheRunOnce) {
    Load();
    w.Step();
    h.gm->AddPoint(4);  // points before the start are dropped by it
    // Drops the event of the four points, so the log below holds just what the tap causes.
    h.probe->log.clear();
    auto layout = PlatformPositions();
    ASSERT_GE(h.gm->countSpawn, 50);

    w.TapLeft();
    w.Step();
    EXPECT_EQ(h.probe->log, (std::vector<std::string>{"start", "point 0"}));
    EXPECT_EQ(h.gm->GetPoint(), 0);
    EXPECT_EQ(h.gm->countSpawn, 0);
    // The start sets the spawn count back to 0 but must leave the platforms already laid out where
    // they are.
    EXPECT_EQ(PlatformPositions(), layout);
    // The start gives up its touch subscription, which is why the second tap below cannot raise
    // "start" again or reset the points.
    EXPECT_FALSE(InputTouch::OnTouchScreen.HasSubscribers());

    w.Step();
    w.TapRight();
    w.Step(2);
    EXPECT_EQ(h.probe->log, (std::vector<std::string>{"start", "point 0"}));
}

TEST_F(RunFlowTest, GameOverStartRaisesOnlyItsEvent) {
    Load();
    int started = 0;
    // Subscribes while enabled and leaves the static event when disabled, so the event keeps no
    // pointer to a component whose scene is gone.
    struct Listener : Engine::Component {
        int* count = nullptr;
        void OnEnabled() override { GameManager::OnGameOverStarted.Subscribe<&Listener::Hit>(this); }
        void OnDisabled() override { GameManager::OnGameOverStarted.Unsubscribe<&Listener::Hit>(this); }
        void Hit() { ++*count; }
    };
    // The counter must be set before the event is raised, because Hit writes through the pointer.
    w.scene().CreateObject("Listener")->Add<Listener>()->count = &started;
    h.gm->GameOverStart();
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(h.probe->log.empty());
    EXPECT_FALSE(w.store().Has("SCORE"));
}

TEST_F(RunFlowTest, GameOverEndShowsTheScreenBeforeSavingAndSavesAgainAfterAContinue) {
    Prefill(w, {{"SCORE", 5}});
    Load();
    h.gm->AddPoint(3);
    h.gm->GameOverEnd();
    // The probe still reads the prefilled 5 while the event runs, and only afterwards does the
    // store hold 3: the event comes first, the save second.
    EXPECT_EQ(h.probe->scoreSeenAtGameOverEnd, std::vector<int>{5});
    EXPECT_EQ(w.store().ReadInt("SCORE"), 3);

    // A continued run keeps its points and saves its larger total at the next game over.
    h.gm->AddPoint(2);
    h.gm->GameOverEnd();
    // The second game over again shows the older value, 3, before the total of 3 + 2 = 5 is
    // written.
    EXPECT_EQ(h.probe->scoreSeenAtGameOverEnd, (std::vector<int>{5, 3}));
    EXPECT_EQ(w.store().ReadInt("SCORE"), 5);
    EXPECT_EQ(w.store().ReadInt("SCORE_BEST"), 5);
    EXPECT_EQ(OnDisk(w, "SCORE"), 5);  // the prefilled value: saving does not flush
}

TEST_F(RunFlowTest, GameOverEndWithoutListenersNeitherRaisesNorSaves) {
    // With no subscriber the whole step is skipped, the save included, so neither key appears.
    Load({.probeListensGameOverEnd = false});
    h.gm->AddPoint(3);
    h.gm->GameOverEnd();
    EXPECT_FALSE(w.store().Has("SCORE"));
    EXPECT_FALSE(w.store().Has("SCORE_BEST"));
    EXPECT_TRUE(h.probe->scoreSeenAtGameOverEnd.empty());
}

TEST_F(RunFlowTest, QuitFlushesUnflushedWrites) {
    Load();
    h.gm->AddPoint(6);
    h.gm->GameOverEnd();
    h.gm->AddLife(-1);
    ASSERT_TRUE(w.store().Dirty());
    EXPECT_EQ(OnDisk(w, "SCORE"), std::nullopt);

    w.Quit();
    EXPECT_FALSE(w.store().Dirty());
    EXPECT_EQ(OnDisk(w, "SCORE"), 6);
    EXPECT_EQ(OnDisk(w, "SCORE_BEST"), 6);
    // Nothing was stored for lives, so the count starts from the default 3 and -1 leaves 2.
    EXPECT_EQ(OnDisk(w, "LIFE"), 2);
}

// Closing the game while the ad card shows (it holds the game's time, so the game-over screen
// waits), or in the second before the screen, still saves the run that has ended.
TEST(RunFlowQuit, ARunThatHasEndedIsSavedAtQuitBeforeItsGameOverScreenShows) {
    struct Case {
        const char* what;
        Engine::Ads::Fill ads;
        float afterDeath;  // seconds from the death to the quit
    };
    for (const Case c : {Case{"during the card", Engine::Ads::Fill::Fill, 1.5f},
                         Case{"before the screen", Engine::Ads::Fill::None, 0.5f}}) {
        SCOPED_TRACE(c.what);
        HeadlessHost::Options o;
        o.ads = c.ads;
        SkerritTest::LiveGame g(std::move(o));
        g.world.Step(60);  // the interstitial loads
        // Hops that land until 3 points, then a short one into the first gap.
        for (int hops = 0; !g.player->isGameOver && hops < 50; ++hops) {
            const Engine::Vec3 p = g.pos();
            const bool stepAhead = g.PlatformAt(p.x + 3, p.y - 0.5f + 2) != nullptr;
            // The condition is (stepAhead or at least 3 points). Below 3 points the tap follows
            // the platforms; from then on it is a left tap even with nothing ahead, so the hop
            // falls and the run ends. The limit of 50 hops keeps a failing run from looping for
            // ever.
            stepAhead || g.gm->GetPoint() >= 3 ? g.world.TapLeft() : g.world.TapRight();
            g.world.Step(15);
        }
        ASSERT_TRUE(g.player->isGameOver);
        const int points = g.gm->GetPoint();
        ASSERT_GE(points, 3);
        g.world.StepSeconds(c.afterDeath);
        // Makes sure the quit really comes before the game-over event, as otherwise the ordinary
        // save would already have written the score.
        ASSERT_EQ(g.events.Count("OnGameOverEnded"), 0);
        if (c.ads == Engine::Ads::Fill::Fill) {
            ASSERT_TRUE(Engine::Ads::AdService::Current().fullScreen());
        }
        g.world.Quit();
        EXPECT_EQ(OnDisk(g.world, "SCORE"), points);
        EXPECT_EQ(OnDisk(g.world, "SCORE_BEST"), points);
    }
}

TEST_F(RunFlowTest, StartRoutineAndCreationSetTheFrameRate) {
    // A value other than 60, so that the 60 below must have been set while the scene was created.
    Engine::App::SetTargetFrameRate(-1);
    Load();
    EXPECT_EQ(Engine::App::targetFrameRate(), 60);  // set at creation
    Engine::App::SetTargetFrameRate(30);
    w.Step();  // the start routine runs just before the first frame
    EXPECT_EQ(Engine::App::targetFrameRate(), 60);
}

TEST_F(RunFlowTest, PauseStopsGameTimeAndResumeRestoresIt) {
    Load();
    w.Step();
    h.gm->Pause();
    EXPECT_EQ(Engine::Time::timeScale(), 0);
    // Changed during the pause so that the 60 checked after Resume shows that Resume sets the rate
    // again.
    Engine::App::SetTargetFrameRate(30);
    double before = Engine::Time::gameTimeExact();
    w.Step(10);
    EXPECT_EQ(Engine::Time::gameTimeExact(), before);

    h.gm->Resume();
    EXPECT_EQ(Engine::Time::timeScale(), 1);
    EXPECT_EQ(Engine::App::targetFrameRate(), 60);
    w.Step();
    EXPECT_GT(Engine::Time::gameTimeExact(), before);
}

TEST_F(RunFlowTest, PauseMutesAndResumeUnmutesTheMusic) {
    auto clip = std::make_shared<Engine::AudioClip>();
    clip->name = "theme";
    clip->samples.assign(44100 * 4, 0);
    Engine::AudioSource* music = nullptr;
    w.Load([&](Engine::Scene& s) {
        Build(s, h);
        SceneObject* obj = s.CreateObject("Sound");
        music = obj->Add<Engine::AudioSource>();
        music->loop = true;
        auto* sound = obj->Add<SoundManager>();
        sound->music = music;
        sound->musicGame = clip;
    });
    w.Step();
    ASSERT_TRUE(music->isPlaying());
    h.gm->Pause();
    EXPECT_FALSE(music->isPlaying());
    h.gm->Resume();
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(Engine::Time::timeScale(), 1);
}

}  // namespace
}  // namespace Corvala::Skerrit
