// Small scenes for the run controller and staircase tests: a camera, a GameManager with an
// inactive platform template beside it, and probes that record the run events.
#pragma once
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/core/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/store/SettingsStore.h"
#include "game/core/GameManager.h"
#include "game/level/DiamondLogic.h"
#include "game/level/PlatformLogic.h"
#include "game/player/InputTouch.h"

namespace Corvala::Skerrit::TestScene {

using Engine::Scene;
using Engine::SceneObject;
using Engine::Vec2;

inline constexpr float kHalfHeight = 15;
inline constexpr Vec2 kStartPos{-3, -2};  // one step before the first platform

// Records the run controller's events. Which ones it listens to is set before it wakes.
class RunProbe : public Engine::Component {
public:
    bool listenGameOverEnd = true;
    std::vector<std::string> log;
    std::vector<int> scoreSeenAtGameOverEnd;

    void OnEnabled() override {
        GameManager::OnGameStart.Subscribe<&RunProbe::GameStart>(this);
        GameManager::OnSetPoint.Subscribe<&RunProbe::SetPoint>(this);
        GameManager::OnSetDiamond.Subscribe<&RunProbe::SetDiamond>(this);
        GameManager::OnSetLife.Subscribe<&RunProbe::SetLife>(this);
        if (listenGameOverEnd) GameManager::OnGameOverEnded.Subscribe<&RunProbe::GameOverEnd>(this);
    }
    void OnDisabled() override {
        GameManager::OnGameStart.Unsubscribe<&RunProbe::GameStart>(this);
        GameManager::OnSetPoint.Unsubscribe<&RunProbe::SetPoint>(this);
        GameManager::OnSetDiamond.Unsubscribe<&RunProbe::SetDiamond>(this);
        GameManager::OnSetLife.Unsubscribe<&RunProbe::SetLife>(this);
        GameManager::OnGameOverEnded.Unsubscribe<&RunProbe::GameOverEnd>(this);
    }
    void GameStart() { log.push_back("start"); }
    void SetPoint(int p) { log.push_back("point " + std::to_string(p)); }
    void SetDiamond(int d) { log.push_back("diamond " + std::to_string(d)); }
    void SetLife(int l) { log.push_back("life " + std::to_string(l)); }
    void GameOverEnd() {
        log.push_back("gameover end");
        scoreSeenAtGameOverEnd.push_back(Engine::Prefs::ReadInt("SCORE", -1));
    }
};

struct Handles {
    GameManager* gm = nullptr;
    RunProbe* probe = nullptr;
    SceneObject* player = nullptr;
};

struct Options {
    bool withTemplate = true;
    bool withProbe = true;
    bool probeListensGameOverEnd = true;
    bool withInput = true;
};

// The template: a box collider, a PlatformLogic, two markers and a diamond 0.5 above.
inline SceneObject* MakePlatformTemplate(Scene& s, SceneObject* player) {
    SceneObject* tmpl = s.CreateObject("PlatformTemplate");
    auto* box = tmpl->Add<Engine::BoxCollider>();
    box->size = {2, 0.5f};
    auto* logic = tmpl->Add<PlatformLogic>();
    logic->lastScore = s.CreateObject("LastScore", tmpl);
    logic->bestScore = s.CreateObject("BestScore", tmpl);
    SceneObject* d = s.CreateObject("Diamond", tmpl);
    d->transform()->SetLocalPosition({0, 0.5f, 0});
    auto* diamond = d->Add<DiamondLogic>();
    // Outside the template, so clones keep pointing at the same player.
    if (player) diamond->p = player->transform();
    logic->diamond = diamond;
    tmpl->SetOwnActive(false);
    return tmpl;
}

inline void Build(Scene& s, Handles& h, const Options& o = {}) {
    SceneObject* camObj = s.CreateObject("Camera");
    camObj->transform()->SetPosition({0, 0, -10});
    camObj->Add<Engine::Camera>()->halfHeight = kHalfHeight;
    if (o.withInput) s.CreateObject("Input")->Add<InputTouch>();
    // Far from every diamond unless a test moves it.
    h.player = s.CreateObject("Player");
    h.player->transform()->SetPosition({-100, -100, 0});
    SceneObject* tmpl = o.withTemplate ? MakePlatformTemplate(s, h.player) : nullptr;
    SceneObject* gmObj = s.CreateObject("GameManager");
    h.gm = gmObj->Add<GameManager>();
    h.gm->obstacleRectangleTemplate = tmpl;
    h.gm->lastPos = kStartPos;
    if (o.withProbe) {
        h.probe = s.CreateObject("Probe")->Add<RunProbe>();
        h.probe->listenGameOverEnd = o.probeListensGameOverEnd;
    }
}

inline void Prefill(App::HeadlessHost& w, const std::vector<std::pair<std::string, int>>& values) {
    for (auto& [k, v] : values) w.store().WriteInt(k, v);
    w.store().Flush();
}

// What the backend holds under key (the last flush), if anything.
inline std::optional<int> OnDisk(App::HeadlessHost& w, const std::string& key) {
    auto& mem = static_cast<Engine::MemoryStorage&>(w.store().Backend());
    if (!mem.Text()) return std::nullopt;
    auto j = nlohmann::json::parse(*mem.Text());
    if (!j["values"].contains(key)) return std::nullopt;
    return j["values"][key].get<int>();
}

// Step index of a platform from its position (step 0 is one step past the start point).
inline int StepIndex(const PlatformLogic* p, Vec2 start = kStartPos) {
    float x = p->transform()->position().x;
    return int(std::lround((x - start.x) / 3.f)) - 1;
}

inline std::vector<PlatformLogic*> ActivePlatforms(const GameManager& gm) {
    std::vector<PlatformLogic*> out;
    for (auto& r : gm.obstacleRectangleList)
        if (r && r->object()->activeInTree()) out.push_back(r.get());
    std::sort(out.begin(), out.end(),
              [](auto* a, auto* b) { return a->transform()->position().x < b->transform()->position().x; });
    return out;
}

inline PlatformLogic* PlatformAtStep(const GameManager& gm, int step) {
    for (auto* p : ActivePlatforms(gm))
        if (StepIndex(p) == step) return p;
    return nullptr;
}

}  // namespace Corvala::Skerrit::TestScene
