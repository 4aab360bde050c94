// Tweens: animate a value from wherever it is to a target over time, with pooled,
// allocation-free objects once the pool is warm.
//
// Frame contract
// - Advance(scaledDt, unscaledDt) advances every tween that was alive when the call began,
//   in creation order. Tweens created during the call (from callbacks) first advance at
//   the next call; a tween created before a call advances by that call's full dt.
// - Per tween per update: add dt (unscaled for real-time tweens, else scaled; negative dt
//   counts as 0). The delay is consumed first and the leftover carries into the tween.
//   At the first moment past the delay the start value is read from the getter. Then
//   t = elapsed / duration clamped to [0, 1], value = start + (end - start) * ease(t)
//   (back easings may overshoot); the setter is called, then OnStep.
// - When elapsed >= duration: with repetitions left the next one starts and the leftover
//   carries (BackAndForth swaps start and end each repetition). Otherwise the value is set exactly
//   to the end of the last repetition, OnStep runs, then OnDone, and the tween
//   retires. A zero duration completes at its first update, loops or not. Endless loops
//   never complete.
// - Stopping (by target, by handle, all) is safe at any time, also from a callback of the
//   tween being stopped or of another tween. Stopped tweens get no further callbacks and
//   never run OnDone; slots are recycled once the running Advance is over.
// - A Tween& is for chaining right after creation; it belongs to a pooled slot that is
//   reused once the tween retires. Keep a TweenHandle to refer to a tween later.
// - Handles and Tween references must not outlive their manager. Advance is not
//   re-entrant: calling it from a callback does nothing.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SmallFunction.h"
#include "tween/Ease.h"
#include "tween/TweenState.h"

namespace Corvala::Tweening {

template <class Sig>
using Fn = Engine::SmallFunction<Sig>;

enum class RepeatMode { Restart, BackAndForth };

class TweenManager;

// Copyable reference to one tween; goes inactive when the tween completes or is killed,
// and never reaches a later tween that reuses the slot.
class TweenHandle {
public:
    TweenHandle() = default;
    bool IsActive() const;
    // Stops the tween if still active; returns whether it was.
    bool Stop() const;

private:
    friend class Tween;
    friend class TweenManager;
    TweenHandle(TweenManager* m, std::uint32_t slot, std::uint32_t gen) : mgr_(m), slot_(slot), gen_(gen) {}
    TweenManager* mgr_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t gen_ = 0;
};

// Builder returned on creation; every setter returns *this for chaining.
class Tween {
public:
    Tween(detail::PoolKey, TweenManager* m, std::uint32_t slot) {
        c_.mgr = m;
        c_.slot = slot;
    }
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    Tween& Ease(Tweening::Ease ease, float overshoot = kDefaultOvershoot);  // no effect on shakes
    Tween& Delay(float seconds);
    // count = total repetitions (0 and 1 both mean once), -1 = endless.
    Tween& Repeat(int count, RepeatMode type = RepeatMode::Restart);
    Tween& RealTime(bool realTime);  // true: driven by unscaled time
    Tween& Target(const void* target);
    Tween& OnStep(Fn<void()> fn);
    Tween& OnDone(Fn<void()> fn);
    TweenHandle Handle() const { return {c_.mgr, c_.slot, c_.gen}; }

private:
    friend class TweenManager;
    friend class TweenHandle;
    detail::Cold c_;
};

class TweenManager {
public:
    TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    Tween& Animate(Fn<float()> get, Fn<void(float)> set, float end, float duration);
    Tween& Animate(Fn<Engine::Vec2()> get, Fn<void(Engine::Vec2)> set, Engine::Vec2 end, float duration);
    Tween& Animate(Fn<Engine::Vec3()> get, Fn<void(Engine::Vec3)> set, Engine::Vec3 end, float duration);
    Tween& Animate(Fn<Engine::Color()> get, Fn<void(Engine::Color)> set, Engine::Color end, float duration);

    // Moves around the origin (read when the shake begins) through vibrato * duration
    // random waypoints, each turning by up to `randomness` degrees away from straight
    // back, with per-axis reach `strength` (fading to 0 over the duration with fadeOut),
    // and ends exactly at the origin. A float strength shakes in the XY plane only.
    Tween& Shake(Fn<Engine::Vec3()> get, Fn<void(Engine::Vec3)> set, float duration, Engine::Vec3 strength,
                 int vibrato = 10, float randomness = 90, bool fadeOut = true);
    Tween& Shake(Fn<Engine::Vec3()> get, Fn<void(Engine::Vec3)> set, float duration, float strength, int vibrato = 10,
                 float randomness = 90, bool fadeOut = true);

    // Runs fn once after delay seconds (of real time unless ignoreTimeScale is false).
    Tween& After(float delay, Fn<void()> fn, bool ignoreTimeScale = true);

    void Advance(float scaledDt, float unscaledDt);

    // Stops the tweens of one target (nullptr matches none); returns how many.
    int Stop(const void* target);
    void StopAll();
    int ActiveCount() const { return alive_; }
    // Grows the pool to at least n slots so the first n live tweens never allocate.
    void Reserve(int n);
    // Uniform [0, 1) source for shakes; an empty function restores the built-in
    // fixed-seed generator (restarted from its seed).
    void SetRandom(Fn<float()> uniform01);

private:
    friend class Tween;
    friend class TweenHandle;
    template <class T>
    Tween& ToValue(Fn<T()> get, Fn<void(T)> set, T end, float duration);
    void AddSlot();
    Tween& Acquire(detail::Kind kind, float duration);
    Tween* Find(TweenHandle h);
    detail::Cold& ColdOf(std::size_t i);
    // Each takes the index of a hot record and looks it up again after every callback:
    // a callback may start tweens, and the hot array moves when it grows.
    void Step(std::size_t i, double dt);
    void Settle(std::size_t i);
    void Begin(std::size_t i);
    void Apply(std::size_t i);
    void ApplyValue(std::size_t i, float t);
    void ApplyShake(std::size_t i);
    void Finish(std::size_t i);
    void Retire(Tween& tw);
    void Compact();
    void BeginShakeRepetition(detail::ShakeState& sh);
    Engine::Vec3 NextShakePoint(detail::ShakeState& sh, int index);
    float Random01();

    // Both by slot, with stable addresses: references survive growth, and a running
    // setter stays put while it starts tweens. Setters first: tweens drop theirs.
    detail::SetterPool setters_;
    std::deque<Tween> pool_;
    std::vector<detail::Hot> hot_;  // live and just-retired tweens, creation order
    std::vector<std::uint32_t> free_;
    int alive_ = 0;
    bool updating_ = false;
    bool dirty_ = false;  // active_ holds retired slots
    Fn<float()> random_;
    std::uint64_t seed_ = 0;
};

}  // namespace Corvala::Tweening
