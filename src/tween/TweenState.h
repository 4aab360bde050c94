// Internal per-tween state, kept out of Tween.h so the public header reads as a contract.
//
// A tween is split in two. The hot record holds what every update reads (time, duration,
// flags, easing, the two ends, where its setter is) in a dense array in creation order, so
// an update streams through it. Setters sit in a pool of their own, by slot. Everything
// else - getter, callbacks, loop and shake settings - stays in the pooled Tween and is
// read only off the common path.
#pragma once
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SmallFunction.h"
#include "tween/Ease.h"

namespace Corvala::Tweening {

class Tween;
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

enum class Kind : std::uint8_t { Value, Shake, Call };
enum class Life : std::uint8_t { Free, Alive, Dead };
// Which value type the getter and setter take; None for delayed calls.
enum class Shape : std::uint8_t { None, Float, Vec2, Vec3, Color };

template <class T>
inline constexpr Shape ShapeOf = Shape::None;
template <>
inline constexpr Shape ShapeOf<float> = Shape::Float;
template <>
inline constexpr Shape ShapeOf<Engine::Vec2> = Shape::Vec2;
template <>
inline constexpr Shape ShapeOf<Engine::Vec3> = Shape::Vec3;
template <>
inline constexpr Shape ShapeOf<Engine::Color> = Shape::Color;

// Hot::flags: these bits, and the shape above them.
enum : std::uint8_t {
    kAlive = 1,
    kRealTime = 2,
    kSlow = 4,     // waiting out a delay, not yet started, or not a plain value: the full step
    kHasStep = 8,  // OnStep is set
};
inline constexpr int kShapeShift = 5;

// The caller's own setter, stored as given: one indirect call per step, no adapter.
// Which member is live is the tween's shape.
union Setter {
    Setter() {}
    ~Setter() {}
    Engine::SmallFunction<void(float)> f1;
    Engine::SmallFunction<void(Engine::Vec2)> f2;
    Engine::SmallFunction<void(Engine::Vec3)> f3;
    Engine::SmallFunction<void(Engine::Color)> f4;
};
union Getter {
    Getter() {}
    ~Getter() {}
    Engine::SmallFunction<float()> f1;
    Engine::SmallFunction<Engine::Vec2()> f2;
    Engine::SmallFunction<Engine::Vec3()> f3;
    Engine::SmallFunction<Engine::Color()> f4;
};

// Setters by slot, in chunks that never move: a setter may start tweens while it runs.
class SetterPool {
public:
    Setter* Add() {
        if (used_ % kChunk == 0) chunks_.push_back(std::make_unique<Setter[]>(kChunk));
        Setter* s = &chunks_.back()[used_ % kChunk];
        ++used_;
        return s;
    }

private:
    static constexpr std::size_t kChunk = 256;
    std::vector<std::unique_ptr<Setter[]>> chunks_;
    std::size_t used_ = 0;
};

// What every update reads of a tween: one cache line, in a dense array in creation order.
struct alignas(64) Hot {
    double time = 0;  // into the current repetition (double: 120 frames make 2 s)
    Setter* set = nullptr;
    float duration = 0;
    float overshoot = kDefaultOvershoot;
    Values from, to;  // swapped at each turn of a back-and-forth loop
    std::uint32_t slot = 0;
    std::uint8_t ease = static_cast<std::uint8_t>(Ease::OutQuad);
    std::uint8_t flags = 0;
};
static_assert(sizeof(Hot) == 64);

struct ShakeState {
    Engine::Vec3 strength;
    float randomness = 90;
    int points = 1;  // random waypoints; one more segment returns to the origin
    bool fadeOut = true;
    int segment = 0;        // segment currently travelled, 0-based
    Engine::Vec3 from, to;  // its ends, as offsets from the origin
    float angle = 0;        // degrees, direction of the last waypoint in the XY plane
};

// The rest of a tween, kept in its pooled Tween and read only off the common path.
struct Cold {
    Cold() = default;
    Cold(const Cold&) = delete;
    Cold& operator=(const Cold&) = delete;
    ~Cold() { Clear(); }

    template <class T>
    void Bind(Engine::SmallFunction<T()> g, Engine::SmallFunction<void(T)> s);
    template <class T>
    Engine::SmallFunction<void(T)>& Set();
    template <class T>
    Engine::SmallFunction<T()>& Get();
    // Drops every capture and returns to the state of a fresh tween.
    void Clear();
    void DropAccessors();  // the getter and setter only

    Setter* set = nullptr;  // the slot's, in the manager's setter pool
    Getter get;
    Shape shape = Shape::None;
    Kind kind = Kind::Value;
    bool yoyo = false;  // loop back and forth instead of restarting
    bool started = false;
    int loops = 1;  // total repetitions, -1 endless
    double delayLeft = 0;
    std::int64_t repetition = 0;
    const void* target = nullptr;
    Engine::SmallFunction<void()> onStep;
    Engine::SmallFunction<void()> onDone;
    ShakeState shake;

    // The pool slot; kept by Clear.
    TweenManager* mgr = nullptr;
    std::uint32_t slot = 0;
    std::uint32_t gen = 0;  // bumped at every reuse so old handles stop matching
    std::uint32_t pos = 0;  // index of the hot record while not Free
    Life life = Life::Free;
};

template <class T>
Engine::SmallFunction<void(T)>& Cold::Set() {
    if constexpr (ShapeOf<T> == Shape::Float)
        return set->f1;
    else if constexpr (ShapeOf<T> == Shape::Vec2)
        return set->f2;
    else if constexpr (ShapeOf<T> == Shape::Vec3)
        return set->f3;
    else
        return set->f4;
}

template <class T>
Engine::SmallFunction<T()>& Cold::Get() {
    if constexpr (ShapeOf<T> == Shape::Float)
        return get.f1;
    else if constexpr (ShapeOf<T> == Shape::Vec2)
        return get.f2;
    else if constexpr (ShapeOf<T> == Shape::Vec3)
        return get.f3;
    else
        return get.f4;
}

template <class T>
void Cold::Bind(Engine::SmallFunction<T()> g, Engine::SmallFunction<void(T)> s) {
    static_assert(ShapeOf<T> != Shape::None);
    DropAccessors();
    new (&Get<T>()) Engine::SmallFunction<T()>(std::move(g));
    new (&Set<T>()) Engine::SmallFunction<void(T)>(std::move(s));
    shape = ShapeOf<T>;
}

inline void Cold::DropAccessors() {
    auto drop = [](auto& g, auto& s) {
        using G = std::remove_reference_t<decltype(g)>;
        using S = std::remove_reference_t<decltype(s)>;
        g.~G();
        s.~S();
    };
    switch (shape) {
        case Shape::None: break;
        case Shape::Float: drop(get.f1, set->f1); break;
        case Shape::Vec2: drop(get.f2, set->f2); break;
        case Shape::Vec3: drop(get.f3, set->f3); break;
        case Shape::Color: drop(get.f4, set->f4); break;
    }
    shape = Shape::None;
}

inline void Cold::Clear() {
    DropAccessors();
    kind = Kind::Value;
    yoyo = false;
    started = false;
    loops = 1;
    delayLeft = 0;
    repetition = 0;
    target = nullptr;
    onStep = nullptr;
    onDone = nullptr;
    shake = ShakeState{};
}

}  // namespace detail
}  // namespace Corvala::Tweening
