/*
 * From the first frame on it waits for the opening wipe to start, then lifts the object above the
 * screen and tweens it back to its scene height. Being disabled or firing once ends the
 * subscription.
 */
#include "game/ui/AnimationScore.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiElement.h"
#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

void AnimationScore::OnFirstFrame() {
    CanvasManager::OnAnimationTransitionOutStart.Subscribe<&AnimationScore::DoAnimIn>(this);
}

void AnimationScore::OnDisabled() {
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&AnimationScore::DoAnimIn>(this);
}

void AnimationScore::DoAnimIn() {
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&AnimationScore::DoAnimIn>(this);
    if (!object()->Get<Engine::UiElement>()) return;
    Engine::Transform* t = transform();
    const Engine::Vec3 p = t->localPosition();
    // The resting height was read into p first, because this overwrites it.
    t->SetLocalPosition({p.x, 2 * float(Engine::Screen::height()), p.z});
    Tweening::MoveLocalYTo(t, p.y, 1).Delay(delay).Ease(Tweening::Ease::OutBack, 0.6f);
}

}  // namespace Corvala::Skerrit
