// The ad front on the real game with house ads: the one surviving instance, the interstitial
// at each game over, the rewarded video behind the free-reward buttons and its grants, the
// "no video" note, and the retry of a video that fails to load.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/ads/HouseAds.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/level/DiamondLogic.h"
#include "game/monetisation/AdManager.h"
#include "game/scene/GameScene.h"
#include "game/support/LiveGame.h"
#include "game/ui/CanvasManager.h"

using namespace Corvala;
using Engine::Ads::Fill;
using Engine::Ads::HouseAds;
using Skerrit::CanvasManager;

namespace {

constexpr float kDt = 1.f / 60.f;

struct AdGame {
    Skerrit::App::HeadlessHost world;
    SkerritTest::EventRecorder events{world.runtime()};
    Engine::LogCapture log;
    Skerrit::GameManager* gm = nullptr;
    Skerrit::PlayerManager* player = nullptr;
    CanvasManager* cm = nullptr;

    static Skerrit::App::HeadlessHost::Options With(Fill fill) {
        Skerrit::App::HeadlessHost::Options o;
        o.ads = fill;
        return o;
    }
    explicit AdGame(Fill fill, std::initializer_list<std::pair<const char*, int>> saves = {})
        : world(With(fill)), events(world.runtime()) {
        Engine::Log::SetEcho(false);
        for (const auto& [key, value] : saves) world.store().WriteInt(key, value);
        world.LoadGame();
        Find();
        world.Step(1);  // the ad front's start-up loads
    }
    ~AdGame() { Engine::Log::SetEcho(true); }

    void Find() {
        gm = world.scene().FindFirst<Skerrit::GameManager>();
        player = world.scene().FindFirst<Skerrit::PlayerManager>();
        cm = world.scene().FindFirst<CanvasManager>();
    }
    HouseAds& house() { return *Engine::Ads::AdService::Current().house(); }
    AdManager& ads() { return *AdManager::_AdInstance.get(); }
    Skerrit::GameSnapshot::AdState State() { return world.world().Snapshot().game.ads; }

    bool Shown(const std::string& name) {
        for (auto& item : world.world().UiItems())
            if (item.name == name) return item.active;
        return false;
    }
    void Press(const std::string& name) {
        for (auto& item : world.world().UiItems()) {
            if (item.name != name || !item.active) continue;
            world.TapAt(item.rect.center());
            world.Step(2);
            return;
        }
        ADD_FAILURE() << name << " is not on screen";
    }
    // A hop, a death, any interstitial closed once it offers its close, and the game-over
    // screen faded in.
    void DieAndShowScreen() {
        world.Step(5);
        world.TapLeft();
        world.Step(20);
        player->LaunchGameOver();
        world.Step(2);
        if (house().presenting()) {
            world.StepSeconds(HouseAds::kInterstitialCloseAfter);
            Press("AdClose");
        }
        world.StepSeconds(1 + 1 + 0.05f);
    }
    // A video asked for by its button, then closed after `seconds` of it.
    void Watch(const char* button, float seconds) {
        Press(button);
        ASSERT_TRUE(house().presenting()) << button;
        world.StepSeconds(seconds - 2 * kDt);
        Press("AdClose");
    }
    int Lines(const std::string& text) {
        int n = 0;
        for (auto& l : log.Lines()) n += l.level == Engine::LogLevel::Info && l.text == text;
        return n;
    }
};

}  // namespace

TEST(AdFront, ARestartKeepsTheFirstInstanceAndItsBannerAndTheNewScenesButtonsReachIt) {
    AdGame g(Fill::Fill);
    AdManager* first = &g.ads();
    EXPECT_TRUE(first->object()->keptAcrossLoads());
    g.world.StepSeconds(HouseAds::kLoadSeconds);
    ASSERT_TRUE(g.State().banner);
    auto* interstitial = AdManager::interstitial.get();
    ASSERT_TRUE(interstitial && interstitial->IsLoaded());

    g.DieAndShowScreen();
    g.Press("ButtonGameOverRestart");
    g.world.StepSeconds(1.5f);
    ASSERT_EQ(g.world.world().sceneLoads(), 2);
    g.Find();
    g.world.Step(2);
    // The new scene's copy destroyed itself before doing anything: no second banner, no load.
    EXPECT_EQ(g.world.scene().FindAll<AdManager>(true).size(), 1u);
    EXPECT_EQ(&g.ads(), first);
    EXPECT_EQ(Engine::Ads::AdService::Current().counts().bannersCreated, 1);
    EXPECT_EQ(g.world.scene().FindAll<Engine::Ads::AdLayer>().size(), 1u);
    EXPECT_TRUE(first->AdLoadingObj) << "the note lives with the instance it belongs to";

    g.DieAndShowScreen();
    g.Watch("ButtonGet300Diamonds", HouseAds::kVideoSeconds);
    g.world.Step(1);
    EXPECT_EQ(g.gm->diamond(), 20);
    EXPECT_EQ(g.cm->diamondText->text, "x 20") << "the new scene's screens show the reward";
}

// A reward that makes a continue affordable makes it pressable at once (the mended fault:
// it stayed greyed until the next game over).
TEST(AdFront, EachButtonsWatchedVideoGrantsItsRewardOnceWithOneLogLineAndOffersTheContinueItPaysFor) {
    struct Case {
        const char* button;
        int diamondsBefore, livesBefore;
        int diamonds, lives;
        const char* diamondText;
        const char* lifeText;
        const char* continueButton;  // offered once the reward is in
    };
    const Case cases[] = {
        {"ButtonGet300Diamonds", 80, 3, 100, 3, "x 100", "x 3", "ButtonContinueWithDiamond"},
        {"ButtonGet3Life", 0, 0, 0, 3, "x 0", "x 3", "ButtonContinueWithLife"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        AdGame g(Fill::Fill, {{"DIAMOND", c.diamondsBefore}, {"LIFE", c.livesBefore}});
        for (auto* d : g.world.scene().FindAll<Skerrit::DiamondLogic>())
            d->object()->SetOwnActive(false);  // none picked up
        g.DieAndShowScreen();
        Engine::Button* offered = g.world.scene().Find(c.continueButton)->Get<Engine::Button>();
        ASSERT_FALSE(offered->interactable) << "not affordable before the video";
        g.Watch(c.button, HouseAds::kVideoSeconds);
        g.world.Step(1);
        EXPECT_EQ(g.gm->diamond(), c.diamonds);
        EXPECT_EQ(g.gm->GetLife(), c.lives);
        EXPECT_EQ(g.cm->diamondText->text, c.diamondText);
        EXPECT_EQ(g.cm->lifeText->text, c.lifeText);
        EXPECT_EQ(g.Lines("User rewarded with: 1 bonus"), 1);
        EXPECT_FALSE(g.ads().IsDimAdded);
        EXPECT_FALSE(g.ads().IsHeartAdded);
        EXPECT_EQ(Engine::Time::timeScale(), 1);

        EXPECT_TRUE(offered->interactable);
        EXPECT_EQ(offered->object()->Get<Engine::PanelGroup>()->alpha, 1);
        g.Press(c.continueButton);
        g.world.StepSeconds(0.3f);
        EXPECT_FALSE(g.player->isGameOver) << "the run goes on";
    }
}

TEST(AdFront, ThreeVideosInOneRunGrantExactlyThreeTimes) {
    AdGame g(Fill::Fill);
    g.DieAndShowScreen();
    for (int i = 0; i < 3; ++i) {
        // A watched video reloads twice (on the reward and on the close); one load serves.
        g.world.StepSeconds(HouseAds::kLoadSeconds + kDt);
        g.Watch("ButtonGet300Diamonds", HouseAds::kVideoSeconds);
    }
    g.world.Step(1);
    EXPECT_EQ(g.gm->diamond(), 60);
    EXPECT_EQ(g.Lines("User rewarded with: 1 bonus"), 3);
    EXPECT_EQ(g.events.Count("VideoRewarded"), 3);
    // Subscribed once for the app's life, however many videos were shown.
    auto& video = *AdManager::rewardBasedVideo.get();
    EXPECT_EQ(video.rewarded.Count(), 1);
    EXPECT_EQ(video.closed.Count(), 1);
    EXPECT_EQ(video.failedToLoad.Count(), 1);
    const auto s = g.State();
    EXPECT_EQ(s.videosShown, 3);
    EXPECT_EQ(s.videosGranted, 3);
}

TEST(AdFront, AVideoClosedEarlyGrantsNothingLeavesTheFlagsAndLoadsAgain) {
    AdGame g(Fill::Fill);
    g.DieAndShowScreen();
    g.Watch("ButtonGet3Life", HouseAds::kVideoSeconds - 1);
    g.world.Step(1);
    EXPECT_EQ(g.gm->GetLife(), 3);
    EXPECT_EQ(g.Lines("User rewarded with: 1 bonus"), 0);
    EXPECT_TRUE(g.ads().IsHeartAdded) << "set until the next request overwrites it";
    EXPECT_TRUE(g.State().heartPending);
    g.world.StepSeconds(HouseAds::kLoadSeconds);
    EXPECT_TRUE(AdManager::rewardBasedVideo->IsLoaded());
}

TEST(AdFront, NoVideoReadyFlashesTheNoteAndKeepsTheFlags) {
    AdGame g(Fill::None);
    g.DieAndShowScreen();
    g.Press("ButtonGet300Diamonds");
    EXPECT_FALSE(g.house().presenting());
    EXPECT_TRUE(g.ads().IsDimAdded);
    EXPECT_FALSE(g.ads().IsHeartAdded);
    EXPECT_TRUE(g.Shown("AdLoadingText"));
    // A second ask shows the note afresh, for its whole time again.
    g.world.StepSeconds(1.5f);
    g.gm->ShowRewardAd(0);
    EXPECT_FALSE(g.ads().IsDimAdded);
    EXPECT_TRUE(g.ads().IsHeartAdded);
    g.world.StepSeconds(1.5f);
    EXPECT_TRUE(g.Shown("AdLoadingText"));
    g.world.StepSeconds(0.6f);
    EXPECT_FALSE(g.Shown("AdLoadingText"));
    EXPECT_EQ(g.gm->diamond(), 0);
}

// The mended fault: a video that fails at start-up is retried every 5 s of real time, even
// with the game paused, until a load succeeds; then the buttons play it.
TEST(AdFront, AVideoFailingAtStartUpIsRetriedEveryFiveRealSecondsUntilOneLoads) {
    AdGame g(Fill::Fail);
    g.gm->Pause();
    g.world.StepSeconds(16);
    std::vector<long long> failures;
    for (const auto& r : g.events.raises)
        if (r.name == "VideoFailedToLoad") failures.push_back(r.frame);
    ASSERT_EQ(failures.size(), 3u);
    // A load takes half a second to fail, and the retry waits five.
    for (size_t i = 1; i < failures.size(); ++i)
        EXPECT_NEAR(double(failures[i] - failures[i - 1]) / 60, HouseAds::kLoadSeconds + 5, 2.0 / 60) << i;
    EXPECT_FALSE(AdManager::rewardBasedVideo->IsLoaded());

    g.house().SetFill(Fill::Fill);
    g.world.StepSeconds(5 + HouseAds::kLoadSeconds);
    EXPECT_TRUE(AdManager::rewardBasedVideo->IsLoaded());
    g.gm->Resume();
    g.DieAndShowScreen();
    g.Watch("ButtonGet300Diamonds", HouseAds::kVideoSeconds);
    g.world.Step(1);
    EXPECT_EQ(g.gm->diamond(), 20);
}

TEST(AdFront, EveryGameOverShowsALoadedInterstitialAndNoneHoldsTheGameUpWhenOffline) {
    struct Case {
        Fill fill;
        int shown;
    };
    for (const Case c : {Case{Fill::Fill, 2}, Case{Fill::Fail, 0}}) {
        SCOPED_TRACE(Engine::Ads::FillName(c.fill));
        AdGame g(c.fill);
        g.world.StepSeconds(HouseAds::kLoadSeconds);
        for (int run = 0; run < 2; ++run) {
            g.DieAndShowScreen();
            EXPECT_TRUE(g.cm->buttonRestart->interactable) << "the screen is up " << run;
            g.Press("ButtonContinueWithLife");
            g.world.StepSeconds(1.5f);
        }
        EXPECT_EQ(g.State().interstitials, c.shown);
        EXPECT_EQ(g.Lines("OnAdLoaded event received."), 2 * c.shown) << "opened and closed each";
        EXPECT_EQ(g.gm->GetLife(), 1) << "both continues paid";
    }
}
