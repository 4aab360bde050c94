#include "tween/Tween.h"

#include <cmath>
#include <utility>

namespace Corvala::Tweening {

using Engine::Color;
using Engine::Vec2;
using Engine::Vec3;
using detail::Kind;
using detail::Life;
using detail::Values;

namespace {

// NaN and negatives become 0 so a bad frame time or option can't run time backwards.
float NonNegative(float x) { return x > 0 ? x : 0; }

Values Pack(float f) { return {{f, 0, 0, 0}}; }
Values Pack(Vec2 p) { return {{p.x, p.y, 0, 0}}; }
Values Pack(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
Values Pack(Color c) { return {{c.r, c.g, c.b, c.a}}; }

template <class T>
T Unpack(const Values& v);
template <>
float Unpack(const Values& v) { return v.v[0]; }
template <>
Vec2 Unpack(const Values& v) { return {v.v[0], v.v[1]}; }
template <>
Vec3 Unpack(const Values& v) { return {v.v[0], v.v[1], v.v[2]}; }
template <>
Color Unpack(const Values& v) { return {v.v[0], v.v[1], v.v[2], v.v[3]}; }

// SplitMix64: tiny, fast, and the same sequence on every platform.
constexpr std::uint64_t kSeed = 0x5EE2217ull;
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

bool TweenHandle::Stop() const {
    Tween* tw = mgr_ ? mgr_->Find(*this) : nullptr;
    if (!tw) return false;
    mgr_->Retire(*tw);
    if (!mgr_->updating_) mgr_->Compact();
    return true;
}

Tween& Tween::Ease(Tweening::Ease ease, float overshoot) {
    s_.ease = ease;
    s_.overshoot = overshoot;
    return *this;
}
Tween& Tween::Delay(float seconds) {
    s_.delayLeft = NonNegative(seconds);
    return *this;
}
Tween& Tween::Repeat(int count, RepeatMode type) {
    s_.loops = count < 0 ? -1 : (count < 1 ? 1 : count);
    s_.yoyo = type == RepeatMode::BackAndForth;
    return *this;
}
Tween& Tween::RealTime(bool realTime) {
    s_.realTime = realTime;
    return *this;
}
Tween& Tween::Target(const void* target) {
    s_.target = target;
    return *this;
}
Tween& Tween::OnStep(Fn<void()> fn) {
    s_.onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::OnDone(Fn<void()> fn) {
    s_.onComplete = std::move(fn);
    return *this;
}

// ---- creation ----

TweenManager::TweenManager() : seed_(kSeed) {}

Tween& TweenManager::Acquire(Kind kind, float duration) {
    std::uint32_t slot;
    if (free_.empty()) {
        slot = static_cast<std::uint32_t>(pool_.size());
        pool_.emplace_back(detail::PoolKey{}, this, slot);
    } else {
        slot = free_.back();
        free_.pop_back();
    }
    Tween& tw = pool_[slot];
    ++tw.gen_;  // stale handles to the previous occupant stop matching here
    tw.life_ = Life::Alive;
    tw.s_.kind = kind;
    tw.s_.duration = NonNegative(duration);
    active_.push_back(slot);
    ++alive_;
    return tw;
}

template <class T>
Tween& TweenManager::ToValue(Fn<T()> get, Fn<void(T)> set, T end, float duration) {
    Tween& tw = Acquire(Kind::Value, duration);
    tw.s_.get = [g = std::move(get)]() { return g ? Pack(g()) : Values{}; };
    tw.s_.set = [f = std::move(set)](const Values& v) {
        if (f) f(Unpack<T>(v));
    };
    tw.s_.end = Pack(end);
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
    Tween& tw = ToValue<Vec3>(std::move(get), std::move(set), Vec3{}, duration);
    tw.s_.kind = Kind::Shake;
    detail::ShakeState& sh = tw.s_.shake;
    sh.strength = strength;
    sh.randomness = randomness > 0 ? (randomness < 180 ? randomness : 180) : 0;
    const long points = std::lround(static_cast<double>(vibrato) * tw.s_.duration);
    sh.points = points < 1 ? 1 : (points > 100000 ? 100000 : static_cast<int>(points));
    sh.fadeOut = fadeOut;
    return tw;
}

Tween& TweenManager::Shake(Fn<Vec3()> get, Fn<void(Vec3)> set, float duration, float strength, int vibrato,
                             float randomness, bool fadeOut) {
    return Shake(std::move(get), std::move(set), duration, Vec3{strength, strength, 0}, vibrato, randomness,
                 fadeOut);
}

Tween& TweenManager::After(float delay, Fn<void()> fn, bool ignoreTimeScale) {
    Tween& tw = Acquire(Kind::Call, 0);
    tw.s_.delayLeft = NonNegative(delay);
    tw.s_.realTime = ignoreTimeScale;
    tw.s_.onComplete = std::move(fn);
    return tw;
}

// ---- per frame ----

void TweenManager::Advance(float scaledDt, float unscaledDt) {
    if (updating_) return;
    struct Guard {
        TweenManager& m;
        ~Guard() {
            m.updating_ = false;
            if (m.dirty_) m.Compact();
        }
    } guard{*this};
    updating_ = true;
    scaledDt = NonNegative(scaledDt);
    unscaledDt = NonNegative(unscaledDt);
    // Only the tweens alive now; ones created by callbacks sit past `count`.
    const std::size_t count = active_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Tween& tw = pool_[active_[i]];
        if (tw.life_ == Life::Alive) Step(tw, tw.s_.realTime ? unscaledDt : scaledDt);
    }
}

void TweenManager::Step(Tween& tw, double dt) {
    detail::TweenState& s = tw.s_;
    if (s.delayLeft > 0) {
        s.delayLeft -= dt;
        if (s.delayLeft > 0) return;
        dt = -s.delayLeft;
        s.delayLeft = 0;
    }
    if (!s.started) {
        s.started = true;
        Begin(tw);
        if (tw.life_ != Life::Alive) return;  // the getter killed it
    }
    s.time += dt;
    // Zero duration ignores loops: an endless loop of nothing would never finish a frame.
    if (s.duration <= 0) return Finish(tw);
    if (s.time >= s.duration) {
        const float laps = std::floor(s.time / s.duration);  // >= 1
        if (s.loops >= 0) {
            const std::int64_t left = s.loops - 1 - s.repetition;
            if (laps > static_cast<float>(left)) {
                // Skipped straight past the last repetition: end facing its direction.
                if (s.yoyo && left % 2 == 1) s.backward = !s.backward;
                s.repetition = s.loops - 1;
                return Finish(tw);
            }
        }
        if (s.loops >= 0) s.repetition += static_cast<std::int64_t>(laps);
        s.time = std::fmod(s.time, s.duration);
        if (s.yoyo && std::fmod(laps, 2.f) == 1.f) s.backward = !s.backward;
        if (s.kind == Kind::Shake) BeginShakeRepetition(s.shake);
    }
    Apply(tw);
}

void TweenManager::Begin(Tween& tw) {
    detail::TweenState& s = tw.s_;
    if (s.kind == Kind::Call) return;
    s.start = s.get();
    if (s.kind == Kind::Shake) {
        s.end = s.start;
        BeginShakeRepetition(s.shake);
    }
}

void TweenManager::Apply(Tween& tw) {
    detail::TweenState& s = tw.s_;
    if (s.kind != Kind::Call) {
        Values v;
        if (s.kind == Kind::Value) {
            const Values& from = s.backward ? s.end : s.start;
            const Values& to = s.backward ? s.start : s.end;
            const float e = Evaluate(s.ease, Engine::Scalar::Clamp01(s.time / s.duration), s.overshoot);
            for (int i = 0; i < 4; ++i) v.v[i] = from.v[i] + (to.v[i] - from.v[i]) * e;
        } else {
            detail::ShakeState& sh = s.shake;
            const float segment = s.duration / static_cast<float>(sh.points + 1);
            int target = static_cast<int>(s.time / segment);
            if (target > sh.points) target = sh.points;
            while (sh.segment < target) {
                ++sh.segment;
                sh.from = sh.to;
                sh.to = NextShakePoint(sh, sh.segment + 1);
            }
            const float local = Engine::Scalar::Clamp01((s.time - static_cast<float>(sh.segment) * segment) / segment);
            v = Pack(Unpack<Vec3>(s.start) + sh.from + (sh.to - sh.from) * local);
        }
        s.set(v);
        if (tw.life_ != Life::Alive) return;
    }
    if (s.onUpdate) s.onUpdate();
}

void TweenManager::Finish(Tween& tw) {
    detail::TweenState& s = tw.s_;
    s.time = s.duration;
    if (s.kind != Kind::Call) {
        s.set(s.backward ? s.start : s.end);  // a shake's end is its origin
        if (tw.life_ != Life::Alive) return;
    }
    if (s.onUpdate) s.onUpdate();
    if (tw.life_ != Life::Alive) return;
    Retire(tw);
    // Retired first: the callback sees this tween inactive and may start its successor.
    if (s.onComplete) s.onComplete();
}

// ---- shake path ----

void TweenManager::BeginShakeRepetition(detail::ShakeState& sh) {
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
    const float fade = sh.fadeOut ? 1.f - static_cast<float>(index) / static_cast<float>(sh.points + 1) : 1.f;
    const float rad = sh.angle * Engine::Scalar::Deg2Rad;
    const float z = sh.strength.z != 0 ? Random01() * 2.f - 1.f : 0.f;
    return Vec3{std::cos(rad) * sh.strength.x, std::sin(rad) * sh.strength.y, z * sh.strength.z} * fade;
}

float TweenManager::Random01() {
    if (!random_) return SplitMix01(seed_);
    const float u = random_();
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
    return tw.gen_ == h.gen_ && tw.life_ == Life::Alive ? &tw : nullptr;
}

void TweenManager::Retire(Tween& tw) {
    tw.life_ = Life::Dead;
    --alive_;
    dirty_ = true;
}

int TweenManager::Stop(const void* target) {
    if (!target) return 0;
    int killed = 0;
    for (std::uint32_t slot : active_) {
        Tween& tw = pool_[slot];
        if (tw.life_ == Life::Alive && tw.s_.target == target) {
            Retire(tw);
            ++killed;
        }
    }
    if (!updating_ && dirty_) Compact();
    return killed;
}

void TweenManager::StopAll() {
    for (std::uint32_t slot : active_)
        if (pool_[slot].life_ == Life::Alive) Retire(pool_[slot]);
    if (!updating_ && dirty_) Compact();
}

// Recycles retired slots, keeping creation order. Never runs during Advance: a retired
// tween's callbacks may still be on the stack.
void TweenManager::Compact() {
    std::size_t kept = 0;
    for (std::uint32_t slot : active_) {
        Tween& tw = pool_[slot];
        if (tw.life_ == Life::Alive) {
            active_[kept++] = slot;
        } else {
            tw.s_ = detail::TweenState{};  // drop captures now, not at reuse
            tw.life_ = Life::Free;
            free_.push_back(slot);
        }
    }
    active_.resize(kept);
    dirty_ = false;
}

void TweenManager::Reserve(int n) {
    if (n <= 0) return;
    const auto want = static_cast<std::size_t>(n);
    active_.reserve(want);
    free_.reserve(want);
    while (pool_.size() < want) {
        const auto slot = static_cast<std::uint32_t>(pool_.size());
        pool_.emplace_back(detail::PoolKey{}, this, slot);
        free_.push_back(slot);
    }
}


}  // namespace Corvala::Tweening
