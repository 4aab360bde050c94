// The scene: root objects, activation and the life cycle, cloning, searching, destruction.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/GameObject.h"

namespace Corvala::Engine {

class Camera;
class Collider2D;

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;

    // A new root object (or child of parent), active. While the scene is being built
    // (BeginBuild..EndBuild) no life-cycle step runs; EndBuild wakes everything that is active.
    GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
    void BeginBuild() { building_ = true; }
    void EndBuild();
    bool building() const { return building_; }

    // Clones original with its children and components. References inside the cloned
    // hierarchy are redirected to the clone's counterparts; others stay. The clone keeps
    // its local placement under parent (or its world placement when worldPositionStays).
    GameObject* Instantiate(const GameObject* original, GameObject* parent = nullptr,
                            bool worldPositionStays = false);
    template <class T>
    T* Instantiate(const T* original, GameObject* parent = nullptr, bool worldPositionStays = false);

    // Destruction takes effect at the end of the frame; DestroyImmediate at once (memory is
    // released at the end of the frame either way, so walks in progress stay valid).
    void Destroy(GameObject* obj);
    void Destroy(Component* c);
    void DestroyImmediate(GameObject* obj);
    void FlushDestroyed();

    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

    // The first component of a kind on an active object, depth first over the roots.
    template <class T>
    T* FindObjectOfType() const {
        for (auto& r : roots_)
            if (auto* t = r->GetComponentInChildren<T>(false)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto& r : roots_) {
            auto part = r->GetComponentsInChildren<T>(includeInactive);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }
    GameObject* Find(std::string_view name) const;  // first active object with that name
    Camera* mainCamera() const;

    // Frame steps, called by the runtime.
    void RunPendingStarts();
    void RunUpdates();
    void QuitAll();
    // Destroys every root not kept on load (for reloading the scene).
    void ClearForReload();
    void DestroyAll();

    // Registries filled by the life cycle.
    const std::vector<Collider2D*>& colliders() const { return colliders_; }
    void RegisterCollider(Collider2D* c);
    void UnregisterCollider(Collider2D* c);
    void RegisterCamera(Camera* c);
    void UnregisterCamera(Camera* c);

    // Hook for systems that keep per-object state (tweens); called when an object dies.
    std::function<void(const void*)> onObjectDestroyed;

private:
    friend class GameObject;
    friend class Component;

    void Activate(GameObject* obj);    // object became active in hierarchy
    void Deactivate(GameObject* obj);  // object stopped being active in hierarchy
    void WakeComponent(Component* c);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void DestroyNow(GameObject* obj);
    void DestroyComponentNow(Component* c);
    std::unique_ptr<GameObject> Detach(GameObject* obj);
    GameObject* CloneTree(const GameObject* src, GameObject* parent, class CloneContext& ctx);

    std::vector<std::unique_ptr<GameObject>> roots_;
    std::vector<Component*> updates_;       // enabled components that have an Update
    std::vector<Ref<Component>> pendingStart_;  // enabled, not started yet
    std::vector<Collider2D*> colliders_;
    std::vector<Camera*> cameras_;
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> destroyComponentQueue_;
    std::vector<std::unique_ptr<GameObject>> graveyard_;
    std::vector<std::unique_ptr<Component>> componentGraveyard_;
    std::vector<Component*> compWalk_;  // scratch for Activate / Deactivate
    std::vector<GameObject*> objWalk_;
    bool building_ = false;
    bool updating_ = false;
};

template <class T>
T* Scene::Instantiate(const T* original, GameObject* parent, bool worldPositionStays) {
    const GameObject* srcObj = original->gameObject();
    GameObject* clone = Instantiate(srcObj, parent, worldPositionStays);
    // Same index among the components of the clone's root.
    const auto& src = srcObj->components();
    for (size_t i = 0; i < src.size(); ++i)
        if (src[i].get() == original) return static_cast<T*>(clone->components()[i].get());
    return nullptr;
}

}  // namespace Corvala::Engine
