#include "game/ui/CanvasManager.h"

#include "game/core/GameManager.h"

namespace Corvala::Skerrit {

void CanvasManager::OnCreate() { instance = this; }

void CanvasManager::OnEnabled() {
    GameManager::OnSetPoint.Subscribe<&CanvasManager::SetPointText>(this);
    GameManager::OnSetDiamond.Subscribe<&CanvasManager::SetDiamondText>(this);
    GameManager::OnGameStart.Subscribe<&CanvasManager::OnGameStart>(this);
    GameManager::OnGameOverEnded.Subscribe<&CanvasManager::OnGameOverEnded>(this);
}

void CanvasManager::OnDisabled() {
    GameManager::OnSetPoint.Unsubscribe<&CanvasManager::SetPointText>(this);
    GameManager::OnSetDiamond.Unsubscribe<&CanvasManager::SetDiamondText>(this);
    GameManager::OnGameStart.Unsubscribe<&CanvasManager::OnGameStart>(this);
    GameManager::OnGameOverEnded.Unsubscribe<&CanvasManager::OnGameOverEnded>(this);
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
