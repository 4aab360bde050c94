// The screen layer: the four screen-transition events and their raisers, and the HUD
// handlers that the labels and the game-over screen build on.
#pragma once
#include "engine/core/Event.h"
#include "game/core/BehaviorHelper.h"

namespace Corvala::Skerrit {

class CanvasManager : public BehaviorHelper {
public:
    using AnimationTransitionInStart = Engine::Event<CanvasManager>;
    using AnimationTransitionInEnd = Engine::Event<CanvasManager>;
    using AnimationTransitionOutStart = Engine::Event<CanvasManager>;
    using AnimationTransitionOutEnd = Engine::Event<CanvasManager>;
    static inline AnimationTransitionInStart OnAnimationTransitionInStart{"OnAnimationTransitionInStart"};
    static inline AnimationTransitionInEnd OnAnimationTransitionInEnd{"OnAnimationTransitionInEnd"};
    static inline AnimationTransitionOutStart OnAnimationTransitionOutStart{"OnAnimationTransitionOutStart"};
    static inline AnimationTransitionOutEnd OnAnimationTransitionOutEnd{"OnAnimationTransitionOutEnd"};

    static inline Engine::Ref<CanvasManager> instance;

    Engine::HandlerTable Handlers() const override;
    void OnCreate() override;

    // HUD handlers; the labels and the game-over screen hang off these.
    void SetPointText(int point);
    void SetDiamondText(int diamond);
    void OnGameStart();
    void OnGameOverEnded();

    void _AnimationTransitionInStart();
    void _AnimationTransitionInEnd();
    void _AnimationTransitionOutStart();
    void _AnimationTransitionOutEnd();
};

}  // namespace Corvala::Skerrit
