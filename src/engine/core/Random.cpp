/*
 * Produces repeatable random numbers from two 64-bit words of state. Ints, floats and points all
 * draw through Next(), so one extra draw shifts the results that follow. The static Random
 * functions share the current runtime's generator.
 */
#include "engine/core/Random.h"

#include "engine/core/Runtime.h"

namespace Corvala::Engine {

void RandomGen::Seed(uint64_t seed) {
    state_ = 0;
    // Kept odd, which the full period needs.
    inc_ = (seed << 1u) | 1u;
    Next();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    Next();
}

uint32_t RandomGen::Next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    // The & 31 matters when rot is 0: a shift by 32 would be undefined, so both shifts become 0.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

float RandomGen::Value01() {
    // 24 bits over [0, 1] inclusive.
    return float(Next() >> 8) / float((1u << 24) - 1);
}

int RandomGen::Range(int lo, int hi) {
    if (hi <= lo) return lo;
    uint32_t span = uint32_t(int64_t(hi) - int64_t(lo));
    // Rejection keeps it uniform.
    uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    // With span 10 limit is 4294967290, so the top six draws are thrown away and one call may use
    // up several.
    uint32_t r;
    do r = Next();
    while (r >= limit);
    return int(int64_t(lo) + int64_t(r % span));
}

float RandomGen::Range(float lo, float hi) { return lo + (hi - lo) * Value01(); }

Vec3 RandomGen::InUnitSphere() {
    for (;;) {
        Vec3 p{Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)};
        if (Vec3::Dot(p, p) <= 1.f) return p;
    }
}

int Random::Between(int lo, int hi) { return Runtime::Current().random().Range(lo, hi); }
float Random::Between(float lo, float hi) { return Runtime::Current().random().Range(lo, hi); }
float Random::Unit() { return Runtime::Current().random().Value01(); }
Vec3 Random::InUnitSphere() { return Runtime::Current().random().InUnitSphere(); }
void Random::Seed(uint64_t seed) { Runtime::Current().random().Seed(seed); }

}  // namespace Corvala::Engine
