/*
 * Plays the part of an ad network with queues and views held in memory. Loads wait in a list until
 * their real time is due, and Frame then answers them as the current fill says or parks them.
 * Banner and card state live apart from the views, so ShowBanner and Present work before Attach,
 * which builds the views and brings them up to that state. Frame drives everything that changes
 * with time: the answers, the banner's turn and the card's countdown. A card goes from Present
 * through UpdateCard to Close, which hands back the time scale and then tells the caller.
 */
#include "engine/ads/HouseAds.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"

namespace Corvala::Engine::Ads {

namespace {

constexpr double kSlack = 1e-6;  // as the routines' waits: a time reached is a time reached

SceneObject* Element(Scene& s, const char* name, SceneObject* parent, Vec2 anchor, Vec2 at, Vec2 size) {
    SceneObject* o = s.CreateObject(name, parent);
    o->Add<UiElement>()->Place(anchor, at, size);
    return o;
}

Text* Label(Scene& s, const char* name, SceneObject* parent, Vec2 anchor, Vec2 at, Vec2 size, float fontSize,
            TextAlign align = TextAlign::Center) {
    auto* t = Element(s, name, parent, anchor, at, size)->Add<Text>();
    t->fontSize = fontSize;
    t->alignment = align;
    return t;
}

// takesPointer decides whether the image catches presses: the card, its panel and its button do,
// the banner's images and the decorations do not.
UiImage* Picture(SceneObject* o, bool takesPointer) {
    auto* img = o->Add<UiImage>();
    img->takesPointer = takesPointer;
    return img;
}

// Rounds up, so the count shows a second until it is used up: 1.5 left reads 2, and 0.3 reads 1.
// The slack keeps a hair over 4 from reading 5, and the floor of 1 means a running countdown never
// shows 0.
std::string Seconds(const std::string& prefix, float left) {
    return prefix + std::to_string(std::max(1, int(std::ceil(left - float(kSlack)))));
}

}  // namespace

HouseAds::HouseAds(Fill fill) : fill_(fill) {
    // Room from the start: loads come one at a time, and no frame allocates for them.
    loads_.reserve(kMostParked);
    due_.reserve(kMostParked);
    parked_.reserve(kMostParked);
}

double HouseAds::Now() const { return Runtime::Current().time().realTime; }

// Parked loads go back through loads_ with a fresh delay instead of being answered here, so no
// callback runs inside this call. Loads still in loads_ keep their due time and meet whichever
// fill is set when they come due.
void HouseAds::SetFill(Fill fill) {
    fill_ = fill;
    if (fill_ == Fill::None) return;
    const double due = Now() + loadSeconds;
    for (auto& l : parked_) loads_.push_back({due, std::move(l.done)});
    parked_.clear();
}

void HouseAds::SetLook(HouseAdLook look) {
    look_ = std::move(look);
    ApplyLook();
}

Reward HouseAds::RewardFor(const std::string&) const { return look_.reward; }

// ---- Views ----

void HouseAds::Attach(Scene& scene, SceneObject* root) {
    auto* canvas = root->Add<Canvas>();
    canvas->referenceSize = kReferenceSize;
    canvas->fitReference = true;  // the strip and the card show whole on every shape
    canvas->drawOrder = 1000;     // over every screen of the game, its wipe included

    // The banner: a strip along the bottom edge. It takes no presses: a tap on it is a tap
    // on the game.
    const Vec2 stripSize{float(kStandardBanner.width), float(kStandardBanner.height)};
    SceneObject* banner = Element(scene, "AdBanner", root, {0.5f, 0}, {0, stripSize.y / 2}, stripSize);
    v_.stripImage = Picture(banner, false);
    v_.bannerPicture = Element(scene, "AdBannerPicture", banner, {0, 0.5f}, {26, 0}, {36, 36});
    Picture(v_.bannerPicture.get(), false);
    v_.bannerOverlay = scene.CreateObject("AdBannerOverlay", v_.bannerPicture.get());
    Picture(v_.bannerOverlay.get(), false);
    // The line keeps as far from the right end as the picture's side from the left.
    v_.bannerLine = Label(scene, "AdBannerLine", banner, {0, 0.5f}, {52 + 108, 0}, {216, 40}, 13, TextAlign::Left);
    v_.tag = Label(scene, "AdBannerTag", banner, {1, 1}, {-14, -9}, {24, 14}, 9);
    // ShowBanner may have been called before the views existed; bannerUp_ remembers it.
    banner->SetOwnActive(bannerUp_);
    v_.banner = banner;

    // The card: over the whole screen, so nothing under it can be pressed.
    SceneObject* card = scene.CreateObject("AdCard", root);
    card->Add<UiElement>()->Stretch();
    Picture(card, true);
    // The panel grows down from its top edge: its content hangs from the top, so a shorter
    // panel (an interstitial's, with no progress bar) leaves no gap at the bottom.
    SceneObject* panel = Element(scene, "AdPanel", card, {0.5f, 0.5f}, {0, 195}, {300, 330});
    panel->Get<UiElement>()->pivot = {0.5f, 1};
    v_.panelImage = Picture(panel, true);
    const Vec2 top{0.5f, 1};
    v_.picture = Element(scene, "AdPicture", panel, top, {0, -85}, {100, 100});
    Picture(v_.picture.get(), false);
    v_.overlay = scene.CreateObject("AdPictureOverlay", v_.picture.get());
    Picture(v_.overlay.get(), false);
    v_.title = Label(scene, "AdTitle", panel, top, {0, -173}, {280, 40}, 28);
    v_.line = Label(scene, "AdLine", panel, top, {0, -209}, {280, 28}, 15);
    v_.countdown = Label(scene, "AdCountdown", panel, top, {0, -253}, {280, 28}, 17);
    v_.progressBack = Element(scene, "AdProgressBack", panel, top, {0, -285}, {220, 10});
    Picture(v_.progressBack.get(), false);
    SceneObject* bar = scene.CreateObject("AdProgress", v_.progressBack.get());
    bar->Add<UiElement>()->Stretch();
    v_.progress = Picture(bar, false);
    // A child of the card and not of the panel, so the button keeps its place when the panel's
    // height changes.
    SceneObject* close = Element(scene, "AdClose", card, {0.5f, 0.5f}, {0, -190}, {150, 46});
    v_.closeImage = Picture(close, true);
    // The handler holds a bare this, so this object must outlive the button.
    close->Add<Button>()->clicked.Add([this] { Close(); });
    v_.closeLabel = Label(scene, "AdCloseLabel", close, {0.5f, 0.5f}, {0, 2}, {140, 40}, 18);
    v_.close = close;
    card->SetOwnActive(false);
    v_.card = card;

    ApplyLook();
    // A card presented before the views existed has been counting since Present; it shows now with
    // the time it has left.
    if (card_) ShowCardView();
}

// Copies the look into the views. v_.card is the last view Attach sets, so once it is there the
// others have been made too; before that the look just waits in look_ for Attach to call this.
void HouseAds::ApplyLook() {
    if (!v_.card) return;
    v_.stripImage->color = look_.strip;
    v_.bannerLine->color = look_.stripInk;
    v_.tag->text = look_.tag;
    v_.tag->color = Color(look_.stripInk.r, look_.stripInk.g, look_.stripInk.b, 0.6f);
    v_.card->Get<UiImage>()->color = look_.backdrop;
    v_.panelImage->sprite = look_.card;
    v_.panelImage->color = look_.panel;
    v_.picture->SetOwnActive(look_.picture != nullptr);
    v_.picture->Get<UiImage>()->sprite = look_.picture;
    v_.picture->Get<UiImage>()->color = look_.pictureTint;
    v_.overlay->SetOwnActive(look_.overlay != nullptr);
    v_.overlay->Get<UiImage>()->sprite = look_.overlay;
    for (Text* t : {v_.title.get(), v_.line.get(), v_.countdown.get()}) t->color = look_.ink;
    v_.progressBack->Get<UiImage>()->color = Color(look_.ink.r, look_.ink.g, look_.ink.b, 0.15f);
    v_.progress->color = look_.accent;
    v_.closeImage->sprite = look_.button;
    v_.closeImage->color = look_.accent;
    v_.closeLabel->text = look_.closeText;
    v_.closeLabel->color = Color::White();
    NextLine();
}

// Asks the look for the banner's line and picture on the current turn. It runs every frame while
// the banner is up, so it reuses the label's string and bannerPicture_ instead of making new ones.
void HouseAds::NextLine() {
    if (!v_.bannerLine) return;
    if (look_.bannerLine)
        look_.bannerLine(lineTurn_, v_.bannerLine->text);
    else
        v_.bannerLine->text.clear();
    // Cleared before asking, so a callback that sets nothing this time falls back to the look's
    // picture and not to the last one given.
    bannerPicture_.picture.reset();
    bannerPicture_.overlay.reset();
    bannerPicture_.tint = look_.pictureTint;
    if (look_.bannerPicture) look_.bannerPicture(lineTurn_, bannerPicture_);
    // Picture, tint and overlay are chosen as a set: a picture of the turn's own without an
    // overlay shows none, and does not borrow the look's.
    const bool own = bannerPicture_.picture != nullptr;
    const auto& picture = own ? bannerPicture_.picture : look_.picture;
    const auto& overlay = own ? bannerPicture_.overlay : look_.overlay;
    auto* image = v_.bannerPicture->Get<UiImage>();
    if (image->sprite != picture) image->sprite = picture;
    image->color = own ? bannerPicture_.tint : look_.pictureTint;
    v_.bannerPicture->SetOwnActive(picture != nullptr);
    auto* over = v_.bannerOverlay->Get<UiImage>();
    if (over->sprite != overlay) over->sprite = overlay;
    v_.bannerOverlay->SetOwnActive(overlay != nullptr);
}

// Starts again from turn 0 even when the banner is already up. The strip's height varies with the
// banner, so its centre is put at half of it to keep the lower edge on the screen's bottom.
void HouseAds::ShowBanner(const Banner& banner) {
    bannerUp_ = true;
    lineClock_ = 0;
    lineTurn_ = 0;
    if (SceneObject* b = v_.banner.get()) {
        const Vec2 size{float(banner.size().width), float(banner.size().height)};
        b->Get<UiElement>()->Place({0.5f, 0}, {0, size.y / 2}, size);
        b->SetOwnActive(true);
    }
    NextLine();
}

// Fills in the parts that depend on the format, then has UpdateCard set the countdown and the
// close button, so the card's first frame doesn't show what the last card left there.
void HouseAds::ShowCardView() {
    if (!v_.card || !card_) return;
    const bool video = card_->format == AdFormat::RewardedVideo;
    v_.title->text = video ? look_.videoTitle : look_.interstitialTitle;
    if (look_.cardLine)
        look_.cardLine(card_->format, v_.line->text);
    else
        v_.line->text = video ? look_.videoLine : look_.interstitialLine;
    v_.progressBack->SetOwnActive(video);
    // An interstitial has no progress bar to make room for.
    v_.panelImage->Get<UiElement>()->sizeOffset.y = video ? 330.f : 285.f;
    v_.card->SetOwnActive(true);
    UpdateCard();
}

// ---- Loads and cards ----

void HouseAds::Load(AdFormat, const std::string&, LoadDone done) {
    loads_.push_back({Now() + loadSeconds, std::move(done)});
}

// While a card is up a second call is dropped, and neither of its callbacks will run. The time
// scale is read into the card before it is set to 0; the other way round, Close would give back 0
// and leave the game stopped.
void HouseAds::Present(AdFormat format, std::function<void()> earned, std::function<void()> closed) {
    if (card_) return;
    card_ = Card{format, std::move(earned), std::move(closed), Now(), Time::timeScale()};
    Time::SetTimeScale(0);
    ShowCardView();
}

bool HouseAds::closeOffered() const {
    if (!card_) return false;
    return card_->format == AdFormat::RewardedVideo || Now() - card_->start + kSlack >= kInterstitialCloseAfter;
}

// Ends the card and reports it. When the reward is due, earned runs before closed.
void HouseAds::Close() {
    if (!closeOffered()) return;
    // A countdown that has run out by the press has been watched to the end.
    UpdateCard();
    // The callback is moved out because reset destroys the card that holds it. It runs last, with
    // the card gone and the time scale restored, so it can present another ad at once.
    std::function<void()> closed = std::move(card_->closed);
    Time::SetTimeScale(card_->timeScale);
    card_.reset();
    if (SceneObject* c = v_.card.get()) c->SetOwnActive(false);
    if (closed) closed();
}

// Brings the card's state and views up to the present time. The views are checked one by one, so a
// card counts down and earns its reward without any.
void HouseAds::UpdateCard() {
    if (!card_) return;
    const float elapsed = float(Now() - card_->start);
    if (card_->format == AdFormat::Interstitial) {
        const bool offered = closeOffered();
        if (v_.close) v_.close->SetOwnActive(offered);
        if (v_.countdown) v_.countdown->text = offered ? "" : Seconds(look_.closeIn, kInterstitialCloseAfter - elapsed);
        return;
    }
    if (v_.close) v_.close->SetOwnActive(true);
    // The flag is set before the callback, so the reward is given once per card; after that
    // neither branch runs and the earned text stays. Before it, 2 seconds in, the count reads 3
    // and the bar is at 0.4.
    if (!card_->rewardEarned && elapsed + kSlack >= kVideoSeconds) {
        card_->rewardEarned = true;
        if (v_.countdown) v_.countdown->text = look_.rewardEarned;
        if (v_.progress) v_.progress->fill = 1;
        if (card_->earned) card_->earned();
    } else if (!card_->rewardEarned) {
        if (v_.countdown) v_.countdown->text = Seconds(look_.rewardIn, kVideoSeconds - elapsed);
        if (v_.progress) v_.progress->fill = std::clamp(elapsed / kVideoSeconds, 0.f, 1.f);
    }
}

void HouseAds::Frame() {
    // Due loads are moved to due_ before any is answered, since a callback may call Load or
    // SetFill, and both can grow loads_ while it is being walked. Loads need not be in order of
    // due time, because loadSeconds can change between them, so the whole list is checked.
    if (!loads_.empty()) {
        const double now = Now();
        for (size_t i = 0; i < loads_.size();) {
            if (loads_[i].due <= now + kSlack) {
                due_.push_back(std::move(loads_[i]));
                loads_.erase(loads_.begin() + long(i));
            } else {
                ++i;
            }
        }
        // Answers may start more loads: those wait for a later frame.
        for (auto& l : due_) {
            // The fill is read afresh for each load, so a callback that switches it decides how
            // the rest of this frame's loads are answered.
            switch (fill_) {
                case Fill::Fill: l.done(std::nullopt); break;
                case Fill::Fail: l.done(AdError{"no connection"}); break;
                case Fill::None:
                    if (parked_.size() == kMostParked) parked_.erase(parked_.begin());
                    parked_.push_back(std::move(l));
                    break;
            }
        }
        due_.clear();
    }
    if (bannerUp_) {
        // Real time, so the turns go on while a card holds the game still. At kLineSeconds the
        // clock restarts from 0, which moves on one turn at most per frame, however long the frame
        // was.
        lineClock_ += Time::realDelta();
        if (lineClock_ + float(kSlack) >= kLineSeconds) {
            lineClock_ = 0;
            ++lineTurn_;
        }
        NextLine();
    }
    if (card_) {
        // Whatever else sets the time scale, the game stays still under a card.
        Time::SetTimeScale(0);
        UpdateCard();
    }
}

}  // namespace Corvala::Engine::Ads
