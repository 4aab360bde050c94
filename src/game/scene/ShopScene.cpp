#include "game/scene/ShopScene.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "game/scene/Art.h"
#include "game/scene/GameScene.h"
#include "game/scene/SceneBuild.h"
#include "game/scene/SceneColours.h"
#include "game/shop/MaskIcon.h"
#include "game/shop/SelectMaskLogic.h"

namespace Corvala::Skerrit {

using namespace Engine;

namespace {

using namespace SceneColours;

using SpriteP = std::shared_ptr<const Sprite>;

constexpr Color kBlock = Color::Hex(0xEE6C4D);  // the block's own coral
constexpr Color kCardTint = Color::Hex(0x2E3A50);

// Canvas units. An icon at full size, and the slot spacing that leaves a gap between the
// centre icon and its half-size neighbours.
constexpr Vec2 kCardSize{330, 450};
constexpr Vec2 kFaceSize{300, 96};
constexpr float kArrowSize = 130;
constexpr float kChosenRim = 9;
constexpr float kSlotSpacing = kCardSize.x * 0.75f + 28;
constexpr float kArrowX = kSlotSpacing + kCardSize.x * 0.25f + 20 + kArrowSize * 0.5f;

// The masks are drawn 64 pixels wide; at the size the block's mask settles to (1.2) one
// covers the one-unit block.
constexpr float kMaskPixelsPerUnit = 64 * 1.2f;

struct ShopArt {
    SpriteP card, face, arrowFace, arrowLeft, arrowRight, lock;

    static const ShopArt& Get() {
        static const ShopArt art = [] {
            ShopArt a;
            a.card = SceneBuild::Later("mask card", int(kCardSize.x), int(kCardSize.y),
                                       [] { return MakeCard(int(kCardSize.x), int(kCardSize.y)); });
            a.face = SceneBuild::ButtonFaceLater("mask button face", kFaceSize);
            a.arrowFace = SceneBuild::ButtonFaceLater("arrow face", {kArrowSize, kArrowSize});
            a.arrowLeft = SceneBuild::Later("arrow left", 64, 64, [] { return MakeHintArrow(false); });
            a.arrowRight = SceneBuild::Later("arrow right", 64, 64, [] { return MakeHintArrow(true); });
            a.lock = SceneBuild::Later("lock", 64, 64, MakeLock);
            return a;
        }();
        return art;
    }
};

SceneObject* Element(Scene& s, const char* name, SceneObject* parent, Vec2 at, Vec2 size) {
    SceneObject* o = s.CreateObject(name, parent);
    o->Add<UiElement>()->Place({0.5f, 0.5f}, at, size);
    return o;
}

UiImage* Picture(Scene& s, const char* name, SceneObject* parent, Vec2 at, Vec2 size, SpriteP sprite, Color tint) {
    auto* img = Element(s, name, parent, at, size)->Add<UiImage>();
    img->sprite = std::move(sprite);
    img->color = tint;
    img->takesPointer = false;  // presses go through to the card's button
    return img;
}

Text* Label(Scene& s, const char* name, SceneObject* parent, Vec2 at, Vec2 size, float fontSize, std::string text,
            Color color) {
    auto* t = Element(s, name, parent, at, size)->Add<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    return t;
}

// A card: the name, the mask on the block, the lock, and the button that buys or selects.
// A card's words where a 360-wide phone would show them under 9 pixels (the side cards, at
// half size) are left out: the cards beside the chosen one show their pictures.
Text* SideCardHides(Text* t) {
    t->smallest = 27;
    return t;
}

SceneObject* Icon(Scene& s, SceneObject* list, const MaskOffer& offer) {
    const ShopArt& art = ShopArt::Get();
    SceneObject* o = Element(s, offer.key, list, {0, 0}, kCardSize);
    auto* icon = o->Add<MaskIcon>();
    icon->price = offer.price;
    // The chosen mask's card stands in a gold rim: the card drawn over a larger one.
    SceneObject* chosen =
        Picture(s, "Chosen", o, {0, 0}, kCardSize + Vec2{kChosenRim, kChosenRim} * 2, art.card, kGold)->object();
    chosen->SetOwnActive(false);  // the icon shows it on the chosen mask
    icon->chosenMark = chosen;
    Picture(s, "Card", o, {0, 0}, kCardSize, art.card, kCardTint);
    icon->texts.emplace_back(SideCardHides(Label(s, "Name", o, {0, 180}, {300, 64}, 46, offer.label, kPale)));
    const Vec2 blockAt{0, 35}, blockSize{200, 200};
    icon->images.emplace_back(Picture(s, "Block", o, blockAt, blockSize, SceneAssets::Get().block, kBlock));
    if (offer.picture) {
        UiImage* mask = Picture(s, MaskIcon::kMaskChild, o, blockAt, blockSize, offer.picture, Color::White());
        icon->images.emplace_back(mask);
        icon->spriteMask = mask;
    }
    // The lock leaves the dimmed mask in view: a padlock on the block's corner and a band
    // across its foot.
    SceneObject* lock = Element(s, "Lock", o, blockAt, blockSize);
    Picture(s, "Band", lock, {0, -76}, {200, 48}, nullptr, Color(kInk.r, kInk.g, kInk.b, 0.8f));
    SideCardHides(Label(s, "LockText", lock, {0, -76}, {190, 44}, 32, "locked", Color::White()));
    Picture(s, "Padlock", lock, {88, 88}, {92, 92}, art.lock, Color::White());
    icon->lockImage = lock;
    SceneObject* b = Element(s, "ButtonSelect", o, {0, -170}, kFaceSize);
    auto* face = b->Add<UiImage>();
    face->sprite = art.face;
    face->color = kGold;
    b->Add<Button>();
    SideCardHides(Label(s, "Label", b, {0, 5}, {kFaceSize.x - 30, kFaceSize.y - 24}, 36, "", kInk));
    return o;
}

Button* Arrow(Scene& s, const char* name, SceneObject* parent, float x, bool right) {
    const ShopArt& art = ShopArt::Get();
    SceneObject* o = Element(s, name, parent, {x, 0}, {kArrowSize, kArrowSize});
    auto* face = o->Add<UiImage>();
    face->sprite = art.arrowFace;
    face->color = kPale;
    Picture(s, "Arrow", o, {right ? 4.f : -4.f, 4}, {70, 70}, right ? art.arrowRight : art.arrowLeft, kInk);
    return o->Add<Button>();
}

}  // namespace

const std::vector<MaskOffer>& MaskOffers() {
    static const std::vector<MaskOffer> offers = [] {
        // Prices against about one diamond every five steps: the first mask after a few good
        // runs, the last after many.
        struct Entry {
            const char* key;
            int art;  // which picture of Art's masks
            int price;
        };
        static constexpr Entry entries[] = {{"MaskEyes", 0, 50},    {"MaskShades", 1, 100}, {"MaskMoustache", 2, 150},
                                            {"MaskCrown", 3, 200},  {"MaskCat", 4, 250},    {"MaskNinja", 5, 300},
                                            {"MaskPirate", 6, 400}, {"MaskRobot", 7, 500}};
        std::vector<MaskOffer> out;
        out.push_back({"MaskNone", "no mask", 0, nullptr});
        for (const Entry& e : entries) {
            auto sprite = Sprite::MakeLater(
                MaskName(e.art), 64, 64, [art = e.art] { return MakeMask(art); }, kMaskPixelsPerUnit);
            // The shop's cards show a mask at about 200 pixels, the restart's intro at 30 times
            // the block's size: larger copies, made when first shown.
            auto large = Sprite::MakeLater(
                std::string(MaskName(e.art)) + " 256", 256, 256, [art = e.art] { return MakeMask(art, 256); },
                kMaskPixelsPerUnit * 4);
            large->larger = Sprite::MakeLater(
                std::string(MaskName(e.art)) + " 512", 512, 512, [art = e.art] { return MakeMask(art, 512); },
                kMaskPixelsPerUnit * 8);
            sprite->larger = std::move(large);
            out.push_back({e.key, MaskName(e.art), e.price, std::move(sprite)});
        }
        return out;
    }();
    return offers;
}

void BuildMaskShop(Scene& scene, SceneObject* area) {
    auto* carousel = area->Add<SelectMaskLogic>();
    carousel->posPreviousNext = kSlotSpacing;
    SceneObject* list = scene.CreateObject("MaskList", area);
    list->Add<UiElement>()->Stretch();
    for (const MaskOffer& offer : MaskOffers()) Icon(scene, list, offer);
    carousel->MaskListParent = list->Get<UiElement>();
    // "Next" brings the left neighbour to the centre, so it sits on the left.
    carousel->buttonNext = Arrow(scene, "ButtonNext", area, -kArrowX, false);
    carousel->buttonPrevious = Arrow(scene, "ButtonPrevious", area, kArrowX, true);
}

void AddShopArt(SceneBuild::ArtAhead& art) {
    const ShopArt& a = ShopArt::Get();
    art.later.insert(art.later.end(), {a.card, a.face, a.arrowFace, a.arrowLeft, a.arrowRight, a.lock});
}

}  // namespace Corvala::Skerrit
