#include "game/ui/CanvasManager.h"

#include "game/core/GameManager.h"

namespace Corvala::Skerrit {

void CanvasManager::OnCreate() { instance = this; }

Engine::HandlerTable CanvasManager::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&GameManager::OnSetPoint, &CanvasManager::SetPointText>(),
        Engine::On<&GameManager::OnSetDiamond, &CanvasManager::SetDiamondText>(),
        Engine::On<&GameManager::OnGameStart, &CanvasManager::OnGameStart>(),
        Engine::On<&GameManager::OnGameOverEnded, &CanvasManager::OnGameOverEnded>(),
    };
    return table;
}

// The scene has no HUD labels or game-over screen yet; these are where they attach.
void CanvasManager::SetPointText(int) {}
void CanvasManager::SetDiamondText(int) {}
void CanvasManager::OnGameStart() {}
void CanvasManager::OnGameOverEnded() {}

void CanvasManager::_AnimationTransitionInStart() {
    if (OnAnimationTransitionInStart.HasSubscribers()) OnAnimationTransitionInStart.Raise();
}
void CanvasManager::_AnimationTransitionInEnd() {
    if (OnAnimationTransitionInEnd.HasSubscribers()) OnAnimationTransitionInEnd.Raise();
}
void CanvasManager::_AnimationTransitionOutStart() {
    if (OnAnimationTransitionOutStart.HasSubscribers()) OnAnimationTransitionOutStart.Raise();
}
void CanvasManager::_AnimationTransitionOutEnd() {
    if (OnAnimationTransitionOutEnd.HasSubscribers()) OnAnimationTransitionOutEnd.Raise();
}

}  // namespace Corvala::Skerrit
