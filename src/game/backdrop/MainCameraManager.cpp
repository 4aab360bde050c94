/*
 * Steers the main camera's height and zoom. When the transition out starts, the camera jumps to
 * the player's height, and 0.2 seconds later an intro zoom runs from a half height of 1 back to
 * the value reached by then. Outside the intro, OnFrame eases the half height towards the distance
 * to the ContinuousMove object, or towards maxZoomIn after game over. canZoom keeps OnFrame and
 * the intro tween from writing the half height at the same time.
 */
#include "game/backdrop/MainCameraManager.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "game/core/GameManager.h"
#include "game/level/ContinuousMove.h"
#include "game/player/PlayerManager.h"
#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

float MainCameraManager::animTime() { return playerManager()->animTime; }

// The intro decides when zooming may begin.
void MainCameraManager::OnCreate() { canZoom = false; }

Engine::HandlerTable MainCameraManager::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&PlayerManager::OnPlayerJumpStarted, &MainCameraManager::OnPlayerJumpStarted>(),
        Engine::On<&PlayerManager::OnPlayerJumpEnded, &MainCameraManager::OnPlayerJumpEnded>(),
        Engine::On<&GameManager::OnGameOverStarted, &MainCameraManager::OnGameOverStarted>(),
        Engine::On<&CanvasManager::OnAnimationTransitionOutStart, &MainCameraManager::OnAnimationTransitionOutStart>(),
    };
    return table;
}

void MainCameraManager::OnFrame() {
    if (!canZoom) return;
    // Freezes the zoom at its present value, also after game over.
    if (continuousMove()->BLOCK_ME) return;
    Engine::Camera* c = cam();
    float s = c->halfHeight;
    float dt = Engine::Time::gameDelta();
    if (isGameOver) {
        c->halfHeight = Engine::Scalar::Lerp(s, maxZoomIn, zoomSpeed() * dt);
        return;
    }
    // maxZoomIn is the smallest half height aimed for. With the camera at x 20, a wall at 10 gives
    // a target of 20; a wall at 14 gives 12, raised to 15.
    float target = std::max(maxZoomIn, GetDistance());
    // Widen quickly as the player pulls away, narrow gently as the wall closes in.
    float rate = s < target ? 10.f : 4.f;
    // At a frame time of 0.02, widening from 15 to 20 covers a fifth of the gap and reaches 16,
    // while narrowing from 20 to 15 covers 8 percent and reaches 19.6.
    c->halfHeight = Engine::Scalar::Lerp(s, target, rate * dt);
}

void MainCameraManager::UpdatePos(Engine::Vec3 /*startPos*/, Engine::Vec3 finalPos) {
    Engine::Transform* t = transform();
    Tweening::MoveTo(t, {finalPos.x, finalPos.y + yDecal, t->position().z}, animTime());
}

float MainCameraManager::GetDistance() {
    // Signed: negative once the wall is to the right of the camera, where OnFrame falls back on
    // maxZoomIn.
    return 2 * (transform()->position().x - continuousMove()->transform()->position().x);
}

void MainCameraManager::OnPlayerJumpStarted() { isGameOver = false; }
void MainCameraManager::OnPlayerJumpEnded() { isGameOver = false; }
void MainCameraManager::OnGameOverStarted() { isGameOver = true; }

void MainCameraManager::OnAnimationTransitionOutStart() {
    Engine::Transform* t = transform();
    Engine::Vec3 p = t->position();
    t->SetPosition({p.x, playerManager()->transform()->position().y + yDecal, p.z});
    // Lets OnFrame move the half height towards its target during the delay, since the value
    // reached becomes the end of the intro zoom.
    canZoom = true;

    // Real time, so a paused game still gets its intro; targeted at this component so the
    // call dies with it.
    Tweening::Tweens()
        .After(
            0.2f,
            [this] {
                // Must be off before the tween starts, or OnFrame would pull on the same half
                // height.
                canZoom = false;
                Engine::Camera* c = cam();
                float end = c->halfHeight;
                c->halfHeight = 1;
                // The zoom tween belongs to the camera, which may outlive this component.
                Tweening::HalfHeightTo(c, end, 1).OnDone([self = Engine::Ref<MainCameraManager>(this)] {
                    if (self) self->canZoom = true;
                });
                // Left subscribed, the next transition would play the intro again.
                CanvasManager::OnAnimationTransitionOutStart
                    .Unsubscribe<&MainCameraManager::OnAnimationTransitionOutStart>(this);
            },
            true)
        .Target(this);
}

}  // namespace Corvala::Skerrit
