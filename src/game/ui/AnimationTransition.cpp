#include "game/ui/AnimationTransition.h"

#include "engine/core/Input.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"
#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

using Tweening::Ease;

float AnimationTransition::OpenX() const { return ratio * float(Engine::Screen::width()) / divide; }

// As the screen shows the background: every host draws the clear colour opaque, so a
// transparent one (a damaged stored colour) still gives panels that cover.
void AnimationTransition::TakeBackgroundColor() {
    Engine::Color c = cam()->clearColor;
    c.a = 1;
    leftImage->color = c;
    rightImage->color = c;
}

// By anchored x; y stays where the scene put it.
void AnimationTransition::Place(float leftX, float rightX) {
    auto at = [](Engine::UiImage* img, float x) {
        Engine::Transform* t = img->transform();
        Engine::Vec3 p = t->localPosition();
        t->SetLocalPosition({x, p.y, p.z});
    };
    at(leftImage.get(), leftX);
    at(rightImage.get(), rightX);
}

// Closed from the moment it is enabled, so a fresh scene starts covered.
void AnimationTransition::OnEnabled() {
    TakeBackgroundColor();
    Place(0, 0);
}

void AnimationTransition::DoAnimationIn(Callback callback) {
    inDone_ = std::move(callback);
    object()->SetOwnActive(true);
    canvasManager()->_AnimationTransitionInStart();
    TakeBackgroundColor();
    const float open = OpenX();
    Place(-open, open);
    Tweening::MoveLocalXTo(leftImage->transform(), 0, timeAnim).Ease(Ease::InQuad).OnDone([this] {
        Engine::App::CollectMemory();
        Engine::App::SetTargetFrameRate(60);
        // Real time: a slowed or paused game still leaves the wipe after the same pause.
        Tweening::Tweens()
            .After(
                0.2f,
                [this] {
                    canvasManager()->_AnimationTransitionInEnd();
                    if (Callback done = std::move(inDone_)) done();
                },
                true)
            .Target(this);
    });
    Tweening::MoveLocalXTo(rightImage->transform(), 0, timeAnim).Ease(Ease::InQuad);
}

void AnimationTransition::DoAnimationOut(Callback callback) {
    outDone_ = std::move(callback);
    canvasManager()->_AnimationTransitionOutStart();
    TakeBackgroundColor();
    Place(0, 0);
    const float open = OpenX();
    Tweening::MoveLocalXTo(leftImage->transform(), -open, timeAnim).Delay(0.3f).Ease(Ease::OutQuad);
    Tweening::MoveLocalXTo(rightImage->transform(), open, timeAnim).Delay(0.3f).Ease(Ease::OutQuad).OnDone([this] {
        canvasManager()->_AnimationTransitionOutEnd();
        Callback done = std::move(outDone_);
        object()->SetOwnActive(false);
        if (done) done();
    });
}

}  // namespace Corvala::Skerrit
