// The game's one random generator (PCG32), seedable so that a headless run repeats exactly.
#pragma once
#include <cstdint>

#include "engine/core/Math.h"

namespace Corvala::Engine {

class RandomGen {
public:
    explicit RandomGen(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t Next();
    float Value01();                  // [0, 1]
    int Range(int lo, int hi);        // [lo, hi); lo when hi <= lo
    float Range(float lo, float hi);  // [lo, hi]
    Vec3 InUnitSphere();

    // The whole state, to carry a run over to another runtime (replays of one scene).
    uint64_t state() const { return state_; }
    uint64_t increment() const { return inc_; }
    void Restore(uint64_t state, uint64_t increment) {
        state_ = state;
        inc_ = increment | 1u;  // PCG's stream is always odd
    }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

class Random {
public:
    static int Between(int lo, int hi);        // [lo, hi)
    static float Between(float lo, float hi);  // [lo, hi]
    static float Unit();                       // [0, 1]
    static Vec3 InUnitSphere();
    static void Seed(uint64_t seed);
};

}  // namespace Corvala::Engine
