/*
 * Jolts a transform around the place and rotation it had at the start, a little less each frame
 * until the intensity reaches zero or the target is gone. The overload with no intensity starts at
 * 0.3.
 */
#include "game/player/CameraShake.h"

#include "engine/core/Object.h"
#include "engine/core/Random.h"

namespace Corvala::Skerrit {

Engine::Routine CameraShake::Shake(Engine::Transform* t, float i) {
    // Held as a Ref: the shaken object may be destroyed between frames.
    Engine::Ref<Engine::Transform> target(t);
    if (!target) co_return;
    originPosition = t->position();
    originRotation = t->rotation();
    shakeIntensity = i;
    while (shakeIntensity > 0) {
        Engine::Transform* tr = target.get();
        if (!tr) co_return;
        // Offset from the stored origin, not the current position, so the jolts do not add up to a
        // drift.
        tr->SetPosition(originPosition + Engine::Random::InUnitSphere() * shakeIntensity);
        float x = Engine::Random::Between(-shakeIntensity, shakeIntensity);
        float y = Engine::Random::Between(-shakeIntensity, shakeIntensity);
        float z = Engine::Random::Between(-shakeIntensity, shakeIntensity);
        float w = Engine::Random::Between(-shakeIntensity, shakeIntensity);
        // Normalised so the transform always holds a true rotation.
        Engine::Quat q{originRotation.x + x * 0.2f, originRotation.y + y * 0.2f, originRotation.z + z * 0.2f,
                       originRotation.w + w * 0.2f};
        tr->SetRotation(q.Normalized());
        // Counted in frames, not seconds: 0.1 lasts about 50 frames, 0.3 about 150.
        shakeIntensity -= shakeDecay;
        co_await Engine::NextFrame{};
    }
}

Engine::Routine CameraShake::Shake(Engine::Transform* t) { return Shake(t, 0.3f); }

}  // namespace Corvala::Skerrit
