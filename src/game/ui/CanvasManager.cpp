#include "game/ui/CanvasManager.h"

namespace Corvala::Skerrit {

void CanvasManager::Awake() { instance = this; }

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
