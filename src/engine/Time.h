// Time as the game sees it. Game time is scaled by the time scale; real time is not.
#pragma once

namespace Corvala::Engine {

struct TimeState {
    double time = 0;            // game time, seconds
    double unscaledTime = 0;    // real time since the scene runtime started
    float deltaTime = 0;        // game frame time (real frame time x time scale)
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    long long frameCount = 0;
    int targetFrameRate = -1;
};

class Time {
public:
    static float time();
    static float deltaTime();
    static float unscaledTime();
    static float unscaledDeltaTime();
    static float realtimeSinceStartup();
    static float timeScale();
    static void SetTimeScale(float s);
    static long long frameCount();
    static double timeAsDouble();
};

}  // namespace Corvala::Engine
