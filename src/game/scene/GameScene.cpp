#include "game/scene/GameScene.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "game/audio/SoundManager.h"
#include "game/backdrop/MainCameraManager.h"
#include "game/core/GameManager.h"
#include "game/level/ContinuousMove.h"
#include "game/level/DiamondLogic.h"
#include "game/level/PlatformLogic.h"
#include "game/player/FixeSpritePlayerSize.h"
#include "game/player/InputTouch.h"
#include "game/player/PlayerManager.h"
#include "game/player/RotateShadow.h"
#include "game/scene/Art.h"
#include "game/scene/BackdropScene.h"
#include "game/scene/MonetisationScene.h"
#include "game/scene/SceneBuild.h"
#include "game/scene/ScreensScene.h"
#include "game/scene/SoundBank.h"

namespace Corvala::Skerrit {

using namespace Engine;

namespace {

// A flat palette: pale steps, a coral block, a near-black wall (the sky is the backdrop's).
constexpr Color kStep = Color::Hex(0xE0FBFC);
constexpr Color kBlock = Color::Hex(0xEE6C4D);
constexpr Color kWall = Color::Hex(0x1B2230);
constexpr Color kSpike = Color::Hex(0x98C1D9);

constexpr float kPlatformWidth = 2.4f;  // world units; steps are 3 apart
constexpr float kPlatformHeight = 0.8f;

// Draw orders: the backdrop's decor (up to 3) under everything here; the steps, their
// diamonds and markers and the wall's body share 4, where the hierarchy puts each step's
// diamond and marker over it and the wall (made after the run controller) over every step;
// the spike row (5..205) over them, the block on top.
constexpr int kOrderStep = 4, kOrderDiamond = 4, kOrderMarker = 4, kOrderWallBody = 4;
constexpr int kOrderShadow = 300, kOrderBlock = 301, kOrderMask = 302;

std::shared_ptr<Sprite> MakeSprite(const char* name, int w, int h, std::function<Image()> draw, float ppu,
                                   Vec2 pivot = {0.5f, 0.5f}) {
    auto s = Sprite::MakeLater(name, w, h, std::move(draw), ppu);
    s->pivot = pivot;
    return s;
}

}  // namespace

const SceneAssets& SceneAssets::Get() {
    static const SceneAssets assets = [] {
        SceneAssets a;
        a.block = MakeSprite(
            "block", 64, 64, [] { return MakeBlock(); }, 64);
        a.shadow = MakeSprite("shadow", 64, 64, MakeBlockShadow, 64);
        // The step's top edge is its position: the block rests on it.
        a.platform = MakeSprite("platform", 96, 32, [] { return MakePlatform(); }, 96 / kPlatformWidth, {0.5f, 1.f});
        a.diamond = MakeSprite(
            "diamond", 32, 32, [] { return MakeDiamond(); }, 32 / 0.6f);
        // Two teeth a spike: the row spreads its 201 spikes wide enough for the widest view
        // and the teeth stay as fine as one a spike used to be.
        a.spike = MakeSprite("spike", 64, 48, [] { return MakeSpike(2); }, 3840, {0.5f, 0.f});
        a.bestMarker = MakeSprite(
            "best", 48, 48, [] { return MakeMarker(true); }, 60);
        a.lastMarker = MakeSprite(
            "last", 48, 48, [] { return MakeMarker(false); }, 60);
        a.solid = MakeSprite("solid", 4, 4, MakeSolid, 4);
        a.music = std::make_shared<AudioClip>(MusicClipMadeWhenMixed());  // synthesised when first heard
        a.jump = std::make_shared<AudioClip>(JumpClipMadeWhenMixed());
        a.coin = std::make_shared<AudioClip>(CoinClipMadeWhenMixed());
        a.gameOver = std::make_shared<AudioClip>(GameOverClipMadeWhenMixed());
        return a;
    }();
    return assets;
}

void BuildGameScene(Scene& scene) {
    const SceneAssets& a = SceneAssets::Get();
    const Vec2 first = SceneLayout::kFirstPlatform;
    const Vec3 playerStart{first.x, first.y + SceneLayout::kRestHeight, 0};

    // Camera.
    SceneObject* camObj = scene.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform()->SetPosition({playerStart.x, playerStart.y - 3.5f, SceneLayout::kCameraZ});
    auto* cam = camObj->Add<Camera>();
    cam->halfHeight = SceneLayout::kCameraHalfHeight;
    camObj->Add<MainCameraManager>();

    // Input and the screen layer.
    scene.CreateObject("Input")->Add<InputTouch>();
    BuildScreens(scene);

    // Sound.
    SceneObject* soundObj = scene.CreateObject("Sound");
    auto* music = soundObj->Add<AudioSource>();
    music->loop = true;
    music->volume = 0.45f;
    auto* fx = soundObj->Add<AudioSource>();
    auto* sm = soundObj->Add<SoundManager>();
    sm->music = music;
    sm->fx = fx;
    sm->musicGame = a.music;
    sm->musicGameOver = a.gameOver;
    sm->jumpFX = a.jump;
    sm->coinFX = a.coin;

    // Platform template: kept inactive, cloned into the pool.
    SceneObject* tpl = scene.CreateObject("Platform");
    tpl->SetOwnActive(false);
    SceneBuild::AddDrawer(tpl, a.platform, kStep, kOrderStep);
    auto* box = tpl->Add<BoxCollider>();
    box->size = {kPlatformWidth, kPlatformHeight};
    box->offset = {0, -kPlatformHeight * 0.5f};
    SceneObject* diamondObj = scene.CreateObject("Diamond", tpl);
    diamondObj->transform()->SetLocalPosition({0, SceneLayout::kRestHeight, 0});  // where the block rests
    SceneBuild::AddDrawer(diamondObj, a.diamond, Color::White(), kOrderDiamond);
    auto* diamond = diamondObj->Add<DiamondLogic>();
    SceneObject* best = scene.CreateObject("best", tpl);
    best->transform()->SetLocalPosition({0, 1.7f, 0});
    SceneBuild::AddDrawer(best, a.bestMarker, Color::White(), kOrderMarker);
    SceneObject* last = scene.CreateObject("last", tpl);
    last->transform()->SetLocalPosition({0, 1.7f, 0});
    SceneBuild::AddDrawer(last, a.lastMarker, Color::White(), kOrderMarker);
    auto* platform = tpl->Add<PlatformLogic>();
    platform->diamond = diamond;
    platform->lastScore = last;
    platform->bestScore = best;

    // Player: its own collider (the wall finds it), a picture that turns, a shadow that does not.
    SceneObject* player = scene.CreateObject("Player");
    player->transform()->SetPosition(playerStart);
    auto* playerBox = player->Add<BoxCollider>();
    playerBox->size = {0.9f, 0.9f};
    SceneObject* shadow = scene.CreateObject("Shadow", player);
    shadow->transform()->SetLocalPosition({0.14f, -0.14f, 0});
    auto* shadowR = SceneBuild::AddDrawer(shadow, a.shadow, Color{0, 0, 0, 0.35f}, kOrderShadow);
    SceneObject* picture = scene.CreateObject("Sprite", player);
    auto* pictureR = SceneBuild::AddDrawer(picture, a.block, kBlock, kOrderBlock);
    SceneObject* maskObj = scene.CreateObject("Mask", picture);
    auto* maskR = SceneBuild::AddDrawer(maskObj, nullptr, Color::White(), kOrderMask);
    auto* rotate = shadow->Add<RotateShadow>();
    rotate->playerTransform = player->transform();
    auto* fix = player->Add<FixeSpritePlayerSize>();
    fix->sprite = pictureR;
    fix->shadow = shadowR;
    auto* pm = player->Add<PlayerManager>();
    pm->mask = maskR;
    pm->spriteTransform = picture->transform();
    pm->shadowTransform = shadow->transform();
    pm->ownCollider = playerBox;

    // The run controller, parent of every platform.
    SceneObject* gmObj = scene.CreateObject("GameManager");
    auto* gm = gmObj->Add<GameManager>();
    gm->obstacleRectangleTemplate = tpl;
    gm->lastPos = {first.x - 3, first.y - 2};  // one step before the first platform
    BuildMonetisation(scene, gm);

    BuildBackdrop(scene, camObj, gm);

    // The spike wall: a dark body, the row of spikes standing at its right edge, and a
    // trigger tall and wide enough that no frame carries it past the block.
    SceneObject* wall = scene.CreateObject("Wall");
    wall->transform()->SetPosition({-8, playerStart.y, 0});
    auto* trigger = wall->Add<BoxCollider>();
    trigger->trigger = true;
    trigger->size = {8, 400};
    trigger->offset = {-3.6f, 0};
    // At the widest zoom (a half-height of about 76) the wall stands up to 100 units right
    // of the view's left edge on a 16:9 window and 140 on 21:9: the body reaches 400 left
    // and 200 up and down.
    SceneObject* body = scene.CreateObject("Body", wall);
    body->transform()->SetLocalPosition({-200.2f, 0, 0});
    body->transform()->SetLocalScale({400, 400, 1});
    SceneBuild::AddDrawer(body, a.solid, kWall, kOrderWallBody);
    // The row is built along the local x of Spikes; its parent turns it a quarter (so it runs
    // down the wall, spikes pointing right) and scales it, so that the spacing and the
    // jiggle of two thirds of it are in the same units: 0.91 world units a spike, 201 spikes
    // over 183 units. The wall's height lags below a climbing player, so the row stands 16
    // above its middle: at the widest zoom the view's top reaches about 102 above the wall's
    // height and its bottom 56 below (74 on 21:9, at the run's first zoom).
    SceneObject* row = scene.CreateObject("SpikeRow", wall);
    row->transform()->SetLocalPosition({-0.2f, 16, 0});
    row->transform()->SetLocalEuler({0, 0, -90});
    row->transform()->SetLocalScale({56, 56, 1});
    SceneObject* spikes = scene.CreateObject("Spikes", row);
    SceneObject* spike = scene.CreateObject("Spike", spikes);
    SceneBuild::AddDrawer(spike, a.spike, kSpike, 5);
    auto* cm = wall->Add<ContinuousMove>();
    cm->spikes = spikes->transform();
    cm->spikeToClone = spike->transform();
}

}  // namespace Corvala::Skerrit
