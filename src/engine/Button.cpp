#include "engine/Button.h"

#include "engine/CanvasGroup.h"
#include "engine/GameObject.h"

namespace Corvala::Engine {

void ButtonClickedEvent::Invoke() {
    // A listener may add listeners or clear the list (a screen closing itself): run a copy.
    auto now = listeners_;
    for (auto& f : now)
        if (f) f();
}

bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const GameObject* o = gameObject(); o; o = o->parent())
        if (auto* g = o->GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return false;
    return true;
}

void Button::OnPointerClick(const PointerEventData&) {
    if (IsInteractable()) onClick.Invoke();
}

}  // namespace Corvala::Engine
