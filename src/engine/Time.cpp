/*
 * Static accessors over the current runtime's clock, which is looked up on every call and never
 * cached here.
 */
#include "engine/Time.h"

#include "engine/Runtime.h"

namespace Corvala::Engine {

static TimeState& T() { return Runtime::Current().time(); }

float Time::time() { return float(T().time); }
double Time::timeAsDouble() { return T().time; }
float Time::deltaTime() { return T().deltaTime; }
float Time::unscaledTime() { return float(T().unscaledTime); }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
float Time::realtimeSinceStartup() { return float(T().unscaledTime); }
float Time::timeScale() { return T().timeScale; }
// Negative scales are clamped, so -0.5 is stored as 0 and game time cannot run backwards.
void Time::SetTimeScale(float s) { T().timeScale = s < 0 ? 0 : s; }
long long Time::frameCount() { return T().frameCount; }

}  // namespace Corvala::Engine
