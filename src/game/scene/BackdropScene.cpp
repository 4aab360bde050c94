#include "game/scene/BackdropScene.h"

#include <memory>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "game/backdrop/ColorManager.h"
#include "game/backdrop/ParallaxSprite.h"
#include "game/backdrop/ResizeBackgroundSize.h"
#include "game/core/GameManager.h"
#include "game/scene/Art.h"
#include "game/scene/SceneBuild.h"
#include "game/scene/SceneColours.h"

namespace Corvala::Skerrit {

using namespace Engine;

namespace {

// Deep, calm colours: the pale steps, the white HUD text, the coral block, the diamonds and
// the spikes all stand out against each, also where the glow lightens it (a test checks
// every entry). No reds or oranges: the block is coral.
constexpr Color kPalette[] = {
    SceneColours::kFreshSky,  // deep blue, the colour of a fresh install
    Color::Hex(0x3A2E5C),     // indigo
    Color::Hex(0x213A3F),     // deep teal
    Color::Hex(0x23392D),     // pine
    Color::Hex(0x332B52),     // violet night
    Color::Hex(0x1D3557),     // navy
    Color::Hex(0x1B3A44),     // sea
    Color::Hex(0x4A2C4F),     // plum
};

// Decor in a soft shade darker than the background, so that it can only add contrast to
// everything in front of it; a faint glow lifts the middle of the view a little.
constexpr Color kDecorTint{0, 0, 0, 0.2f};
constexpr Color kGlowTint{1, 1, 1, 0.04f};

// Everything here is drawn under the staircase, whose draw orders start at 4; the decor's own
// orders run from -1 to 3 by size.
constexpr int kOrderGlow = -20, kOrderDecor = 2;

constexpr float kDecorPixelsPerUnit = 64;  // 128 pixels: 2 units at scale 1

struct BackdropArt {
    std::shared_ptr<const Sprite> decor, glow;

    static const BackdropArt& Get() {
        static const BackdropArt art = [] {
            BackdropArt a;
            a.decor = Sprite::MakeLater(
                "decor", 128, 128, [] { return MakeDecor(0); }, kDecorPixelsPerUnit);
            a.glow = Sprite::MakeLater("glow", 64, 64, MakeGlow, 64);
            return a;
        }();
        return art;
    }
};

using SceneBuild::AddDrawer;

}  // namespace

void BuildBackdrop(Scene& scene, SceneObject* cameraObject, GameManager* gameManager) {
    const BackdropArt& art = BackdropArt::Get();
    auto* cam = cameraObject->Get<Camera>();
    cam->clearColor = kPalette[0];

    // The background colour.
    auto* colour = scene.CreateObject("Background")->Add<ColorManager>();
    colour->colors.assign(std::begin(kPalette), std::end(kPalette));

    // A glow that rides with the camera and fills the view it opens with; when the view
    // widens, the glow simply covers less of it (it has no edge to show).
    SceneObject* glow = scene.CreateObject("Glow", cameraObject);
    glow->transform()->SetLocalPosition({0, 0, -cameraObject->transform()->position().z});
    AddDrawer(glow, art.glow, kGlowTint, kOrderGlow);
    glow->Add<ResizeBackgroundSize>();

    // The decor template: kept inactive, cloned into the run controller's pool.
    SceneObject* decor = scene.CreateObject("Decor");
    decor->SetOwnActive(false);
    auto* sprite = decor->Add<ParallaxSprite>();
    sprite->rend = AddDrawer(decor, art.decor, kDecorTint, kOrderDecor);
    gameManager->paralaxSpriteTemplate = decor;
}

void AddBackdropArt(SceneBuild::ArtAhead& art) {
    const BackdropArt& a = BackdropArt::Get();
    art.opening.insert(art.opening.end(), {a.decor, a.glow});
}

}  // namespace Corvala::Skerrit
