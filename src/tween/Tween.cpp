/*
 * Runs pooled tweens: creation takes a slot from the pool, appends a hot record and binds the
 * accessors, and the builder setters then adjust both. Advance walks the hot records and sends
 * running plain values straight to ApplyValue, while delayed, new, shake and call tweens go
 * through Step, which leads on to Settle and then Apply or Finish. Stopping or finishing just
 * marks a tween dead; Compact later frees its slot and closes the gaps. A tween's pooled part and
 * hot record point at one another through slot and pos, so whatever moves a record must update
 * pos. Callbacks may create or stop tweens midway, which is why records are looked up by index
 * again after one has run.
 */
#include "tween/Tween.h"

#include <cmath>
#include <utility>

namespace Corvala::Tweening {

using detail::Kind;
using detail::Life;
using detail::Values;
using Engine::Color;
using Engine::Vec2;
using Engine::Vec3;

namespace {

// NaN and negatives become 0 so a bad frame time or option can't run time backwards.
float NonNegative(float x) { return x > 0 ? x : 0; }

// Components the type lacks are stored as 0.
Values Pack(float f) { return {{f, 0, 0, 0}}; }
Values Pack(Vec2 p) { return {{p.x, p.y, 0, 0}}; }
Values Pack(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
Values Pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }

// Declared without a body, so a type with no specialization below fails at link time.
template <class T>
T Unpack(const Values& v);
template <>
float Unpack(const Values& v) {
    return v.v[0];
}
template <>
Vec2 Unpack(const Values& v) {
    return {v.v[0], v.v[1]};
}
template <>
Vec3 Unpack(const Values& v) {
    return {v.v[0], v.v[1], v.v[2]};
}
template <>
Color Unpack(const Values& v) {
    return {v.v[0], v.v[1], v.v[2], v.v[3]};
}

// SplitMix64: tiny, fast, and the same sequence on every platform.
constexpr std::uint64_t kSeed = 0x5EE2217ull;
// Adds a fixed odd step to the state, then scrambles a copy of it; the state itself stays a plain
// counter, so resetting it replays the sequence.
float SplitMix01(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<float>(z >> 40) * (1.f / 16777216.f);  // 24 bits: exact in a float, < 1
}

}  // namespace

// ---- handle and builder ----

bool TweenHandle::IsActive() const { return mgr_ && mgr_->Find(*this); }

// Find also rejects a tween that has already retired, so a second Stop returns false and the live
// count drops once.
bool TweenHandle::Stop() const {
    Tween* tw = mgr_ ? mgr_->Find(*this) : nullptr;
    if (!tw) return false;
    mgr_->Retire(*tw);
    // During an update the guard in Advance compacts instead, since the loop there still relies on
    // its indices.
    if (!mgr_->updating_) mgr_->Compact();
    return true;
}

namespace {
void SetFlag(std::uint8_t& flags, std::uint8_t flag, bool on) {
    flags = static_cast<std::uint8_t>(on ? flags | flag : flags & ~flag);
}
// The full step runs until the tween has begun and its delay is over; shakes and calls
// always take it.
void RefreshSlow(std::uint8_t& flags, const detail::Cold& c) {
    // A delay set on a running tween brings the flag back, so Step counts that delay down before
    // time moves on.
    SetFlag(flags, detail::kSlow, c.kind != Kind::Value || !c.started || c.delayLeft > 0);
}
}  // namespace

// A builder kept past its tween's end must not reach the slot's next tween, so every
// setter below does nothing once the slot is free.
Tween& Tween::Ease(Tweening::Ease ease, float overshoot) {
    if (c_.life == Life::Free) return *this;
    // A dead tween gets past the check above; its record stays at pos until Compact, so the write
    // still lands in its own record.
    detail::Hot& h = c_.mgr->hot_[c_.pos];
    h.ease = static_cast<std::uint8_t>(ease);
    h.overshoot = overshoot;
    return *this;
}
Tween& Tween::Delay(float seconds) {
    if (c_.life == Life::Free) return *this;
    c_.delayLeft = NonNegative(seconds);
    RefreshSlow(c_.mgr->hot_[c_.pos].flags, c_);
    return *this;
}
Tween& Tween::Repeat(int count, RepeatMode type) {
    if (c_.life == Life::Free) return *this;
    // Any negative count becomes -1, the one value Settle takes as endless: -5 gives -1, 0 gives
    // 1, 3 stays 3.
    c_.loops = count < 0 ? -1 : (count < 1 ? 1 : count);
    c_.yoyo = type == RepeatMode::BackAndForth;
    return *this;
}
Tween& Tween::RealTime(bool realTime) {
    if (c_.life == Life::Free) return *this;
    SetFlag(c_.mgr->hot_[c_.pos].flags, detail::kRealTime, realTime);
    return *this;
}
Tween& Tween::Target(const void* target) {
    if (c_.life == Life::Free) return *this;
    c_.target = target;
    return *this;
}
Tween& Tween::OnStep(Fn<void()> fn) {
    if (c_.life == Life::Free) return *this;
    c_.onStep = std::move(fn);
    // Mirrors whether onStep holds a function, so ApplyValue can tell from the hot record and call
    // it without a check. An empty fn clears the flag.
    SetFlag(c_.mgr->hot_[c_.pos].flags, detail::kHasStep, static_cast<bool>(c_.onStep));
    return *this;
}
Tween& Tween::OnDone(Fn<void()> fn) {
    if (c_.life == Life::Free) return *this;
    c_.onDone = std::move(fn);
    return *this;
}

// ---- creation ----

TweenManager::TweenManager() : seed_(kSeed) {}

// Grows both pools together. The slot is not put on the free list here: Acquire uses it at once
// and Reserve pushes it itself.
void TweenManager::AddSlot() {
    const auto slot = static_cast<std::uint32_t>(pool_.size());
    pool_.emplace_back(detail::PoolKey{}, this, slot).c_.set = setters_.Add();
}

// Takes the most recently freed slot, or grows the pool. The record goes to the end of hot_, so
// hot_.back() is the new tween's until another is created; ToValue, Shake and After depend on
// that.
Tween& TweenManager::Acquire(Kind kind, float duration) {
    std::uint32_t slot;
    if (free_.empty()) {
        slot = static_cast<std::uint32_t>(pool_.size());
        AddSlot();
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    Tween& tw = pool_[slot];
    detail::Cold& c = tw.c_;
    ++c.gen;  // stale handles to the previous occupant stop matching here
    c.life = Life::Alive;
    c.kind = kind;
    c.pos = static_cast<std::uint32_t>(hot_.size());
    detail::Hot& h = hot_.emplace_back();
    h.set = c.set;
    h.slot = slot;
    h.duration = NonNegative(duration);
    // kSlow sends the first update through Step, which reads the start value. The shape bits must
    // be 0 here because ToValue ORs its own in.
    h.flags = detail::kAlive | detail::kSlow;  // shape None
    ++alive_;
    return tw;
}

// The shape ends up in two places: Bind stores it in the cold part for Get and Set, and the flags
// carry it for ApplyValue.
template <class T>
Tween& TweenManager::ToValue(Fn<T()> get, Fn<void(T)> set, T end, float duration) {
    Tween& tw = Acquire(Kind::Value, duration);
    tw.c_.Bind<T>(std::move(get), std::move(set));
    detail::Hot& h = hot_.back();
    // Vec3 is shape 3, so 3 << 5 = 96 joins kAlive and kSlow (5) to give 101. Color, the highest
    // at 4, gives 128 and still fits the byte.
    h.flags |= static_cast<std::uint8_t>(static_cast<int>(detail::ShapeOf<T>) << detail::kShapeShift);
    h.to = Pack(end);
    return tw;
}

Tween& TweenManager::Animate(Fn<float()> get, Fn<void(float)> set, float end, float duration) {
    return ToValue<float>(std::move(get), std::move(set), end, duration);
}
Tween& TweenManager::Animate(Fn<Vec2()> get, Fn<void(Vec2)> set, Vec2 end, float duration) {
    return ToValue<Vec2>(std::move(get), std::move(set), end, duration);
}
Tween& TweenManager::Animate(Fn<Vec3()> get, Fn<void(Vec3)> set, Vec3 end, float duration) {
    return ToValue<Vec3>(std::move(get), std::move(set), end, duration);
}
Tween& TweenManager::Animate(Fn<Color()> get, Fn<void(Color)> set, Color end, float duration) {
    return ToValue<Color>(std::move(get), std::move(set), end, duration);
}

Tween& TweenManager::Shake(Fn<Vec3()> get, Fn<void(Vec3)> set, float duration, Vec3 strength, int vibrato,
                           float randomness, bool fadeOut) {
    // The zero end is a placeholder; Begin overwrites it with the origin it reads.
    Tween& tw = ToValue<Vec3>(std::move(get), std::move(set), Vec3{}, duration);
    tw.c_.kind = Kind::Shake;
    detail::ShakeState& sh = tw.c_.shake;
    sh.strength = strength;
    sh.randomness = randomness > 0 ? (randomness < 180 ? randomness : 180) : 0;
    // Uses the duration already cleaned by Acquire. A vibrato of 10 over 0.5 s gives 5 waypoints.
    const long points = std::lround(static_cast<double>(vibrato) * hot_.back().duration);
    // At least one waypoint, even for a zero duration or a negative vibrato.
    sh.points = points < 1 ? 1 : (points > 100000 ? 100000 : static_cast<int>(points));
    sh.fadeOut = fadeOut;
    return tw;
}

Tween& TweenManager::Shake(Fn<Vec3()> get, Fn<void(Vec3)> set, float duration, float strength, int vibrato,
                           float randomness, bool fadeOut) {
    return Shake(std::move(get), std::move(set), duration, Vec3{strength, strength, 0}, vibrato, randomness, fadeOut);
}

// A call is a tween of zero duration: Step uses up the delay, then Settle goes straight to Finish,
// which runs fn as onDone. Calling OnDone on the result therefore replaces fn.
Tween& TweenManager::After(float delay, Fn<void()> fn, bool ignoreTimeScale) {
    Tween& tw = Acquire(Kind::Call, 0);
    tw.c_.delayLeft = NonNegative(delay);
    tw.c_.onDone = std::move(fn);
    SetFlag(hot_.back().flags, detail::kRealTime, ignoreTimeScale);
    return tw;
}

// ---- per frame ----

namespace {

// The shape must be the one Bind stored, since it picks the live member of the union. An empty
// setter is skipped.
[[gnu::always_inline]] inline void Set(detail::Setter& set, detail::Shape shape, const Values& v) {
    switch (shape) {
        case detail::Shape::None: break;
        case detail::Shape::Float:
            if (set.f1) set.f1(Unpack<float>(v));
            break;
        case detail::Shape::Vec2:
            if (set.f2) set.f2(Unpack<Vec2>(v));
            break;
        case detail::Shape::Vec3:
            if (set.f3) set.f3(Unpack<Vec3>(v));
            break;
        case detail::Shape::Color:
            if (set.f4) set.f4(Unpack<Color>(v));
            break;
    }
}

// An empty getter makes the tween start from zeros.
Values Get(detail::Cold& c) {
    switch (c.shape) {
        case detail::Shape::None: break;
        case detail::Shape::Float: return c.get.f1 ? Pack(c.get.f1()) : Values{};
        case detail::Shape::Vec2: return c.get.f2 ? Pack(c.get.f2()) : Values{};
        case detail::Shape::Vec3: return c.get.f3 ? Pack(c.get.f3()) : Values{};
        case detail::Shape::Color: return c.get.f4 ? Pack(c.get.f4()) : Values{};
    }
    return Values{};
}

// Only the components the value has, so a float costs one lerp.
template <class T>
[[gnu::always_inline]] inline void SetBetween(Engine::SmallFunction<void(T)>& set, const Values& from, const Values& to,
                                              float e) {
    // Counts components by size, which holds as long as T is made of floats alone and has no more
    // than four.
    constexpr int kWidth = sizeof(T) / sizeof(float);
    Values v;
    // e is not limited to 0..1: from 0 to 10 with e = 1.1 gives 11, which is how easings
    // overshoot.
    for (int k = 0; k < kWidth; ++k) v.v[k] = from.v[k] + (to.v[k] - from.v[k]) * e;
    if (set) set(Unpack<T>(v));
}

}  // namespace

// The reference survives callbacks that create tweens, because a deque growing at its end leaves
// its elements in place. References into hot_ have no such guarantee.
detail::Cold& TweenManager::ColdOf(std::size_t i) { return pool_[hot_[i].slot].c_; }

// t is elapsed / duration, clamped.
inline void TweenManager::ApplyValue(std::size_t i, float t) {
    const detail::Hot& h = hot_[i];
    // The commonest first: the chains of tests below are shortest for them.
    const Ease ease = static_cast<Ease>(h.ease);
    const float e = ease == Ease::Linear ? t : Evaluate(ease, t, h.overshoot);
    // Slot and setter are taken before the call, since a setter that creates tweens may move hot_
    // and leave h dangling. SetBetween likewise finishes reading from and to before it calls out.
    const std::uint32_t slot = h.slot;
    detail::Setter& set = *h.set;
    const auto shape = static_cast<detail::Shape>(h.flags >> detail::kShapeShift);
    if (shape == detail::Shape::Float) {
        SetBetween(set.f1, h.from, h.to, e);
    } else {
        switch (shape) {
            case detail::Shape::None: break;
            case detail::Shape::Float: break;
            case detail::Shape::Vec2: SetBetween(set.f2, h.from, h.to, e); break;
            case detail::Shape::Vec3: SetBetween(set.f3, h.from, h.to, e); break;
            case detail::Shape::Color: SetBetween(set.f4, h.from, h.to, e); break;
        }
    }
    const std::uint8_t flags = hot_[i].flags;  // the setter may have stopped it
    if ((flags & detail::kAlive) && (flags & detail::kHasStep)) pool_[slot].c_.onStep();
}

void TweenManager::Advance(float scaledDt, float unscaledDt) {
    if (updating_) return;
    // Also runs when a callback throws, so updating_ can't stay set and block later updates.
    struct Guard {
        TweenManager& m;
        ~Guard() {
            m.updating_ = false;
            if (m.dirty_) m.Compact();
        }
    } guard{*this};
    updating_ = true;
    const double scaled = NonNegative(scaledDt), unscaled = NonNegative(unscaledDt);
    // Only the tweens alive now; ones created by callbacks sit past `count`.
    const std::size_t count = hot_.size();
    // The indices hold throughout: callbacks append records or clear kAlive, and no record is
    // moved or erased until the guard runs.
    for (std::size_t i = 0; i < count; ++i) {
        detail::Hot& h = hot_[i];
        const std::uint8_t f = h.flags;
        const double dt = (f & detail::kRealTime) ? unscaled : scaled;
        // One test sorts out two cases: alive alone (1) falls through to the quick path, alive and
        // slow (5) goes to Step, and a retired record is passed over.
        if ((f & (detail::kAlive | detail::kSlow)) != detail::kAlive) {
            if (f & detail::kAlive) Step(i, dt);
            continue;
        }
        // A running plain value: Step without the checks that can't apply.
        const double time = h.time + dt;
        h.time = time;
        if (time >= h.duration)
            Settle(i);
        else  // 0 <= time < duration: the ratio needs no clamping
            ApplyValue(i, static_cast<float>(time / h.duration));
    }
}

void TweenManager::Step(std::size_t i, double dt) {
    detail::Cold& c = ColdOf(i);
    if (c.delayLeft > 0) {
        c.delayLeft -= dt;
        if (c.delayLeft > 0) return;
        // The overshoot becomes the tween's first time: 0.05 s of delay left and a dt of 0.1 start
        // it with 0.05. Landing exactly on 0 starts it in this update too, with nothing carried
        // over.
        dt = -c.delayLeft;
        c.delayLeft = 0;
    }
    if (!c.started) {
        // Begin runs once per tween, so later repetitions reuse the start value read here.
        c.started = true;
        Begin(i);
        if (c.life != Life::Alive) return;  // the getter killed it
    }
    // Has to come after the delay and started are settled; from here a plain value takes the quick
    // path at the next update.
    RefreshSlow(hot_[i].flags, c);
    hot_[i].time += dt;
    Settle(i);
}

// With this step's time added: finishes, laps or applies.
void TweenManager::Settle(std::size_t i) {
    detail::Cold& c = ColdOf(i);
    double& time = hot_[i].time;
    const float duration = hot_[i].duration;
    // Zero duration ignores loops: an endless loop of nothing would never finish a frame.
    if (duration <= 0) return Finish(i);
    if (time >= duration) {
        // A long step can cover several repetitions: duration 0.5 and time 1.3 give 2 laps, and
        // the fmod below keeps about 0.3.
        const float laps = std::floor(time / duration);  // >= 1
        if (c.loops >= 0) {
            // Repetitions still to come after the current one. With loops 3 and the first one
            // running, left is 2: 2 laps enter the last repetition, 3 laps finish.
            const std::int64_t left = c.loops - 1 - c.repetition;
            if (laps > static_cast<float>(left)) {
                // Skipped straight past the last repetition: end facing its direction.
                if (c.yoyo && left % 2 == 1) std::swap(hot_[i].from, hot_[i].to);
                c.repetition = c.loops - 1;
                return Finish(i);
            }
        }
        if (c.loops >= 0) c.repetition += static_cast<std::int64_t>(laps);
        time = std::fmod(time, duration);
        // An even number of turns cancels out, so 2 laps leave the ends alone and 3 swap them.
        if (c.yoyo && std::fmod(laps, 2.f) == 1.f) std::swap(hot_[i].from, hot_[i].to);
        if (c.kind == Kind::Shake) BeginShakeRepetition(c.shake);  // may call out: refs above now stale
    }
    Apply(i);
}

void TweenManager::Begin(std::size_t i) {
    detail::Cold& c = ColdOf(i);
    if (c.kind == Kind::Call) return;
    // Held in a local first, because the getter may create tweens and move hot_ before the result
    // is stored.
    const Values start = Get(c);
    hot_[i].from = start;
    if (c.kind == Kind::Shake) {
        // With both ends at the origin, the swap of a back-and-forth loop changes nothing and
        // Finish lands there.
        hot_[i].to = start;
        BeginShakeRepetition(c.shake);
    }
}

void TweenManager::Apply(std::size_t i) {
    detail::Cold& c = ColdOf(i);
    if (c.kind == Kind::Value) return ApplyValue(i, Engine::Scalar::Clamp01(hot_[i].time / hot_[i].duration));
    if (c.kind == Kind::Shake) return ApplyShake(i);
    if (c.onStep) c.onStep();
}

void TweenManager::ApplyShake(std::size_t i) {
    detail::Cold& c = ColdOf(i);
    detail::ShakeState& sh = c.shake;
    const double time = hot_[i].time;
    const float duration = hot_[i].duration;
    // With 9 waypoints over 1 s there are 10 segments of 0.1 s; time 0.35 is in segment 3, halfway
    // along.
    const float segment = duration / static_cast<float>(sh.points + 1);
    int target = static_cast<int>(time / segment);
    // Rounding in the division could otherwise give one segment too many.
    if (target > sh.points) target = sh.points;
    // Goes through skipped segments one at a time, since a waypoint's angle builds on the one
    // before. From segment 1 to 3 it draws waypoints 3 and 4.
    while (sh.segment < target) {
        ++sh.segment;
        sh.from = sh.to;
        sh.to = NextShakePoint(sh, sh.segment + 1);
    }
    const float local = Engine::Scalar::Clamp01((time - static_cast<float>(sh.segment) * segment) / segment);
    Set(*c.set, c.shape, Pack(Unpack<Vec3>(hot_[i].from) + sh.from + (sh.to - sh.from) * local));
    // The setter may have stopped this tween, and then OnStep must not run.
    if (c.life != Life::Alive) return;
    if (c.onStep) c.onStep();
}

void TweenManager::Finish(std::size_t i) {
    Tween& tw = pool_[hot_[i].slot];
    detail::Cold& c = tw.c_;
    hot_[i].time = hot_[i].duration;
    if (c.kind != Kind::Call) {
        // Copied, because the setter may move hot_. Using the stored end rather than an eased
        // value avoids rounding error.
        const Values end = hot_[i].to;  // a shake's is its origin
        Set(*c.set, c.shape, end);
        if (c.life != Life::Alive) return;
    }
    if (c.onStep) c.onStep();
    // Stopped from OnStep, it is already retired; going on would lower alive_ twice and run
    // OnDone.
    if (c.life != Life::Alive) return;
    Retire(tw);
    // Retired first: the callback sees this tween inactive and may start its successor.
    if (c.onDone) c.onDone();
}

// ---- shake path ----

void TweenManager::BeginShakeRepetition(detail::ShakeState& sh) {
    // Each repetition leaves from the origin in a new direction, as waypoint 1 draws its angle
    // from the full circle.
    sh.segment = 0;
    sh.from = Vec3{};
    sh.to = NextShakePoint(sh, 1);
}

// Offset of waypoint `index` (1-based); the one after the last random point is the origin.
Vec3 TweenManager::NextShakePoint(detail::ShakeState& sh, int index) {
    if (index > sh.points) return Vec3{};
    // Roughly back the way it came, turned by up to `randomness` either side.
    if (index == 1)
        sh.angle = Random01() * 360.f;
    else
        sh.angle += 180.f + (Random01() * 2.f - 1.f) * sh.randomness;
    sh.angle = std::fmod(sh.angle, 360.f);
    // With 4 waypoints the reach falls 0.8, 0.6, 0.4, 0.2, and the return to the origin completes
    // the fade.
    const float fade = sh.fadeOut ? 1.f - static_cast<float>(index) / static_cast<float>(sh.points + 1) : 1.f;
    const float rad = sh.angle * Engine::Scalar::Deg2Rad;
    // Draws a number only if z is used, so a flat shake takes one per waypoint and a 3D one takes
    // two. Changing that shifts the whole sequence for a given seed.
    const float z = sh.strength.z != 0 ? Random01() * 2.f - 1.f : 0.f;
    return Vec3{std::cos(rad) * sh.strength.x, std::sin(rad) * sh.strength.y, z * sh.strength.z} * fade;
}

float TweenManager::Random01() {
    if (!random_) return SplitMix01(seed_);
    const float u = random_();
    // Keeps a caller's source within 0..1; NaN fails the first test and becomes 0.
    return u > 0 ? (u < 1 ? u : 1) : 0;
}

void TweenManager::SetRandom(Fn<float()> uniform01) {
    random_ = std::move(uniform01);
    seed_ = kSeed;
}

// ---- killing and the pool ----

Tween* TweenManager::Find(TweenHandle h) {
    if (h.mgr_ != this || h.slot_ >= pool_.size()) return nullptr;
    Tween& tw = pool_[h.slot_];
    // The generation rejects handles to an earlier occupant of the slot; the life check rejects
    // this one's own once it has retired.
    return tw.c_.gen == h.gen_ && tw.c_.life == Life::Alive ? &tw : nullptr;
}

// Call once per live tween, as it lowers alive_. Life and kAlive change together: the update loop
// reads the flag, while Find and the checks after callbacks read life.
void TweenManager::Retire(Tween& tw) {
    tw.c_.life = Life::Dead;
    hot_[tw.c_.pos].flags &= static_cast<std::uint8_t>(~detail::kAlive);
    --alive_;
    dirty_ = true;
}

int TweenManager::Stop(const void* target) {
    // Tweens without a target store null, so a null argument would otherwise match all of those.
    if (!target) return 0;
    int killed = 0;
    for (std::size_t i = 0; i < hot_.size(); ++i) {
        if (!(hot_[i].flags & detail::kAlive)) continue;
        Tween& tw = pool_[hot_[i].slot];
        if (tw.c_.target == target) {
            Retire(tw);
            ++killed;
        }
    }
    if (!updating_ && dirty_) Compact();
    return killed;
}

void TweenManager::StopAll() {
    for (std::size_t i = 0; i < hot_.size(); ++i)
        if (hot_[i].flags & detail::kAlive) Retire(pool_[hot_[i].slot]);
    if (!updating_ && dirty_) Compact();
}

// Recycles retired slots, keeping creation order. Never runs during Advance: a retired
// tween's callbacks may still be on the stack.
void TweenManager::Compact() {
    // Survivors slide down in order; kept is at most i, so a move overwrites a record already
    // dealt with.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < hot_.size(); ++i) {
        detail::Cold& c = pool_[hot_[i].slot].c_;
        if (hot_[i].flags & detail::kAlive) {
            if (kept != i) {
                // Without this the builder setters and Retire would write to another tween's
                // record.
                c.pos = static_cast<std::uint32_t>(kept);
                hot_[kept] = hot_[i];
            }
            ++kept;
        } else {
            // Leaves gen, slot and the setter pointer alone: the next occupant needs them, and gen
            // must keep counting for old handles to fail.
            c.Clear();  // drop captures now, not at reuse
            c.life = Life::Free;
            free_.push_back(c.slot);
        }
    }
    hot_.erase(hot_.begin() + static_cast<std::ptrdiff_t>(kept), hot_.end());
    dirty_ = false;
}

void TweenManager::Reserve(int n) {
    if (n <= 0) return;
    const auto want = static_cast<std::size_t>(n);
    hot_.reserve(want);
    free_.reserve(want);
    // Slots below this are in use or already accounted for, so just the new ones are pushed.
    // Growing from 2 to 5 pushes 4, 3, 2, and Acquire then hands out 2 first.
    const std::size_t had = pool_.size();
    while (pool_.size() < want) AddSlot();
    // Lowest slot on top, so a crowd built after Reserve runs through the pool in order.
    for (std::size_t slot = pool_.size(); slot-- > had;) free_.push_back(static_cast<std::uint32_t>(slot));
}

}  // namespace Corvala::Tweening
