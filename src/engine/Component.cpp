/*
 * Ties a component to its object, passing life-cycle changes to the scene and coroutines and
 * delayed calls to the current Runtime. Delayed calls are kept by name, and CallInvokable turns a
 * name back into a method call.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/Runtime.h"
#include "engine/Scene.h"

namespace Corvala::Engine {

// The owner and life-cycle flags stay at their defaults, so a copy starts unattached and not yet
// awake. The invokables can be shared as they are because each takes its target as an argument.
Component::Component(const Component& o)
    : Object(o), enabled_(o.enabled_), wantsUpdate_(o.wantsUpdate_), invokables_(o.invokables_), cloneFn_(o.cloneFn_) {}

Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !IsDestroyed();
}

// Before Awake, or while the object is inactive, only the flag changes; Attach reads it after
// waking the component.
void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (!gameObject_ || !gameObject_->activeInHierarchy() || !awoken_ || IsDestroyed()) return;
    Scene* s = gameObject_->scene();
    if (on)
        s->EnableComponent(this);
    else
        s->DisableComponent(this);
}

void Component::StartCoroutine(Routine routine) {
    // A routine needs a live, active object to run on.
    if (!gameObject_ || !gameObject_->activeInHierarchy() || IsDestroyed()) return;
    Runtime::Current().StartRoutine(this, std::move(routine));
}

void Component::StopAllCoroutines() {
    if (routineCount_ > 0) Runtime::Current().StopRoutines(this);
}

void Component::Invoke(std::string_view method, float delaySeconds) {
    Runtime::Current().ScheduleInvoke(this, std::string(method), delaySeconds);
}
void Component::CancelInvoke(std::string_view method) { Runtime::Current().CancelInvokes(this, method, false); }
void Component::CancelInvoke() { Runtime::Current().CancelInvokes(this, {}, true); }
bool Component::IsInvoking(std::string_view method) const { return Runtime::Current().HasInvoke(this, method); }

// The first entry registered under a name wins; an unknown name returns false.
bool Component::CallInvokable(std::string_view n) {
    for (auto& i : invokables_)
        if (i.name == n) {
            i.call(this);
            return true;
        }
    return false;
}

}  // namespace Corvala::Engine
