/*
 * Starts the canvas's out transition on the first frame and ends it from a callback delayed by
 * `duration`.
 */
#include "game/scene/OpeningWipe.h"

#include "game/ui/CanvasManager.h"
#include "tween/Shortcuts.h"

namespace Corvala::Skerrit {

void OpeningWipe::OnFirstFrame() {
    CanvasManager* canvas = canvasManager();
    if (!canvas) return;
    canvas->_AnimationTransitionOutStart();
    Tweening::Tweens()
        .After(duration, [this] {
            // Looked up afresh, as the canvas may have gone during the delay.
            if (CanvasManager* c = canvasManager()) c->_AnimationTransitionOutEnd();
        }, true)
        .Target(this);
}

}  // namespace Corvala::Skerrit
