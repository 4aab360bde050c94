#include "game/ui/ButtonAnimation.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

// Each step scales from where the button stands now, not from a rest size: a second press
// mid-squeeze squeezes further and the button ends smaller than it began.
void ButtonAnimation::OnClick(const Engine::PointerInfo&) {
    if (!interactable) return;
    const float s = transform()->localScale().x;
    DoScale(s * 0.5f, animTime, [this] { OnSqueezed(); });
}

void ButtonAnimation::OnSqueezed() {
    if (auto* canvas = object()->scene()->FindFirst<CanvasManager>()) canvas->OnClickedButton(object());
    const float s2 = transform()->localScale().x;
    DoScale(s2 * 2, animTime, nullptr);
}

void ButtonAnimation::DoScale(float toS, float duration, Tweening::Fn<void()> OnCompete) {
    Engine::Transform* t = transform();
    Tweening::StopTweens(t);
    Tweening::Tween& tw = Tweening::ScaleTo(t, {toS, toS, toS}, duration);
    if (OnCompete) tw.OnDone(std::move(OnCompete));
}

}  // namespace Corvala::Skerrit
