#include "engine/ui/Button.h"

#include "engine/ui/PanelGroup.h"
#include "engine/core/SceneObject.h"

namespace Corvala::Engine {

void ClickListeners::Fire() {
    // A listener may add listeners or clear the list (a screen closing itself): run a copy.
    auto now = listeners_;
    for (auto& f : now)
        if (f) f();
}

bool Button::IsInteractable() const {
    if (!interactable || !enabledAndActive()) return false;
    for (const SceneObject* o = object(); o; o = o->parent())
        if (auto* g = o->Get<PanelGroup>(); g && g->enabled() && !g->interactable) return false;
    return true;
}

void Button::OnClick(const PointerInfo&) {
    if (IsInteractable()) clicked.Fire();
}

}  // namespace Corvala::Engine
