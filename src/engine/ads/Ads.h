// Ads: a banner, interstitials and the rewarded-video service, and the provider that serves
// them (house ads by default, HouseAds.h). Nothing here opens a network connection.
//
//   Banner* b = AdService::Current().CreateBanner("unit", kStandardBanner, AdPosition::BottomCentre);
//   b->Load(AdRequest{});  // shows itself once loaded, and stays
//
// Loads are answered later, and every event (an interstitial opening or closing, a reward,
// a close, a failed load) is raised from the frame loop, in the every-frame step of the ad
// layer's own root object, which is kept across scene loads. A full-screen ad is shown only
// once it has loaded and only while no other one is on screen.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdFill.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Corvala::Engine {
class Runtime;
class Scene;
class SceneObject;
}  // namespace Corvala::Engine

namespace Corvala::Engine::Ads {

struct AdRequest {};  // built fresh for every load; it carries no options

// In ad units: a phone 360 units wide (the ad layer scales like the screens' canvas).
struct AdSize {
    int width = 320;
    int height = 50;
};
inline constexpr AdSize kStandardBanner{320, 50};
enum class AdPosition { BottomCentre };

struct Reward {
    std::string type;
    double amount = 0;
};
struct AdError {
    std::string message;
};

enum class AdFormat { Banner, Interstitial, RewardedVideo };

class AdService;

class Banner : public Object {
public:
    const std::string& unitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    // Once loaded it shows itself and stays. A second load while one is under way or after
    // it has shown changes nothing.
    void Load(const AdRequest& request);
    bool shown() const { return shown_; }

private:
    friend class AdService;
    Banner(AdService& service, std::string unitId, AdSize size, AdPosition position);
    AdService* service_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    bool loading_ = false;
    bool shown_ = false;
};

class Interstitial : public Object {
public:
    Event<Interstitial> opened{"InterstitialOpened"};
    Event<Interstitial> closed{"InterstitialClosed"};

    const std::string& unitId() const { return unitId_; }
    // Ignored while a load is under way or an ad is ready, and once it has been shown: an
    // interstitial shows once, and the service lets go of it after its close.
    void Load(const AdRequest& request);
    bool IsLoaded() const { return state_ == State::Ready; }
    // Shows a loaded one; otherwise nothing happens.
    void Show();

private:
    friend class AdService;
    enum class State { Empty, Loading, Ready, Used };
    Interstitial(AdService& service, std::string unitId);
    void RaiseOpened() { opened.Raise(); }
    void RaiseClosed() { closed.Raise(); }
    AdService* service_;
    std::string unitId_;
    State state_ = State::Empty;
};

// The one rewarded-video service of a run.
class RewardedVideo : public Object {
public:
    Event<RewardedVideo, Reward> rewarded{"VideoRewarded"};  // only when the viewer has earned it
    Event<RewardedVideo> closed{"VideoClosed"};              // watched to the end or not
    Event<RewardedVideo, AdError> failedToLoad{"VideoFailedToLoad"};

    // Ignored while a load is under way or a video is ready; allowed while one is on screen.
    void Load(const AdRequest& request, const std::string& unitId);
    bool IsLoaded() const { return state_ == State::Ready; }
    void Show();  // as Interstitial::Show
    const std::string& unitId() const { return unitId_; }

private:
    friend class AdService;
    enum class State { Empty, Loading, Ready };
    explicit RewardedVideo(AdService& service) : service_(&service) {}
    void RaiseRewarded(const Reward& r) { rewarded.Raise(r); }
    void RaiseClosed() { closed.Raise(); }
    void RaiseFailed(const AdError& e) { failedToLoad.Raise(e); }
    AdService* service_;
    std::string unitId_;
    State state_ = State::Empty;
};

// What serves the ads: how loads end, and what a shown ad looks like.
class AdProvider {
public:
    using LoadDone = std::function<void(std::optional<AdError>)>;  // no error: filled

    virtual ~AdProvider() = default;
    // The ad layer's root was made (again, if the last one was destroyed): build under it.
    virtual void Attach(Scene& scene, SceneObject* root) = 0;
    // A load begins. Answer it from Frame, later, or never.
    virtual void Load(AdFormat format, const std::string& unitId, LoadDone done) = 0;
    virtual void ShowBanner(const Banner& banner) = 0;
    // A loaded interstitial or video goes full screen. `earned` (videos only) when the viewer
    // has earned the reward, `closed` when the ad has gone; each at most once.
    virtual void Present(AdFormat format, std::function<void()> earned, std::function<void()> closed) = 0;
    virtual bool presenting() const = 0;
    virtual Reward RewardFor(const std::string& unitId) const = 0;
    // Every frame, from the ad layer's every-frame step.
    virtual void Frame() = 0;
};

class HouseAds;

class AdService {
public:
    explicit AdService(std::unique_ptr<AdProvider> provider);
    ~AdService();
    AdService(const AdService&) = delete;

    // Installs the service with house ads in a runtime (once; later calls set the fill) and
    // returns it.
    static AdService& InstallIn(Runtime& runtime, Fill fill);
    // The running runtime's; installs house ads that serve nothing when there is none.
    static AdService& Current();
    static AdService* Find();  // the running runtime's, or null

    Banner* CreateBanner(std::string unitId, AdSize size, AdPosition position);
    Interstitial* CreateInterstitial(std::string unitId);
    RewardedVideo& rewardedVideo();

    AdProvider& provider() { return *provider_; }
    HouseAds* house();  // null when another provider serves

    struct Counts {
        int bannersCreated = 0;
        int bannersShown = 0;
        int interstitialsShown = 0;
        int videosShown = 0;
        int videosRewarded = 0;
    };
    const Counts& counts() const { return counts_; }
    bool fullScreen() const { return provider_->presenting(); }

    // The ad layer's every-frame step: the provider's frame, then the events it made due.
    void Frame();

private:
    friend class Banner;
    friend class Interstitial;
    friend class RewardedVideo;

    void EnsureLayer();
    void Post(std::function<void()> event);  // raised in the next every-frame step
    void LoadBanner(Banner& b);
    void LoadInterstitial(Interstitial& i);
    void ShowInterstitial(Interstitial& i);
    void LoadVideo(RewardedVideo& v);
    void ShowVideo(RewardedVideo& v);

    std::unique_ptr<AdProvider> provider_;
    Ref<SceneObject> root_;
    std::vector<std::unique_ptr<Banner>> banners_;
    std::vector<std::unique_ptr<Interstitial>> interstitials_;
    std::unique_ptr<RewardedVideo> video_;
    std::vector<std::function<void()>> posted_, due_;
    std::vector<const Interstitial*> spent_;  // closed: released after the frame's events
    Counts counts_;
};

// The ad layer's every-frame step, on its root.
class AdLayer : public Component {
public:
    void OnFrame() override;
};

}  // namespace Corvala::Engine::Ads
