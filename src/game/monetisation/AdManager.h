// The game's front to the ads: the banner, an interstitial at every game over and the
// rewarded video behind the two free-reward buttons. One instance lives for the whole app on
// an object kept across scene loads; the copy each reload brings destroys itself at once.
#pragma once
#include <string>

#include "engine/ads/Ads.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

class AdManager : public Corvala::Engine::Component {
public:
    static inline Corvala::Engine::Ref<AdManager> _AdInstance;

    // Scene settings.
    std::string bannerAdId;
    std::string interstitialAdId;
    std::string rewardVideoAdId;

    static inline Corvala::Engine::Ref<Corvala::Engine::Ads::RewardedVideo> rewardBasedVideo;
    static inline Corvala::Engine::Ref<Corvala::Engine::Ads::Banner> bannerView;
    static inline Corvala::Engine::Ref<Corvala::Engine::Ads::Interstitial> interstitial;

    Corvala::Engine::Ref<Corvala::Engine::SceneObject> AdLoadingObj;  // flashed when no video is ready
    bool IsDimAdded = false;                                          // the pending video is for diamonds
    bool IsHeartAdded = false;                                        // the pending video is for lives

    void OnCreate() override;
    void OnFirstFrame() override;  // the start-up loads

    void showBannerAd();
    void loadInterstitial();
    void showInterstitial();
    void loadRewardVideo();
    void showRewardVideo();

private:
    void onInterstitialEvent();
    void onInterstitialCloseEvent();
    void onRewardedVideoEvent(const Corvala::Engine::Ads::Reward& reward);
    void onRewardedVideoSkippedEvent();
    void onRewardedVideoFailedEvent(const Corvala::Engine::Ads::AdError& error);
    Corvala::Engine::Routine LoadRewardVideo();  // the retry

    bool videoHandlersSubscribed_ = false;
};
