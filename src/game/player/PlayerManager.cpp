/*
 * Drives the player's block: a touch becomes a hop, and the landing decides between points and
 * game over. DoMove starts three parts side by side (height, distance, turn), each with its own
 * flag and stored callback. The part that ends last finds all the flags down and runs
 * CheckIfOnPlatform. A miss there leads to LaunchGameOver, whose routine plays the end in timed
 * steps, and Continue puts the player back on a platform. The mask is kept in the preferences as
 * an index into listMask, so the list has to be filled before ChangePlayerMask reads it.
 */
#include "game/player/PlayerManager.h"

#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/store/SettingsStore.h"
#include "game/audio/SoundManager.h"
#include "game/backdrop/MainCameraManager.h"
#include "game/core/GameManager.h"
#include "game/core/SettingsKeys.h"
#include "game/level/ContinuousMove.h"
#include "game/level/PlatformLogic.h"
#include "game/monetisation/AdManager.h"
#include "game/player/CameraShake.h"
#include "game/player/InputTouch.h"
#include "game/shop/MaskIcon.h"
#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Engine::Vec3;
namespace Tw = Tweening;

void PlayerManager::OnCreate() {
    // The mask pictures come from the shop's icons under the screen layer, in hierarchy
    // order, hidden ones too; a scene without a shop has none and the block goes bare.
    listMask.clear();
    if (CanvasManager* screens = canvasManager()) {
        for (MaskIcon* icon : screens->object()->FindAllInTree<MaskIcon>(true)) {
            // An icon without a picture still adds a null entry, so that position i in the list
            // stays the i-th icon and stored indexes keep their meaning.
            Engine::UiImage* picture = icon->spriteMask.get();
            listMask.push_back(picture ? picture->sprite : nullptr);
        }
    }
    ChangePlayerMask();
}

Engine::HandlerTable PlayerManager::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&InputTouch::OnTouchLeft, &PlayerManager::OnTouchLeft>(),
        Engine::On<&InputTouch::OnTouchRight, &PlayerManager::OnTouchRight>(),
        Engine::On<&CanvasManager::OnAnimationTransitionOutStart, &PlayerManager::OnAnimationTransitionOutStart>(),
    };
    return table;
}

void PlayerManager::OnFirstFrame() {
    // Until this runs canJump is false, so a touch that arrives earlier is ignored by DoMove.
    canJump = true;
    isGameOver = false;
}

// Both sides hop toward larger x: a left touch makes the small hop, a right touch the big one.
void PlayerManager::OnTouchLeft() { DoMove(true); }
void PlayerManager::OnTouchRight() { DoMove(false); }

// Works from the current position, so it gives the landing point only while the player stands
// still. With a step of 3 and the player at x = 6, a small hop ends at 9 and a big one at 12.
float PlayerManager::GetFinalPosX(bool isSmall) {
    float step = gameManager() ? gameManager()->smallSpace : 3.f;
    return transform()->position().x + (isSmall ? step : 2 * step);
}

float PlayerManager::GetFinalPosY(bool isSmall) { return transform()->position().y + (isSmall ? 2.f : 4.f); }

Vec3 PlayerManager::GetFinalVector(bool isSmall) { return {GetFinalPosX(isSmall), GetFinalPosY(isSmall), 0}; }

void PlayerManager::DoMove(bool isSmall) {
    // One hop at a time: the parts share their flags and the stored callbacks, and a second hop
    // started midway would overwrite them and aim from a point in the air.
    if (!canJump || isGameOver || isDoingMoveX || isDoingMoveY || isDoingRotate) return;

    if (SoundManager* sm = soundManager()) sm->playFX(sm->jumpFX, 0.5f);

    Vec3 pos = transform()->position();
    // The ray looks one unit down for the platform being left, and tells it that the player takes
    // off.
    if (auto hit = Engine::Physics::CastRay(pos.xy(), {0, -1}, 1, {ownCollider.get()})) {
        if (auto* platform = hit.collider->Get<PlatformLogic>())
            platform->DoMove();
        else
            Engine::Log::Warning("error!!");
    }

    // The camera and the jump events need the take-off point and the target, so they are served
    // before the tweens begin to move the player.
    if (MainCameraManager* mc = mainCameraManager()) mc->UpdatePos(pos, GetFinalVector(isSmall));

    if (OnPlayerJumpStarted.HasSubscribers()) OnPlayerJumpStarted.Raise();
    // Listeners get the duration, the offsets and the height: a small hop with a step of 3 sends
    // 0.12, 3, 2 and 0.2 at the default settings.
    if (OnPlayerJump.HasSubscribers())
        OnPlayerJump.Raise(animTime, GetFinalPosX(isSmall) - pos.x, GetFinalPosY(isSmall) - pos.y, jumpHeight);

    // Each part calls this after lowering its own flag, so the test passes only for the last one
    // to end and the landing is judged from the final position.
    Callback done = [this, isSmall] {
        if (!isDoingMoveX && !isDoingMoveY && !isDoingRotate) CheckIfOnPlatform(isSmall);
    };
    DoMoveY(isSmall, done);
    DoMoveX(isSmall, done);
    // The turn goes last because it may end at once when there is no picture. The other two flags
    // are already up by then, which keeps the landing check from running at take-off.
    DoRotate(false, done);
}

void PlayerManager::DoMoveY(bool isSmall, Callback callback) {
    Engine::Transform* t = transform();
    Vec3 p = t->position();
    float finalPosY = GetFinalPosY(isSmall);
    float timeJump = animTime * 0.5f;
    t->SetPosition({p.x, p.y, p.z});
    isDoingMoveY = true;
    doneY_ = std::move(callback);
    Tw::MoveYTo(t, finalPosY + jumpHeight, timeJump)
        .OnStep([this] { isDoingMoveY = true; })
        .OnDone([this, finalPosY, timeJump] {
            Tw::MoveYTo(transform(), finalPosY, timeJump)
                .Ease(Tw::Ease::Linear)
                .OnStep([this] { isDoingMoveY = true; })
                .OnDone([this, finalPosY] {
                    Vec3 q = transform()->position();
                    // Only y is snapped to its exact target; x is kept as read, since the sideways
                    // tween may still be running.
                    transform()->SetPosition({q.x, finalPosY, q.z});
                    isDoingMoveY = false;
                    if (doneY_) doneY_();
                });
        });
}

void PlayerManager::DoMoveX(bool isSmall, Callback callback) {
    Engine::Transform* t = transform();
    float finalPosX = GetFinalPosX(isSmall);
    t->SetPosition(t->position());
    isDoingMoveX = true;
    doneX_ = std::move(callback);
    Tw::MoveXTo(t, finalPosX, animTime).OnStep([this] { isDoingMoveX = true; }).OnDone([this, finalPosX] {
        Vec3 q = transform()->position();
        transform()->SetPosition({finalPosX, q.y, q.z});
        isDoingMoveX = false;
        if (doneX_) doneX_();
    });
}

void PlayerManager::DoRotate(bool, Callback callback) {
    Engine::Transform* picture = spriteTransform.get();
    doneRotate_ = std::move(callback);
    isDoingRotate = true;
    if (!picture) {  // nothing to turn: the part ends at once
        isDoingRotate = false;
        if (doneRotate_) doneRotate_();
        return;
    }
    Vec3 e = picture->euler();
    float z = e.z;
    // Each hop turns the picture a quarter further, from 0 to -90, then to -180, and so on.
    float finalRot = z - 90;
    picture->SetEuler({e.x, e.y, z});
    if (auto* sh = shadowTransform.get()) sh->SetEuler(picture->euler());
    Tw::TurnTo(picture, {0, 0, finalRot}, animTime)
        .OnStep([this] {
            isDoingRotate = true;
            if (auto* sh = shadowTransform.get()) sh->SetEuler(transform()->euler());
        })
        .OnDone([this, finalRot] {
            Vec3 pe = transform()->euler();
            if (auto* pic = spriteTransform.get()) pic->SetEuler({pe.x, pe.y, finalRot});
            if (auto* sh = shadowTransform.get()) sh->SetEuler(pe);
            isDoingRotate = false;
            if (doneRotate_) doneRotate_();
        });
}

// Ground within one unit below gives 1 point for a small hop and 2 for a big one; no ground ends
// the run. The jump-ended event goes out first in both cases, so its listeners cannot take it as a
// successful landing.
void PlayerManager::CheckIfOnPlatform(bool isSmall) {
    if (OnPlayerJumpEnded.HasSubscribers()) OnPlayerJumpEnded.Raise();
    Vec3 pos = transform()->position();
    if (Engine::Physics::CastRay(pos.xy(), {0, -1}, 1, {ownCollider.get()})) {
        if (GameManager* gm = gameManager()) gm->AddPoint(isSmall ? 1 : 2);
    } else {
        LaunchGameOver();
    }
}

void PlayerManager::LaunchGameOver() {
    if (isGameOver) return;
    isGameOver = true;
    // Stopping comes before starting, or the new routine would be stopped as well.
    StopRoutines();
    StartRoutine(CoroutLaunchGameOver());
}

// The sound and GameOverStart come at once, the advert and the shake a frame later, and
// GameOverEnd after one more second. Last, the block slides down by two half heights of the
// camera, which is one full screen.
Engine::Routine PlayerManager::CoroutLaunchGameOver() {
    if (GameManager* gm = gameManager()) gm->GameOverStart();
    if (SoundManager* sm = soundManager()) sm->playFX(sm->musicGameOver, 1);
    co_await Engine::NextFrame{};
    if (AdManager* ads = AdManager::_AdInstance.get()) ads->showInterstitial();
    if (Engine::Transform* ct = camTransform()) StartRoutine(CameraShake::Shake(ct, 0.1f));
    co_await Engine::WaitSeconds{1};
    if (GameManager* gm = gameManager()) gm->GameOverEnd();
    float h = cam() ? cam()->halfHeight : 0.f;
    Tw::MoveYTo(transform(), transform()->position().y - 2 * h, 1).Ease(Tw::Ease::Linear);
}

// The flags are reset before the early returns, so the player can hop again even when no platform
// is found.
void PlayerManager::Continue() {
    canJump = true;
    isGameOver = false;
    if (ContinuousMove* wall = continuousMove()) wall->Reposition();
    GameManager* gm = gameManager();
    if (!gm) return;
    auto platforms = gm->object()->FindAllInTree<PlatformLogic>(false);
    Vec3 startPos = transform()->position();
    PlatformLogic* target = nullptr;
    float bestX = std::numeric_limits<float>::max();
    for (PlatformLogic* p : platforms) {
        float x = p->transform()->position().x;
        // Picks the nearest platform strictly to the right: with the player at 9 and platforms at
        // 6, 12 and 15, it takes 12. If none lies to the right, the first in the list is used.
        if (x > startPos.x && x < bestX) {
            bestX = x;
            target = p;
        }
    }
    if (!target && !platforms.empty()) target = platforms.front();
    if (!target) return;  // no platform at all: stay put
    transform()->SetPosition(target->transform()->position() + Vec3{0, 0.5f, 0});
    if (MainCameraManager* mc = mainCameraManager()) mc->UpdatePos(startPos, transform()->position());
}

void PlayerManager::OnAnimationTransitionOutStart() {
    if (Engine::SpriteDrawer* m = mask.get(); m && m->object()->activeInTree()) {
        Engine::Transform* mt = m->transform();
        mt->SetLocalScale({30, 30, 0});
        Tw::ScaleTo(mt, {1.2f, 1.2f, 0}, 1);
        Tw::TurnLocalTo(mt, {0, 0, -360}, 1);
    }
    // Unsubscribes itself whether or not a mask was shown, so a later transition does not replay
    // the effect.
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&PlayerManager::OnAnimationTransitionOutStart>(this);
}

void PlayerManager::ChangePlayerMask() {
    int k = Engine::Prefs::ReadInt(SettingsKeys::Mask, 0);
    // An index the current list does not hold (the shop changed) means no mask.
    std::shared_ptr<const Engine::Sprite> s = (k >= 0 && k < int(listMask.size())) ? listMask[size_t(k)] : nullptr;
    if (Engine::SpriteDrawer* m = mask.get()) {
        m->sprite = s;
        m->object()->SetOwnActive(s != nullptr);
    }
}

// Stores the choice only; the block changes its look when ChangePlayerMask next runs. Pictures are
// matched by name from entry 1 on, since 0 is what a null picture is saved as. A picture that is
// not in the list leaves the stored choice as it was.
void PlayerManager::SetMask(const Engine::Sprite* s) {
    if (!s) {
        Engine::Log::Info("mask 0");
        Engine::Prefs::WriteInt(SettingsKeys::Mask, 0);
        Engine::Prefs::Flush();
        return;
    }
    for (size_t i = 1; i < listMask.size(); ++i) {
        if (listMask[i] && listMask[i]->name == s->name) {
            Engine::Log::Info("mask " + std::to_string(i));
            Engine::Prefs::WriteInt(SettingsKeys::Mask, int(i));
            Engine::Prefs::Flush();
            return;
        }
    }
}

}  // namespace Corvala::Skerrit
