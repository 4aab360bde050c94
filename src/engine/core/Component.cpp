/*
 * Forwards a component's requests to the engine: enabling goes to the object's scene, routines and
 * delayed calls to the current runtime's scheduler. Delayed calls travel as names, which
 * CallCallable resolves against the component's own table.
 */
#include "engine/core/Component.h"

#include "engine/core/Runtime.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace Corvala::Engine {

// The copy starts with no object and not yet created, since the members left out here take their
// defaults.
Component::Component(const Component& o)
    : Object(o),
      enabled_(o.enabled_),
      wantsFrame_(o.wantsFrame_),
      frameOrder_(o.frameOrder_),
      callables_(o.callables_),
      cloneFn_(o.cloneFn_) {}

Component::~Component() = default;

Transform* Component::transform() const { return object_ ? object_->transform() : nullptr; }

bool Component::enabledAndActive() const { return enabled_ && object_ && object_->activeInTree() && !IsDestroyed(); }

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the early return, so a component on an inactive object still remembers the
    // setting though the scene isn't told.
    enabled_ = on;
    if (!object_ || !object_->activeInTree() || !created_ || IsDestroyed()) return;
    Scene* s = object_->scene();
    if (on)
        s->EnableComponent(this);
    else
        s->DisableComponent(this);
}

void Component::StartRoutine(Routine routine) {
    // A routine needs a live, active object to run on.
    if (!object_ || !object_->activeInTree() || IsDestroyed()) return;
    Runtime::Current().scheduler().StartRoutine(this, std::move(routine));
}

void Component::StopRoutines() {
    if (routineCount_ > 0) Runtime::Current().scheduler().StopRoutines(this);
}

void Component::CallLater(std::string_view method, float delaySeconds) {
    // Copied into a string because the caller's view may not outlive the delay.
    Runtime::Current().scheduler().ScheduleCall(this, std::string(method), delaySeconds);
}
void Component::CancelCallLater(std::string_view method) {
    Runtime::Current().scheduler().CancelCalls(this, method, false);
}
void Component::CancelCallLater() { Runtime::Current().scheduler().CancelCalls(this, {}, true); }
bool Component::IsCallPending(std::string_view method) const {
    return Runtime::Current().scheduler().HasCall(this, method);
}

void Component::ConnectHandlers() {
    for (const HandlerEntry& h : Handlers()) h.connect(this);
}
// Asks for the table afresh, so an entry missing this time would stay subscribed.
void Component::DisconnectHandlers() {
    for (const HandlerEntry& h : Handlers()) h.disconnect(this);
}

bool Component::CallCallable(std::string_view n) {
    // The first match wins: of two callables with one name, the later never runs.
    for (auto& i : callables_)
        if (i.name == n) {
            // Passing this lets callables copied from another component act on the copy.
            i.call(this);
            return true;
        }
    return false;
}

}  // namespace Corvala::Engine
