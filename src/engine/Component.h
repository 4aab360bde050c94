// A scene component: behaviour attached to a GameObject, driven by the engine's life cycle.
//
// Life cycle (see docs/ENGINE.md): Awake once, when its object is first active in the
// hierarchy; OnEnable/OnDisable whenever it becomes enabled-and-active or stops being so;
// Start once, just before its first frame; Update every frame while enabled and active;
// OnTriggerEnter2D on contact; OnApplicationQuit on quit; OnDestroy when destroyed.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/SmallFunction.h"

namespace Corvala::Engine {

class GameObject;
class Transform;
class Collider2D;
class Routine;
class Scene;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& other);
    ~Component() override;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Resumable routines run on this component; deactivating its object, destroying it, or
    // StopAllCoroutines ends them. The first stretch runs inside this call.
    void StartCoroutine(Routine routine);
    void StopAllCoroutines();

    // Delayed calls by name: the name must have been registered with DefineInvokable.
    void Invoke(std::string_view method, float delaySeconds);
    void CancelInvoke(std::string_view method);
    void CancelInvoke();
    bool IsInvoking(std::string_view method) const;

    template <class C>
    C* GetComponent() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnTriggerEnter2D(Collider2D* /*other*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnDestroy() {}

protected:
    template <class C>
    void DefineInvokable(std::string name, void (C::*method)()) {
        invokables_.push_back({std::move(name), [method](Component* self) { (static_cast<C*>(self)->*method)(); }});
    }

private:
    friend class GameObject;
    friend class Scene;
    friend class Runtime;

    struct Invokable {
        std::string name;
        SmallFunction<void(Component*), 24> call;
    };
    bool CallInvokable(std::string_view name);

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    // Engine bookkeeping; not copied by a clone.
    bool awoken_ = false;
    bool started_ = false;
    bool onEnableCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool wantsUpdate_ = false;
    int updateSlot_ = -1;
    int routineCount_ = 0;
    bool startQueued_ = false;
    std::vector<Invokable> invokables_;
    std::unique_ptr<Component> (*cloneFn_)(const Component&) = nullptr;
};

}  // namespace Corvala::Engine
