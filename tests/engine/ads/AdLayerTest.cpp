// The ad layer with house ads: how loads end for each fill, the cards (the pause, the close
// button's delay, the reward only at the end of the countdown), events from the frame loop,
// and the layer's life across scene loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ads/Ads.h"
#include "engine/ads/HouseAds.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "support/EngineHarness.h"

using namespace Corvala::Engine;
using namespace Corvala::Engine::Ads;
using Corvala::Testing::EngineHarness;

namespace {

constexpr float kDt = EngineHarness::kFrameTime;

// Hears every ad event, and a button over the whole screen that counts the presses
// reaching it.
struct Listener : Component {
    // Interstitial and video handlers write to this one log, so tests check the order of events as
    // well as their number.
    std::vector<std::string> log;
    int pressesUnder = 0;
    void Opened() { log.push_back("opened"); }
    void Closed() { log.push_back("closed"); }
    void Rewarded(const Reward& r) { log.push_back("rewarded " + r.type); }
    void VideoClosed() { log.push_back("video closed"); }
    void Failed(const AdError& e) { log.push_back("failed: " + e.message); }

    // Both events are taken from one ad object. The handlers are bound to this component, so the
    // ad has to be alive at the time of the call.
    void Hear(Interstitial& i) {
        i.opened.Subscribe<&Listener::Opened>(this);
        i.closed.Subscribe<&Listener::Closed>(this);
    }
    // The video's close gets its own text, "video closed", so that it can't pass for an
    // interstitial's "closed" in the shared log.
    void Hear(RewardedVideo& v) {
        v.rewarded.Subscribe<&Listener::Rewarded>(this);
        v.closed.Subscribe<&Listener::VideoClosed>(this);
        v.failedToLoad.Subscribe<&Listener::Failed>(this);
    }
};

// The member order matters: the harness is built first because the service reference is taken from
// its runtime.
struct AdWorld {
    EngineHarness h;
    AdService& ads;
    Listener* listener = nullptr;

    // The ad service is installed before the scene is loaded, and one frame is run, so a test
    // starts with the listener set and the screen-wide button in place.
    explicit AdWorld(Fill fill) : ads(AdService::InstallIn(h.runtime(), fill)) {
        h.Load([this](Scene& s) {
            SceneObject* root = s.CreateObject("Game");
            root->Add<Canvas>();
            listener = root->Add<Listener>();
            SceneObject* under = s.CreateObject("Under", root);
            under->Add<UiElement>()->Stretch();
            under->Add<UiImage>();
            // The handler keeps a pointer to this AdWorld and reads the listener when pressed, so
            // the AdWorld must stay at its address while the scene lives.
            under->Add<Button>()->clicked.Add([this] { ++listener->pressesUnder; });
        });
        h.Step();
    }
    HouseAds& house() { return *ads.house(); }

    // Where an active UI object of the ad layer is on screen, as the pointer sees it.
    Vec2 OnScreen(const char* name) {
        // A name that isn't found fails the test without ending it. The search below then finds no
        // match to return and falls through to the second failure.
        SceneObject* o = h.scene().Find(name);
        EXPECT_NE(o, nullptr) << name;
        const Canvas* canvas = h.scene().Find("AdLayer")->Get<Canvas>();
        const int w = h.runtime().screenWidth(), hh = h.runtime().screenHeight();
        std::vector<UiNode> nodes;
        // The canvas is laid out afresh at the current screen size. The centre of the matching
        // node then goes from its own space to the canvas and from there to screen pixels, where a
        // pointer can press it.
        canvas->Layout(w, hh, nodes);
        for (const UiNode& n : nodes)
            if (n.object == o) return canvas->ToScreen(n.toCanvas.Apply(n.rect.center()), w, hh);
        ADD_FAILURE() << name << " is not laid out";
        return {};
    }
    // Callers read logs and counts straight afterwards, so the frames that handle the press are
    // run here. Tests that measure time have to allow for these two frames.
    void Tap(Vec2 p) {
        h.TapAt(p);
        h.Step(2);
    }
    void PressClose() { Tap(OnScreen("AdClose")); }
};

}  // namespace

TEST(AdLayer, LoadsEndAsTheFillSaysOnlyAfterTheLoadTime) {
    struct Case {
        Fill fill;
        bool loaded;
        std::vector<std::string> log;
        bool banner;
    };
    // The log is that of the video alone, as the listener isn't subscribed to the banner. That is
    // why Fail expects one message although two loads fail.
    const Case cases[] = {
        {Fill::Fill, true, {}, true},
        {Fill::Fail, false, {"failed: no connection"}, false},
        {Fill::None, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FillName(c.fill));
        AdWorld w(c.fill);
        RewardedVideo& video = w.ads.rewardedVideo();
        w.listener->Hear(video);
        Banner* banner = w.ads.CreateBanner("banner", kStandardBanner, AdPosition::BottomCentre);
        video.Load(AdRequest{}, "video");
        banner->Load(AdRequest{});
        // This stops one frame short of the load time. The two frames stepped after the checks end
        // one frame past it, so the answer has to fall in between.
        w.h.StepSeconds(HouseAds::kLoadSeconds - kDt);
        EXPECT_FALSE(video.IsLoaded());
        EXPECT_TRUE(w.listener->log.empty());
        w.h.Step(2);
        EXPECT_EQ(video.IsLoaded(), c.loaded);
        EXPECT_EQ(w.listener->log, c.log);
        EXPECT_EQ(banner->shown(), c.banner);
        // The banner's scene object is there only if the banner is shown; a failed or unanswered
        // load leaves none behind.
        EXPECT_EQ(w.h.scene().Find("AdBanner") != nullptr, c.banner);
        EXPECT_EQ(w.ads.counts().bannersShown, c.banner ? 1 : 0);
    }

    // Loads left waiting with nothing served are answered once the fill changes; a load
    // while one is under way starts nothing more.
    AdWorld w(Fill::None);
    RewardedVideo& video = w.ads.rewardedVideo();
    w.listener->Hear(video);
    video.Load(AdRequest{}, "video");
    // Far longer than a load takes, so the first load is still waiting, neither failed nor filled,
    // when the fill changes.
    w.h.StepSeconds(10);
    w.house().SetFill(Fill::Fail);
    video.Load(AdRequest{}, "video");
    w.h.StepSeconds(HouseAds::kLoadSeconds + kDt);
    // One message for two Load calls: the second call, made while the first was waiting, didn't
    // start a load of its own.
    EXPECT_EQ(w.listener->log, (std::vector<std::string>{"failed: no connection"}));
}

// A game that keeps asking while nothing is served holds only its latest loads: once the
// fill changes those are answered, and the oldest stay unanswered.
TEST(AdLayer, LoadsWaitingWithNothingServedAreBounded) {
    AdWorld w(Fill::None);
    constexpr size_t kLetGo = 3;
    std::vector<Interstitial*> ads;
    // Three more loads than may wait. Each runs its full time before the next one starts, so they
    // begin to wait in the order of i.
    for (size_t i = 0; i < HouseAds::kMostParked + kLetGo; ++i) {
        ads.push_back(w.ads.CreateInterstitial("inter"));
        ads.back()->Load(AdRequest{});
        w.h.StepSeconds(HouseAds::kLoadSeconds + kDt);
    }
    w.house().SetFill(Fill::Fill);
    w.h.StepSeconds(HouseAds::kLoadSeconds + kDt);
    // With kLetGo at 3, ads 0, 1 and 2 stay unloaded, and those from 3 on are filled.
    for (size_t i = 0; i < ads.size(); ++i) EXPECT_EQ(ads[i]->IsLoaded(), i >= kLetGo) << i;
}

TEST(AdLayer, AnInterstitialPausesTheGameAndOffersItsCloseAfterTwoSeconds) {
    AdWorld w(Fill::Fill);
    Interstitial* ad = w.ads.CreateInterstitial("inter");
    ad->Show();
    EXPECT_FALSE(w.ads.fullScreen()) << "not loaded: nothing shows";
    ad->Load(AdRequest{});
    w.h.StepSeconds(HouseAds::kLoadSeconds + kDt);
    ASSERT_TRUE(ad->IsLoaded());

    ad->Show();
    // Heard although subscribed after the show: the event comes from the next frame.
    w.listener->Hear(*ad);
    EXPECT_TRUE(w.ads.fullScreen());
    // Showing uses up the load, so another Show needs another Load first.
    EXPECT_FALSE(ad->IsLoaded());
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_TRUE(w.listener->log.empty());
    w.h.Step();
    EXPECT_EQ(w.listener->log, (std::vector<std::string>{"opened"}));

    // A resume from elsewhere does not run the game under the card.
    Time::SetTimeScale(1);
    // One frame is enough for the layer to set the time scale back to 0.
    w.h.Step();
    EXPECT_EQ(Time::timeScale(), 0);
    // Taken after the frame that undid the resume, so the comparison at the end covers the rest of
    // the card's time.
    const double gameTime = w.h.runtime().time().gameTime;

    // Presses land on the card, never on what is under it.
    w.Tap({540, 960});
    EXPECT_EQ(w.listener->pressesUnder, 0);
    // The frames stepped since Show, one, one more and the two in Tap, count towards the delay as
    // well. The margin of 0.2 s must be longer than those together, or the close would already be
    // offered here.
    w.h.StepSeconds(HouseAds::kInterstitialCloseAfter - 0.2f);
    EXPECT_FALSE(w.house().closeOffered());
    EXPECT_EQ(w.h.scene().Find("AdClose"), nullptr);
    w.house().Close();
    EXPECT_TRUE(w.ads.fullScreen()) << "no close before it is offered";
    w.h.StepSeconds(0.2f);
    ASSERT_TRUE(w.house().closeOffered());

    // The Ref is made while the ad is alive and turns false once it is gone. After the close only
    // the Ref may be asked, as the plain pointer no longer leads to an ad.
    Ref<Interstitial> ref(ad);
    w.PressClose();
    EXPECT_FALSE(w.ads.fullScreen());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_EQ(w.h.runtime().time().gameTime, gameTime) << "game time stood still under the card";
    EXPECT_EQ(w.listener->log, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_FALSE(ref) << "a shown interstitial is let go of after its close";
    EXPECT_EQ(w.ads.counts().interstitialsShown, 1);
}

TEST(AdLayer, AVideoRewardsOnlyOnceItsCountdownHasRunOut) {
    struct Case {
        float closeAfter;
        std::vector<std::string> log;
    };
    // Closing 0.1 s early earns nothing. At the full length the reward comes first and the close
    // after it.
    const Case cases[] = {
        {HouseAds::kVideoSeconds - 0.1f, {"video closed"}},
        {HouseAds::kVideoSeconds, {"rewarded bonus", "video closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closeAfter);
        AdWorld w(Fill::Fill);
        HouseAdLook look;
        look.reward = {"bonus", 5};
        // The reward is set before the load. Its type reaches the log as "rewarded bonus"; the
        // amount isn't checked.
        w.house().SetLook(look);
        RewardedVideo& video = w.ads.rewardedVideo();
        w.listener->Hear(video);
        Interstitial* other = w.ads.CreateInterstitial("inter");
        video.Load(AdRequest{}, "video");
        other->Load(AdRequest{});
        w.h.StepSeconds(HouseAds::kLoadSeconds + kDt);

        video.Show();
        EXPECT_TRUE(w.house().closeOffered()) << "a video offers its close from the start";
        other->Show();
        // The refused Show leaves the interstitial loaded, so it can still be shown later.
        EXPECT_TRUE(other->IsLoaded()) << "one card at a time";
        // The next video may load while this one plays.
        video.Load(AdRequest{}, "video");
        // The two frames that Tap steps are taken off here, so the press is handled as closeAfter
        // is reached.
        w.h.StepSeconds(c.closeAfter - 2 * kDt);
        EXPECT_TRUE(video.IsLoaded());
        w.PressClose();
        EXPECT_EQ(w.listener->log, c.log);
        EXPECT_EQ(w.ads.counts().videosShown, 1);
        // The log has the close and, if earned, the reward: one entry gives 0 rewarded videos, two
        // give 1.
        EXPECT_EQ(w.ads.counts().videosRewarded, int(c.log.size()) - 1);
        EXPECT_EQ(w.ads.counts().interstitialsShown, 0);
        EXPECT_EQ(Time::timeScale(), 1);
    }
}

TEST(AdLayer, TheLayerAndItsBannerOutliveSceneLoads) {
    AdWorld w(Fill::Fill);
    w.ads.CreateBanner("banner", kStandardBanner, AdPosition::BottomCentre)->Load(AdRequest{});
    w.h.StepSeconds(HouseAds::kLoadSeconds + kDt);
    RewardedVideo* video = &w.ads.rewardedVideo();
    w.h.runtime().RequestReload();
    // The reload is only requested above; it is carried out in this frame.
    w.h.Step();
    // Exactly one: the layer neither goes with the old scene nor is made a second time.
    EXPECT_EQ(w.h.scene().FindAll<AdLayer>().size(), 1u);
    EXPECT_NE(w.h.scene().Find("AdBanner"), nullptr);
    EXPECT_EQ(&w.ads.rewardedVideo(), video) << "one video service for the whole run";
}

TEST(AdLayer, AHandlerThatLeavesMidRaiseStopsOnlyLaterRaises) {
    struct Owner {
        Event<Owner, int> changed{"Changed"};
        // Only the class named in the event's type may raise it, so the test has to go through its
        // owner.
        void Fire(int v) { changed.Raise(v); }
    };
    struct Hearer {
        Owner* owner = nullptr;
        std::vector<int> heard;
        // Takes itself off while the raise that called it is still going through its handlers.
        void Once(int v) {
            heard.push_back(v);
            owner->changed.Unsubscribe<&Hearer::Once>(this);
        }
        // The factor of ten tells this handler's entries from those of Once.
        void Always(int v) { heard.push_back(v * 10); }
    };
    Owner owner;
    Hearer h{&owner};
    owner.changed.Subscribe<&Hearer::Once>(&h);
    owner.changed.Subscribe<&Hearer::Always>(&h);
    EXPECT_EQ(owner.changed.CountOf<&Hearer::Once>(&h), 1);
    owner.Fire(1);
    owner.Fire(2);
    // Fire(1) calls both handlers, giving 1 and 10, although Once leaves in between. Fire(2) finds
    // only Always, giving 20.
    EXPECT_EQ(h.heard, (std::vector<int>{1, 10, 20}));
    EXPECT_EQ(owner.changed.Count(), 1);
}
