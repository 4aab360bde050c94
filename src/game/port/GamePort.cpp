/*
 * Connects the hosts to the running game without showing them its components. Most calls look up
 * the component they need in the scene and do nothing, or give a default, when it is absent.
 * Snapshot walks the scene for a full report, while GameGlance keeps references between calls for
 * cheap repeated reads; both fill the common fields through the same Read helpers. The art list is
 * built on first use and then stays fixed, so a host can step through it by index.
 */
#include "game/port/GamePort.h"

#include <cmath>

#include "engine/ads/Ads.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/store/SettingsStore.h"
#include "game/backdrop/ParallaxSprite.h"
#include "game/core/GameManager.h"
#include "game/core/SettingsKeys.h"
#include "game/level/ContinuousMove.h"
#include "game/level/DiamondLogic.h"
#include "game/level/PlatformLogic.h"
#include "game/monetisation/AdManager.h"
#include "game/monetisation/RateUsManager.h"
#include "game/player/PlayerManager.h"
#include "game/scene/BackdropScene.h"
#include "game/scene/GameScene.h"
#include "game/scene/MonetisationScene.h"
#include "game/scene/SceneBuild.h"
#include "game/scene/ScreensScene.h"
#include "game/scene/ShopScene.h"
#include "game/ui/ButtonAnimation.h"

namespace Corvala::Skerrit {

void GamePort::BuildScene(Engine::Scene& scene) { BuildGameScene(scene); }

void GamePort::FocusLost(Engine::Scene& scene) {
    if (auto* gm = scene.FindFirst<GameManager>()) gm->Pause();
}

void GamePort::SaveEndedRun(Engine::Scene& scene) {
    if (auto* gm = scene.FindFirst<GameManager>()) gm->SaveEndedRun();
}

void GamePort::FocusGained(Engine::Scene& scene) {
    if (auto* gm = scene.FindFirst<GameManager>()) gm->Resume();
}

Engine::Image GamePort::Icon(int size, IconShape shape) { return MakeGameIcon(size, shape); }

// Points keep this true between hops, when nothing moves. A fresh scene with no hop, a still wall
// and 0 points gives false, and so does a scene without a player.
bool GamePort::RunUnderWay(const Engine::Scene& scene) {
    auto* pm = scene.FindFirst<PlayerManager>();
    if (!pm || pm->isGameOver) return false;
    auto* gm = scene.FindFirst<GameManager>();
    auto* wall = scene.FindFirst<ContinuousMove>();
    return pm->isMoving() || (wall && wall->isMoving) || (gm && gm->GetPoint() > 0);
}

// A button without a ButtonAnimation never waits.
bool GamePort::ButtonWaits(const Engine::SceneObject& button) {
    const auto* anim = button.Get<ButtonAnimation>();
    return anim && !anim->interactable;
}

namespace {

// Every part's pictures, the opening's first.
struct ArtAheadList {
    // The shared pointers in this static list keep the pictures alive until the program ends.
    std::vector<std::shared_ptr<const Engine::Sprite>> pictures;
    size_t opening = 0;

    static const ArtAheadList& Get() {
        static const ArtAheadList list = [] {
            SceneBuild::ArtAhead art;
            const SceneAssets& a = SceneAssets::Get();
            art.opening = {a.block, a.shadow, a.platform, a.diamond, a.spike, a.bestMarker, a.lastMarker, a.solid};
            AddBackdropArt(art);
            AddScreensArt(art);
            AddShopArt(art);
            AddMonetisationArt(art);
            ArtAheadList l;
            // Counted after the Add calls, so that anything they put among the opening pictures is
            // included, and before the move below empties that list.
            l.opening = art.opening.size();
            l.pictures = std::move(art.opening);
            l.pictures.insert(l.pictures.end(), art.later.begin(), art.later.end());
            return l;
        }();
        return list;
    }
};

}  // namespace

bool GamePort::PrepareArt(size_t index) {
    const ArtAheadList& list = ArtAheadList::Get();
    if (index >= list.pictures.size()) return false;
    // A null entry is skipped but still answers true, so a host that loops until false does not
    // stop before the end of the list.
    if (const auto& s = list.pictures[index]) s->pixels();
    return true;
}

size_t GamePort::OpeningArt() { return ArtAheadList::Get().opening; }

bool GamePort::PrepareSounds() {
    const auto& music = SceneAssets::Get().music;
    // With no music, or none that is deferred, there is nothing to make and the answer is true at
    // once. Otherwise each call makes one piece and passes on whether that was the last.
    return !music || !music->deferred || music->deferred->MakePiece();
}

// The namespace is spelled out because a bare StorePage() would find this member and call itself
// without end.
std::string GamePort::StorePage() { return Skerrit::StorePage(); }

void GamePort::DropStorePage(Engine::Scene& scene) {
    for (RateUsManager* rate : scene.FindAll<RateUsManager>(true)) rate->ANDROIDURL.clear();
}

void GamePort::HoldWall(Engine::Scene& scene, bool hold) {
    if (auto* wall = scene.FindFirst<ContinuousMove>()) wall->BLOCK_ME = hold;
}

namespace {

// What Scene::FindFirst would still find: on an active object, neither of them on the way out.
// (The game has one of each kind, so the first found stays the first.)
template <class T>
void Refind(const Engine::Scene& scene, Engine::Ref<T>& ref) {
    const T* c = ref.get();
    // A reference that still holds is kept without a search. Otherwise the scene is searched, and
    // while it has no such component the search is repeated on each call.
    if (c && !c->IsDestroyed() && !c->object()->IsDestroyed() && c->object()->activeInTree()) return;
    ref = scene.FindFirst<T>();
}

// The reads a glance and a snapshot share, so that the two agree.
void ReadPlayer(const PlayerManager& pm, GameSnapshot& s) {
    s.player = pm.transform()->position().xy();
    s.hopping = pm.isMoving();
    s.gameOver = pm.isGameOver;
}

void ReadGame(const GameManager& gm, GameSnapshot& s) {
    s.points = gm.GetPoint();
    s.best = gm.GestBestScore();
    s.last = gm.GestLastScore();
    s.lives = gm.GetLife();
    s.activePlatforms = gm.GetCount();
    s.countSpawn = gm.countSpawn;
}

void ReadDiamondsAndWall(const ContinuousMove* wall, GameSnapshot& s) {
    // The diamonds come from the stored preferences, not from a component, so they are reported
    // even when there is no wall. Without a wall, wallX stays empty.
    s.diamonds = Engine::Prefs::ReadInt(SettingsKeys::Diamond, SettingsKeys::DiamondDefault);
    if (wall) s.wallX = wall->transform()->position().x;
}

}  // namespace

void GameGlance::Find() {
    Refind(scene_, player_);
    Refind(scene_, game_);
    Refind(scene_, wall_);
}

// The same reads as Snapshot's, so the same values.
GameSnapshot GameGlance::Read() {
    // Looks the parts up again before reading, since a scene load may have replaced them. A
    // missing part leaves its fields at their defaults.
    Find();
    GameSnapshot s;
    if (PlayerManager* pm = player_.get()) ReadPlayer(*pm, s);
    if (GameManager* gm = game_.get()) ReadGame(*gm, s);
    ReadDiamondsAndWall(wall_.get(), s);
    return s;
}

// The test is a square with its border left out, not a circle. For a point at (3, 2) and a reach
// of 0.5, a platform at (3.4, 2.4) counts and one at (3.5, 2) does not.
bool GameGlance::PlatformAt(Engine::Vec2 at, float within) {
    Find();
    GameManager* gm = game_.get();
    if (!gm) return false;
    for (auto& ref : gm->obstacleRectangleList) {
        PlatformLogic* p = ref.get();
        if (!p || !p->object()->activeInTree()) continue;
        const Engine::Vec2 q = p->transform()->position().xy();
        if (std::fabs(q.x - at.x) < within && std::fabs(q.y - at.y) < within) return true;
    }
    return false;
}

GameSnapshot GamePort::Snapshot(const Engine::Scene& scene) {
    GameSnapshot s;
    if (auto* pm = scene.FindFirst<PlayerManager>()) {
        ReadPlayer(*pm, s);
        const Engine::SpriteDrawer* m = pm->mask.get();
        // ChangePlayerMask switches the mask's object off when there is no picture, so an inactive
        // object leaves the mask at 0.
        if (m && m->sprite && m->object()->ownActive()) {
            for (size_t i = 0; i < pm->listMask.size(); ++i)
                if (pm->listMask[i] == m->sprite) {
                    // Entries are compared by pointer, not by name, and the first match wins, so a
                    // picture listed twice reports its lower index.
                    s.mask = int(i);
                    break;
                }
        }
    }
    auto* gm = scene.FindFirst<GameManager>();
    if (gm) {
        ReadGame(*gm, s);
        for (auto& ref : gm->obstacleRectangleList) {
            PlatformLogic* p = ref.get();
            // The list also holds pooled platforms that are not in use; these are left out, so an
            // entry's position here is not its position in the pool.
            if (!p || !p->object()->activeInTree()) continue;
            GameSnapshot::Platform e;
            e.position = p->transform()->position().xy();
            e.diamond = p->diamond && p->diamond->object()->ownActive();
            e.best = p->bestScore && p->bestScore->ownActive();
            // The markers and the diamond are judged by their own switch; the platform above them
            // is already known to be active.
            e.last = p->lastScore && p->lastScore->ownActive();
            s.platforms.push_back(e);
        }
        for (auto& ref : gm->paralaxSpriteList) {
            ParallaxSprite* d = ref.get();
            if (!d || !d->object()->activeInTree()) continue;
            // A decor sprite without a renderer is still listed, with draw order 0.
            s.decor.push_back({d->transform()->position().xy(), d->smoothing(), d->rend ? d->rend->drawOrder : 0});
        }
    }
    ReadDiamondsAndWall(scene.FindFirst<ContinuousMove>(), s);
    // Without an ad service the counts stay 0. The pending rewards come from AdManager instead, so
    // each source is read on its own.
    if (auto* service = Engine::Ads::AdService::Find()) {
        const auto& c = service->counts();
        s.ads.banner = c.bannersShown > 0;
        s.ads.fullScreen = service->fullScreen();
        s.ads.interstitials = c.interstitialsShown;
        s.ads.videosShown = c.videosShown;
        s.ads.videosGranted = c.videosRewarded;
    }
    if (AdManager* ads = AdManager::_AdInstance.get()) {
        s.ads.dimPending = ads->IsDimAdded;
        s.ads.heartPending = ads->IsHeartAdded;
    }
    if (auto* cam = Engine::Camera::Main(scene)) {
        s.camera = cam->transform()->position().xy();
        s.cameraHalfHeight = cam->halfHeight;
        s.background = cam->clearColor;
    }
    return s;
}

}  // namespace Corvala::Skerrit
