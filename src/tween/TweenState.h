// Internal per-tween state, kept out of Tween.h so the public header reads as a contract.
#pragma once
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/SmallFunction.h"
#include "tween/Ease.h"

namespace Corvala::Tweening {

class TweenManager;

namespace detail {

// Lets only the manager construct pooled tweens while the pool container does the placing.
class PoolKey {
    friend class Corvala::Tweening::TweenManager;
    PoolKey() = default;
};

// Every value kind is animated as up to four floats.
struct Values {
    float v[4] = {0, 0, 0, 0};
};

// Room for one user callable of the default capacity plus the adapter around it.
inline constexpr std::size_t kAdapterCap = sizeof(Engine::SmallFunction<float()>);
using Getter = Engine::SmallFunction<Values(), kAdapterCap>;
using Setter = Engine::SmallFunction<void(const Values&), kAdapterCap>;

enum class Kind : std::uint8_t { Value, Shake, Call };
enum class Life : std::uint8_t { Free, Alive, Dead };

struct ShakeState {
    Engine::Vec3 strength;
    float randomness = 90;
    int points = 1;          // random waypoints; one more segment returns to the origin
    bool fadeOut = true;
    int segment = 0;         // segment currently travelled, 0-based
    Engine::Vec3 from, to;   // its ends, as offsets from the origin
    float angle = 0;         // degrees, direction of the last waypoint in the XY plane
};

struct TweenState {
    Kind kind = Kind::Value;
    Getter get;
    Setter set;
    Engine::SmallFunction<void()> onUpdate;
    Engine::SmallFunction<void()> onComplete;
    Values start, end;
    float duration = 0;
    double delayLeft = 0;
    double time = 0;         // into the current repetition (double: 120 frames make 2 s)
    Ease ease = Ease::OutQuad;
    float overshoot = kDefaultOvershoot;
    int loops = 1;           // total repetitions, -1 endless
    bool yoyo = false;       // loop back and forth instead of restarting
    std::int64_t repetition = 0;
    bool backward = false;   // yoyo leg running from end to start
    bool realTime = false;
    bool started = false;
    const void* target = nullptr;
    ShakeState shake;
};

}  // namespace detail
}  // namespace Corvala::Tweening
