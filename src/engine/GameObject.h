// A named scene object: a transform, components, ordered children, an own active flag.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/Transform.h"

namespace Corvala::Engine {

class Scene;

// Owns its components and children through unique pointers, while the scene, parent and transform
// pointers are plain back references. Copying is deleted.
class GameObject : public Object {
public:
    explicit GameObject(Scene* scene, std::string name = "GameObject");
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    Scene* scene() const { return scene_; }
    Transform* transform() const { return transform_; }
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // An index outside the list, negative ones included, throws std::out_of_range.
    GameObject* GetChild(int i) const { return children_.at(size_t(i)).get(); }
    int childCount() const { return int(children_.size()); }
    GameObject* FindChild(std::string_view childName) const;

    std::string tag;
    bool activeSelf() const { return activeSelf_; }
    // A cached result: the object's own flag combined with the state of its ancestors, so reading
    // it costs no walk up the tree.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool on);

    // Keeps this root object when the scene is loaded again.
    void DontDestroyOnLoad();
    bool keptOnLoad() const { return keptOnLoad_; }

    // Reparents; worldPositionStays keeps the world placement, else the local one.
    void SetParent(GameObject* newParent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);

    // The clone function and the update flag are set before Attach, because Attach may wake and
    // enable the component at once. The flag test works because the type of &T::Update names the
    // class that declares it: without an override in T or a base between, it equals Component's.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        // This is the one place where T is known, so the cast back to T in the clone function
        // matches the real type.
        raw->cloneFn_ = [](const Component& c) -> std::unique_ptr<Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
        // Only kinds that override Update take a slot in the every-frame list.
        raw->wantsUpdate_ = !std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>;
        Attach(std::move(owned));
        return raw;
    }

    // Returns the first live match in the order of adding. The dynamic cast lets T be a base class
    // or an interface such as IPointerClickHandler, not only a concrete component.
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        // An inactive object ends the search of its whole branch unless inactive ones are
        // included.
        if ((!includeInactive && !activeInHierarchy_) || IsDestroyed()) return nullptr;
        if (T* own = GetComponent<T>()) return own;
        for (auto& ch : children_)
            if (T* found = ch->GetComponentInChildren<T>(includeInactive)) return found;
        return nullptr;
    }
    // Depth first, children in order, this object first.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

private:
    friend class Scene;
    friend class Component;
    friend class Transform;

    // Fills one shared list through the recursion, so no temporary vector is made per object.
    // Unlike GetComponent, it takes each matching component of an object.
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if ((!includeInactive && !activeInHierarchy_) || IsDestroyed()) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
        for (auto& ch : children_) ch->CollectInChildren<T>(out, includeInactive);
    }
    void Attach(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy(bool parentActive);

    Scene* scene_;
    // Points into components_, which owns the transform.
    Transform* transform_ = nullptr;
    // Null for a root.
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    // Starts false even though activeSelf_ starts true, so components added before activation are
    // stored without being woken.
    bool activeInHierarchy_ = false;
    bool keptOnLoad_ = false;
    bool destroyPending_ = false;
};

// Defined here because the body needs the complete GameObject, which Component.h only declares. An
// unattached component finds nothing.
template <class C>
C* Component::GetComponent() const {
    return gameObject_ ? gameObject_->GetComponent<C>() : nullptr;
}

}  // namespace Corvala::Engine
