// Routines and delayed calls by name: what waits for a later frame or a later moment.
//
// A routine runs on the component that started it. Its first stretch runs inside StartRoutine; a
// wait is over in the first routine step whose clock has reached the wait's end (clocks are
// doubles, so a wait of s seconds at 60 fps ends on frame round(60 s), not one later).
// Stopping the component's routines, deactivating its object or destroying it ends them; a
// stopped routine is never resumed and its frame is freed at the end of the frame.
// Delayed calls run in the delayed-call step once game time has come, if their component
// is enabled and active then; they end with their component or when cancelled.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace Corvala::Engine {

class Component;

class Scheduler {
public:
    explicit Scheduler(const TimeState& clock);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;

    void StartRoutine(Component* owner, Routine routine);
    void StopRoutines(Component* owner);
    int activeRoutineCount() const;

    void ScheduleCall(Component* owner, std::string name, float delay);
    void CancelCalls(Component* owner, std::string_view name, bool all);
    bool HasCall(const Component* owner, std::string_view name) const;

    // Frame steps.
    void RunRoutines();
    void RunDelayedCalls();
    void Sweep();             // frees finished and stopped routines
    void ForgetDeadOwners();  // after a scene unload
    void Clear();

private:
    struct RoutineEntry;
    struct PendingCall {
        Ref<Component> owner;
        const Component* ownerKey;
        std::string name;
        double at;
        bool cancelled = false;
    };
    const TimeState& clock_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::vector<PendingCall> calls_;
};

}  // namespace Corvala::Engine
