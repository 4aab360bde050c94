// Base of everything that lives in a scene, and Ref<T>, the reference that reads as empty
// once its object has been destroyed.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Corvala::Engine {

class Object;

// Shared by an object and every Ref to it; the object clears `ptr` when it is destroyed.
struct ObjectCore {
    Object* ptr = nullptr;
};

class Object {
public:
    Object();
    // A copy is a new object: it gets a core of its own.
    Object(const Object& other);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    std::string name;

    const std::shared_ptr<ObjectCore>& Core() const { return core_; }
    bool IsDestroyed() const { return core_->ptr == nullptr; }

protected:
    // Called by the scene when destruction takes effect: every Ref reads empty from now on.
    void Invalidate() { core_->ptr = nullptr; }
    friend class Scene;
    friend class SceneObject;

private:
    std::shared_ptr<ObjectCore> core_;
};

// While a hierarchy is being cloned, every Ref copied is recorded here so that it can be
// pointed at the clone's counterpart afterwards.
class CloneContext {
public:
    using FixFn = void (*)(void* ref, const CloneContext& ctx);
    static CloneContext* Active();  // the running runtime's clone in progress, or null
    void Record(void* ref, FixFn fix) { pending_.push_back({ref, fix}); }
    void Map(const Object& original, const Object& clone) { map_[original.Core().get()] = clone.Core(); }
    const std::shared_ptr<ObjectCore>* Find(const ObjectCore* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : &it->second;
    }
    // Begin recording (nesting is not supported); Finish redirects and stops recording.
    void Begin();
    void Finish();

private:
    struct Pending {
        void* ref;
        FixFn fix;
    };
    std::vector<Pending> pending_;
    std::unordered_map<const ObjectCore*, std::shared_ptr<ObjectCore>> map_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : core_(p ? p->Core() : nullptr) {}
    Ref(const Ref& o) : core_(o.core_) { RecordForClone(); }
    Ref& operator=(const Ref& o) {
        core_ = o.core_;
        return *this;
    }
    Ref& operator=(T* p) {
        core_ = p ? p->Core() : nullptr;
        return *this;
    }
    template <class U>
    Ref(const Ref<U>& o) : Ref(o.get()) {}

    T* get() const { return core_ && core_->ptr ? static_cast<T*>(core_->ptr) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    void RecordForClone() {
        if (core_ && CloneContext::Active()) CloneContext::Active()->Record(this, &Fix);
    }
    static void Fix(void* self, const CloneContext& ctx) {
        auto* r = static_cast<Ref*>(self);
        if (!r->core_) return;
        if (auto* mapped = ctx.Find(r->core_.get())) r->core_ = *mapped;
    }
    std::shared_ptr<ObjectCore> core_;
};

}  // namespace Corvala::Engine
