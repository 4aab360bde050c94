#include "game/ui/ButtonAnimation.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

// Both steps aim at the rest size, not at where the button stands now: a second press
// mid-squeeze or mid-spring-back squeezes to the same half and springs back to the same whole.
void ButtonAnimation::OnClick(const Engine::PointerInfo&) {
    if (!interactable) return;
    if (!restScale_) restScale_ = transform()->localScale().x;
    DoScale(*restScale_ * 0.5f, animTime, [this] { OnSqueezed(); });
}

void ButtonAnimation::OnSqueezed() {
    if (auto* canvas = object()->scene()->FindFirst<CanvasManager>()) canvas->OnClickedButton(object());
    DoScale(*restScale_, animTime, [this] { restScale_.reset(); });
}

void ButtonAnimation::DoScale(float toS, float duration, Tweening::Fn<void()> OnCompete) {
    Engine::Transform* t = transform();
    Tweening::StopTweens(t);
    Tweening::Tween& tw = Tweening::ScaleTo(t, {toS, toS, toS}, duration);
    if (OnCompete) tw.OnDone(std::move(OnCompete));
}

}  // namespace Corvala::Skerrit
