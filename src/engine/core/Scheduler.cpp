/*
 * Runs coroutines and named delayed calls against a shared clock. StartRoutine stores an entry and
 * runs it to its first wait, the awaiter writes the wait into the entry's state, and RunRoutines
 * resumes it once the clock has got there. Stopping and cancelling only set flags, because both
 * can be called from code that the loops here are running; Sweep and the end of RunDelayedCalls do
 * the erasing. Work added during a step waits for the next one.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/core/SceneObject.h"

namespace Corvala::Engine {

namespace {
// Float frame times summed in double still fall a hair short of a round figure.
constexpr double kWaitEpsilon = 1e-6;
}  // namespace

// Lives on the heap because the promise keeps a pointer to state, which must not move when
// routines_ grows. owner reads empty once the component is destroyed; ownerKey is only compared,
// never followed. The entry owns the coroutine frame and destroys it.
struct Scheduler::RoutineEntry {
    Ref<Component> owner;
    const Component* ownerKey;
    Routine::Handle top;
    Routine::State state;
    bool stopped = false;
    ~RoutineEntry() {
        if (top) top.destroy();
    }
};

// Turns the wait into an absolute end: one frame from frame 10 ends at 11, and 0.5 s from game
// time 2.5 ends at 3.0. The suspended handle is kept as the leaf to resume.
void Routine::WaitAwaiter::await_suspend(Handle h) noexcept {
    State* s = h.promise().state;
    s->leaf = h;
    s->wait = kind;
    const TimeState& t = Runtime::Current().time();
    if (kind == State::Wait::Frame) s->frame = t.frameCount + 1;
    if (kind == State::Wait::GameTime) s->until = t.gameTime + amount;
    if (kind == State::Wait::RealTime) s->until = t.realTime + amount;
}

Scheduler::Scheduler(const TimeState& clock) : clock_(clock) {
    calls_.reserve(16);  // delayed calls are few: the first one in play allocates nothing
}
Scheduler::~Scheduler() = default;

void Scheduler::StartRoutine(Component* owner, Routine routine) {
    auto h = routine.Release();
    if (!h) return;
    auto e = std::make_unique<RoutineEntry>();
    e->owner = owner;
    e->ownerKey = owner;
    e->top = h;
    e->state.leaf = h;
    h.promise().state = &e->state;
    owner->routineCount_ += 1;
    RoutineEntry* raw = e.get();
    // Stored before the first stretch runs, so a StopRoutines from inside it finds the entry. raw
    // stays good if that stretch starts more routines and the vector reallocates.
    routines_.push_back(std::move(e));
    raw->state.Resume();  // the first stretch runs now
}

void Scheduler::StopRoutines(Component* owner) {
    for (auto& e : routines_)
        if (!e->stopped && e->ownerKey == owner) {
            // Only marked, since the caller may be this very routine and a running coroutine's
            // frame must not be destroyed. Sweep lowers the count only for unmarked entries, so
            // this one is not counted down twice.
            e->stopped = true;
            if (owner->routineCount_ > 0) owner->routineCount_ -= 1;
        }
}

int Scheduler::activeRoutineCount() const {
    int n = 0;
    for (auto& e : routines_)
        if (!e->stopped && !e->top.done()) ++n;
    return n;
}

void Scheduler::RunRoutines() {
    // The size is fixed up front: a routine started during the loop has already run its first
    // stretch and is not resumed in the same step.
    size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineEntry* e = routines_[i].get();
        if (e->stopped || e->top.done()) continue;
        Component* owner = e->owner.get();
        // The object's activity decides, not the component's enabled flag: disabling just the
        // component leaves its routines running.
        if (!owner || !owner->object() || !owner->object()->activeInTree()) {
            e->stopped = true;
            continue;
        }
        auto& s = e->state;
        bool ready = false;
        switch (s.wait) {
            case Routine::State::Wait::None: ready = true; break;
            case Routine::State::Wait::Frame: ready = clock_.frameCount >= s.frame; break;
            case Routine::State::Wait::GameTime: ready = clock_.gameTime + kWaitEpsilon >= s.until; break;
            case Routine::State::Wait::RealTime: ready = clock_.realTime + kWaitEpsilon >= s.until; break;
        }
        if (!ready) continue;
        // Cleared before resuming because the routine may set its next wait inside Resume();
        // clearing afterwards would wipe that out.
        s.wait = Routine::State::Wait::None;
        s.Resume();
    }
}

void Scheduler::Sweep() {
    auto finished = [](const std::unique_ptr<RoutineEntry>& e) { return e->stopped || e->top.done() || !e->owner; };
    // Counts are lowered in a pass of their own, while the entries and their owners can still be
    // read; the erase then uses the same test.
    for (auto& e : routines_)
        if (!e->stopped && finished(e)) {
            if (auto* o = e->owner.get(); o && o->routineCount_ > 0) o->routineCount_ -= 1;
        }
    std::erase_if(routines_, finished);
}

void Scheduler::ScheduleCall(Component* owner, std::string name, float delay) {
    calls_.push_back({Ref<Component>(owner), owner, std::move(name), clock_.gameTime + double(delay)});
}

void Scheduler::CancelCalls(Component* owner, std::string_view name, bool all) {
    for (auto& e : calls_)
        if (e.ownerKey == owner && (all || e.name == name)) e.cancelled = true;
}

bool Scheduler::HasCall(const Component* owner, std::string_view name) const {
    for (auto& e : calls_)
        if (!e.cancelled && e.ownerKey == owner && e.name == name && e.owner) return true;
    return false;
}

void Scheduler::RunDelayedCalls() {
    size_t n = calls_.size();
    for (size_t i = 0; i < n; ++i) {
        if (calls_[i].cancelled || clock_.gameTime + kWaitEpsilon < calls_[i].at) continue;
        // Marked before the call, so HasCall is already false inside it and the method can
        // schedule itself again under the same name.
        calls_[i].cancelled = true;
        Component* c = calls_[i].owner.get();
        std::string nm = calls_[i].name;  // the call may add entries and move the vector
        // A call that falls due while its component is disabled or inactive is dropped, not put
        // off.
        if (c && c->enabledAndActive() && !c->CallCallable(nm)) Log::Warning("CallLater: no method named " + nm);
    }
    std::erase_if(calls_, [](const PendingCall& e) { return e.cancelled || !e.owner; });
}

void Scheduler::ForgetDeadOwners() {
    Sweep();
    std::erase_if(calls_, [](const PendingCall& e) { return !e.owner; });
}

void Scheduler::Clear() {
    routines_.clear();
    calls_.clear();
}

}  // namespace Corvala::Engine
