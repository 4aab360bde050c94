#include "game/scene/OpeningWipe.h"

#include "game/ui/CanvasManager.h"
#include "tween/Tween.h"

namespace Corvala::Skerrit {

void OpeningWipe::Start() {
    CanvasManager* canvas = canvasManager();
    if (!canvas) return;
    canvas->_AnimationTransitionOutStart();
    Tweening::Tweens()
        .DelayedCall(duration, [this] {
            if (CanvasManager* c = canvasManager()) c->_AnimationTransitionOutEnd();
        }, true)
        .SetTarget(this);
}

}  // namespace Corvala::Skerrit
