/*
 * Drives a spike wall that chases the player. The first frame lines it up with the left edge of
 * the camera view and builds its row of spikes; later frames move it while isMoving is set. The
 * game start and a player jump set that flag, and the start of a game over clears it. Touching a
 * platform starts that platform's fall, while touching the player launches the game over.
 */
#include "game/level/ContinuousMove.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/Sprite.h"
#include "game/core/GameManager.h"
#include "game/level/PlatformLogic.h"
#include "game/player/PlayerManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

namespace {
constexpr int kRowChildren = 200;
constexpr float kSpikeSpacing = 0.0163f;
}  // namespace

Engine::HandlerTable ContinuousMove::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&GameManager::OnGameStart, &ContinuousMove::DoMove>(),
        Engine::On<&GameManager::OnGameOverStarted, &ContinuousMove::StopMove>(),
        Engine::On<&GameManager::OnSetPoint, &ContinuousMove::OnSetPoint>(),
        Engine::On<&PlayerManager::OnPlayerJumpStarted, &ContinuousMove::DoMove>(),
    };
    return table;
}

void ContinuousMove::OnFirstFrame() {
    Reposition();

    // One spike sprite fans out into a row, a pair per step on either side of it.
    l.clear();
    l.push_back(spikeToClone);
    Engine::Scene* scene = object()->scene();
    Engine::SceneObject* row = spikes->object();
    // Each step adds two children, so a row holding only the template grows 1, 3, ... 199, 201 and
    // ends one past kRowChildren. The last pair sits at local x -1.63 and 1.63 (100 * 0.0163).
    for (int a = 1; spikes->childCount() < kRowChildren; ++a) {
        Engine::SceneObject* left = scene->Clone(spikeToClone->object(), row, false);
        Engine::SceneObject* right = scene->Clone(spikeToClone->object(), row, false);
        l.push_back(left->transform());
        l.push_back(right->transform());
        for (Engine::Transform* t : {left->transform(), right->transform()}) {
            t->SetLocalScale(spikeToClone->localScale());
            t->SetLocalRotation(spikeToClone->localRotation());
        }
        left->transform()->SetLocalPosition({-kSpikeSpacing * float(a), 0, 0});
        right->transform()->SetLocalPosition({kSpikeSpacing * float(a), 0, 0});
    }

    // Higher spikes are drawn over lower ones.
    std::stable_sort(l.begin(), l.end(),
                     [](const Engine::Ref<Engine::Transform>& x, const Engine::Ref<Engine::Transform>& y) {
                         return x->position().y < y->position().y;
                     });
    // Only as many as both lists hold: a row that did not start with spikeToClone alone
    // would otherwise index past the end.
    int n = std::min(spikes->childCount(), int(l.size()));
    // The index follows height, so with 201 spikes the draw orders run from 5 for the lowest to
    // 205 for the highest.
    for (int i = 0; i < n; ++i) {
        Engine::Transform* t = l[size_t(i)].get();
        t->MoveToSiblingIndex(i);
        if (auto* r = t->Get<Engine::SpriteDrawer>()) r->drawOrder = t->indexAmongSiblings() + 5;
    }

    DoMoveSpikes();
}

void ContinuousMove::OnFrame() {
    if (BLOCK_ME || !isMoving) return;
    float dt = Engine::Time::gameDelta();
    float d = GetDistance();
    Engine::Transform* t = transform();
    // The player's lead is part of the pace, so a wall left behind catches up faster: 3 units
    // behind at speed 1 gives 3 + 5 + 0.01 = 8.01 units per second.
    t->Translate(cam()->transform()->right() * (dt * (d + 5 + speed / 100)));
    Engine::Vec3 p = t->position();
    // Only a fraction dt of the height gap closes per frame, so the wall trails the player's
    // climb; z is pinned to 0.
    t->SetPosition({p.x, Engine::Scalar::Lerp(p.y, playerManager()->transform()->position().y, dt), 0});
}

void ContinuousMove::OnContactBegin(Engine::Collider* other) {
    Engine::SceneObject* obj = other->object();
    if (auto* platform = obj->Get<PlatformLogic>()) {
        platform->DoMove();
        return;
    }
    if (auto* player = obj->Get<PlayerManager>()) player->LaunchGameOver();
}

void ContinuousMove::DoMove() { isMoving = true; }
void ContinuousMove::StopMove() { isMoving = false; }
void ContinuousMove::OnSetPoint(int /*p*/) { speed += 1; }

float ContinuousMove::GetDistance() { return playerManager()->transform()->position().x - transform()->position().x; }

void ContinuousMove::Reposition() {
    Engine::Camera* c = cam();
    float h = c->halfHeight;
    float r = c->aspect();
    Engine::Vec3 p = transform()->position();
    // 2 * h * r is the full view width: with h = 5 and r = 0.5 the wall lands 2.5 units left of
    // the camera.
    transform()->SetPosition({c->transform()->position().x - (2 * h * r) * 0.5f, p.y, p.z});
}

void ContinuousMove::DoContinueRestart() { transform()->Translate({0, -2, 0}); }

void ContinuousMove::DoMoveSpikes() {
    const float j = kSpikeSpacing / 3;
    Engine::Transform* row = spikes.get();
    Engine::Vec3 p = row->localPosition();
    row->SetLocalPosition({-j, p.y, p.z});
    // Without this, a second call would leave two tweens driving the same x.
    Tweening::StopTweens(row);
    Tweening::MoveLocalXTo(row, j, 0.3f).Repeat(-1, Tweening::RepeatMode::BackAndForth);
}

}  // namespace Corvala::Skerrit
