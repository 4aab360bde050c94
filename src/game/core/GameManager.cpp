#include "game/core/GameManager.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/store/SettingsStore.h"
#include "game/audio/SoundManager.h"
#include "game/backdrop/ParallaxSprite.h"
#include "game/core/SettingsKeys.h"
#include "game/level/PlatformLogic.h"
#include "game/monetisation/AdManager.h"
#include "game/player/InputTouch.h"
#include "game/player/PlayerManager.h"

namespace Corvala::Skerrit {

using Engine::Prefs;

namespace {
constexpr int kTargetFrameRate = 60;
constexpr int kPoolSize = 50;
constexpr int kActivePlatforms = 50;
constexpr float kStepRise = 2;
constexpr int kDiamondPeriod = 30;

Engine::Routine StartUp() {
    Engine::App::SetTargetFrameRate(kTargetFrameRate);
    Engine::App::CollectMemory();
    co_await Engine::NextFrame{};
}
}  // namespace

// ---- Engine steps ----

void GameManager::OnCreate() {
    // The counters come first: the staircase needs the stored scores for its markers.
    SCORE = std::make_shared<Score>();
    LIFE = std::make_shared<Item>(ItemType::LIFE, SettingsKeys::LifeDefault);
    DIAMOND = std::make_shared<Item>(ItemType::DIAMOND, SettingsKeys::DiamondDefault);
    Engine::App::SetTargetFrameRate(kTargetFrameRate);
    CreateListRectangle(kPoolSize);
    CreateListParallax(kPoolSize);
    DoSpawnStart();
    // After the staircase, so its random draws stay as they were; decor shows from the first frame.
    DoSpawnParallax();
}

Engine::HandlerTable GameManager::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&InputTouch::OnTouchScreen, &GameManager::OnTouchScreen>(),
    };
    return table;
}

void GameManager::OnFirstFrame() { StartRoutine(StartUp()); }

void GameManager::OnQuit() {
    SaveEndedRun();
    Prefs::Flush();
}

// A run that has ended is saved even when its game-over screen has not shown yet: a player
// who closes the game during the ad card (which holds the game's time) loses nothing.
void GameManager::SaveEndedRun() {
    if (scoreOwed_) SCORE->Save();
    scoreOwed_ = false;
}

// ---- Run flow ----

// Only the first tap of a scene starts the run.
void GameManager::OnTouchScreen() {
    InputTouch::OnTouchScreen.Unsubscribe<&GameManager::OnTouchScreen>(this);
    OnStart();
}

void GameManager::OnStart() {
    SCORE->SetPoint(0);
    if (OnGameStart.HasSubscribers()) OnGameStart.Raise();
    if (OnSetPoint.HasSubscribers()) OnSetPoint.Raise(0);
    // Steps laid out from now on count from 0 again.
    countSpawn = 0;
}

void GameManager::GameOverStart() {
    scoreOwed_ = true;
    if (OnGameOverStarted.HasSubscribers()) OnGameOverStarted.Raise();
}

// The screen reads the in-memory scores, so it is shown before the save.
void GameManager::GameOverEnd() {
    if (!OnGameOverEnded.HasSubscribers()) return;
    OnGameOverEnded.Raise();
    SCORE->Save();
    scoreOwed_ = false;
}

void GameManager::Pause() {
    if (auto* sound = object()->scene()->FindFirst<SoundManager>()) sound->MuteAllMusic();
    Engine::Time::SetTimeScale(0);
}

void GameManager::Resume() {
    if (auto* sound = object()->scene()->FindFirst<SoundManager>()) sound->UnmuteAllMusic();
    Engine::Time::SetTimeScale(1);
    Engine::App::CollectMemory();
    Engine::App::SetTargetFrameRate(kTargetFrameRate);
}

// The flags stay as set when no video is ready: the next request overwrites them.
void GameManager::ShowRewardAd(int n) {
    AdManager* ads = AdManager::_AdInstance.get();
    if (!ads) return;
    ads->IsDimAdded = n == 1;
    ads->IsHeartAdded = n != 1;
    ads->showRewardVideo();
}

// ---- Counters ----

int GameManager::AddPoint(int p) {
    int total = SCORE->AddPoint(p);
    if (OnSetPoint.HasSubscribers()) OnSetPoint.Raise(total);
    return total;
}

int GameManager::GetPoint() const { return SCORE->GetPoint(); }
int GameManager::GestBestScore() const { return SCORE->GetBest(); }
int GameManager::GestLastScore() const { return SCORE->GetLast(); }
bool GameManager::HaveLife() const { return LIFE->GetCount() > 0; }
int GameManager::GetLife() const { return LIFE->GetCount(); }

int GameManager::AddLife(int n) {
    int count = LIFE->AddToCount(n);
    if (OnSetLife.HasSubscribers()) OnSetLife.Raise(count);
    return count;
}

int GameManager::GetDiamond() const { return DIAMOND->GetCount(); }

int GameManager::AddDiamond(int n) {
    int count = DIAMOND->AddToCount(n);
    if (OnSetDiamond.HasSubscribers()) OnSetDiamond.Raise(count);
    return count;
}

// The diamond count lives in the store; a negative one is repaired on sight.
int GameManager::diamond() {
    int stored = Prefs::ReadInt(SettingsKeys::Diamond, SettingsKeys::DiamondDefault);
    if (stored >= 0) return stored;
    Prefs::WriteInt(SettingsKeys::Diamond, 0);
    Prefs::Flush();
    if (OnSetDiamond.HasSubscribers()) OnSetDiamond.Raise(0);
    return 0;
}

void GameManager::SetDiamond(int value) {
    Prefs::WriteInt(SettingsKeys::Diamond, value);
    Prefs::Flush();
    if (OnSetDiamond.HasSubscribers()) OnSetDiamond.Raise(value);
}

// ---- Staircase ----

void GameManager::CreateListRectangle(int i) {
    for (int n = 0; n < i; ++n)
        if (!CreateRectangle()) return;
}

PlatformLogic* GameManager::CreateRectangle() {
    const Engine::SceneObject* tmpl = obstacleRectangleTemplate.get();
    if (!tmpl || !tmpl->Get<PlatformLogic>()) {
        // Without a usable template the top-up could never reach its count.
        Engine::Log::Error("GameManager: the platform template is missing or has no PlatformLogic");
        return nullptr;
    }
    Engine::SceneObject* clone = object()->scene()->Clone(tmpl, object(), false);
    clone->SetOwnActive(false);
    auto* platform = clone->Get<PlatformLogic>();
    obstacleRectangleList.emplace_back(platform);
    return platform;
}

PlatformLogic* GameManager::GetRectangle() {
    for (auto& entry : obstacleRectangleList)
        if (PlatformLogic* p = entry.get(); p && !p->object()->activeInTree()) return p;
    return CreateRectangle();
}

int GameManager::GetCount() const {
    int n = 0;
    for (auto& entry : obstacleRectangleList)
        if (PlatformLogic* p = entry.get(); p && p->object()->activeInTree()) ++n;
    return n;
}

void GameManager::DoSpawnStart() {
    while (countSpawn < kActivePlatforms) {
        int before = countSpawn;
        DoSpawn();
        if (countSpawn == before) break;  // nothing could be laid out
    }
}

void GameManager::DoSpawn() {
    const int last = SCORE->GetLast();
    const int best = SCORE->GetBest();
    lastPos = lastPos + Engine::Vec2{smallSpace, kStepRise};
    const int c = countSpawn;

    // Each random number is drawn only when its test is reached.
    bool hasPlatform =
        c == best || c == last || c < Engine::Random::Between(5, 15) || lastIsBig || Engine::Random::Between(0, 2) == 0;
    if (!hasPlatform) {
        lastIsBig = true;
    } else {
        lastIsBig = false;
        PlatformLogic* platform = GetRectangle();
        if (!platform) {
            lastPos = lastPos - Engine::Vec2{smallSpace, kStepRise};
            return;
        }
        platform->SetPosition(lastPos);
        platform->object()->SetOwnActive(true);
        if (diamondSpawnCount < c % kDiamondPeriod && Engine::Random::Between(0, 5) == 0) platform->ActivateDiamond();

        // Each marker is shown once per scene load.
        bool showBest = c == best && positionDisplayedBest == -1;
        if (showBest) positionDisplayedBest = c;
        if (platform->bestScore) platform->bestScore->SetOwnActive(showBest);
        bool showLast = last != best && c == last && positionDisplayedLast == -1;
        if (showLast) positionDisplayedLast = c;
        if (platform->lastScore) platform->lastScore->SetOwnActive(showLast);
    }
    countSpawn = c + 1;
    if (GetCount() < kActivePlatforms) DoSpawn();
}

// ---- Decor ----

namespace {
constexpr int kSpawnDecor = 10;

// The view's size in world units.
Engine::Vec2 ViewSize(const Engine::Camera& c) {
    const float h = 2 * c.halfHeight;
    return {h * c.aspect(), h};
}
}  // namespace

// Decor is optional: a scene without a template has none, and says nothing about it.
void GameManager::CreateListParallax(int i) {
    if (!paralaxSpriteTemplate) return;
    for (int n = 0; n < i; ++n)
        if (!CreateParallax()) return;
}

ParallaxSprite* GameManager::CreateParallax() {
    const Engine::SceneObject* tmpl = paralaxSpriteTemplate.get();
    if (!tmpl) return nullptr;
    if (!tmpl->Get<ParallaxSprite>() || !tmpl->Get<ParallaxSprite>()->rend) {
        Engine::Log::Error("GameManager: the decor template has no ParallaxSprite with a renderer");
        return nullptr;
    }
    Engine::SceneObject* clone = object()->scene()->Clone(tmpl, object(), false);
    clone->SetOwnActive(false);
    auto* sprite = clone->Get<ParallaxSprite>();
    paralaxSpriteList.emplace_back(sprite);
    return sprite;
}

ParallaxSprite* GameManager::GetParallaxSprite() {
    for (auto& entry : paralaxSpriteList)
        if (ParallaxSprite* p = entry.get(); p && !p->object()->activeInTree()) return p;
    return CreateParallax();
}

void GameManager::AddNewParallax() {
    ParallaxSprite* p = GetParallaxSprite();
    if (!p) return;
    const Engine::Vec2 view = ViewSize(*cam());
    const float s = Engine::Random::Between(1.f, 5.f);
    Engine::Transform* t = p->transform();
    t->SetLocalScale({s, s, 0});
    const Engine::Vec3 player = playerManager()->transform()->position();
    // The width is taken at the new scale, so a big sprite starts wholly past the right edge.
    const float x = player.x + Engine::Random::Between(view.x / 2, view.x) + s * p->rend->bounds().size().x;
    const float y = player.y + view.y * Engine::Random::Between(0.f, 0.5f);
    t->SetPosition({x, y, transform()->position().z});
    p->object()->SetOwnActive(true);
}

void GameManager::DoSpawnParallax() {
    if (!paralaxSpriteTemplate) return;
    Engine::Camera* c = cam();
    const Engine::Vec2 view = ViewSize(*c);
    const Engine::Vec3 centre = c->transform()->position();
    for (int k = 0; k < kSpawnDecor; ++k) {
        ParallaxSprite* p = GetParallaxSprite();
        if (!p) return;
        const float s = Engine::Random::Between(0.3f, 3.f);
        Engine::Transform* t = p->transform();
        t->SetLocalScale({s, s, 0});
        // Large sprites in front of small ones: 1 or 2 above 1 (3 only at 3), 0 below (-1 at 1).
        const int tenths = int(std::trunc(10 * s));
        p->rend->drawOrder = s > 1 ? tenths / 10 : -tenths / 10;
        const float r1 = Engine::Random::Between(0.f, 0.5f);
        const float r2 = Engine::Random::Between(2.f, 4.f);
        const float x = centre.x - view.x / 2 + float(k) * p->rend->bounds().size().x;
        // Large ones climb from the lower half, small ones come down from the upper half.
        const float y = s > 1 ? centre.y - view.y * r1 + r2 * float(k) : centre.y + view.y * r1 - r2 * float(k);
        t->SetPosition({x, y, transform()->position().z});
        p->object()->SetOwnActive(true);
        if (!p->IsVisibleByCam()) {
            p->object()->SetOwnActive(false);
            return;
        }
    }
}

}  // namespace Corvala::Skerrit
