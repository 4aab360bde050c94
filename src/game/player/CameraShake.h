// Shakes a transform (the main camera at a game over) with a fading random jolt each frame.
// The state is class-wide: the game runs one shake at a time.
#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"

namespace Corvala::Skerrit {

class CameraShake : public Engine::Component {
public:
    // Routines for the caller to start on a component of its own.
    static Engine::Routine Shake(Engine::Transform* t, float i);
    static Engine::Routine Shake(Engine::Transform* t);

private:
    static inline Engine::Vec3 originPosition;
    static inline Engine::Quat originRotation;
    static inline float shakeDecay = 0.002f;
    static inline float shakeIntensity = 0;
};

}  // namespace Corvala::Skerrit
