// The scene: root objects, activation and the life cycle, cloning, searching, destruction.
#pragma once
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"

namespace Corvala::Engine {

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;

    // A new root object (or child of parent), active. While the scene is being built
    // (BeginBuild..EndBuild) no life-cycle step runs; EndBuild wakes everything that is active.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    void BeginBuild() { building_ = true; }
    void EndBuild();
    bool building() const { return building_; }

    // Clones original with its children and components. References inside the cloned
    // hierarchy are redirected to the clone's counterparts; others stay. The clone keeps
    // its local placement under parent (or its world placement when worldPositionStays).
    SceneObject* Clone(const SceneObject* original, SceneObject* parent = nullptr, bool worldPositionStays = false);
    template <class T>
    T* Clone(const T* original, SceneObject* parent = nullptr, bool worldPositionStays = false);

    // Destruction takes effect at the end of the frame; DestroyAtOnce at once (memory is
    // released at the end of the frame either way, so walks in progress stay valid).
    void Destroy(SceneObject* obj);
    void Destroy(Component* c);
    void DestroyAtOnce(SceneObject* obj);
    void FlushDestroyed();

    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    // The first component of a kind on an active object, depth first over the roots.
    template <class T>
    T* FindFirst() const {
        for (auto& r : roots_)
            if (auto* t = r->FindInTree<T>(false)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_) {
            auto part = r->FindAllInTree<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    SceneObject* Find(std::string_view name) const;  // first active object with that name

    // Frame steps, called by the runtime.
    void RunFirstFrames();
    void RunFrames();
    void QuitAll();
    // Destroys every root not kept on load (for reloading the scene).
    void ClearForReload();
    void DestroyAll();

    // Components of one kind that a layer above walks (colliders, cameras) register here while
    // enabled, in the order they were enabled; the scene itself knows nothing of those kinds.
    template <class T>
    const std::vector<T*>& Registered() const {
        return RegistryOf<T>().items;
    }
    template <class T>
    void Register(T* c) {
        auto& v = RegistryOf<T>().items;
        if (std::find(v.begin(), v.end(), c) == v.end()) v.push_back(c);
    }
    template <class T>
    void Unregister(T* c) {
        std::erase(RegistryOf<T>().items, c);
    }

    // Hook for systems that keep per-object state (tweens); called when an object dies.
    std::function<void(const void*)> onObjectDestroyed;

private:
    friend class SceneObject;
    friend class Component;

    void Activate(SceneObject* obj);    // object became active in hierarchy
    void Deactivate(SceneObject* obj);  // object stopped being active in hierarchy
    void WakeComponent(Component* c);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void DestroyNow(SceneObject* obj);
    void DestroyComponentNow(Component* c);
    std::unique_ptr<SceneObject> Detach(SceneObject* obj);
    SceneObject* CloneTree(const SceneObject* src, SceneObject* parent, class CloneContext& ctx);

    std::vector<std::unique_ptr<SceneObject>> roots_;
    // Enabled components that have an OnFrame, by frame order, each group in enable order.
    std::map<int, std::vector<Component*>> everyFrame_;
    std::vector<std::pair<std::vector<Component*>*, size_t>> frameWalk_;  // scratch
    std::vector<Ref<Component>> pendingFirstFrame_;                       // enabled, not started yet
    std::vector<Ref<Component>> firstFrameBatch_;                         // the ones being started now
    struct RegistryBase {
        virtual ~RegistryBase() = default;
    };
    template <class T>
    struct Registry : RegistryBase {
        std::vector<T*> items;
    };
    static int NextKindKey() {
        static int next = 0;
        return next++;
    }
    template <class T>
    static int KindKey() {
        static const int key = NextKindKey();
        return key;
    }
    template <class T>
    Registry<T>& RegistryOf() const {
        size_t k = size_t(KindKey<T>());
        if (registries_.size() <= k) registries_.resize(k + 1);
        if (!registries_[k]) registries_[k] = std::make_unique<Registry<T>>();
        return static_cast<Registry<T>&>(*registries_[k]);
    }
    mutable std::vector<std::unique_ptr<RegistryBase>> registries_;
    std::vector<SceneObject*> destroyQueue_;
    std::vector<Component*> destroyComponentQueue_;
    std::vector<std::unique_ptr<SceneObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::vector<Component*> compWalk_;  // scratch for Activate / Deactivate
    std::vector<SceneObject*> objWalk_;
    bool building_ = false;
    bool updating_ = false;
};

template <class T>
T* Scene::Clone(const T* original, SceneObject* parent, bool worldPositionStays) {
    const SceneObject* srcObj = original->object();
    SceneObject* clone = Clone(srcObj, parent, worldPositionStays);
    // Same index among the components of the clone's root.
    const auto& src = srcObj->components();
    for (size_t i = 0; i < src.size(); ++i)
        if (src[i].get() == original) return static_cast<T*>(clone->components()[i].get());
    return nullptr;
}

}  // namespace Corvala::Engine
