/*
 * Maps normalised time to eased progress with one polynomial per curve: at t = 0.5, InQuad gives
 * 0.25 and OutQuad gives 0.75.
 */
#include "tween/Ease.h"

namespace Corvala::Tweening {

float Evaluate(Ease ease, float t, float s) {
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.f - t);
        case Ease::InBack: return t * t * ((s + 1.f) * t - s);
        case Ease::OutBack: {
            const float u = t - 1.f;
            return 1.f + (s + 1.f) * u * u * u + s * u * u;
        }
    }
    return t;
}

}  // namespace Corvala::Tweening
