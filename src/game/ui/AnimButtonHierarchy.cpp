#include "game/ui/AnimButtonHierarchy.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "game/ui/ButtonAnimation.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Tweening::Ease;

namespace {

constexpr float kSlide = 1;         // seconds
constexpr float kOvershoot = 0.6f;  // a softer bounce than the usual out-back

void SetAnchoredX(Engine::Transform* t, float x) {
    Engine::Vec3 p = t->localPosition();
    t->SetLocalPosition({x, p.y, p.z});
}

}  // namespace

void AnimButtonHierarchy::OnEnabled() { DoAnimIn(); }

std::shared_ptr<AnimButtonHierarchy::Buttons> AnimButtonHierarchy::CollectLocked() {
    auto buttons = std::make_shared<Buttons>();
    // By own flags up to this object: while this object is being enabled its children are
    // not yet marked active, though they are about to be.
    auto shown = [this](const Engine::SceneObject* o) {
        for (; o && o != object(); o = o->parent())
            if (!o->ownActive()) return false;
        return true;
    };
    for (ButtonAnimation* b : object()->FindAllInTree<ButtonAnimation>(true))
        if (shown(b->object())) buttons->emplace_back(b);
    SetInteractable(*buttons, false);
    return buttons;
}

void AnimButtonHierarchy::SetInteractable(const Buttons& buttons, bool on) {
    for (const auto& b : buttons)
        if (b) b->interactable = on;
}

void AnimButtonHierarchy::DoAnimIn() {
    auto buttons = CollectLocked();
    const float w = float(Engine::Screen::width());
    float side = 1;
    for (const auto& child : object()->children()) {
        Engine::Transform* t = child->transform();
        const float homeX = t->localPosition().x;
        SetAnchoredX(t, side * 2 * w);
        Tweening::MoveLocalXTo(t, homeX, kSlide).Delay(delay).Ease(Ease::OutBack, kOvershoot).OnDone([buttons] {
            SetInteractable(*buttons, true);
        });
        side = -side;
    }
}

void AnimButtonHierarchy::DoAnimOut() {
    auto buttons = CollectLocked();
    const float w = float(Engine::Screen::width());
    float side = 1;
    for (const auto& child : object()->children()) {
        Engine::Transform* t = child->transform();
        const Engine::Vec2 home = t->localPosition().xy();
        // Out on the same curve as in, to the side each child came from; then home again,
        // hidden, for the next time the container is shown.
        Tweening::MoveLocalXTo(t, side * 2 * w, kSlide)
            .Delay(delay)
            .Ease(Ease::OutBack, kOvershoot)
            .OnDone([this, t, home, buttons] {
                object()->SetOwnActive(false);
                Engine::Vec3 p = t->localPosition();
                t->SetLocalPosition({home.x, home.y, p.z});
                SetInteractable(*buttons, false);
            });
        side = -side;
    }
}

}  // namespace Corvala::Skerrit
