/*
 * Carries ads from load to show to event. The ad objects check their own state and hand accepted
 * calls to the service, which passes them to its provider along with callbacks. Those callbacks
 * change the object's state and queue events rather than raise them. Frame, driven by the layer
 * component, first lets the provider run and then raises what is queued. Callbacks hold the ad
 * object through a Ref and do nothing once it is gone.
 */
#include "engine/ads/Ads.h"

#include <algorithm>

#include "engine/ads/HouseAds.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace Corvala::Engine::Ads {

// ---- The ad objects ----

Banner::Banner(AdService& service, std::string unitId, AdSize size, AdPosition position)
    : service_(&service), unitId_(std::move(unitId)), size_(size), position_(position) {}

void Banner::Load(const AdRequest&) {
    // A failed load leaves both flags false, so the banner may be loaded again.
    if (loading_ || shown_) return;
    service_->LoadBanner(*this);
}

Interstitial::Interstitial(AdService& service, std::string unitId) : service_(&service), unitId_(std::move(unitId)) {}

void Interstitial::Load(const AdRequest&) {
    if (state_ != State::Empty) return;
    service_->LoadInterstitial(*this);
}

void Interstitial::Show() {
    if (state_ == State::Ready) service_->ShowInterstitial(*this);
}

void RewardedVideo::Load(const AdRequest&, const std::string& unitId) {
    // Checked before the unit id is stored, so an ignored call can't change the id of a video that
    // is loading or ready.
    if (state_ != State::Empty) return;
    unitId_ = unitId;
    service_->LoadVideo(*this);
}

void RewardedVideo::Show() {
    if (state_ == State::Ready) service_->ShowVideo(*this);
}

// ---- The service ----

AdService::AdService(std::unique_ptr<AdProvider> provider) : provider_(std::move(provider)) {}
AdService::~AdService() = default;

AdService& AdService::InstallIn(Runtime& rt, Fill fill) {
    AdService* s = rt.Find<AdService>();
    if (!s) s = &rt.Install<AdService>(std::make_unique<HouseAds>(fill));
    // Covers a service that was already installed, whose provider was built with an earlier fill.
    if (HouseAds* h = s->house()) h->SetFill(fill);
    return *s;
}

AdService& AdService::Current() {
    Runtime& rt = Runtime::Current();
    if (AdService* s = rt.Find<AdService>()) return *s;
    // A later InstallIn finds this same service and only changes its fill, so references handed
    // out before stay good.
    return rt.Install<AdService>(std::make_unique<HouseAds>(Fill::None));
}

AdService* AdService::Find() { return Runtime::HasCurrent() ? Runtime::Current().Find<AdService>() : nullptr; }

HouseAds* AdService::house() { return dynamic_cast<HouseAds*>(provider_.get()); }

void AdService::EnsureLayer() {
    // The root outlives scene loads, so this normally returns here; once the root has been
    // destroyed, the next create or load builds a new one and attaches the provider again.
    if (root_) return;
    Scene& scene = Runtime::Current().scene();
    SceneObject* root = scene.CreateObject("AdLayer");
    root->KeepAcrossLoads();
    root->Add<AdLayer>();
    provider_->Attach(scene, root);
    root_ = root;
}

Banner* AdService::CreateBanner(std::string unitId, AdSize size, AdPosition position) {
    EnsureLayer();
    // Held by pointer, so the address given to the caller stays the same when the list grows. The
    // constructor is private, which make_unique could not reach.
    banners_.push_back(std::unique_ptr<Banner>(new Banner(*this, std::move(unitId), size, position)));
    ++counts_.bannersCreated;
    return banners_.back().get();
}

Interstitial* AdService::CreateInterstitial(std::string unitId) {
    EnsureLayer();
    interstitials_.push_back(std::unique_ptr<Interstitial>(new Interstitial(*this, std::move(unitId))));
    return interstitials_.back().get();
}

RewardedVideo& AdService::rewardedVideo() {
    EnsureLayer();
    if (!video_) video_.reset(new RewardedVideo(*this));
    return *video_;
}

void AdService::Post(std::function<void()> event) { posted_.push_back(std::move(event)); }

void AdService::LoadBanner(Banner& b) {
    EnsureLayer();
    b.loading_ = true;
    provider_->Load(AdFormat::Banner, b.unitId_, [this, ref = Ref<Banner>(&b)](std::optional<AdError> error) {
        Banner* banner = ref.get();
        if (!banner) return;
        banner->loading_ = false;
        if (error) return;  // a banner that fails stays away
        banner->shown_ = true;
        ++counts_.bannersShown;
        provider_->ShowBanner(*banner);
    });
}

void AdService::LoadInterstitial(Interstitial& i) {
    EnsureLayer();
    i.state_ = Interstitial::State::Loading;
    provider_->Load(AdFormat::Interstitial, i.unitId_, [ref = Ref<Interstitial>(&i)](std::optional<AdError> error) {
        // A failed one may be loaded again; nothing is told of the failure.
        if (Interstitial* it = ref.get()) it->state_ = error ? Interstitial::State::Empty : Interstitial::State::Ready;
    });
}

void AdService::ShowInterstitial(Interstitial& i) {
    // Leaves the state alone, so the ad stays ready and can be shown later.
    if (provider_->presenting()) return;
    i.state_ = Interstitial::State::Used;
    ++counts_.interstitialsShown;
    Ref<Interstitial> ref(&i);
    // Queued before Present, so opened comes ahead of closed however soon the provider closes the
    // ad.
    Post([ref] {
        if (Interstitial* it = ref.get()) it->RaiseOpened();
    });
    provider_->Present(AdFormat::Interstitial, nullptr, [this, ref] {
        Post([this, ref] {
            Interstitial* it = ref.get();
            if (!it) return;
            it->RaiseClosed();
            // Only noted here: this runs inside the event loop of Frame, which releases the ad
            // after every event due has run.
            spent_.push_back(it);
        });
    });
}

void AdService::LoadVideo(RewardedVideo& v) {
    EnsureLayer();
    v.state_ = RewardedVideo::State::Loading;
    provider_->Load(AdFormat::RewardedVideo, v.unitId_,
                    [this, ref = Ref<RewardedVideo>(&v)](std::optional<AdError> error) {
                        RewardedVideo* video = ref.get();
                        if (!video) return;
                        if (!error) {
                            video->state_ = RewardedVideo::State::Ready;
                            return;
                        }
                        // Set before the event is queued, so a failure handler can load again at
                        // once.
                        video->state_ = RewardedVideo::State::Empty;
                        Post([ref, e = *error] {
                            if (RewardedVideo* vv = ref.get()) vv->RaiseFailed(e);
                        });
                    });
}

void AdService::ShowVideo(RewardedVideo& v) {
    if (provider_->presenting()) return;
    // Empty from the moment it is shown, which lets the next video load while this one plays.
    v.state_ = RewardedVideo::State::Empty;
    ++counts_.videosShown;
    Ref<RewardedVideo> ref(&v);
    // Looked up now because a load during playback may replace the unit id.
    const Reward reward = provider_->RewardFor(v.unitId_);
    auto earned = [this, ref, reward] {
        // Counts when the reward is earned, before the event reaches any listener.
        ++counts_.videosRewarded;
        Post([ref, reward] {
            if (RewardedVideo* vv = ref.get()) vv->RaiseRewarded(reward);
        });
    };
    auto closed = [this, ref] {
        Post([ref] {
            if (RewardedVideo* vv = ref.get()) vv->RaiseClosed();
        });
    };
    provider_->Present(AdFormat::RewardedVideo, earned, closed);
}

// The provider runs first, so a close it reports here is raised in this same call. If that close
// handler shows another ad, its opened event goes to the other list and is raised one call later.
void AdService::Frame() {
    provider_->Frame();
    // Handlers may load or show again: what they post waits for the next frame.
    // Swapped with a kept list, so that both keep their room.
    due_.swap(posted_);
    for (auto& event : due_) event();
    due_.clear();
    // An interstitial is spent once closed; the game makes a new one for the next show.
    for (const Interstitial* it : spent_)
        std::erase_if(interstitials_, [it](const std::unique_ptr<Interstitial>& p) { return p.get() == it; });
    spent_.clear();
}

void AdLayer::OnFrame() {
    // Uses Find, not Current, so a frame never installs a service.
    if (AdService* s = AdService::Find()) s->Frame();
}

}  // namespace Corvala::Engine::Ads
