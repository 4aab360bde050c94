/*
 * Gives static access to the current runtime's TimeState, so a runtime must be current; times are
 * kept in double, and gameTime() and realTime() narrow them to float.
 */
#include "engine/core/Time.h"

#include "engine/core/Runtime.h"

namespace Corvala::Engine {

static TimeState& T() { return Runtime::Current().time(); }

float Time::gameTime() { return float(T().gameTime); }
double Time::gameTimeExact() { return T().gameTime; }
float Time::gameDelta() { return T().gameDelta; }
float Time::realTime() { return float(T().realTime); }
float Time::realDelta() { return T().realDelta; }
float Time::timeScale() { return T().timeScale; }
void Time::SetTimeScale(float s) { T().timeScale = s < 0 ? 0 : s; }
long long Time::frameCount() { return T().frameCount; }

}  // namespace Corvala::Engine
