// Time as the game sees it. Game time is scaled by the time scale; real time is not.
#pragma once

namespace Corvala::Engine {

struct TimeState {
    double gameTime = 0;  // game time, seconds
    double realTime = 0;  // real time since the runtime started
    float gameDelta = 0;  // game frame time (real frame time x time scale)
    float realDelta = 0;  // real frame time
    float timeScale = 1;
    long long frameCount = 0;
    int targetFrameRate = -1;
};

class Time {
public:
    static float gameTime();
    static double gameTimeExact();
    static float gameDelta();
    static float realTime();
    static float realDelta();
    static float timeScale();
    static void SetTimeScale(float s);  // negative counts as 0
    static long long frameCount();      // frames stepped, from 1 in the first frame
};

}  // namespace Corvala::Engine
