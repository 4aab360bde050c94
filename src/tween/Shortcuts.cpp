#include "tween/Shortcuts.h"

#include "engine/core/Random.h"

namespace Corvala::Tweening {

TweenStage::TweenStage() {
    manager_.Reserve(256);
    // Shakes draw from the game's one generator, so seeded runs repeat.
    manager_.SetRandom([] {
        float v = Engine::Random::Unit();
        return v >= 1.f ? 0.99999994f : v;
    });
}

TweenStage& InstallTweens(Engine::Runtime& runtime) {
    if (auto* s = runtime.Find<TweenStage>()) return *s;
    auto& s = runtime.Install<TweenStage>();
    runtime.SetStage(Engine::Stage::Tweens, &s);
    return s;
}

TweenManager& Tweens() { return InstallTweens(Engine::Runtime::Current()).manager(); }

}  // namespace Corvala::Tweening
