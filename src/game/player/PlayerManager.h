// The player controller: the hop and its landing check, the game over, the continue.
#pragma once
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/render/Sprite.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class PlayerManager : public BehaviorHelper {
public:
    using PlayerJumpStart = Engine::Event<PlayerManager>;
    using PlayerJump = Engine::Event<PlayerManager, float, float, float, float>;
    using PlayerJumpEnd = Engine::Event<PlayerManager>;
    static inline PlayerJumpStart OnPlayerJumpStarted{"OnPlayerJumpStarted", Engine::kClassWide};
    static inline PlayerJumpEnd OnPlayerJumpEnded{"OnPlayerJumpEnded", Engine::kClassWide};
    static inline PlayerJump OnPlayerJump{"OnPlayerJump", Engine::kClassWide};

    bool canJump = false;
    bool isGameOver = false;
    Engine::Ref<Engine::SpriteDrawer> mask;
    std::vector<std::shared_ptr<const Engine::Sprite>> listMask;
    float animTime = 0.12f;
    bool isDoingMoveX = false;
    bool isDoingMoveY = false;
    bool isDoingRotate = false;
    Engine::Ref<Engine::Transform> spriteTransform;
    Engine::Ref<Engine::Transform> shadowTransform;
    float jumpHeight = 0.2f;
    // The player's own collider: the landing rays never count it as ground.
    Engine::Ref<Engine::Collider> ownCollider;

    bool isMoving() const { return isDoingMoveX || isDoingMoveY || isDoingRotate; }

    Engine::HandlerTable Handlers() const override;
    void OnCreate() override;
    void OnFirstFrame() override;

    void OnTouchLeft();
    void OnTouchRight();
    void OnAnimationTransitionOutStart();

    void DoMove(bool isSmall);
    float GetFinalPosX(bool isSmall);
    float GetFinalPosY(bool isSmall);
    Engine::Vec3 GetFinalVector(bool isSmall);
    using Callback = Engine::SmallFunction<void(), 32>;
    void DoMoveY(bool isSmall, Callback callback);
    void DoMoveX(bool isSmall, Callback callback);
    void DoRotate(bool isSmall, Callback callback);
    void CheckIfOnPlatform(bool isSmall);

    void LaunchGameOver();
    Engine::Routine CoroutLaunchGameOver();
    void Continue();

    // Masks: the stored choice dresses the block when the player is created.
    void ChangePlayerMask();
    void SetMask(const Engine::Sprite* sprite);

private:
    // What each part of the running hop calls when it ends (the tween callbacks only
    // capture `this`).
    Callback doneY_, doneX_, doneRotate_;
};

}  // namespace Corvala::Skerrit
