#include "game/ui/AnimationTransitionManager.h"

#include "engine/core/SceneObject.h"

namespace Corvala::Skerrit {

// Covers the first frame: enabling the wipe places it closed.
void AnimationTransitionManager::OnCreate() { animationTransition->object()->SetOwnActive(true); }

void AnimationTransitionManager::OnFirstFrame() {
    animationTransition->object()->SetOwnActive(true);
    animationTransition->DoAnimationOut(nullptr);
}

void AnimationTransitionManager::DoAnimIn(AnimationTransition::Callback callback) {
    animationTransition->object()->SetOwnActive(true);
    animationTransition->DoAnimationIn(std::move(callback));
}

}  // namespace Corvala::Skerrit
