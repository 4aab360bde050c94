#include "engine/ui/Button.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"

namespace Corvala::Engine {

void ClickListeners::Fire() {
    // A listener may add listeners or clear the list (a screen closing itself): run a copy.
    auto now = listeners_;
    for (auto& l : now)
        if (l.fn) l.fn();
}

bool ClickListeners::Remove(int id) {
    for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
        if (it->id == id) {
            listeners_.erase(it);
            return true;
        }
    }
    return false;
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
