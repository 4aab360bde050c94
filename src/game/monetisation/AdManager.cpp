#include "game/monetisation/AdManager.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/ui/CanvasManager.h"

using namespace Corvala;
using Engine::Ads::AdRequest;
using Engine::Ads::AdService;

namespace {

constexpr float kRetrySeconds = 5;

// The fewest digits that read back as the same amount: 20 is "20", 2.5 is "2.5".
std::string DecimalText(double v) {
    char buf[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

}  // namespace

void AdManager::OnCreate() {
    if (_AdInstance) {
        // A reload brought this copy: the one kept from the first load goes on serving.
        object()->scene()->DestroyAtOnce(object());
        return;
    }
    object()->KeepAcrossLoads();
    _AdInstance = this;
}

void AdManager::OnFirstFrame() {
    loadRewardVideo();
    loadInterstitial();
    showBannerAd();
}

void AdManager::showBannerAd() {
    Engine::Ads::Banner* b = AdService::Current().CreateBanner(bannerAdId, Engine::Ads::kStandardBanner,
                                                               Engine::Ads::AdPosition::BottomCentre);
    bannerView = b;
    b->Load(AdRequest{});
}

void AdManager::loadInterstitial() {
    Engine::Ads::Interstitial* i = AdService::Current().CreateInterstitial(interstitialAdId);
    interstitial = i;
    i->Load(AdRequest{});
}

void AdManager::showInterstitial() {
    Engine::Ads::Interstitial* i = interstitial.get();
    if (!i || !i->IsLoaded()) return;
    i->Show();
    i->opened.Subscribe<&AdManager::onInterstitialEvent>(this);
    i->closed.Subscribe<&AdManager::onInterstitialCloseEvent>(this);
}

void AdManager::loadRewardVideo() {
    Engine::Ads::RewardedVideo& v = AdService::Current().rewardedVideo();
    rewardBasedVideo = &v;
    // Subscribed once, before the first load, so that a video failing at start-up (offline
    // at launch) is retried like any other; the service is one object for the app's life.
    if (!videoHandlersSubscribed_) {
        videoHandlersSubscribed_ = true;
        v.rewarded.Subscribe<&AdManager::onRewardedVideoEvent>(this);
        v.closed.Subscribe<&AdManager::onRewardedVideoSkippedEvent>(this);
        v.failedToLoad.Subscribe<&AdManager::onRewardedVideoFailedEvent>(this);
    }
    v.Load(AdRequest{}, rewardVideoAdId);
}

void AdManager::showRewardVideo() {
    Engine::Ads::RewardedVideo* v = rewardBasedVideo.get();
    if (v && v->IsLoaded()) {
        v->Show();
        return;
    }
    // Whatever the note does on becoming active starts over.
    if (Engine::SceneObject* note = AdLoadingObj.get()) {
        note->SetOwnActive(false);
        note->SetOwnActive(true);
    }
}

// ---- Handlers ----

void AdManager::onInterstitialEvent() { Engine::Log::Info("OnAdLoaded event received."); }

void AdManager::onInterstitialCloseEvent() {
    Engine::Log::Info("OnAdLoaded event received.");
    loadInterstitial();
}

void AdManager::onRewardedVideoEvent(const Engine::Ads::Reward& reward) {
    Engine::Log::Info("User rewarded with: " + DecimalText(reward.amount) + " " + reward.type);
    Skerrit::CanvasManager* canvas = Skerrit::CanvasManager::instance.get();
    if (IsDimAdded && canvas) canvas->SetDim();
    if (IsHeartAdded && canvas) canvas->SetLife();
    IsDimAdded = false;
    IsHeartAdded = false;
    loadRewardVideo();
}

void AdManager::onRewardedVideoSkippedEvent() { loadRewardVideo(); }

void AdManager::onRewardedVideoFailedEvent(const Engine::Ads::AdError&) { StartRoutine(LoadRewardVideo()); }

Engine::Routine AdManager::LoadRewardVideo() {
    co_await Engine::WaitRealSeconds{kRetrySeconds};
    loadRewardVideo();
}
