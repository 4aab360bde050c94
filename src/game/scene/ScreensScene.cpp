#include "game/scene/ScreensScene.h"

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiImage.h"
#include "game/scene/Art.h"
#include "game/scene/GameScene.h"
#include "game/scene/SceneBuild.h"
#include "game/scene/SceneColours.h"
#include "game/scene/ShopScene.h"
#include "game/shop/ShopDiamonds.h"
#include "game/ui/AnimButtonHierarchy.h"
#include "game/ui/AnimationScore.h"
#include "game/ui/AnimationTextTuto.h"
#include "game/ui/AnimationTransition.h"
#include "game/ui/AnimationTransitionManager.h"
#include "game/ui/ButtonAnimation.h"
#include "game/ui/CanvasManager.h"

namespace Corvala::Skerrit {

using namespace Engine;

namespace {

using namespace SceneColours;

using SpriteP = std::shared_ptr<const Sprite>;

// Button sizes in canvas units; each face is drawn at its own size so its ends stay round.
constexpr Vec2 kContinueSize{600, 170};
constexpr Vec2 kFreeSize{300, 170};
constexpr Vec2 kRestartSize{720, 200};
constexpr Vec2 kSmallSize{480, 150};
constexpr Vec2 kPurseSize{360, 96};
// From the screen's sides to what is pinned to them.
constexpr float kSideMargin = 60;
// A counter of the HUD: an icon, then "x " and up to five digits (at 54 units, 243 wide).
constexpr float kCountWidth = 260;
constexpr float kCountX = -(kSideMargin + kCountWidth / 2);
constexpr float kCountIconX = -(kSideMargin + kCountWidth + 12 + 35);
// A game-over row: a continue and a free reward, with a gap, centred.
constexpr float kRowGap = 40;
constexpr float kContinueX = -(kContinueSize.x + kRowGap + kFreeSize.x) / 2 + kContinueSize.x / 2;
constexpr float kFreeX = kContinueX + kContinueSize.x / 2 + kRowGap + kFreeSize.x / 2;

struct ScreenArt {
    SpriteP heart, play, arrowLeft, arrowRight, solid, continueFace, freeFace, restartFace, smallFace, purseFace;

    static const ScreenArt& Get() {
        static const ScreenArt art = [] {
            ScreenArt a;
            a.heart = SceneBuild::Later("heart", 64, 64, MakeHeart);
            a.play = SceneBuild::Later("play", 64, 64, MakePlayIcon);
            a.arrowLeft = SceneBuild::Later("arrow left", 64, 64, [] { return MakeHintArrow(false); });
            a.arrowRight = SceneBuild::Later("arrow right", 64, 64, [] { return MakeHintArrow(true); });
            a.solid = SceneBuild::Later("panel", 4, 4, MakeSolid);
            a.continueFace = SceneBuild::ButtonFaceLater("continue face", kContinueSize);
            a.freeFace = SceneBuild::ButtonFaceLater("free face", kFreeSize);
            a.restartFace = SceneBuild::ButtonFaceLater("restart face", kRestartSize);
            a.smallFace = SceneBuild::ButtonFaceLater("small face", kSmallSize);
            a.purseFace = SceneBuild::ButtonFaceLater("purse face", kPurseSize);
            return a;
        }();
        return art;
    }
};

// ---- Small builders ----

using SceneBuild::Element;
using SceneBuild::Stretched;

Text* Label(Scene& s, const char* name, SceneObject* parent, Vec2 anchor, Vec2 at, Vec2 size, float fontSize,
            std::string text, Color color = kWhite, TextAlign align = TextAlign::Center) {
    auto* t = Element(s, name, parent, anchor, at, size)->Add<Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->color = color;
    t->alignment = align;
    return t;
}

UiImage* Picture(Scene& s, const char* name, SceneObject* parent, Vec2 anchor, Vec2 at, Vec2 size, SpriteP sprite,
                 Color tint = kWhite) {
    auto* img = Element(s, name, parent, anchor, at, size)->Add<UiImage>();
    img->sprite = std::move(sprite);
    img->color = tint;
    img->takesPointer = false;  // icons let presses through to their button
    return img;
}

PanelGroup* Group(SceneObject* o) { return o->Add<PanelGroup>(); }

// A button in the middle of its row, with the press animation; `ownGroup` gives it the
// panel group whose opacity shows whether it can be pressed.
Button* MakeButton(Scene& s, const char* name, SceneObject* row, float x, Vec2 size, SpriteP face, Color tint,
                   bool ownGroup) {
    SceneObject* o = Element(s, name, row, {0.5f, 0.5f}, {x, 0}, size);
    auto* img = o->Add<UiImage>();
    img->sprite = std::move(face);
    img->color = tint;
    if (ownGroup) {
        // Greyed, it stays opaque: the spikes must not show through it.
        PanelGroup* g = Group(o);
        g->opaque = true;
        g->dimColor = kNight;
    }
    auto* b = o->Add<Button>();
    o->Add<ButtonAnimation>();
    return b;
}

// "continue" with its price: an icon and a number.
Button* ContinueButton(Scene& s, const char* name, SceneObject* row, SpriteP icon, Color tint, const char* price) {
    const auto& art = ScreenArt::Get();
    Button* b = MakeButton(s, name, row, kContinueX, kContinueSize, art.continueFace, tint, true);
    SceneObject* o = b->object();
    Picture(s, "Icon", o, {0.5f, 0.5f}, {-225, 6}, {76, 76}, std::move(icon));
    Label(s, "Price", o, {0.5f, 0.5f}, {-115, 6}, {120, 100}, 54, price, kWhite, TextAlign::Left);
    Label(s, "Label", o, {0.5f, 0.5f}, {120, 6}, {320, 110}, 58, "continue");
    return b;
}

// A free reward for watching a video: a play sign, the amount and what it is.
Button* FreeButton(Scene& s, const char* name, SceneObject* row, SpriteP icon, const char* amount) {
    const auto& art = ScreenArt::Get();
    Button* b = MakeButton(s, name, row, kFreeX, kFreeSize, art.freeFace, kGreen, true);
    SceneObject* o = b->object();
    // "+20" at 46 units is 103 wide: clear of both pictures.
    Picture(s, "Play", o, {0.5f, 0.5f}, {-92, 6}, {76, 76}, art.play);
    Label(s, "Amount", o, {0.5f, 0.5f}, {8, 6}, {124, 100}, 46, amount);
    Picture(s, "Icon", o, {0.5f, 0.5f}, {104, 6}, {54, 54}, std::move(icon));
    return b;
}

Button* WordButton(Scene& s, const char* name, SceneObject* row, Vec2 size, SpriteP face, Color tint, const char* word,
                   float fontSize) {
    Button* b = MakeButton(s, name, row, 0, size, std::move(face), tint, false);
    Label(s, "Label", b->object(), {0.5f, 0.5f}, {0, 8}, {size.x - 40, size.y - 40}, fontSize, word, kInk);
    return b;
}

// A hint: an arrow over a line of text, pointing at its half of the screen.
// The spike wall may stand under the texts on the left: a dark rim keeps them readable.
void ReadOverTheWall(Text* t) {
    t->outline = Color(kNight.r, kNight.g, kNight.b, 0.85f);
    t->outlineWidth = 4;
}

SceneObject* Hint(Scene& s, const char* name, SceneObject* parent, float anchorX, bool right, const char* text) {
    const auto& art = ScreenArt::Get();
    SceneObject* h = Element(s, name, parent, {anchorX, 0.3f}, {0, 0}, {420, 240});
    Picture(s, "Arrow", h, {0.5f, 0.5f}, {0, 50}, {120, 120}, right ? art.arrowRight : art.arrowLeft, kSoftWhite);
    ReadOverTheWall(Label(s, "Text", h, {0.5f, 0.5f}, {0, -70}, {420, 80}, 56, text, kSoftWhite));
    return h;
}

}  // namespace

void BuildScreens(Scene& scene) {
    const auto& art = ScreenArt::Get();
    const auto& assets = SceneAssets::Get();
    const Vec2 top{0.5f, 1}, topLeft{0, 1}, topRight{1, 1}, middle{0.5f, 0.5f};

    SceneObject* root = scene.CreateObject("Canvas");
    SceneBuild::ScreenCanvas(root);
    auto* cm = root->Add<CanvasManager>();

    // Instruction panel: the two hints.
    SceneObject* instruction = Stretched(scene, "Instruction", root);
    cm->canvasGroupInstruction = Group(instruction);
    SceneObject* hints = Stretched(scene, "Hints", instruction);
    auto* tuto = hints->Add<AnimationTextTuto>();
    tuto->delay = 0.3f;
    // The first child flies in from the right: the right hint comes first.
    SceneObject* right = Hint(scene, "HintRight", hints, 0.75f, true, "long hop");
    SceneObject* left = Hint(scene, "HintLeft", hints, 0.25f, false, "short hop");
    tuto->textRight = right->Get<UiElement>();
    tuto->textLeft = left->Get<UiElement>();

    // The game-over screen, shown over the play and under the HUD so the counts stay in view.
    SceneObject* over = Stretched(scene, "GameOver", root);
    over->SetOwnActive(false);
    cm->canvasGroupGameOver = Group(over);
    SceneObject* dim = Stretched(scene, "Dim", over);
    dim->Add<UiImage>()->color = Color(0, 0, 0, 0.55f);  // takes presses meant for what is under it
    // Its content sits a little below the middle, clear of the score at the top.
    SceneObject* content = Element(scene, "Content", over, {0.5f, 0.45f}, {0, 0}, {1080, 1000});
    Label(scene, "GameOverTitle", content, middle, {0, 440}, {900, 120}, 96, "game over");
    SceneObject* buttons = Stretched(scene, "Buttons", content);
    buttons->Add<AnimButtonHierarchy>();
    SceneObject* rowLife = Element(scene, "RowLife", buttons, middle, {0, 250}, {1000, 170});
    cm->buttonContinueWithLife = ContinueButton(scene, "ButtonContinueWithLife", rowLife, art.heart, kCoral, "1");
    cm->buttonGetFreeLife = FreeButton(scene, "ButtonGet3Life", rowLife, art.heart, "+3");
    SceneObject* rowDiamond = Element(scene, "RowDiamond", buttons, middle, {0, 55}, {1000, 170});
    cm->buttonContinueWithDiamond =
        ContinueButton(scene, "ButtonContinueWithDiamond", rowDiamond, assets.diamond, kOcean, "100");
    cm->buttonGetFreeDiamonds = FreeButton(scene, "ButtonGet300Diamonds", rowDiamond, assets.diamond, "+20");
    SceneObject* rowRestart = Element(scene, "RowRestart", buttons, middle, {0, -170}, kRestartSize);
    cm->buttonRestart =
        WordButton(scene, "ButtonGameOverRestart", rowRestart, kRestartSize, art.restartFace, kGold, "restart", 80);
    SceneObject* rowMask = Element(scene, "RowMask", buttons, middle, {0, -380}, kSmallSize);
    WordButton(scene, "ButtonMask", rowMask, kSmallSize, art.smallFace, kPale, "masks", 60);

    // HUD: points large at the top, best and last on the left, lives and diamonds on the right.
    SceneObject* hud = Stretched(scene, "Score", root);
    cm->canvasGroupScore = Group(hud);
    cm->scoreText = Label(scene, "ScoreText", hud, top, {0, -300}, {800, 240}, 200, "0");
    cm->scoreText->object()->Add<AnimationScore>()->delay = 0.3f;
    cm->bestScoreText = Label(scene, "BestScoreText", hud, topLeft, {kSideMargin + 230, -80}, {460, 70}, 54, "best: 0",
                              kWhite, TextAlign::Left);
    cm->lastScoreText = Label(scene, "LastScoreText", hud, topLeft, {kSideMargin + 230, -150}, {460, 60}, 44, "Last: 0",
                              kSoftWhite, TextAlign::Left);
    ReadOverTheWall(cm->bestScoreText.get());
    ReadOverTheWall(cm->lastScoreText.get());
    Picture(scene, "LifeIcon", hud, topRight, {kCountIconX, -80}, {70, 70}, art.heart);
    cm->lifeText =
        Label(scene, "LifeText", hud, topRight, {kCountX, -80}, {kCountWidth, 70}, 54, "x 0", kWhite, TextAlign::Left);
    Picture(scene, "DiamondIcon", hud, topRight, {kCountIconX, -155}, {64, 64}, assets.diamond);
    cm->diamondText = Label(scene, "DiamondText", hud, topRight, {kCountX, -155}, {kCountWidth, 70}, 54, "x 0", kWhite,
                            TextAlign::Left);

    // The mask shop's panel, over everything but the wipe; the shop fills its carousel.
    SceneObject* shop = Stretched(scene, "MaskShop", root);
    shop->SetOwnActive(false);
    cm->canvasGroupMaskShop = Group(shop);
    SceneObject* backdrop = Stretched(scene, "Backdrop", shop);
    backdrop->Add<UiImage>()->color = Color(kNight.r, kNight.g, kNight.b, 0.94f);
    Label(scene, "ShopTitle", shop, top, {0, -220}, {900, 130}, 100, "masks");
    // The diamonds to pay with, on a badge under the title ("x 99999" at 50 units is 225 wide).
    SceneObject* purse = Element(scene, "ShopPurse", shop, top, {0, -345}, kPurseSize);
    auto* purseFace = purse->Add<UiImage>();
    purseFace->sprite = art.purseFace;
    purseFace->color = kInk;
    Picture(scene, "ShopDiamondIcon", purse, middle, {-135, 0}, {60, 60}, assets.diamond);
    Text* shopDiamonds =
        Label(scene, "ShopDiamondText", purse, middle, {30, 4}, {250, 80}, 50, "x 0", kWhite, TextAlign::Left);
    shopDiamonds->object()->Add<ShopDiamonds>()->label = shopDiamonds;
    BuildMaskShop(scene, Element(scene, "Carousel", shop, middle, {0, 80}, {1000, 600}));
    SceneObject* rowClose = Element(scene, "RowClose", shop, {0.5f, 0}, {0, 300}, kSmallSize);
    Button* close = MakeButton(scene, "ButtonCloseMask", rowClose, 0, kSmallSize, art.smallFace, kPale, false);
    Label(scene, "Label", close->object(), middle, {0, 8}, {kSmallSize.x - 40, kSmallSize.y - 40}, 60, "close", kInk);
    cm->buttonCloseMask = close;

    // The wipe, over everything, in screen pixels: it opens by half the screen's width in
    // pixels, whatever the window.
    SceneObject* wipeRoot = scene.CreateObject("Transitions");
    auto* wipeCanvas = wipeRoot->Add<Canvas>();
    wipeCanvas->screenPixels = true;
    wipeCanvas->drawOrder = 100;
    SceneObject* transition = Stretched(scene, "Transition", wipeRoot);
    transition->SetOwnActive(false);  // the manager shows it as the scene wakes
    auto panel = [&](const char* name, float from, float to) {
        SceneObject* o = scene.CreateObject(name, transition);
        auto* e = o->Add<UiElement>();
        e->anchorMin = {from, 0};
        e->anchorMax = {to, 1};
        e->sizeOffset = {0, 0};
        auto* img = o->Add<UiImage>();
        img->sprite = art.solid;
        return img;
    };
    auto* wipe = transition->Add<AnimationTransition>();
    wipe->leftImage = panel("LeftPanel", 0, 0.5f);
    wipe->rightImage = panel("RightPanel", 0.5f, 1);
    auto* manager = wipeRoot->Add<AnimationTransitionManager>();
    manager->animationTransition = wipe;
    cm->m_animationTransition = wipe;
    cm->m_animationTransitionManager = manager;
}

void AddScreensArt(SceneBuild::ArtAhead& art) {
    const ScreenArt& a = ScreenArt::Get();
    // The lives, the hints and the wipe show at the opening; the purse and the game-over
    // screen's buttons wait for the first game over.
    art.opening.insert(art.opening.end(), {a.heart, a.arrowLeft, a.arrowRight, a.solid});
    art.later.insert(art.later.end(), {a.purseFace, a.play, a.continueFace, a.freeFace, a.restartFace, a.smallFace});
}

}  // namespace Corvala::Skerrit
