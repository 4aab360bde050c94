// Easing curves: pure functions of normalised time, shared by tweens and anything else
// that wants the same feel.
#pragma once

namespace Corvala::Tweening {

enum class Ease { Linear, InQuad, OutQuad, InBack, OutBack };

inline constexpr float kDefaultOvershoot = 1.70158f;

// Eased progress for t in [0, 1]; 0 maps to 0 and 1 to 1. The back curves leave [0, 1]
// on the way (InBack dips below 0, OutBack overshoots 1) by an amount set by overshoot.
// Inline: the tween update evaluates one per tween per frame.
inline float Evaluate(Ease ease, float t, float overshoot = kDefaultOvershoot) {
    const float s = overshoot;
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
