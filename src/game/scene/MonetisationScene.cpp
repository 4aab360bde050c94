#include "game/scene/MonetisationScene.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/ads/HouseAds.h"
#include "engine/core/SceneObject.h"
#include "engine/store/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "game/core/GameManager.h"
#include "game/core/SettingsKeys.h"
#include "game/monetisation/AdLoadingNote.h"
#include "game/monetisation/AdManager.h"
#include "game/monetisation/RateUsManager.h"
#include "game/scene/Art.h"
#include "game/scene/GameScene.h"
#include "game/scene/SceneBuild.h"
#include "game/scene/SceneColours.h"
#include "game/scene/ShopScene.h"
#include "game/ui/ButtonAnimation.h"
#include "game/ui/CanvasManager.h"

#ifndef SKERRIT_STORE_URL
#define SKERRIT_STORE_URL "appstream:com.corvala.Skerrit"
#endif

namespace Corvala::Skerrit {

using namespace Engine;

namespace {

using namespace SceneColours;

using SpriteP = std::shared_ptr<const Sprite>;

// Canvas units of the screens' canvas (1080 x 1920 reference).
constexpr Vec2 kNoteSize{760, 110};
constexpr Vec2 kYesSize{600, 150};
constexpr Vec2 kSmallSize{300, 130};

// Draw orders among the canvases: the screens 0, the rate popup over them, the note over
// that, the wipe (100) over all of the game's, and the house ads (their own) over everything.
constexpr int kRateOrder = 50;
constexpr int kNoteOrder = 90;

// The ads' pictures, each drawn at about the largest size it shows (the banner's 36 units and
// the card's 100 of the ads' 360-wide canvas, on a 1080-wide screen and a little over).
constexpr int kBannerPicturePx = 128;
constexpr int kCardPicturePx = 320;

struct MonetisationArt {
    SpriteP noteFace, yesFace, smallFace, star, closeFace;
    SpriteP bannerBlock, bannerCrown, cardBlock, cardCrown;
    std::vector<SpriteP> bannerMasks;  // by the shop's offer, none for the first (no mask)

    static const MonetisationArt& Get() {
        static const MonetisationArt art = [] {
            MonetisationArt a;
            a.noteFace = SceneBuild::ButtonFaceLater("note face", kNoteSize);
            a.yesFace = SceneBuild::ButtonFaceLater("rate face", kYesSize);
            a.smallFace = SceneBuild::ButtonFaceLater("rate small face", kSmallSize);
            a.star = SceneBuild::Later("rate star", 48, 48, [] { return MakeMarker(true); });
            a.closeFace =
                SceneBuild::ButtonFaceLater("ad close face", {450, 138});  // the ads' 150 x 46, three times over
            constexpr int b = kBannerPicturePx, c = kCardPicturePx;
            a.bannerBlock = SceneBuild::Later("ad banner block", b, b, [] { return MakeBlock(b); });
            a.bannerCrown = SceneBuild::Later("ad banner crown", b, b, [] { return MakeMask(3, b); });
            a.cardBlock = SceneBuild::Later("ad card block", c, c, [] { return MakeBlock(c); });
            a.cardCrown = SceneBuild::Later("ad card crown", c, c, [] { return MakeMask(3, c); });
            for (const MaskOffer& offer : MaskOffers()) {
                int art = -1;
                for (int i = 0; i < kMaskCount; ++i)
                    if (offer.picture && std::string(MaskName(i)) == offer.label) art = i;
                a.bannerMasks.push_back(
                    art < 0 ? nullptr : SceneBuild::Later(offer.label, b, b, [art] { return MakeMask(art, b); }));
            }
            return a;
        }();
        return art;
    }
};

using SceneBuild::Element;
using SceneBuild::Stretched;

Text* Label(Scene& s, const char* name, SceneObject* parent, Vec2 at, Vec2 size, float fontSize, std::string text,
            Color color) {
    auto* t = Element(s, name, parent, {0.5f, 0.5f}, at, size)->Add<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

Button* WordButton(Scene& s, const char* name, SceneObject* parent, Vec2 at, Vec2 size, SpriteP face, Color tint,
                   const char* word, float fontSize) {
    SceneObject* o = Element(s, name, parent, {0.5f, 0.5f}, at, size);
    auto* img = o->Add<UiImage>();
    img->sprite = std::move(face);
    img->color = tint;
    auto* b = o->Add<Button>();
    o->Add<ButtonAnimation>();
    Label(s, "Label", o, {0, 6}, {size.x - 40, size.y - 30}, fontSize, word, kInk);
    return b;
}

// The masks of the shop still locked: how many, and the offer (its index) of the k-th of them,
// counted round. Read from the store each time: a purchase shows at once.
bool Locked(const MaskOffer& offer) {
    return offer.picture && Prefs::ReadInt(offer.key, SettingsKeys::MaskEntryDefault) != SettingsKeys::MaskUnlocked;
}
int LockedCount() {
    int n = 0;
    for (const MaskOffer& offer : MaskOffers()) n += Locked(offer);
    return n;
}
int LockedOffer(int k) {
    const int n = LockedCount();
    if (n == 0) return -1;
    k %= n;
    const auto& offers = MaskOffers();
    for (size_t i = 0; i < offers.size(); ++i)
        if (Locked(offers[i]) && k-- == 0) return int(i);
    return -1;
}

constexpr const char* kVideoLine = "watch to the end to earn it";

// What a turn of the banner tells: a locked mask (its offer), or the best (-1).
int BannerMask(int turn, int best) {
    if (turn % 2 == 0 && best > 0) return -1;
    return LockedOffer(turn / 2);
}

// What the house ads say, true when they show: the best score to beat (the one the HUD
// shows, the run's points once they pass it) and the masks still locked, in turn.
Ads::HouseAdLook Look(GameManager* gm) {
    const MonetisationArt& art = MonetisationArt::Get();
    Ads::HouseAdLook look;
    auto best = [game = Ref<GameManager>(gm)] {
        // Before the scene wakes its run controller holds no counters yet.
        if (GameManager* g = game.get(); g && g->SCORE) return std::max(g->GestBestScore(), g->GetPoint());
        return Prefs::ReadInt(SettingsKeys::ScoreBest, SettingsKeys::ScoreBestDefault);
    };
    look.bannerLine = [best](int turn, std::string& line) {
        const int b = best();
        const int mask = BannerMask(turn, b);
        // Short enough for the strip: "the moustache mask awaits" is the longest. Written in
        // place, a piece at a time: the label keeps its room.
        if (mask >= 0) {
            line = "the ";
            line += MaskOffers()[size_t(mask)].label;
            line += " mask awaits";
        } else if (b > 0) {
            line = "best to beat: ";
            line += std::to_string(b);
        } else {
            line = "every mask is yours";
        }
    };
    look.bannerPicture = [best](int turn, Ads::BannerPicture& picture) {
        const MonetisationArt& a = MonetisationArt::Get();
        const int mask = BannerMask(turn, best());
        picture.picture = a.bannerBlock;
        picture.tint = kCoral;
        picture.overlay = mask >= 0 ? a.bannerMasks[size_t(mask)] : a.bannerCrown;
    };
    look.cardLine = [](Ads::AdFormat format, std::string& line) {
        if (format != Ads::AdFormat::Interstitial) {
            line = kVideoLine;
            return;
        }
        const int n = LockedCount();
        if (n == 0) {
            line = "every mask unlocked: well done";
            return;
        }
        line = std::to_string(n);
        line += n == 1 ? " mask to unlock in the shop" : " masks to unlock in the shop";
    };
    look.picture = art.cardBlock;
    look.pictureTint = kCoral;
    look.overlay = art.cardCrown;
    look.button = art.closeFace;
    look.interstitialTitle = "skerrit";
    look.videoTitle = "free reward";
    look.videoLine = kVideoLine;
    look.reward = {"bonus", 1};
    look.panel = kPale;
    look.ink = kInk;
    look.accent = kGreen;
    look.strip = kNight;
    return look;
}

void BuildAdFront(Scene& scene) {
    const auto& art = MonetisationArt::Get();
    SceneObject* root = scene.CreateObject("AdManager");
    SceneBuild::ScreenCanvas(root, kNoteOrder);
    auto* ads = root->Add<AdManager>();
    ads->bannerAdId = "skerrit-banner";
    ads->interstitialAdId = "skerrit-interstitial";
    ads->rewardVideoAdId = "skerrit-reward";

    // Just above the banner, clear of the game-over buttons on 9:16 and 3:4 alike.
    SceneObject* note = Element(scene, "AdLoading", root, {0.5f, 0}, {0, 230}, kNoteSize);
    note->SetOwnActive(false);
    auto* face = note->Add<UiImage>();
    face->sprite = art.noteFace;
    face->color = kNight;
    face->takesPointer = false;
    auto* loading = note->Add<AdLoadingNote>();
    loading->group = note->Add<PanelGroup>();
    Label(scene, "AdLoadingText", note, {0, 6}, {kNoteSize.x - 60, kNoteSize.y - 30}, 50, "no video right now", kWhite);
    ads->AdLoadingObj = note;
}

void BuildRatePopup(Scene& scene) {
    const auto& art = MonetisationArt::Get();
    SceneObject* root = scene.CreateObject("RateUs");
    SceneBuild::ScreenCanvas(root, kRateOrder);
    auto* rate = root->Add<RateUsManager>();
    rate->ANDROIDURL = StorePage();

    SceneObject* popup = Stretched(scene, "RatePopup", root);
    rate->popupPanelGroup = popup->Add<PanelGroup>();
    // The dim takes presses: the game-over screen under it waits for an answer.
    Stretched(scene, "RateDim", popup)->Add<UiImage>()->color = Color(0, 0, 0, 0.6f);
    SceneObject* card = Element(scene, "RateCard", popup, {0.5f, 0.5f}, {0, 40}, {900, 820});
    card->Add<UiImage>()->color = kNight;
    for (int i = 0; i < 5; ++i) {
        auto* star = Element(scene, "RateStar", card, {0.5f, 0.5f}, {(i - 2) * 115.f, 290}, {100, 100})->Add<UiImage>();
        star->sprite = art.star;
        star->takesPointer = false;
    }
    Label(scene, "RateTitle", card, {0, 150}, {840, 100}, 76, "enjoying skerrit?", kWhite);
    Label(scene, "RateLine", card, {0, 65}, {840, 70}, 44, "a rating in the store helps a lot", kSoftWhite);
    rate->btnYes = WordButton(scene, "ButtonRateYes", card, {0, -90}, kYesSize, art.yesFace, kGold, "rate now", 62);
    rate->btnLater =
        WordButton(scene, "ButtonRateLater", card, {-165, -280}, kSmallSize, art.smallFace, kPale, "later", 50);
    rate->btnNever =
        WordButton(scene, "ButtonRateNever", card, {165, -280}, kSmallSize, art.smallFace, kPale, "never", 50);
}

// The free rewards' buttons start the rewarded video: 1 asks for diamonds, 0 for lives. Like
// every other button of their screen they take no press while their group slides them in or
// out (their press animation is locked then).
void WireRewardButtons(Scene& scene, GameManager* gm) {
    Ref<GameManager> runController(gm);
    auto wire = [&runController](Button* b, int n) {
        if (!b) return;
        Ref<ButtonAnimation> press(b->object()->Get<ButtonAnimation>());
        b->clicked.Add([runController, press, n] {
            if (press && !press->interactable) return;
            if (GameManager* g = runController.get()) g->ShowRewardAd(n);
        });
    };
    for (CanvasManager* cm : scene.FindAll<CanvasManager>(true)) {
        wire(cm->buttonGetFreeDiamonds.get(), 1);
        wire(cm->buttonGetFreeLife.get(), 0);
    }
}

}  // namespace

const char* StorePage() { return SKERRIT_STORE_URL; }

void BuildMonetisation(Scene& scene, GameManager* gm) {
    if (Ads::AdService* service = Ads::AdService::Find())
        if (Ads::HouseAds* house = service->house()) house->SetLook(Look(gm));
    BuildAdFront(scene);
    BuildRatePopup(scene);
    WireRewardButtons(scene, gm);
}

void AddMonetisationArt(SceneBuild::ArtAhead& art) {
    const MonetisationArt& a = MonetisationArt::Get();
    art.later.insert(art.later.end(), {a.noteFace, a.yesFace, a.smallFace, a.star, a.closeFace, a.bannerBlock,
                                       a.bannerCrown, a.cardBlock, a.cardCrown});
}

}  // namespace Corvala::Skerrit
