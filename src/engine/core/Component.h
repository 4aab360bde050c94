// A scene component: behaviour attached to a SceneObject, driven by the engine's life cycle.
//
// Life cycle (see docs/ENGINE.md): OnCreate once, when its object is first active in the
// hierarchy; OnEnabled/OnDisabled whenever it becomes enabled-and-active or stops being so;
// OnFirstFrame once, just before its first frame; OnFrame every frame while enabled and active;
// OnContactBegin on contact; OnQuit on quit; OnDestroyed when destroyed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/SmallFunction.h"

namespace Corvala::Engine {

class SceneObject;
class Transform;
class Collider;
class Routine;
class Scene;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    ~Component() override;

    SceneObject* object() const { return object_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool enabledAndActive() const;

    // Resumable routines run on this component; deactivating its object, destroying it, or
    // StopRoutines ends them. The first stretch runs inside this call.
    void StartRoutine(Routine routine);
    void StopRoutines();

    // Delayed calls by name: the name must have been registered with DefineCallable.
    void CallLater(std::string_view method, float delaySeconds);
    void CancelCallLater(std::string_view method);
    void CancelCallLater();
    bool IsCallPending(std::string_view method) const;

    template <class C>
    C* Get() const;

    // Every-frame steps run by ascending order, then in the order the components were
    // enabled. Set it before the component is enabled (in its constructor).
    int frameOrder() const { return frameOrder_; }

    // The events this component hears, listed once. The engine subscribes them in this order
    // just before OnEnabled and unsubscribes them, in the same order, just before OnDisabled.
    // Return the same table every time.
    virtual HandlerTable Handlers() const { return {}; }

    virtual void OnCreate() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnContactBegin(Collider* /*other*/) {}
    virtual void OnQuit() {}
    virtual void OnDestroyed() {}

protected:
    void SetFrameOrder(int order) { frameOrder_ = order; }
    template <class C>
    void DefineCallable(std::string name, void (C::*method)()) {
        callables_.push_back({std::move(name), [method](Component* self) { (static_cast<C*>(self)->*method)(); }});
    }

private:
    friend class SceneObject;
    friend class Scene;
    friend class Runtime;
    friend class Scheduler;

    struct Callable {
        std::string name;
        SmallFunction<void(Component*), 24> call;
    };
    bool CallCallable(std::string_view name);
    void ConnectHandlers();
    void DisconnectHandlers();

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    // Engine bookkeeping; not copied by a clone.
    bool created_ = false;
    bool started_ = false;
    bool onEnabledCalled_ = false;  // OnEnabled ran and OnDisabled has not yet
    bool wantsFrame_ = false;
    int frameSlot_ = -1;
    int frameOrder_ = 0;
    int routineCount_ = 0;
    bool firstFrameQueued_ = false;
    std::vector<Callable> callables_;
    std::unique_ptr<Component> (*cloneFn_)(const Component&) = nullptr;
};

}  // namespace Corvala::Engine
