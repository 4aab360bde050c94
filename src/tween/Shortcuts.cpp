#include "tween/Shortcuts.h"

#include "engine/core/Random.h"

namespace Corvala::Tweening {

TweenFrameSystem::TweenFrameSystem() {
    manager_.Reserve(256);
    // Shakes draw from the game's one generator, so seeded runs repeat.
    manager_.SetRandom([] {
        float v = Engine::Random::value();
        return v >= 1.f ? 0.99999994f : v;
    });
    SetCurrent(&manager_);
}

TweenFrameSystem::~TweenFrameSystem() {
    if (&Tweens() == &manager_) SetCurrent(nullptr);
}

}  // namespace Corvala::Tweening
