// House ads: the provider that needs no network. Loads are answered after a short real-time
// delay as the fill says (switchable at any time). The banner is a strip at the bottom of the
// screen with a line the game gives; full-screen ads are cards over everything:
// - an interstitial offers its close button after kInterstitialCloseAfter seconds;
// - a video counts down kVideoSeconds with its close button offered from the start, and the
//   reward is earned only when the countdown has run out (closing earlier earns nothing).
// The game is paused (time scale 0) while a card is up, and gets its time scale back when
// the card closes. Cards count real time.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/ads/Ads.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace Corvala::Engine {
class Text;
class UiImage;
}  // namespace Corvala::Engine

namespace Corvala::Engine::Ads {

// The banner's picture on one turn; no picture: the look's picture and overlay.
struct BannerPicture {
    std::shared_ptr<const Sprite> picture;
    Color tint = Color::White();
    std::shared_ptr<const Sprite> overlay;
};

// What the house ads show: the game's words and pictures. Every field has a plain default.
struct HouseAdLook {
    // Writes the banner's line into `line`, and its picture: asked every frame the banner is
    // up, so that it tells what is true now, with the turn (0, 1, 2, ...) moving on every
    // kLineSeconds. The line is the label's own text, so its room is kept.
    std::function<void(int turn, std::string& line)> bannerLine;
    std::function<void(int turn, BannerPicture& picture)> bannerPicture;
    // Writes a card's line as the card shows; none: interstitialLine or videoLine.
    std::function<void(AdFormat format, std::string& line)> cardLine;
    std::shared_ptr<const Sprite> picture;  // on the banner and the cards; none: left out
    Color pictureTint = Color::White();
    std::shared_ptr<const Sprite> overlay;  // drawn over the picture, untinted; none: left out
    std::shared_ptr<const Sprite> card;     // the cards' face; none: a flat panel
    std::shared_ptr<const Sprite> button;   // the close button's face; none: flat
    std::string interstitialTitle = "ad";
    std::string interstitialLine;
    std::string videoTitle = "watch to earn";
    std::string videoLine;
    std::string rewardIn = "reward in ";  // followed by the whole seconds left
    std::string rewardEarned = "reward earned";
    std::string closeIn = "close in ";
    std::string closeText = "close";
    std::string tag = "ad";  // marks the banner as an ad
    Reward reward{"reward", 1};
    Color backdrop{0.06f, 0.07f, 0.1f, 0.96f};
    Color panel{0.96f, 0.97f, 1, 1};
    Color ink{0.12f, 0.12f, 0.15f, 1};
    Color accent{0.3f, 0.69f, 0.42f, 1};
    Color strip{0.11f, 0.13f, 0.19f, 1};
    Color stripInk{1, 1, 1, 1};
};

class HouseAds : public AdProvider {
public:
    static constexpr float kLoadSeconds = 0.5f;
    static constexpr float kInterstitialCloseAfter = 2;
    static constexpr float kVideoSeconds = 5;
    static constexpr float kLineSeconds = 6;
    // Loads waiting under None, at most: a later one lets the oldest go unanswered, so a
    // game that keeps asking for hours holds no more (the game asks for three).
    static constexpr size_t kMostParked = 16;
    // The layer's canvas: a 360 x 640 phone, scaled to the screen like the game's canvas.
    static constexpr Vec2 kReferenceSize{360, 640};

    explicit HouseAds(Fill fill);

    Fill fill() const { return fill_; }
    // Loads already waiting under None (the latest kMostParked) are answered once there is
    // something to say.
    void SetFill(Fill fill);
    void SetLook(HouseAdLook look);
    const HouseAdLook& look() const { return look_; }
    float loadSeconds = kLoadSeconds;

    // The card on screen offers its close button now.
    bool closeOffered() const;
    // What the close button does; nothing while it is not offered.
    void Close();

    void Attach(Scene& scene, SceneObject* root) override;
    void Load(AdFormat format, const std::string& unitId, LoadDone done) override;
    void ShowBanner(const Banner& banner) override;
    void Present(AdFormat format, std::function<void()> earned, std::function<void()> closed) override;
    bool presenting() const override { return card_.has_value(); }
    Reward RewardFor(const std::string& unitId) const override;
    void Frame() override;

private:
    struct PendingLoad {
        double due;  // real time
        LoadDone done;
    };
    struct Card {
        AdFormat format;
        std::function<void()> earned, closed;
        double start = 0;     // real time
        float timeScale = 1;  // given back on close
        bool rewardEarned = false;
    };
    BannerPicture bannerPicture_;  // this turn's, kept for its room
    struct Views {
        Ref<SceneObject> banner, bannerPicture, bannerOverlay, card, picture, overlay, progressBack, close;
        Ref<UiImage> stripImage, panelImage, closeImage, progress;
        Ref<Text> bannerLine, tag, title, line, countdown, closeLabel;
    };

    double Now() const;
    void ApplyLook();
    void ShowCardView();
    void UpdateCard();
    void NextLine();

    Fill fill_;
    HouseAdLook look_;
    std::vector<PendingLoad> loads_;
    std::vector<PendingLoad> due_;     // this frame's answers; kept for its room
    std::vector<PendingLoad> parked_;  // unanswered under None, oldest first
    std::optional<Card> card_;
    Views v_;
    bool bannerUp_ = false;
    float lineClock_ = 0;
    int lineTurn_ = 0;
};

}  // namespace Corvala::Engine::Ads
