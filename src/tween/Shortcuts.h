// Tweens of engine objects: transforms, the camera's half-height. Each tween's target is
// the object it animates, so StopTweens(object) stops them (never running OnDone).
#pragma once
#include "engine/core/Runtime.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "tween/Tween.h"

namespace Corvala::Tweening {

using Engine::Camera;
using Engine::Transform;
using Engine::Vec3;

// The tweens of one runtime: a service that advances them in the tween stage of each frame
// and stops those of an object when it is destroyed.
class TweenStage : public Engine::IStage {
public:
    TweenStage();
    void Run(Engine::Runtime& rt) override { manager_.Advance(rt.time().gameDelta, rt.time().realDelta); }
    void OnObjectDestroyed(const void* target) override { manager_.Stop(target); }
    void OnSceneUnloaded() override { manager_.StopAll(); }
    TweenManager& manager() { return manager_; }

private:
    TweenManager manager_;
};

// Installs the tween service in a runtime (once) and returns it.
TweenStage& InstallTweens(Engine::Runtime& runtime);
// The running runtime's tweens (installed on first use).
TweenManager& Tweens();

inline int StopTweens(const void* target) { return Tweens().Stop(target); }

inline Tween& MoveTo(Transform* t, Vec3 to, float d) {
    return Tweens().Animate([t] { return t->position(); }, [t](Vec3 v) { t->SetPosition(v); }, to, d).Target(t);
}
namespace detail {
// One coordinate (0 = x, 1 = y) of the world or local position; the others are left as
// they are at each step, so an x and a y tween can run on one transform together.
template <int Axis, bool Local>
Tween& MoveAxis(Transform* t, float to, float d) {
    auto get = [t] {
        Vec3 p = Local ? t->localPosition() : t->position();
        return Axis == 0 ? p.x : p.y;
    };
    auto set = [t](float v) {
        Vec3 p = Local ? t->localPosition() : t->position();
        (Axis == 0 ? p.x : p.y) = v;
        if (Local)
            t->SetLocalPosition(p);
        else
            t->SetPosition(p);
    };
    return Tweens().Animate(get, set, to, d).Target(t);
}
}  // namespace detail

inline Tween& MoveXTo(Transform* t, float to, float d) { return detail::MoveAxis<0, false>(t, to, d); }
inline Tween& MoveYTo(Transform* t, float to, float d) { return detail::MoveAxis<1, false>(t, to, d); }
inline Tween& MoveLocalTo(Transform* t, Vec3 to, float d) {
    return Tweens()
        .Animate([t] { return t->localPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, to, d)
        .Target(t);
}
inline Tween& MoveLocalXTo(Transform* t, float to, float d) { return detail::MoveAxis<0, true>(t, to, d); }
inline Tween& MoveLocalYTo(Transform* t, float to, float d) { return detail::MoveAxis<1, true>(t, to, d); }
inline Tween& ScaleTo(Transform* t, Vec3 to, float d) {
    return Tweens().Animate([t] { return t->localScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, to, d).Target(t);
}
// Rotations interpolate the Euler angles themselves, so -360 is one whole turn rather than
// no turn at all (the start angles are those the engine reports, in [0, 360)).
inline Tween& TurnTo(Transform* t, Vec3 euler, float d) {
    return Tweens().Animate([t] { return t->euler(); }, [t](Vec3 e) { t->SetEuler(e); }, euler, d).Target(t);
}
inline Tween& TurnLocalTo(Transform* t, Vec3 euler, float d) {
    return Tweens().Animate([t] { return t->localEuler(); }, [t](Vec3 e) { t->SetLocalEuler(e); }, euler, d).Target(t);
}
inline Tween& HalfHeightTo(Camera* c, float to, float d) {
    return Tweens().Animate([c] { return c->halfHeight; }, [c](float s) { c->halfHeight = s; }, to, d).Target(c);
}
inline Tween& ShakePosition(Transform* t, float d, float strength, int vibrato = 10, float randomness = 90,
                            bool fadeOut = true) {
    return Tweens()
        .Shake([t] { return t->position(); }, [t](Vec3 v) { t->SetPosition(v); }, d, strength, vibrato, randomness,
               fadeOut)
        .Target(t);
}
// A plain value, from `from` to `to`, handed to onValue at every step.
inline Tween& ValueTo(float from, float to, float d, Fn<void(float)> onValue) {
    return Tweens().Animate([from] { return from; }, std::move(onValue), to, d);
}

}  // namespace Corvala::Tweening
