// Small scenes for the spike wall and camera tests: a main camera, the wall with its row of
// spikes, and optionally the player.
#pragma once
#include "app/core/HeadlessHost.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "game/backdrop/MainCameraManager.h"
#include "game/level/ContinuousMove.h"
#include "game/player/PlayerManager.h"

namespace Corvala::Skerrit::ChaseScene {

using Engine::Vec3;

// 1080 x 1920 in the headless world.
inline constexpr float kAspect = 1080.f / 1920.f;

struct Options {
    Vec3 cameraPos{0, 0, -10};
    float cameraAngleZ = 0;
    float halfHeight = 10;
    bool cameraManager = false;
    bool player = true;
    Vec3 playerPos{20, 0, 0};
    Vec3 wallPos{0, 3, 1};
    bool blockMe = false;
};

struct Handles {
    Engine::Camera* camera = nullptr;
    MainCameraManager* cameraManager = nullptr;
    ContinuousMove* wall = nullptr;
    Engine::Transform* spikes = nullptr;
    Engine::Transform* spike = nullptr;
    PlayerManager* player = nullptr;
};

inline void Build(Engine::Scene& s, const Options& o, Handles& h) {
    auto* camObj = s.CreateObject("Main Camera");
    camObj->tag = "MainCamera";
    camObj->transform()->SetPosition(o.cameraPos);
    camObj->transform()->SetEuler({0, 0, o.cameraAngleZ});
    h.camera = camObj->Add<Engine::Camera>();
    h.camera->halfHeight = o.halfHeight;
    if (o.cameraManager) h.cameraManager = camObj->Add<MainCameraManager>();

    auto* wallObj = s.CreateObject("Wall");
    wallObj->transform()->SetPosition(o.wallPos);
    h.wall = wallObj->Add<ContinuousMove>();
    h.wall->BLOCK_ME = o.blockMe;
    auto* trigger = wallObj->Add<Engine::BoxCollider>();
    trigger->trigger = true;
    trigger->size = {1, 40};
    auto* row = s.CreateObject("Spikes", wallObj);
    // Stood upright, so the row runs up the wall and every spike has its own height.
    row->transform()->SetLocalEuler({0, 0, 90});
    auto* spike = s.CreateObject("Spike", row);
    spike->transform()->SetLocalScale({0.5f, 0.25f, 1});
    spike->transform()->SetLocalEuler({0, 0, 45});
    spike->Add<Engine::SpriteDrawer>();
    h.spikes = row->transform();
    h.spike = spike->transform();
    h.wall->spikes = h.spikes;
    h.wall->spikeToClone = h.spike;

    if (o.player) {
        auto* playerObj = s.CreateObject("Player");
        playerObj->transform()->SetPosition(o.playerPos);
        h.player = playerObj->Add<PlayerManager>();
        auto* box = playerObj->Add<Engine::BoxCollider>();
        h.player->ownCollider = box;
    }
}

// Loads the scene and runs its first frame, so every OnFirstFrame (the row, the wall's first
// placement) is behind.
inline Handles LoadAndStart(App::HeadlessHost& w, const Options& o = {}) {
    Handles h;
    w.Load([&](Engine::Scene& s) { Build(s, o, h); });
    w.Step(1);
    return h;
}

inline float LeftEdge(const Handles& h) { return h.camera->transform()->position().x - h.camera->halfHeight * kAspect; }

}  // namespace Corvala::Skerrit::ChaseScene
