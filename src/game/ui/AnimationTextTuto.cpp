/*
 * Taps and the opening wipe reach this component through its handler table. The wipe brings the
 * children in from alternate sides. A tap pulses the hint on its side, and the first one also
 * schedules DoAnimOut, which sends each child back out the way it came and then deactivates the
 * object.
 */
#include "game/ui/AnimationTextTuto.h"

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "game/player/InputTouch.h"
#include "game/player/PlayerManager.h"
#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Tweening::Ease;

namespace {

constexpr float kFly = 1;           // seconds
// At 0.6, OutBack passes its end by about 1.25% of the distance, three quarters of the way
// through; the default 1.70158 gives about 10%.
constexpr float kOvershoot = 0.6f;  // softer than the usual back curves
constexpr float kOutAfter = 2;      // seconds after the first tap

}  // namespace

// OnTouch schedules the exit by this string, so the two must match.
AnimationTextTuto::AnimationTextTuto() { DefineCallable("DoAnimOut", &AnimationTextTuto::DoAnimOut); }

float AnimationTextTuto::animTime() { return playerManager()->animTime * 0.5f; }

Engine::HandlerTable AnimationTextTuto::Handlers() const {
    static constexpr Engine::HandlerEntry table[] = {
        Engine::On<&InputTouch::OnTouchLeft, &AnimationTextTuto::OnTouchLeft>(),
        Engine::On<&InputTouch::OnTouchRight, &AnimationTextTuto::OnTouchRight>(),
        Engine::On<&CanvasManager::OnAnimationTransitionOutStart, &AnimationTextTuto::DoAnimIn>(),
    };
    return table;
}

void AnimationTextTuto::OnTouchLeft() {
    Pulse(textLeft.get());
    OnTouch();
}

void AnimationTextTuto::OnTouchRight() {
    Pulse(textRight.get());
    OnTouch();
}

// A new tap starts another pulse over any still running; each ends on (1, 1, 0).
void AnimationTextTuto::Pulse(Engine::UiElement* hint) {
    Engine::Transform* t = hint->transform();
    // From full size the shrink dips slightly below 0.8 before settling, and the regrowth dips
    // again before rising to 1.
    Tweening::ScaleTo(t, {0.8f, 0.8f, 0}, animTime()).Ease(Ease::OutBack, kOvershoot).OnDone([this, t] {
        Tweening::ScaleTo(t, {1, 1, 0}, animTime()).Ease(Ease::InBack, kOvershoot);
    });
}

void AnimationTextTuto::OnTouch() {
    // Later taps still pulse their hint but schedule no second exit.
    if (firstTouchDone) return;
    firstTouchDone = true;
    CallLater("DoAnimOut", kOutAfter);
}

void AnimationTextTuto::DoAnimIn() {
    CanvasManager::OnAnimationTransitionOutStart.Unsubscribe<&AnimationTextTuto::DoAnimIn>(this);
    const float w = float(Engine::Screen::width());
    float side = 1;
    for (const auto& child : object()->children()) {
        Engine::Transform* t = child->transform();
        const Engine::Vec3 p = t->localPosition();
        // At width 1000 the children start at x 2000, -2000, 2000 and so on.
        t->SetLocalPosition({side * 2 * w, p.y, p.z});
        Tweening::MoveLocalXTo(t, p.x, kFly).Delay(delay).Ease(Ease::OutBack, kOvershoot);
        side = -side;
    }
}

void AnimationTextTuto::DoAnimOut() {
    const float w = float(Engine::Screen::width());
    float side = 1;
    for (const auto& child : object()->children()) {
        Engine::Transform* t = child->transform();
        const Engine::Vec2 home = t->localPosition().xy();
        Tweening::MoveLocalXTo(t, side * 2 * w, kFly)
            .Delay(delay)
            .Ease(Ease::InBack, kOvershoot)
            .OnDone([this, t, home] {
                // Inactive, the hints hear no more taps.
                object()->SetOwnActive(false);
                // Only x and y go back to where the exit began; z is read afresh, so a depth
                // changed in flight stays.
                Engine::Vec3 p = t->localPosition();
                t->SetLocalPosition({home.x, home.y, p.z});
            });
        side = -side;
    }
}

}  // namespace Corvala::Skerrit
